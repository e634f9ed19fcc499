#pragma once

namespace pelk {

struct App;

// Renders the App's project at 640 x 480 without and with ambient shading: the pass must
// darken at least 100 pixels, lower the image's sum and brighten no flat interior pixel.
void checkAmbientShading(App& app);
// The smoke test's still images of characteristic scenes, rendered at 1280 x 720.
void writeSmokePreviews(App& app);

}  // namespace pelk
