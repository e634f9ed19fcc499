#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/sample_catalog.hpp"
#include "model/project.hpp"

namespace pelk {

struct SampleLibraryState {
  // Open flags of windows whose state records arrive with their panels and studies.
  bool samplesOpen = false;
  // The sample library (src/app/app_samples.cpp, src/ui/sample_library.cpp): the catalogue read
  // once, the selected entry, its project as read for the preview, the last failure's text and
  // the search text. Its window is `samplesOpen`, the activity chooser `activityChooserOpen`.
  std::vector<SampleInfo> samples;
  int32_t selectedSample = 0;
  std::optional<Project> samplePreviewProject;
  std::string sampleError;
  std::array<char, 128> sampleSearch{};
  glm::vec2 openSampleAnchor{0.0f, 0.0f};  // "Open sample", for the validation scripts
};

}  // namespace pelk
