#pragma once
// The two halves of the upgrade checks run: the progressive 3D radio map against the point
// solver, and the volume solver, the sample map, its video and the background constructions.
#include <string_view>

namespace pelk {

struct App;
struct ViewSettings;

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
