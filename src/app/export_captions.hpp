#pragma once
// The texts of a video frame of the 2D plan or the 3D view, in the interface language of the
// moment (a frame sets its job's language first): the title and time of the top band and the
// legend lines of the bottom band.
#include <string>

#include "app/export_job.hpp"

namespace pelk {

// Which left column the bottom band shows; the middle column goes with the last three.
enum class ExportLegend { architecturalField, waveField, coverageBar, emitterColours, waveColours };

struct ExportCaptions {
  std::string title;
  std::string time;
  ExportLegend legend = ExportLegend::coverageBar;
  std::string upper;  // the left column's two lines; with the coverage bar, `lower` holds its
  std::string lower;  // three numbers under the bar
  std::string coverageLine;  // the middle column
  std::string waveLine;
};

// `displayedNs` is the time the frame shows; `fieldWavelength` (m) that of the 2D wave field.
ExportCaptions exportCaptions(const VideoExportJob& job, float displayedNs, float fieldWavelength);

}  // namespace pelk
