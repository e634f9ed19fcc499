#pragma once

namespace pelk {

struct PanelRecords;
struct Project;

// The project's plan as a thumbnail at the cursor, as wide as the available width.
void samplePreview(const PanelRecords& r, const Project& project);

}  // namespace pelk
