#pragma once
#include "app/command_line.hpp"

namespace pelk {

struct App;

// Stand-ins for the services the process shell calls whose topics have not arrived yet. Each
// does the least it honestly can and is replaced by the real call when its topic lands.

// In place of the one-shot validation runs and the scripted topics' per-frame steps: a test
// mode refuses with a clear message instead of reporting checks that did not run.
[[noreturn]] void runOneShotStandIn(OneShotRun run, App& app, const StartupOptions& options);
void scriptedStepBeforeFrameStandIn(const StartupOptions& options, App& app);

}  // namespace pelk
