#pragma once
// The dispersive interface chapters of the local 3D field: frames 1132 to 1150 of the plain run
// and the causal, dispersive, two-time and bounded-palette topics.
#include <cstdint>

namespace pelk {

struct App;
struct StartupOptions;

void driveInterfaceMaterialChapters(App& app, std::int32_t& frame);

// The topic runs: each runs its own frames and writes its "-isolated.txt" after its last frame.
void interfaceMaterialStep(App& app, const StartupOptions& options, std::int32_t& frame);
void interfaceMaterialAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
