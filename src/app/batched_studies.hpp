#pragma once
// The pulse comparison on the study batch: on the CPU engine it ticks back to back off the
// interface frame, and while its batch holds the record only the figures it published are read.
#include "app/study_figures.hpp"

namespace pelk {

struct LocalVolumeState;
struct PulseComparison;
struct StudyBatchWork;  // app/study_batch.hpp

// The share done and the structures the comparison's domain crops.
StudyFigures pulseFigures(const PulseComparison& comparison);
StudyBatchWork pulseWork(PulseComparison& comparison);

// Running, or held by its batch (src/app/app_volume_accuracy.cpp).
bool volumeTransientRunning(const LocalVolumeState& localVolume);
StudyFigures volumeTransientFigures(const LocalVolumeState& localVolume);

}  // namespace pelk
