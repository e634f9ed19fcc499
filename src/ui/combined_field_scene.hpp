#pragma once
#include <vector>

#include "render/scene_overlays.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk {

// A combined-field slice as the 3D scene draws it, with the samples its record points into.
struct SceneSliceFrame {
  std::vector<SliceFieldSample> samples;
  SceneSlice slice;
};

// Fills `frame` from the slice and its display (mode, component, phase); the colour functions read
// `slice` and `view`, which must outlive the frame's use.
void fillSceneSlice(const ExchangeSlice& slice, const ExchangeSliceSettings& view,
                    SceneSliceFrame& frame);

}  // namespace pelk
