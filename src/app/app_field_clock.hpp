#pragma once

namespace pelk {

struct FieldStepper;
struct VideoExportWindowState;
struct ViewSettings;
struct WaveFieldState;

// The playback clock by the frame time dt in s: the 2D field, the architectural field or the
// pulse view; the 2D field's clock waits for its solver.
void advanceFieldClock(WaveFieldState& waveField, const ViewSettings& viewSettings,
                       const VideoExportWindowState& video, const FieldStepper& solver, float dt);

}  // namespace pelk
