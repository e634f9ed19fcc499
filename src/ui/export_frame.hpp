#pragma once
// The pixels of one frame of a 2D or 3D animation export, drawn off screen at the video's size
// from the frozen job alone: the scene or the plan, the captions and legends over it.
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "app/export_job.hpp"
#include "app/plan_transform.hpp"
#include "export/video_export_settings.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/renderer.hpp"

namespace pelk {

// Frame `frameIndex` as width x height x 4 BGRA bytes (rows from the top, alpha 255), in the
// job's language; empty while the 2D wave field has not yet reached the frame's time (the same
// frame is asked for again). `coveragePreview` is the coverage picture over the job's plan
// rectangle, or none. Throws "Invalid export timeline.", the field's refusals and GPU errors; the
// interface language and the renderer's camera are put back in every case.
std::vector<std::uint8_t> renderExportFrame(Renderer& renderer, const VideoExportJob& job,
                                            const GlTexture* coveragePreview,
                                            const VideoExportSettings& settings,
                                            int32_t frameIndex);

// How the plan band of a frame width x height maps plan metres: the whole plan rectangle fitted,
// or the live plan view's centre and height. A band without room gives a scale of 0.
PlanScreen exportPlanScreen(const VideoExportJob& job, float width, float height);

// The plan of a 2D frame into the draw list: the picture over its rectangle (the wave field's
// colours opaque, else the coverage translucent), the grid, the job's combined field in
// `sliceDisplay`, furniture, walls with their openings, room labels and the waves at
// `displayedNs` (over a combined field only receiver and transmitter dots; over its vertical
// section nothing of the plan), all inside the band from y = 70 to height - 85.
void drawExportPlanLayer(ImDrawList* drawList, const VideoExportJob& job, const GlTexture* picture,
                         float width, float height, float displayedNs, glm::vec2 pictureMin,
                         glm::vec2 pictureMax, const SliceDisplay& sliceDisplay);

// Frame `frameIndex` of a combined-field export in the current language: the slice on the plan,
// the 3D scene with the field, or both side by side, at the frame's harmonic phase. Throws the
// renderer's errors with the camera put back.
std::vector<std::uint8_t> renderCombinedFieldFrame(Renderer& renderer, const VideoExportJob& job,
                                                   const VideoExportSettings& settings,
                                                   int32_t frameIndex);

}  // namespace pelk
