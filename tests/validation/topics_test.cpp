#include "validation/topics.hpp"

#include <gtest/gtest.h>

#include "app/command_line.hpp"

namespace pelk {
namespace {

// "--ui-test" stands beside every "--ui-test-..." option: its row must never take a topic that
// has no row of its own, which would run the plain script from that topic's first frame.
TEST(ValidationTopics, PlainRowServesOnlyThePlainOptionAndFieldRunsTheirOwn) {
  struct Case {
    std::vector<std::string> args;
    const char* served;  // the row's option, or null for a refusal
  };
  const Case cases[] = {
      {{"--ui-test"}, "--ui-test"},
      {{"--ui-test", "--french-ui"}, "--ui-test"},
      {{"--ui-test-causal"}, "--ui-test-causal"},
      {{"--ui-test-scattering-network"}, "--ui-test-scattering-network"},
      // A variant is served by its base option's row.
      {{"--ui-test-exchange-complete"}, "--ui-test-exchange"},
      {{"--ui-test-wavefront-close"}, "--ui-test-wavefront"},
      {{"--ui-test", "--ui-test-nonexistent"}, nullptr},
      {{"--field-test"}, "--field-test"},
      {{"--field-test-extended"}, "--field-test-extended"},
      // The campaign comes first of the scene runs; every export variant runs the export checks.
      {{"--ui-test-video-scenes", "--ui-test-presentation-scenes"}, "--ui-test-presentation-scenes"},
      {{"--tensor-export-test"}, "--export-test"},
      {{"--coherent-screen-export-test"}, "--export-test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ValidationTopic* topic = selectValidationTopic(parseStartupOptions(c.args));
    if (!c.served) {
      EXPECT_EQ(topic, nullptr);
    } else {
      ASSERT_NE(topic, nullptr);
      EXPECT_EQ(topic->option, c.served);
    }
  }
}

}  // namespace
}  // namespace pelk
