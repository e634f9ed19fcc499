#pragma once
#include <filesystem>

namespace pelk {

// The brochure capture run (src/ui/brochure_capture.cpp).
struct BrochureCaptureState {
  // Where the capture writes; empty: the source tree's "docs/brochure-1.1-fr" of this build.
  std::filesystem::path brochureFolder;
  // Showcase projects take their French names ("--brochure-fr", or the capture run once begun).
  bool frenchNames = false;
};

}  // namespace pelk
