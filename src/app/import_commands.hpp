#pragma once
#include <filesystem>

namespace pelk {

struct App;

// Gives the active emitter the pattern of an antenna file as one undoable edit; throws what
// reading and attaching throw, before anything in the App has changed.
void importPatternFile(App& app, const std::filesystem::path& path);
// The open dialog for antenna files; failures become the status line.
void importPatternDialog(App& app);
// Floor-plan import: at most one decode runs; tickTracing collects it once per frame.
void tickTracing(App& app);
void floorPlanDialog(App& app);

}  // namespace pelk
