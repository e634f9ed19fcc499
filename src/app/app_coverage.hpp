#pragma once

namespace pelk {

struct App;

// Recomputes the receiver paths, the coverage values and the preview; a failure becomes the status
// text and leaves no coverage.
bool updateField(App& app);

}  // namespace pelk
