#pragma once
#include <functional>

#include "app/dialog_services.hpp"
#include "app/save_question.hpp"

namespace pelk {

// Saves the project, true when it was saved at once; otherwise `thenSaved` runs once it is.
using SaveProjectCommand = std::function<bool(std::function<void()> thenSaved)>;

// Draws the "Save before closing?" question while it is open: save and close, discard and
// close, or cancel.
void closeQuestionPopup(const SaveProjectCommand& saveProject);

inline constexpr const char* kSaveQuestionPopup = "Pelk##save_question";

// Opens the pending save question (`DocumentState::saveQuestion`) and draws it until it is
// answered: Save, Don't save or Cancel go to `answer`.
void saveQuestionPopup(SaveQuestion& question, const std::function<void(DialogAnswer)>& answer);

}  // namespace pelk
