// The "Movie export" section of the Local 3D window: the movie's length and simulated span, the
// export button and, while it runs, its progress and cancel.
#include <imgui.h>

#include "app/app.hpp"
#include "i18n/translation.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void App::volumeMovieControls() {
  LocalVolumeState& v = localVolume;
  if (v.exporting) ImGui::SetNextItemOpen(true);
  if (!ui::CollapsingHeader("Movie export")) return;
  {
    ui::Disabled busy(v.constructing || localVolumeStudyRunning());
    ui::SliderInt("Movie seconds", &v.movieSeconds, 1, 30, "%d");
    ui::DragFloat("Movie end / ns", &v.movieEndNs, 0.1f, 0.01f, 100.0f, "%.2f",
                  ImGuiSliderFlags_AlwaysClamp);
    fileSaveButton(*this, "Export local 3D MP4", "Pelk-local-3D.mp4", "MP4 video", "*.mp4", "mp4",
                   &App::beginVolumeExport, v.status);
  }
  if (!v.exporting) return;
  const VideoExportStatus progress = v.video.status();
  textTranslated("Encoding %d / %d frames", progress.encodedFrames, progress.totalFrames);
  ImGui::SameLine();
  if (actionButton("Cancel volume export")) v.video.cancel();
}

}  // namespace pelk
