#pragma once
#include <string>
#include <vector>

#include "app/validation_hooks.hpp"
#include "app/top_level_failure.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_context.hpp"

namespace pelk {

struct App;
struct StartupOptions;

inline constexpr const char* kStartupProjectNotBlank = "Startup project must be blank";
inline constexpr const char* kWindowTitle = "Pelk";
inline constexpr int kStartCoverageResolution = 1024;
inline constexpr const char* kNoDisplayMessage = kNoWindowSystemMessage;
inline constexpr const char* kPerUserFolderName = "PELK-1.2";

// Normal mode: the preferences from the user's settings folder and the recovery copies in the
// user's state folder; neither when the user has no home folder.
void openPerUserFiles(App& app);

// The start project has no walls, openings, furniture, emitter or receiver; otherwise throws
// kStartupProjectNotBlank.
void requireBlankStartProject(const Project& project);

// Normal mode and the blank start-up test show the split view with coverage and the wave
// animation on and the field clock at 0 ns; every other test mode starts with the apartment sample.
void applyStartProject(App& app, const StartupOptions& options);

// What the last-resort handler uses of this run: the App's unsaved project and its emergency
// copy (none without an App), the message boxes, the error files.
TopLevelFailureServices topLevelFailureServices(const StartupOptions& options, App* app);

// Everything after the PDF child mode: modes, the single instance, the window, the App, the
// interface and the main loop, with the validation runs the executable brings. Returns the
// process exit code.
int runPelk(const std::vector<std::string>& arguments,
            ValidationHooks hooks = validationHooksStandIn());

}  // namespace pelk
