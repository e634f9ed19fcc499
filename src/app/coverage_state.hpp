#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/gl/gl_objects.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {

struct MainWindowState;
struct Renderer;
struct ViewSettings;

// The coverage products of the plan (src/app/app_coverage.cpp): the receiver's paths, the
// coverage values and their coloured preview, and the receiver paths window.
struct CoverageState {
  bool fieldDirty = true;             // the first frame computes the coverage products
  std::string receptionError;         // the last coverage update failed: shown with a retry button
  std::vector<float> coveragePowers;  // dBm of the last coverage field
  std::vector<RadioPath> receiverPaths;  // of the active emitter at the receiver
  GlTexture coveragePreview;             // the coloured coverage of the plan view
  int32_t selectedPath = 1;
  bool receiverPathsOpen = false;
  // The plan rectangle the coverage values and their preview cover.
  std::array<float, 4> coveragePreviewBounds = {-1.0f, -1.0f, 11.0f, 9.0f};
};

// Colours the coverage values with the view's dBm range into the preview (src/app/
// coverage_state.cpp); false, and the coverage marked for recomputing, while the values do not
// have the renderer's resolution.
bool uploadCoveragePreview(CoverageState& coverage, const ViewSettings& viewSettings,
                           Renderer& renderer);
// Takes the full-resolution slice once the renderer's workers have it (the CPU engine shows a
// coarser one first); true when the coverage values changed. For the per-frame step. A failure
// becomes the status line and leaves no coverage.
bool collectCoverage(CoverageState& coverage, const ViewSettings& viewSettings, Renderer& renderer,
                     MainWindowState& mainWindow);
// 256, 512 or 1024 texels per side; without a GL context only recorded for later.
void setCoverageResolution(Renderer& renderer, int n);

}  // namespace pelk
