#pragma once

namespace pelk {

struct App;

// Draws the "Save before closing?" question while it is open: save and close, discard and
// close, or cancel.
void closeQuestionPopup(App& app);

}  // namespace pelk
