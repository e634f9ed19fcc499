#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/study_batch.hpp"

namespace pelk {

struct App;
struct CurvedIllumination;
struct DocumentState;
struct LocalVolumeState;
struct RadiationMeasurement;

// The solve steps the field of `m` (null: none shown).
StudyBatchWork curvedWork(CurvedIllumination& study, const RadiationMeasurement* m = nullptr);

// Running, or held by its batch.
bool volumeWavefrontRunning(const LocalVolumeState& localVolume);

// The share done, from the batch's figures while it holds the record.
double volumeWavefrontProgress(const LocalVolumeState& localVolume);

// Settles the batch, then ends the study with `status`.
void cancelVolumeWavefront(LocalVolumeState& localVolume, const char* status);

// One frame of the running study; it reports in the study's status.
void tickVolumeWavefront(LocalVolumeState& localVolume, uint32_t steps);

// Evaluations of a finished capture at the plan's receivers and links, and keeping the capture as a
// scattering object; each reports in its section's status.
void evaluateWavefrontReceiver(LocalVolumeState& localVolume, const DocumentState& document);

// Every need of a capture that the built volume and the plan do not meet, each as its refusal
// sentence, in the order the start checks them; empty when the capture can start.
std::vector<std::string> curvedIlluminationNeeds(const LocalVolumeState& localVolume,
                                                 const DocumentState& document);

// Curved illumination; every failure lands in `curvedStudy.status`.
void beginVolumeWavefront(App& app);

}  // namespace pelk
