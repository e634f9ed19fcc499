#pragma once
#include <filesystem>

#include "app/study_batch.hpp"
#include "app/study_figures.hpp"

namespace pelk {

struct App;
struct CurrentModeMeasurement;
struct LocalVolumeState;
struct VolumeGrid;
struct VolumeSource;

// The share done, the mode driven (from 1) and the modes; the batch draws the driven field.
StudyFigures portsFigures(const CurrentModeMeasurement& m);
StudyBatchWork portsWork(CurrentModeMeasurement& m);

// Running, or held by its batch.
StudyFigures volumePortsFigures(const LocalVolumeState& localVolume);

// One frame of the running study and its cancel; both report in the study's status.
bool volumePortsRunning(const LocalVolumeState& localVolume);
void tickVolumePorts(LocalVolumeState& localVolume);
void cancelVolumePorts(LocalVolumeState& localVolume, const char* status);

// The length of a source's current mode in the grid.
double volumeModeLength(const VolumeGrid& grid, const VolumeSource& source);

// The current-mode matrix as a table.
void saveCurrentModesCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path);

// The current-mode matrix of the sources. Begin reports in its section's status; apply throws.
void beginVolumePorts(App& app);
void applyCoupledCurrents(App& app);

}  // namespace pelk
