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

// The sample library (src/app/app_samples.cpp, src/ui/sample_library.cpp): its window, the
// catalogue read once, the selected entry, its project as read for the preview, the last
// failure's text and the search text.
struct SampleLibraryState {
  bool samplesOpen = false;
  std::vector<SampleInfo> samples;
  int32_t selectedSample = 0;
  std::optional<Project> samplePreviewProject;
  std::string sampleError;
  std::array<char, 128> sampleSearch{};
  glm::vec2 openSampleAnchor{0.0f, 0.0f};  // "Open sample", for the validation scripts
};

// Opens the window, reading the catalogue when none is read yet, and previews the selected entry
// (src/app/sample_library_state.cpp); a catalogue that cannot be read leaves its failure text.
void showSamples(SampleLibraryState& sampleLibrary);
// Reads the selected sample's project into the preview; a failure drops the preview.
void loadSamplePreview(SampleLibraryState& sampleLibrary);

}  // namespace pelk
