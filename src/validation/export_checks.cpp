// The export checks: two MP4 exports one after the other, a 720p30 2D plan video of one second
// and a 1080p60 3D video of two, each of which must finish and hold the frames, the size and the
// codec it was asked for. The variants show the 2D wave field (scalar, electromagnetic,
// transverse-electric, over a tensor wall, with the extended absorber) or the low-screen
// experiment (with polarised coherent paths).
#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_export.hpp"
#include "app/app_lessons.hpp"
#include "app/command_line.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/shell_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "export/video_exporter.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "platform/video_facts.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/fixture_project.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstExportFrame = 5;
constexpr std::int32_t kDialogCaptureFrame = 12;
constexpr int32_t kLowScreenExperiment = 4;

// The two exports, in the order they run: the plan at 720p30, then the 3D view at 1080p60.
enum class ExportRun : int32_t { plan = 0, scene = 1 };
constexpr int32_t kExportRuns = 2;

// What each of the two exports must hold.
struct ExportShape {
  int32_t width, height, frames;
};
constexpr ExportShape kShapes[] = {{1280, 720, 30}, {1920, 1080, 120}};

// The first present variant names the two files.
std::string exportStem(const StartupOptions& options) {
  if (options.has("--extended-cpml-export-test")) return "extended-cpml-export";
  if (options.has("--coherent-screen-export-test")) return "coherent-screen-export";
  if (options.screenExport) return "screen-export";
  if (options.has("--tensor-export-test")) return "tensor-export";
  if (options.transverseElectricExport) return "te-export";
  if (options.electromagneticExport) return "em-export";
  if (options.fieldExport) return "field-export";
  return "export";
}

std::string exportName(const StartupOptions& options, ExportRun run) {
  return exportStem(options) + (run == ExportRun::plan ? "-2d.mp4" : "-3d.mp4");
}

// One edit through the edit protocol; a refusal (the status says why) fails the run, so that no
// export runs without what it is meant to show.
template <typename Change>
void editProject(App& app, std::string_view what, Change&& change) {
  beginEdit(app.document);
  change(app.document.project);
  changed(app);
  if (!app.document.editPending || !app.document.editChanged)
    throw std::runtime_error(fmt::format("{} was refused: {}", what, app.mainWindow.status));
}

// The low-screen experiment with polarised antennas and coherent paths, its screen kept opaque
// and the router lifted above the screen's top edge.
void makeScreenCoherent(App& app) {
  editProject(app, "The coherent screen edit", [](Project& p) {
    p.polarizedAntennas = true;
    p.coherentPaths = true;
    for (Wall& wall : p.walls) wall.rfOpaqueScreen = true;
    p.primarySource.height = 3.2f;
  });
}

void prepareProject(App& app, const StartupOptions& options) {
  Source second = accessPoint2(app.document.project);
  second.frequency = 5.0f;
  app.document.project.extraSources.push_back(second);
  app.document.project.emitterView = EmitterView::all;
  discardEdit(app.document);
  updateField(app);
  if (!options.screenExport) return;
  loadExperiment(app, kLowScreenExperiment);
  if (options.has("--coherent-screen-export-test")) makeScreenCoherent(app);
}

// Wall 0 becomes one 0.6 m anisotropic layer whose principal axes are turned in the plan.
void makeTensorWall(App& app) {
  if (app.document.project.walls.empty())
    throw std::runtime_error("The tensor export needs a wall");
  editProject(app, "The tensor wall edit", [](Project& p) {
    WallLayer layer;
    layer.thickness = 0.6f;
    layer.epsilon = 4.0f;
    layer.sigma = 0.01f;
    layer.epsilonX = 3.0f;
    layer.epsilonY = 6.0f;
    layer.tensorAngle = 30.0f;
    Wall& wall = p.walls[0];
    wall.thickness = layer.thickness;
    wall.layers = {layer};
  });
}

// The wave-field view and the field options of the variant, for export `run`.
void setFieldDisplay(App& app, const StartupOptions& options, ExportRun run) {
  app.viewSettings.field = true;
  FieldSettings& field = app.viewSettings.fieldSettings;
  field.electromagnetic = options.electromagneticExport;
  field.transverseElectric = options.transverseElectricExport;
  if (options.electromagneticExport) field.resolution = run == ExportRun::plan ? 256 : 768;
  if (options.has("--extended-cpml-export-test")) {
    field.convolutionPml = field.extendedCpml = true;
    field.pmlFraction = 1.0f / 8.0f;
  }
  if (options.has("--tensor-export-test")) {
    makeTensorWall(app);
    field.resolution = run == ExportRun::plan ? 128 : 192;
  }
}

void setExportDisplay(App& app, const StartupOptions& options, ExportRun run) {
  app.video.exportWindowOpen = true;
  app.viewSettings.visible = true;
  app.viewSettings.coverageLowDbm = -150.0f;
  app.viewSettings.cutaway = run == ExportRun::scene && !options.screenExport;
  app.plan.showCoverage = run == ExportRun::plan;
  if (run == ExportRun::scene) {
    app.viewSettings.rendering.section = SceneSection::verticalY;
    app.viewSettings.rendering.sectionPosition = 1.0f;
  }
  if (options.fieldExport) setFieldDisplay(app, options, run);
  app.video.exportView = run == ExportRun::plan ? ViewMode::plan : ViewMode::scene;
  app.video.exportResolution =
      run == ExportRun::plan ? ExportResolution::hd : ExportResolution::fullHd;
  app.video.exportFrameRate =
      run == ExportRun::plan ? ExportFrameRate::fps30 : ExportFrameRate::fps60;
  app.video.exportSeconds = run == ExportRun::plan ? 1 : 2;
}

// What a player finds in the file the export `run` wrote.
void checkWrittenVideo(const StartupOptions& options, ExportRun run) {
  const std::string name = exportName(options, run);
  const VideoFacts facts = readVideoFacts(validationPath(name));
  const ExportShape& want = kShapes[int32_t(run)];
  if (facts.codec != "h264" || facts.width != want.width || facts.height != want.height ||
      facts.frames != want.frames)
    throw std::runtime_error(fmt::format("{} holds {} frames of {} x {} {}, not {} frames of {} x "
                                         "{} H.264",
                                         name, facts.frames, facts.width, facts.height,
                                         facts.codec, want.frames, want.width, want.height));
  printSummaryLine(fmt::format("PASS: {} holds {} frames of {} x {} H.264.", name, facts.frames,
                               facts.width, facts.height));
}

// The field the running export steps is the one the variant asked for.
void checkShownField(App& app, const StartupOptions& options, ExportRun run) {
  const FieldStepper& field = app.renderer.field;
  const FieldStudy& study = field.study;
  const bool tensor = options.has("--tensor-export-test");
  const int32_t cells = tensor                   ? (run == ExportRun::plan ? 128 : 192)
                        : run == ExportRun::plan ? 256
                                                 : 768;
  const bool absorber = !options.has("--extended-cpml-export-test") ||
                        (study.convolutionPml && !study.cpml.empty() &&
                         study.cpml.front().r[0] == 1.0f && float(study.cells) * study.pmlFraction >= 24.0f);
  const bool shown = field.stepCount > 0 && field.electromagnetic == options.electromagneticExport &&
                     study.transverseElectric == options.transverseElectricExport &&
                     (!options.electromagneticExport || study.cells == cells) &&
                     (!tensor || study.tensorCoupling) && absorber;
  if (!shown)
    throw std::runtime_error(fmt::format(
        "{} shows another field: {} steps, {}, {}, {} cells, tensor coupling {}, absorber {}",
        exportName(options, run), field.stepCount,
        field.electromagnetic ? "electromagnetic" : "scalar",
        study.transverseElectric ? "transverse-electric" : "transverse-magnetic", study.cells,
        study.tensorCoupling, study.convolutionPml ? "convolutional" : "plain"));
}

}  // namespace

void exportChecksAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  static int32_t begun = 0;  // exports begun; the last one begun is running or done
  static bool fieldSeen = false;  // the running export's field, while it steps it
  if (frame == kDialogCaptureFrame)
    captureScreenshot(app.renderer, validationPath("export-dialog.bmp"));
  if (frame < kFirstExportFrame) return;
  if (app.video.exportRunning) {
    if (options.fieldExport && !fieldSeen && app.video.videoExporter->status().submittedFrames > 1) {
      checkShownField(app, options, ExportRun(begun - 1));
      fieldSeen = true;
    }
    return;
  }
  if (begun > 0) {
    const ExportRun last = ExportRun(begun - 1);
    const VideoExportStatus status = app.video.videoExporter->status();
    if (status.state != VideoExportState::Done) throw std::runtime_error(app.video.exportStatus);
    checkWrittenVideo(options, last);
    if (options.fieldExport && !fieldSeen)
      throw std::runtime_error(exportName(options, last) + " ended before its field was seen");
    fieldSeen = false;
  }
  if (begun == kExportRuns) {
    writeSummaryFile("export-test.txt", "Passed: 720p30 2D and 1080p60 3D exports.\n");
    app.shell.loopQuitRequested = true;
    return;
  }
  if (begun == 0) prepareProject(app, options);
  const ExportRun next = ExportRun(begun);
  setExportDisplay(app, options, next);
  beginExport(app, validationPath(exportName(options, next)));
  ++begun;
}

}  // namespace pelk
