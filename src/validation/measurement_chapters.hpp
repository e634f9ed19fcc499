#pragma once
// The finite-dipole, composite receiving and surface-audit topics of the local 3D field.
#include <cstdint>

namespace pelk {

struct App;
struct StartupOptions;

void measurementChaptersStep(App& app, const StartupOptions& options, std::int32_t& frame);
void measurementChaptersAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
