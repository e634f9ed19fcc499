// The sample library's catalogue and the preview of its selected entry.
#include "app/sample_library_state.hpp"

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/error_report.hpp"
#include "files/project_file.hpp"

namespace pelk {
namespace {

constexpr const char* kSampleFolder = "examples/showcase";

}  // namespace

void loadSamplePreview(SampleLibraryState& sampleLibrary) {
  try {
    // The checked at() turns a bad index into an exception caught below: with an empty catalogue
    // index 0 throws, and a negative index becomes a huge size_t and throws too.
    sampleLibrary.samplePreviewProject =
        loadProjectFile(sampleLibrary.samples.at(size_t(sampleLibrary.selectedSample)).file);
    // Reached only after a successful load, so an earlier error text stays until a preview works.
    sampleLibrary.sampleError.clear();
  } catch (const std::exception& failure) {
    sampleLibrary.samplePreviewProject.reset();
    sampleLibrary.sampleError = reportError(failure.what(), std::source_location::current());
  }
}

void showSamples(SampleLibraryState& sampleLibrary) {
  sampleLibrary.samplesOpen = true;
  try {
    // A filled catalogue is kept for later openings, while an empty one is read again each time.
    if (sampleLibrary.samples.empty()) sampleLibrary.samples = loadSampleCatalog(kSampleFolder);
  } catch (const std::exception& failure) {
    sampleLibrary.samplePreviewProject.reset();
    sampleLibrary.sampleError = reportError(failure.what(), std::source_location::current());
    // The window stays open with the error text, and the selected index is left as it was.
    return;
  }
  sampleLibrary.selectedSample =
      std::clamp(sampleLibrary.selectedSample, 0, int32_t(sampleLibrary.samples.size()) - 1);
  loadSamplePreview(sampleLibrary);
}

}  // namespace pelk
