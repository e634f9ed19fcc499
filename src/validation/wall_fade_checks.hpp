#pragma once

namespace pelk {

struct App;

// Automatic fading of the walls between the 3D camera and the interior, on the apartment sample
// of its own: the wall holds, fades through intermediate levels to fully faded and back to the
// opaque picture, one timeline time always gives the same pixels, fading rebuilds and uploads no
// mesh and grows no buffer, a 36-frame tour export replays pixel for pixel with a partial fade
// and leaves the live fade alone, and the project is unchanged. Writes "wall-fade.txt" and three
// images; throws the failed check's message. The live camera is restored on success.
void runWallFadeChecks(App& app);

}  // namespace pelk
