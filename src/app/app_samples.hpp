#pragma once
#include <cstdint>

#include "app/sample_recipe.hpp"
#include "model/project.hpp"

namespace pelk {

struct App;
struct SampleInfo;

// The sample library. Opens sample `index` as an untitled working copy with its recipe; false
// when refused, cancelled, waiting for the save question or failed (the failure is
// `sampleLibrary.sampleError`).
bool openSample(App& app, int32_t index);

// The second half of openSample, once the current project may go; false when it failed.
bool installSample(App& app, const SampleInfo& sample, Project loaded, SampleRecipe recipe);

}  // namespace pelk
