#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>

#include "files/tracing_image.hpp"
#include "files/tracing_layer.hpp"
#include "model/elements.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

// "Trace a floor plan": the layer saved with the workspace, the image being imported or
// restored, the texture the plan shows under the walls, and the image's mouse and two-point scale
// (src/ui/plan_tracing.cpp).
struct TracingState {
  TracingLayer tracingLayer;
  std::future<TracingImage> tracingImport;
  bool tracingFreshImport = false;  // an import resets the layer; a restore keeps it
  std::filesystem::path tracingSource;
  int32_t tracingPage = 1;
  int32_t tracingPageCount = 1;
  GlTexture tracingTexture;
  // The known distance of the tracing window's two-point scale.
  float tracingKnownDistance = 1.0f;  // m, or ft in an imperial project
  // The tracing image's two-point scale: 0 off, 1 and 2 waiting for the first and the second
  // point, 3 both taken.
  int32_t tracingCalibration = 0;
  std::array<PlanPoint, 2> calibrationPoints{};
  bool tracingDragging = false;
  glm::vec2 tracingGrabOffset{0.0f, 0.0f};  // cursor - image origin, at the grab
};

}  // namespace pelk
