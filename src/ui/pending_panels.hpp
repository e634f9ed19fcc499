#pragma once
// Stand-ins of later topics that are not App methods; see pending_panels.cpp.

namespace pelk {

struct App;
struct ImpedancePort;

// In place of the impedance port editor: its title only; it changes nothing.
bool antennaPortEditor(const char* title, ImpedancePort& port);

// In place of opening the help window on a search for `topic`: the window opens, without the
// search.
void showHelpTopicPending(const char* topic);

}  // namespace pelk
