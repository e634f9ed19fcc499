#pragma once
#include <nlohmann/json.hpp>

namespace pelk {

struct App;

// Stand-ins for services whose topics have not arrived yet. Each does the least it honestly can
// and is replaced by the real call when its topic lands.

// In place of `App::workspaceToJson`: null, so a project is saved without a "workspace" member
// (a file the reader accepts and opens with the default workspace).
nlohmann::json workspaceJsonPending(const App& app);

}  // namespace pelk
