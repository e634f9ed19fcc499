#pragma once
// What the curved-illumination section keeps beside its study and its fit (`CurvedStudyState`).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/elements.hpp"
#include "studies/surface_projection.hpp"

namespace pelk {

struct CurvedPanelState {
  std::optional<HybridRegion> curvedRegion;  // from the built project, at the last start
  ExteriorPlacementAudit curvedReceiver;      // the last receiver snapshot
  bool curvedReceiverValid = false;
  std::array<double, 3> curvedReceiverPosition{};  // world m, at the snapshot
  std::string curvedSourceId;           // the emitter captured
  std::string curvedSourceFingerprint;  // its settings at the capture
  int32_t curvedTransmitter = 0;        // emitter index chosen in the section, 0 primary
  bool curvedOpenRequest = false;       // open the section on the next frame
  bool curvedScrollRequest = false;     // scroll the window to it on the next frame
  // Screen points 12 px right of and 10 px below the capture and evaluate buttons' corners.
  std::array<float, 2> curvedCaptureAnchor{};
  std::array<float, 2> curvedEvaluateAnchor{};
};

}  // namespace pelk
