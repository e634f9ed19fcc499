#pragma once
#include <filesystem>

namespace pelk {

struct App;
struct LocalVolumeState;
struct ReceiveMeasurement;

// One frame of the running study and its cancel; both report in the study's status.
bool volumeReceiveRunning(const LocalVolumeState& localVolume);
void tickVolumeReceive(LocalVolumeState& localVolume);
void cancelVolumeReceive(LocalVolumeState& localVolume, const char* status);

// The receiving response as a table.
void saveReceiveCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);

// The receiving measurement of the sources. Begin reports in its section's status; apply throws.
void beginVolumeReceive(App& app);
void applyReceiveLoads(App& app);

// Carrier periods stepped over the budget of 128, at most 1.
double receiveProgress(const ReceiveMeasurement& m);

}  // namespace pelk
