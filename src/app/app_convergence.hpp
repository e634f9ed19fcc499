#pragma once

namespace pelk {

struct App;

// The main 2D wave field's commands that reach beyond its record.
void beginConvergence(App& app);

}  // namespace pelk
