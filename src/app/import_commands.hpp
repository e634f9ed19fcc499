#pragma once
#include <filesystem>

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct MainWindowState;
struct PlanViewState;

// Gives the active emitter the pattern of an antenna file as one undoable edit; throws what
// reading and attaching throw, before any record has changed.
void importPatternFile(DocumentState& document, PlanViewState& plan, MainWindowState& mainWindow,
                       CoverageState& coverage, const std::filesystem::path& path);
// The open dialog for antenna files; failures become the status line.
void importPatternDialog(App& app);
// Floor-plan import: at most one decode runs; tickTracing collects it once per frame.
void tickTracing(App& app);
void floorPlanDialog(App& app);

}  // namespace pelk
