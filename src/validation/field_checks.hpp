#pragma once
// The 2D wave field's validation run ("--field-test"), on the renderer's comparison field.
#include <cstdint>

namespace pelk {

struct App;
struct StartupOptions;

// The engine's field against the CPU stepper near the convolutional absorber, with and without
// its extended form, in both polarizations; writes "extended-cpml-diagnostic.txt" (appended) and
// "extended-cpml-gpu.txt".
void runExtendedAbsorberCheck(App& app);

// At frame 5: "--field-test-extended" runs the absorber check alone and ends the loop.
void fieldTestAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
