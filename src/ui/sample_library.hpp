#pragma once

namespace pelk {

struct App;
struct Project;

// The project's plan as a thumbnail at the cursor, as wide as the available width.
void samplePreview(App& app, const Project& project);

}  // namespace pelk
