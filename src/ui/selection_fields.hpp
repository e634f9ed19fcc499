#pragma once
// The property fields the selection panel and other panels share. Each edit goes through the
// App's edit protocol.
#include <imgui.h>


namespace pelk {

struct ImpedancePort;
struct Opening;
struct SelectionPanelRecords;

// A full-width drag field, "%.2f", clamped to minimum..maximum also when typed.
void dragEditField(const SelectionPanelRecords& r, const char* label, float& value, float speed,
                   float minimum, float maximum);
// A drag field in metres: in an imperial project a label ending in " / m" reads " / ft" and the
// value, speed and range are shown in feet. Dragging stays in the range; a typed value does not,
// and the project rules decide on it.
void unitDragField(const SelectionPanelRecords& r, const char* label, float& value, float speed,
                   float minimum, float maximum, const char* format);
// The flip and swing switches of a door or window, each one undo step.
void openingOrientationControls(const SelectionPanelRecords& r, Opening& opening);
// The editor of an antenna or radio impedance port; true when the user changed something.
bool antennaPortEditor(const char* title, ImpedancePort& port);

}  // namespace pelk
