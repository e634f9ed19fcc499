#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "i18n/translation.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/render_experience_run.hpp"

namespace pelk {
namespace {

// The popup checks draw their own window inside an interface frame: they pass on an ordinary
// display in both languages and fail on a display too narrow for a readable popup, and a label
// clipped at any earlier time fails them too.
TEST(RenderExperiencePopups, ReadablePopupsAndNoClippedLabels) {
  struct Case {
    const char* name;
    ImVec2 display;
    std::uint64_t clippedBefore;
    const char* failure;  // null: passes
  };
  const Case cases[] = {
      {"ordinary display", {1280, 720}, 0, nullptr},
      {"display narrower than a readable popup", {300, 600}, 0,
       "Popup permits unreadable narrow width"},
      {"a label clipped earlier", {1280, 720}, 1, "A 1.1 action button was truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UiHarness ui(c.display);
    const std::uint64_t savedClipped = labelAuditClipped;
    labelAuditClipped = c.clippedBefore;
    interfaceLanguage = 0;
    std::string failure;
    ui.draw = [&](App&) {
      try {
        checkPopupLayouts();
      } catch (const std::runtime_error& e) {
        failure = e.what();
      }
    };
    ui.frame();
    labelAuditClipped = savedClipped;
    EXPECT_EQ(failure, c.failure ? c.failure : "");
    if (!c.failure) {
      EXPECT_EQ(interfaceLanguage, 1);
    }
  }
}

}  // namespace
}  // namespace pelk
