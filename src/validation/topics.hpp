#pragma once
// The registry of the frame-scripted validation topics. A topic is selected by its option (the
// first present row wins, in the dispatch order of the table) and drives the App with two
// steps: `before` runs before each interface frame and may hold (frame - 1) or jump the frame
// counter; `after` runs once the frame is in the back buffer, for captures and checks, and sets
// `app.shell.loopQuitRequested` when the topic ends early. A topic whose checks need the
// interface library's frame (windows of their own, popups) adds `during`, which runs inside the
// frame after the App's windows. The first and last frames of each
// topic are the start-up table's (app/command_line.cpp).
//
// A new topic is one row here and a source file of its own in this folder. A test mode that no
// row serves refuses with "The validation run ... is not available in this build."
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/validation_hooks.hpp"

namespace pelk {

struct App;
struct StartupOptions;

struct ValidationTopic {
  std::string_view option;
  void (*before)(App& app, const StartupOptions& options, std::int32_t& frame) = nullptr;
  void (*after)(App& app, const StartupOptions& options, std::int32_t frame) = nullptr;
  void (*during)(App& app, const StartupOptions& options, std::int32_t frame) = nullptr;
};

const std::vector<ValidationTopic>& validationTopics();
// The row that serves these options, or none.
const ValidationTopic* selectValidationTopic(const StartupOptions& options);

// The hooks the executable hands the process shell.
ValidationHooks validationHooks();

// Ends the topic after this frame, printing why it ends before its table's last frame.
void endTopicEarly(App& app, std::string_view note);

}  // namespace pelk
