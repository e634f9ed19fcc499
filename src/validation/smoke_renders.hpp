#pragma once
#include "render/scene_render.hpp"

namespace pelk {

struct App;
struct ViewSettings;

// A render of `view` at width x height pixels, `waveNs` after the pulse left.
SceneRenderInputs sceneInputs(const ViewSettings& view, int width, int height, float waveNs);
// Renders `project` and checks the fronts of every emitter that shows its waves against that
// emitter's own path model, at the opacity the focus setting gives it; returns the largest
// strength error.
float renderedFrontError(App& app, const Project& project, const SceneRenderInputs& inputs);

// Renders the App's project at 640 x 480 without and with ambient shading: the pass must
// darken at least 100 pixels, lower the image's sum and brighten no flat interior pixel.
void checkAmbientShading(App& app);
// Renders the wave-front particles of the App's active emitter in 24 scenarios (frequencies,
// openings, wave times, densities) and checks each against the path model; writes
// "particle-test.txt" and returns the scenario count.
int checkParticleFronts(App& app);
// Renders the fronts of every emitter of `project` (all of them must transmit) at 12 ns, focused
// on the active one, with both kinds of front shown and with the direct, the reflected or both
// hidden, and checks each emitter's block of the particle storage against its own path model.
void checkEmitterFronts(App& app, const Project& project);
// The smoke test's still images of characteristic scenes, rendered at 1280 x 720.
void writeSmokePreviews(App& app);

}  // namespace pelk
