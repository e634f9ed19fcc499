#pragma once
#include <string>
#include <string_view>

namespace pelk {

// An emitter's or a receiver's name as every window, combo, label and report shows it. The names
// PELK gives by itself ("Router 1" and "Receiver" of a new project, "Router 1", "Emitter N" and
// "Receiver N" of the tools) are stored in the language they were made in and shown in the
// interface language; any other name is shown as typed.
std::string shownElementName(std::string_view name);

}  // namespace pelk
