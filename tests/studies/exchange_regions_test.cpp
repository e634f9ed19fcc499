/*
 * Checks whether coupled regions saved with a project still fit the project as it is now.
 * Descriptions of the regions and a text fingerprint of the transmitter are taken from one
 * project, a copy is edited, and the validation has to name what changed or stay silent.
 */
#include "app/app_coupled_regions.hpp"
#include "studies/exchange_regions.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "builders.hpp"
#include "message_of.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {
namespace {

// The box spans y from 1 to 3. The object at y = 1.25 lies inside it, and the transmitter at x = 6
// lies past the high face at x = 5.
const glm::dvec3 kLow{1.0, 1.0, -1.0};
const glm::dvec3 kHigh{5.0, 3.0, 3.0};

// One object inside the box and the transmitter beside it.
Project coupledProject() {
  Project p = test::planOf({}, {6.0f, 2.0f});
  p.furniture = {test::box("f1", {1.5f, 1.25f}, {0.5f, 0.5f}, {.height = 1.0f})};
  p.primarySource.id = "tx";
  return p;
}

// Numbers are written at full precision: 1.2 held as a float reads 1.2000000476837158 once
// widened. The text is compared as a whole, so changing the order or the number format would make
// an unchanged transmitter look changed.
TEST(TransmitterFingerprint, DefaultEmitterText) {
  const std::string text = transmitterFingerprint(Source{});
  EXPECT_EQ(text,
            "primary 2 2 1.2000000476837158 2.4000000953674316 20 1 0 0 0 90 0 0 1 0 0 50 50 0 0");
}

TEST(ExchangeRegions, SavedRegionsAndTransmitterAgainstTheProject) {
  const std::string geometry = "Saved geometry changed. Clear the regions and save rebuilt volumes.";
  const std::string transmitter = "Transmitter settings changed. Solve the coupled regions again.";
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    bool requireTransmitter;
    std::string message;
  };
  const Case cases[] = {
      {"unchanged", [](Project&) {}, true, ""},
      {"renamed and recoloured transmitter", [](Project& p) {
         // Name, colour and line current are left out of the fingerprint, so editing them does not
         // ask for a new solve.
         p.primarySource.name = "Other";
         p.primarySource.color = 3;
         p.primarySource.lineCurrentAmp = 0.5f;
       }, true, ""},
      {"louder transmitter", [](Project& p) { p.primarySource.power = 23.0f; }, true, transmitter},
      {"louder transmitter, regions only", [](Project& p) { p.primarySource.power = 23.0f; },
       false, ""},
      {"transmitter deleted", [](Project& p) { p.hasEmitter = false; }, true, transmitter},
      {"object moved inside the box", [](Project& p) { p.furniture[0].pos.x = 2.0f; }, false,
       geometry},
      {"object crossing the box now", [](Project& p) { p.furniture[0].pos.y = 0.9f; }, false,
       "A structure crosses the local radiation region; enlarge the study or move it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project before = coupledProject();
    // The descriptions and the fingerprint have to come from the project before the edit; taken
    // afterwards they would match whatever the edit did. An object that now cuts the box face at y
    // = 1 gets the crossing message instead of the one for changed geometry.
    const std::vector<HybridRegion> keys = {describeLocalRegion(before, kLow, kHigh)};
    const std::string state = transmitterFingerprint(before.primarySource);
    Project now = before;
    c.edit(now);
    EXPECT_EQ(messageOf([&] {
                validateExchangeRegions(now, keys, "tx", state, c.requireTransmitter);
              }),
              c.message);
  }
}

TEST(ExchangeRegions, NoRegionsAndNoTransmitterCheckPassAtOnce) {
  Project p;
  p.hasEmitter = false;
  EXPECT_NO_THROW(validateExchangeRegions(p, {}, "gone", "", false));
  // With the transmitter required, an empty list of regions is not enough to pass, since this
  // project has no emitter at all.
  EXPECT_ANY_THROW(validateExchangeRegions(p, {}, "gone", "", true));
}

}  // namespace
}  // namespace pelk
