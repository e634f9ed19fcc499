#pragma once

namespace pelk {

struct Project;

// The project's plan as a thumbnail at the cursor, as wide as the available width.
void samplePreview(const Project& project);

}  // namespace pelk
