#pragma once
// The frames of the interface run ("--ui-test-interface", 2100 to 2197), one source file each.
#include <cstdint>

namespace pelk {

struct App;

void driveInterfaceEditing(App& app, std::int32_t frame);    // 2100..2166
void driveInterfaceRendering(App& app, std::int32_t frame);  // 2170..2197, with 2181..2184
// The screenshots, taken once the frame before the one that names them is drawn.
void captureInterfaceFrame(App& app, std::int32_t frame);

}  // namespace pelk
