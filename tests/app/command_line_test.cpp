/*
 * These tests check how start arguments become modes, script frames, one-shot runs and a language.
 * Nearly every check passes a literal argument list through parseStartupOptions, then reads the
 * fields of the resulting StartupOptions or hands it to a function that derives one decision from
 * it. The exception is optionValue, which reads the raw argument list. Most tests are tables whose
 * rows are independent, and SCOPED_TRACE puts the failing row into the message.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

namespace pelk {
namespace {

using Args = std::vector<std::string>;

TEST(StartupOptions, LongerOptionsSwitchOnTheOptionsTheyContain) {
  // Matching whole arguments must keep what matching the text gave: every option whose text
  // stands inside another's is switched on by it.
  const auto& table = startupOptionTable();
  // Walking the real table brings a newly added option under the rule without an edit here. The
  // rule runs one way: if both --ui-test-exchange-complete and --ui-test-exchange are in the
  // table, giving the first must switch on the second, while nothing is asserted about the
  // reverse.
  for (std::string_view longer : table) {
    // This option is exempt both as the longer and as the shorter text, so the containment rule is
    // not asserted for it in either role.
    if (longer == "--render-tracing-pdf") continue;
    StartupOptions options = parseStartupOptions({std::string(longer)});
    for (std::string_view shorter : table) {
      if (shorter == "--render-tracing-pdf" || shorter == longer) continue;
      if (longer.find(shorter) != std::string_view::npos) {
        SCOPED_TRACE(std::string(longer) + " contains " + std::string(shorter));
        EXPECT_TRUE(options.has(shorter));
      }
    }
  }
}

TEST(StartupOptions, ModesAndDerivedFlags) {
  struct Case {
    const char* name;
    Args args;
    // The rows fill these flags by position, so a flag inserted in the middle shifts the meaning
    // of every expectation after it.
    bool testMode, anyExport, fieldExport, electromagnetic, screen, furniture;
  };
  // The two path rows hold option text inside a longer argument and must leave all flags false.
  // The export rows show that the flags are separate: a tensor export is also a field and
  // electromagnetic export, while the coherent screen export sets anyExport and screen without
  // fieldExport.
  const Case cases[] = {
      {"normal start", {}, false, false, false, false, false, false},
      {"path containing an option", {"/home/me/--smoke-test.pelk"}, false, false, false, false,
       false, false},
      {"folder named like the interface test", {"/data/--ui-test/plan.pelk"}, false, false, false,
       false, false, false},
      {"smoke test", {"--smoke-test"}, true, false, false, false, false, false},
      {"tensor export", {"--tensor-export-test"}, true, true, true, true, false, false},
      {"coherent screen export", {"--coherent-screen-export-test"}, true, true, false, false, true,
       false},
      {"field test extended", {"--field-test-extended"}, true, false, false, false, false, false},
      {"furniture capture", {"--ui-test-material-finishes"}, true, false, false, false, false, true},
      {"brochure French alone", {"--brochure-fr"}, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartupOptions o = parseStartupOptions(c.args);
    EXPECT_EQ(o.testMode, c.testMode);
    EXPECT_EQ(o.anyExport, c.anyExport);
    EXPECT_EQ(o.fieldExport, c.fieldExport);
    EXPECT_EQ(o.electromagneticExport, c.electromagnetic);
    EXPECT_EQ(o.screenExport, c.screen);
    EXPECT_EQ(o.furnitureCapture, c.furniture);
  }
}

// The option comes with a file name and a number here, and none of the three arguments may turn on
// testMode.
TEST(StartupOptions, TracingPdfChildArgumentsAreNoTestMode) {
  EXPECT_FALSE(parseStartupOptions({"--render-tracing-pdf", "a.pdf", "1"}).testMode);
}

// The refusal of a validation run names the option the user typed, also one this build does
// not know.
TEST(StartupOptions, TestModeArgumentIsTheOptionAsGiven) {
  struct Case {
    const char* name;
    Args args;
    std::string expected;
  };
  // Position in the list does not matter: language options and files ahead of the test option are
  // passed over. --brochure-fr is passed over too, since alone it starts no test mode.
  // --field-test-extended must come back whole, not as a shorter option it contains.
  const Case cases[] = {
      {"unknown interface topic", {"--ui-test-nonexistent"}, "--ui-test-nonexistent"},
      {"a language option first", {"--french-ui", "--ui-test-skins"}, "--ui-test-skins"},
      {"a file first", {"plan.pelk", "--smoke-test"}, "--smoke-test"},
      {"an implied option", {"--field-test-extended"}, "--field-test-extended"},
      {"an export variant", {"--brochure-fr", "--te-export-test"}, "--te-export-test"},
      {"normal mode", {"--french-ui", "plan.pelk"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testModeArgument(parseStartupOptions(c.args)), c.expected);
  }
}

TEST(StartupOptions, ScriptFrames) {
  struct Case {
    const char* name;
    Args args;
    int start;
    // Frames at which scriptEndsAfterFrame must be true; runsThrough holds those at which it must
    // be false. The check is no simple threshold: --ui-test-exchange ends after 1620 yet reports
    // false for the later 1634.
    std::vector<int> endsAfter;
    std::vector<int> runsThrough;
  };
  const Case cases[] = {
      {"exchange complete alone", {"--ui-test-exchange-complete"}, 1600, {1634}, {1620}},
      {"exchange", {"--ui-test-exchange"}, 1600, {1620}, {1634}},
      {"plain interface test", {"--ui-test"}, 0, {1150}, {}},
      {"render11 with selection only", {"--ui-test-render11", "--selection-only"}, 16, {1134}, {}},
      {"render11 alone", {"--ui-test-render11"}, 0, {1134}, {1150}},
      {"language", {"--ui-test-language"}, 0, {820}, {1150}},
      {"first row of the chain wins", {"--ui-test-causal", "--ui-test-decisions"}, 3100,
       {1137, 3186}, {}},
      {"no topic", {"--smoke-test"}, 0, {}, {1150, 1134}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartupOptions o = parseStartupOptions(c.args);
    EXPECT_EQ(scriptStartFrame(o), c.start);
    for (int frame : c.endsAfter) EXPECT_TRUE(scriptEndsAfterFrame(o, frame)) << frame;
    for (int frame : c.runsThrough) EXPECT_FALSE(scriptEndsAfterFrame(o, frame)) << frame;
  }
}

TEST(StartupOptions, OneShotRunsAndLanguage) {
  EXPECT_EQ(selectOneShotRun(parseStartupOptions({"--ui-test-render-memory"})),
            OneShotRun::RenderMemoryChecks);
  // Precedence between runs is not argument order: the propagation step is given second and still
  // wins over the render memory checks.
  EXPECT_EQ(selectOneShotRun(parseStartupOptions({"--ui-test-render-memory", "--propagation-step=2"})),
            OneShotRun::PropagationComparison);
  EXPECT_EQ(selectOneShotRun(parseStartupOptions({"--ui-test-upgrade12", "--ui-test-profile-radio"})),
            OneShotRun::RadioProfile);
  EXPECT_FALSE(selectOneShotRun(parseStartupOptions({"--ui-test-workspace"})));
  EXPECT_EQ(optionValue({"--propagation-step=0.25"}, "--propagation-step="), "0.25");

  struct Case {
    Args args;
    // nullopt means that the arguments force no language, which differs from forcing English.
    std::optional<std::string> language;
  };
  const Case cases[] = {
      {{}, std::nullopt},                                  // from the preferences
      {{"--smoke-test"}, "en"},                            // test modes force English
      {{"--ui-test-language"}, std::nullopt},              // keeps the initial French
      {{"--ui-test-skins", "--french-ui"}, "fr"},
      {{"--smoke-test", "--french-ui"}, "en"},             // French only for interface and export runs
      {{"--export-test", "--french-ui"}, "fr"},
  };
  for (const auto& c : cases) {
    // The first row has no arguments, and args[0] on an empty vector would be undefined behaviour.
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    EXPECT_EQ(startupLanguageOverride(parseStartupOptions(c.args)), c.language);
  }
}

}  // namespace
}  // namespace pelk
