#pragma once
// Export frames rendered off screen by the interface chapters, and how two of them differ.
#include <cstdint>
#include <vector>

#include "app/export_job.hpp"
#include "export/video_exporter.hpp"

namespace pelk {

struct App;

// A 640 x 360 export of two frames.
inline constexpr int32_t kCheckFrameWidth = 640;
inline constexpr int32_t kCheckFrameHeight = 360;
VideoExportSettings checkFrameSettings();

// The job the export would freeze from the App now, with the job's defaults elsewhere: the
// project and its plan, the plan rectangle of the 2D field and a copy of the view settings.
VideoExportJob checkFrameJob(App& app, bool threeD);

// Frame 0 of the job (at its start time) with the App's renderer and, when the job shows it,
// coverage preview. On the CPU engine the architectural path cache is built on a worker, so a
// frame that started one is drawn again once it is in.
std::vector<std::uint8_t> renderCheckFrame(App& app, const VideoExportJob& job);

// Pixels of rows 58 to 287 whose colour bytes differ; captions and legends do not count.
std::uint32_t changedCheckPixels(const std::vector<std::uint8_t>& a,
                                 const std::vector<std::uint8_t>& b);

}  // namespace pelk
