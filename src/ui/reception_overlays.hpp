#pragma once
// The obstructions of the explained direct path, outlined on the plan and over the 3D image:
// nothing unless the open dashboard explains the project as it is this frame, only the picked
// obstruction when the user picked one.
struct ImDrawList;

namespace pelk {

struct DocumentState;
struct PlanTransform;
struct ReceptionState;
struct SceneImage;
struct ViewSettings;

void planObstructionHighlights(const ReceptionState& reception, DocumentState& document,
                               ImDrawList* drawList, const PlanTransform& transform);
// Nothing while the live field is shown as a volume (`volumetric`); walls are outlined to the
// cutaway's height when the view cuts them away.
void receptionObstructionOverlay(const ReceptionState& reception, DocumentState& document,
                                 const ViewSettings& view, bool volumetric,
                                 const SceneImage& image);

}  // namespace pelk
