#pragma once
// Stand-ins of later topics that are not App methods; see pending_panels.cpp.

namespace pelk {

struct App;

// In place of opening the help window on a search for `topic`: the window opens, without the
// search.
void showHelpTopicPending(const char* topic);

}  // namespace pelk
