#pragma once
// The tensor-spectrum, local-pole, oblique-interface and material-capacity topics of the local
// 3D field.
#include <cstdint>

namespace pelk {

struct App;
struct StartupOptions;

void relaxationChaptersStep(App& app, const StartupOptions& options, std::int32_t& frame);
void relaxationChaptersAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
