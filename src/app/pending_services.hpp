#pragma once
#include <string>

namespace pelk {

struct App;

// Stand-ins for services whose topics have not arrived yet. Each does the least it honestly can
// and is replaced by the real call when its topic lands.

// In place of the workspace text of `App::workspaceToJson`: empty, so a project is saved without
// a "workspace" member (a file the reader accepts, opened with the default workspace).
std::string workspaceTextPending(const App& app);

}  // namespace pelk
