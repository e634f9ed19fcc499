#pragma once
// The two halves of the upgrade checks run: the progressive 3D radio map against the point
// solver, and the volume solver, the sample map, its video and the background constructions.
#include <string_view>

namespace pelk {

struct App;
struct ViewSettings;

// The emitter's Gaussian current (m) of the background constructions: a 0.15 m one would reach
// 0.64 m, past the 0.2 m sides of the 96 x 48 x 48 box, and no grid of 96 cells could both hold
// it and resolve the wavelength.
inline constexpr float kConstructionCurrentWidth = 0.01f;

// The run's view settings: the map on, quality 0, not adaptive.
ViewSettings upgradeViewSettings();
void writeUpgradeLine(std::string_view line);
// Seven small scenes against the point solver, camera and opacity changes, renders and
// sections; then pause and invalidation on the apartment.
void upgradeRadioScenarios(App& app);
// The volume solver's parity and memory estimate, the sample map in two languages and as a
// video, very high detail, the constructions and the teardown of a busy App.
void upgradeVolumeChecks(App& app);

}  // namespace pelk
