#pragma once

namespace pelk {

struct App;

// The main 2D wave field's commands that reach beyond its record.
void setContinuousField(App& app, bool enabled);
void refine2DFieldStructures(App& app);

}  // namespace pelk
