#pragma once

namespace pelk {

struct CoverageState;
struct DocumentState;
struct MainWindowState;

// The edit protocol's check (the rest is beside `DocumentState`): validates the changed
// project and refuses a change of a locked element; a refusal or failure becomes the status
// line, an accepted change marks the coverage for recomputation.
void changed(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage);

}  // namespace pelk
