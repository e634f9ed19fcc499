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

// The whole run; with `extended` only the absorber check.
void runFieldValidation(App& app, bool extended);

// At frame 5: the run ("--field-test-extended": the absorber check alone); then the loop ends.
void fieldTestAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
