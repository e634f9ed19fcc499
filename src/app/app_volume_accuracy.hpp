#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/study_batch.hpp"
#include "app/study_figures.hpp"

namespace pelk {

struct App;
struct LocalVolumeState;
struct PulseComparison;

// The share done and the structures the comparison's domain crops.
StudyFigures pulseFigures(const PulseComparison& comparison);
StudyBatchWork pulseWork(PulseComparison& comparison);

// Running, or held by its batch.
bool volumeTransientRunning(const LocalVolumeState& localVolume);
StudyFigures volumeTransientFigures(const LocalVolumeState& localVolume);

// One frame of the running study and its cancel; both report in the study's status.
void tickVolumeAccuracy(LocalVolumeState& localVolume);
void cancelVolumeAccuracy(LocalVolumeState& localVolume);
void tickVolumeTransient(LocalVolumeState& localVolume);
void cancelVolumeTransient(LocalVolumeState& localVolume);

// What the built volume lacks for the pulse comparison: each refusal sentence followed by where
// its setting is changed; empty when the comparison can be asked for.
std::vector<std::string> pulseComparisonNeeds(const LocalVolumeState& localVolume);

// Result tables; throw the refusal or the write failure.
void saveVolumeTransientReport(LocalVolumeState& localVolume, const std::filesystem::path& path);

// The grid and pulse comparisons; begin reports in their statuses in `LocalVolumeState::accuracy`.
void beginVolumeAccuracy(App& app, bool fartherBoundary);
void beginVolumeTransient(App& app);

}  // namespace pelk
