#pragma once
#include <filesystem>

namespace pelk {

struct CoverageState;
struct DocumentState;
struct MainWindowState;
struct PlanViewState;

// Gives the active emitter the pattern of an antenna file as one undoable edit; throws what
// reading and attaching throw, before any record has changed.
void importPatternFile(DocumentState& document, PlanViewState& plan, MainWindowState& mainWindow,
                       CoverageState& coverage, const std::filesystem::path& path);

}  // namespace pelk
