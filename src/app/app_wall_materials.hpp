#pragma once
#include <cstdint>

namespace pelk {

struct CoverageState;
struct DocumentState;
struct MainWindowState;
struct Wall;

// Assembly preset 0 (homogeneous), 1 or 2 on the wall of that identifier, as one undoable edit.
void applyAssemblyPreset(DocumentState& document, MainWindowState& mainWindow,
                         CoverageState& coverage, const Wall& wall, int32_t preset);

}  // namespace pelk
