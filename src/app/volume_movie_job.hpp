#pragma once
// The local-volume movie while it is exported.
#include "export/video_exporter.hpp"

namespace pelk {

// The encoder and the frame settings the movie was started with.
struct VolumeMovieJob {
  VideoExporter video;
  VideoExportSettings settings;
};

}  // namespace pelk
