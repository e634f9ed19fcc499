#pragma once
#include <imgui.h>

#include <array>
#include <optional>
#include <vector>

#include "app/plan_transform.hpp"
#include "field2d/thin_structures.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct App;
struct CoverageState;
struct DocumentState;
struct FieldStepper;
struct LabelLayer;
struct PlanViewRecords;
struct PlanViewState;
struct Renderer;
struct SelectionState;
struct TracingLayer;
struct TracingState;
struct ViewSettings;
struct WaveFieldState;

// What the plan draws of the main 2D field, filled by the field's topic every frame.
struct PlanFieldProducts {
  ThinStructureGrid grid;            // cells per side, study region, cell sizes; 0 cells: none
  double neededCells = 0.0;          // cells per side that the thin structures need
  const GlTexture* image = nullptr;  // the colourised field over the study region
  bool energyFlow = false;           // the "Energy flow and balance" switch
  // Per block of 16 x 16 cells, row-major: the second group of four floats holds the summed
  // flux x and y, a spare float and the sample weight.
  std::vector<std::array<float, 8>> flowBlocks;
  bool scatteringOpen = false;  // the "Wall scattering measurement" window
  bool scatteringCoherent = false;
  std::optional<Wall> measuredWall;  // as it stood when measured
  // A plan point first; the segment kind 0..3 in the seventh float.
  std::vector<std::array<float, 8>> fluxSegments;
};

// The main field's products as the plan draws them this frame, with the wall scattering
// measurement's contour.
PlanFieldProducts planFieldProducts(const WaveFieldState& waveField, const FieldStepper& field);

struct PlanLayerInputs {
  glm::vec2 canvasSize{kPlanMinCanvasPx, kPlanMinCanvasPx};  // px, after the minimum
  PlanFieldProducts field;
  // The guide is closed, the "Combined field" switch is off and the local volumetric field is
  // not chosen: the base image and the near-field boundary may be drawn.
  bool radioProducts = true;
};

inline ImVec2 toImVec2(glm::vec2 v) { return ImVec2(v.x, v.y); }
inline glm::vec2 toVec2(ImVec2 v) { return {v.x, v.y}; }

// What the plan's layers read.
struct PlanLayerRecords {
  const DocumentState& document;
  const SelectionState& selection;
  const PlanViewState& plan;
  const ViewSettings& viewSettings;
  const CoverageState& coverage;
  const WaveFieldState& waveField;
  Renderer& renderer;  // its sampler goes to the draw list
};
PlanLayerRecords planLayerRecords(App& app);
PlanLayerRecords planLayerRecords(const PlanViewRecords& r);

// The base image: the 2D field's picture while it is shown, else the coverage when its layer is
// on; drawn first of all, so that the imported floor plan lies over it.
void drawPlanBaseImage(const PlanLayerRecords& r, ImDrawList* drawList,
                       const PlanTransform& transform, const PlanLayerInputs& inputs);
// The plan's own layers in their fixed order, from the near-field boundary to the room labels;
// labels go into the frame's label layer.
void drawPlanLayers(const PlanLayerRecords& r, ImDrawList* drawList,
                    const PlanTransform& transform, LabelLayer& labels,
                    const PlanLayerInputs& inputs);
// The furniture footprints, filled and outlined; `selected` (-1: none) outlined in the
// selection colour.
void drawFurnitureFootprints(ImDrawList* drawList, const Project& project,
                             const PlanScreen& transform, int32_t selected);
// Where a furniture object's name is written: beside its unturned corner.
ImVec2 furnitureLabelPoint(const FurnitureObject& object, const PlanScreen& transform);
// The junction patches, then every wall with its windows, doors and open door leaves;
// `selectedWall` (-1: none) in the selection colour with its end points and length.
void drawPlanStructure(ImDrawList* drawList, const Project& project, const PlanGeometry& plan,
                       const PlanScreen& transform, int32_t selectedWall);
// The resize handles of the selected furniture object, drawn above the labels.
void drawFurnitureHandles(const PlanLayerRecords& r, ImDrawList* drawList,
                          const PlanTransform& transform);
// The tracing image's height on the plan, m: its pixels stay square.
float tracingImageHeight(const TracingLayer& layer);
// The imported floor plan over the base image and under everything else; true when it used the
// mouse.
bool drawTracingImage(TracingState& tracing, const PlanViewState& plan, DocumentState& document,
                      ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                      bool interactive);

}  // namespace pelk
