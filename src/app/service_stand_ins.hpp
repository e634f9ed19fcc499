#pragma once

namespace pelk {

struct App;

// Stand-ins for services whose topics have not arrived yet. Each does the least it honestly can
// and is replaced by the real call when its topic lands.

// In place of `App::openGuide`: refuses in the status line.
void openGuideStandIn(App& app);

inline constexpr const char* kGuideMissing = "The guided field study is not available yet.";

}  // namespace pelk
