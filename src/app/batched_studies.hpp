#pragma once
// The studies on the study batch: on the CPU engine each ticks back to back off the interface
// frame, and while its batch holds the record only the figures it published are read.
#include "app/study_figures.hpp"

namespace pelk {

struct CurrentModeMeasurement;
struct CurvedIllumination;
struct LocalVolumeState;
struct PulseComparison;
struct RadiationMeasurement;
struct ScatteringStudy;
struct StudyBatchWork;  // app/study_batch.hpp

// The share of both polarizations done, the one being measured on `m`.
StudyFigures scatteringFigures(const ScatteringStudy& study, const RadiationMeasurement* m);
StudyBatchWork scatteringWork(ScatteringStudy& study, const RadiationMeasurement* m);
// The solve steps the field of `m` (null: none shown).
StudyBatchWork curvedWork(CurvedIllumination& study, const RadiationMeasurement* m = nullptr);
// The share done and the structures the comparison's domain crops.
StudyFigures pulseFigures(const PulseComparison& comparison);
StudyBatchWork pulseWork(PulseComparison& comparison);
// The share done, the mode driven (from 1) and the modes; the batch draws the driven field.
StudyFigures portsFigures(const CurrentModeMeasurement& m);
StudyBatchWork portsWork(CurrentModeMeasurement& m);

// Running, or held by its batch (src/app/app_volume_scattering.cpp, app_volume_wavefront.cpp,
// app_volume_accuracy.cpp, app_volume_ports.cpp; volumePortsRunning is beside the other studies'
// commands).
bool volumeScatteringRunning(const LocalVolumeState& localVolume);
bool volumeWavefrontRunning(const LocalVolumeState& localVolume);
bool volumeTransientRunning(const LocalVolumeState& localVolume);
StudyFigures volumeTransientFigures(const LocalVolumeState& localVolume);
StudyFigures volumePortsFigures(const LocalVolumeState& localVolume);
// The share done, from the batch's figures while it holds the record.
double volumeScatteringProgress(const LocalVolumeState& localVolume);
double volumeWavefrontProgress(const LocalVolumeState& localVolume);
// Settles the batch, then ends the study with `status`.
void cancelVolumeScattering(LocalVolumeState& localVolume, const char* status);
void cancelVolumeWavefront(LocalVolumeState& localVolume, const char* status);

}  // namespace pelk
