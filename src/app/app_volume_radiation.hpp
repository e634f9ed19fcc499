#pragma once
#include <cstdint>
#include <filesystem>

#include "studies/radiation_settings.hpp"

namespace pelk {

struct App;
struct LocalVolumeState;

// One frame of the running study and its cancel; both report in the study's status.
bool volumeRadiationRunning(const LocalVolumeState& localVolume);
void tickVolumeRadiation(LocalVolumeState& localVolume);
void cancelVolumeRadiation(LocalVolumeState& localVolume);

// The finite-distance cuts as a table.
void saveRadiationCutsCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);

// The radiation measurement. Begin reports in `LocalVolumeState::radiationStudy`; the pattern, its
// transfer and the saves throw.
void beginVolumeRadiation(App& app);
void buildRadiationPattern(App& app);
void applyRadiationPattern(App& app);
void saveFarFieldCsv(App& app, const std::filesystem::path& path);
void saveFullSphereCsv(App& app, const std::filesystem::path& path);

// How the radiation panel measures: the tolerance tightens and the audits run with the energy
// check; the surface check runs with either switch.
RadiationSettings volumeRadiationSettings(bool checkSurface, bool checkEnergy);

// How the scattering, curved and coupled studies measure on their own: 32 warm-up periods,
// checks every 4 up to 128, settled to 0.02 %, no extra audits.
RadiationSettings studyMeasurementSettings(int32_t surfaceSubdivisions);

}  // namespace pelk
