#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/study_batch.hpp"
#include "app/study_figures.hpp"

namespace pelk {

struct App;
struct DocumentState;
struct LocalVolumeState;
struct RadiationMeasurement;
struct ScatteringStudy;
struct VolumeGrid;
struct ScatteringStudyState;

// The share of both polarizations done, the one being measured on `m`.
StudyFigures scatteringFigures(const ScatteringStudy& study, const RadiationMeasurement* m);
StudyBatchWork scatteringWork(ScatteringStudy& study, const RadiationMeasurement* m);

// Running, or held by its batch.
bool volumeScatteringRunning(const LocalVolumeState& localVolume);

// The share done, from the batch's figures while it holds the record.
double volumeScatteringProgress(const LocalVolumeState& localVolume);

// Settles the batch, then ends the study with `status`.
void cancelVolumeScattering(LocalVolumeState& localVolume, const char* status);

// The capture's preview follows its controls.
void updateScatteringPreview(LocalVolumeState& localVolume);

// Evaluations of a finished capture at the plan's receivers and links, and keeping the capture as a
// scattering object; each reports in its section's status.
void keepScatteringCapture(LocalVolumeState& localVolume, const DocumentState& document);

// Every need of a capture that the built volume and the plan do not meet, each as its refusal
// sentence, in the order the start checks them; empty when the capture can start.
std::vector<std::string> scatteringCaptureNeeds(const LocalVolumeState& localVolume,
                                                const DocumentState& document);

// The scattering capture with its objects. Refusals land in `ScatteringStudyState::status`.
void beginVolumeScattering(App& app, bool fromTransmitter, int32_t savedObject);
void tickVolumeScattering(App& app, uint32_t steps);  // steps 0: the frame's share
void refineVolumeScatteringAngles(App& app);

// Drops the current capture's pattern set, response, preview and readings with their texts.
void dropScatteringCapture(ScatteringStudyState& panel);

// Drops what a new build makes obsolete: the capture's products, evaluations, texts and requests.
// The kept objects and the controls stay.
void clearScatteringCapture(ScatteringStudyState& panel);

// Whether a capture can run on the built grid: it needs CPML absorbers at least 4 cells thick.
bool scatteringGridUsable(const VolumeGrid& grid);

}  // namespace pelk
