// The "Movie export" section of the Local 3D window: the movie's length and simulated span, the
// export button and, while it runs, its progress and cancel.
#include <imgui.h>

#include "app/volume_movie_job.hpp"
#include "i18n/translation.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/volume_movie_panel.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void volumeMovieControls(LocalVolumeState& localVolume, const MovieSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  if (v.exporting) ImGui::SetNextItemOpen(true);
  if (!ui::CollapsingHeader("Movie export")) return;
  {
    ui::Disabled busy(v.constructing || commands.shared.studyRunning());
    ui::SliderInt("Movie seconds", &v.movieSeconds, 1, 30, "%d");
    ui::DragFloat("Movie end / ns", &v.movieEndNs, 0.1f, 0.01f, 100.0f, "%.2f",
                  ImGuiSliderFlags_AlwaysClamp);
    fileSaveButton(commands.shared.chooseFile, "Export local 3D MP4", "Pelk-local-3D.mp4",
                   "MP4 video", "*.mp4", "mp4", commands.beginExport, v.status);
  }
  if (!v.exporting) return;
  const VideoExportStatus progress = v.movie->video.status();
  textTranslated("Encoding %d / %d frames", progress.encodedFrames, progress.totalFrames);
  ImGui::SameLine();
  if (actionButton("Cancel volume export")) v.movie->video.cancel();
}

}  // namespace pelk
