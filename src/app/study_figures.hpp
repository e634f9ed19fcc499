#pragma once
// What the study panels read of a study that may be running on the study batch
// (app/study_batch.hpp): its figures, and whether the batch holds its record.
#include <functional>

namespace pelk {

struct RadiationMeasurement;
struct StudyBatch;

// What a study's panel shows of its progress: the share done (0..1) and two counts of its own.
struct StudyFigures {
  double progress = 0.0;
  double first = 0.0;
  double second = 0.0;
};

// A settling measurement's ticks, up to its own largest tick; its figures are the carrier
// periods stepped and the settling comparisons made.
StudyFigures measurementFigures(const RadiationMeasurement& m);

// A batch of the study owning `owner` runs or waits to start: its record must not be read.
bool studyBatchHolds(const StudyBatch& batch, const void* owner);
// The study's figures: copied while its batch holds its record, else `read()`.
StudyFigures studyFigures(const StudyBatch& batch, const void* owner,
                          const std::function<StudyFigures()>& read);

}  // namespace pelk
