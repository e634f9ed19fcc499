#pragma once

namespace pelk {

struct App;

// Draws the "Save before closing?" question while it is open: save and close, discard and
// close, or cancel.
void closeQuestionPopup(App& app);

inline constexpr const char* kSaveQuestionPopup = "Pelk##save_question";

// Opens the App's pending save question (App::saveQuestion) and draws it until it is answered:
// Save, Don't save or Cancel.
void saveQuestionPopup(App& app);

}  // namespace pelk
