#pragma once
// The property fields the selection panel and other panels share. Each edit goes through the
// edit protocol on the document, its status line and the coverage it marks for recomputation.
#include <imgui.h>


namespace pelk {

struct CoverageState;
struct DocumentState;
struct ImpedancePort;
struct MainWindowState;
struct Opening;

// A full-width drag field, "%.2f", clamped to minimum..maximum also when typed.
void dragEditField(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                   const char* label, float& value, float speed, float minimum, float maximum);
// A drag field in metres: in an imperial project a label ending in " / m" reads " / ft" and the
// value, speed and range are shown in feet. Dragging stays in the range; a typed value does not,
// and the project rules decide on it.
void unitDragField(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage,
                   const char* label, float& value, float speed, float minimum, float maximum,
                   const char* format);
// The flip and swing switches of a door or window, each one undo step.
void openingOrientationControls(DocumentState& document, MainWindowState& mainWindow,
                                CoverageState& coverage, Opening& opening);
// The editor of an antenna or radio impedance port; true when the user changed something.
bool antennaPortEditor(const char* title, ImpedancePort& port);

}  // namespace pelk
