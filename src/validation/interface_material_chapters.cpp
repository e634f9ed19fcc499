// The local 3D field over dispersive, lossy and anisotropic materials as the editor sets them up:
// a rotated lossy layer (frames 1132 to 1137), the extended 2D absorber left by it (1139), a
// conductive furniture object (1140 to 1144), a single-Debye layer (1145 to 1150), two layers
// with two relaxation times (1160 to 1165) and two walls sharing a bounded palette (1170 to 1175).
#include "app/app_wave_field.hpp"
#include "validation/interface_material_chapters.hpp"

#include <iterator>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_settings.hpp"
#include "render/renderer.hpp"
#include "validation/failure_capture.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "validation/volume_sequence.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

const PlanPoint kTopA{0.07f, -0.07f};
const PlanPoint kTopB{0.07f, 0.07f};

void causalFixture(App& app) {
  installMaterialFixture(app, 0.0f, 0.0f, 1.5f);
  app.document.project.walls.push_back(
      materialWall("conducting-top", kTopA, kTopB, 0.04f, 1.011f,
                   {materialLayer(0.04f, 2.0f, 0.03f, 0.0f, 0.05f, 3.0f, 8.0f, 37.0f)}));
  app.volumeSettings = materialSettings(64, 0.315f, 0.01f);
  // The build opens the window; the movie's end is set just before the export.
  setMaterialView(app, false, app.localVolume.movieEndNs, 400.0f);
}

void furnitureFixture(App& app) {
  installMaterialFixture(app, 0.0f, 0.0f, 1.5f);
  FurnitureObject box;
  box.id = "lossy-box";
  box.name = "Conductive furniture";
  box.pos = {0.045f, -0.07f};
  box.size = {0.06f, 0.14f};
  box.height = 1.011f;
  box.epsilon = 4.0f;
  box.sigma = 0.03f;
  box.fieldEnabled = true;
  box.perfectConductor = false;
  box.automaticName = false;
  app.document.project.furniture.push_back(box);
  app.volumeSettings = materialSettings(64, 0.315f, 0.01f);
  setMaterialView(app, true, 1.2f, 400.0f);
}

void debyeFixture(App& app) {
  installMaterialFixture(app, 0.0f, 0.0f, 1.5f);
  app.document.project.walls.push_back(
      materialWall("debye-face", kTopA, kTopB, 0.04f, 1.011f,
                   {materialLayer(0.04f, 4.0f, 0.03f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f)}));
  app.volumeSettings = materialSettings(64, 0.315f, 0.01f);
  setMaterialView(app, true, 1.2f, 400.0f);
}

void multitimeFixture(App& app) {
  installMaterialFixture(app, -0.05f, 0.0f, 1.5f);
  app.document.project.walls.push_back(
      materialWall("two-time-face", {0.025f, -1.0f}, {0.025f, 1.0f}, 1.0f, 2.0f,
                   {materialLayer(0.5f, 4.0f, 0.03f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f),
                    materialLayer(0.5f, 7.0f, 0.015f, 2.0f, 0.08f, 0.0f, 0.0f, 0.0f)}));
  app.volumeSettings = materialSettings(80, 0.315f, 0.01f);
  setMaterialView(app, true, 2.4f, 4000.0f);
}

void boundedFixture(App& app) {
  installTwoRelaxationWalls(app, 0.0501f);
  app.volumeSettings.boundedPoleSharing = true;
}

const VolumeSequence kSequences[] = {
    {1132, "causal-interface", "Causal rotated interface UI failed: ",
     "Causal interface scene diverged", "Causal interface MP4 export failed", causalFixture,
     [](const VolumeScene& s) {
       return s.causalConductingCells != 0 && s.grid.poles != 0 && hasPassiveTensors(s);
     },
     128},
    {1140, "furniture-interface", "Furniture interface UI failed: ",
     "Furniture interface scene diverged", "Furniture interface MP4 export failed",
     furnitureFixture,
     [](const VolumeScene& s) { return s.causalConductingCells != 0 && s.grid.poles != 0; }, 128},
    {1145, "debye-interface", "Dispersive interface UI failed: ",
     "Dispersive interface scene diverged", "Dispersive interface MP4 export failed", debyeFixture,
     [](const VolumeScene& s) {
       return s.causalConductingCells != 0 && s.grid.poles >= 5 &&
              s.relaxationCapacityFallbacks == 0;
     },
     128},
    {1160, "multitime-interface", "Two-time interface UI failed: ",
     "Two-time interface scene diverged", "Two-time interface MP4 export failed",
     multitimeFixture,
     [](const VolumeScene& s) {
       return s.causalConductingCells != 0 && s.grid.poles == 5 &&
              s.relaxationCapacityFallbacks == 0;
     },
     256},
    {1170, "bounded-palette", "Bounded material UI failed: ", "Bounded material scene diverged",
     "Bounded material MP4 export failed", boundedFixture,
     // NaN fails the bound.
     [](const VolumeScene& s) { return s.boundedMaterialCells != 0 && s.responseBound <= 0.005; },
     256},
};

// The extended 2D absorber the causal chapter leaves behind: the electromagnetic field with the
// convolutional absorber on 256 cells.
void leaveForExtendedAbsorber(App& app) {
  app.local3DOpen = false;
  FieldSettings s;
  s.electromagnetic = s.convolutionPml = s.extendedCpml = true;
  s.resolution = 256;
  app.viewSettings.fieldSettings = s;
  setContinuousField(app, true);
}

void checkExtendedAbsorber(App& app, std::int32_t frame) {
  const FieldStudy& study = app.renderer.field.study;
  dumpUiFailure(app, frame,
                !study.cpml.empty() && study.cpml.front().r[0] == 1.0f &&
                    float(study.cells) * study.pmlFraction >= 24.0f,
                "Extended 2D absorber editor configuration failed");
  captureValidationImage(app, "extended-cpml-ui.bmp");
}

// The topics of these chapters and the line each leaves after its last frame.
struct IsolatedTopic {
  std::string_view option;
  std::int32_t last;
  const char* file;
  const char* chapter;
};
constexpr IsolatedTopic kTopics[] = {
    {"--ui-test-causal", 1137, "causal-export-isolated.txt", "Rotated causal interface"},
    {"--ui-test-debye-interface", 1150, "debye-interface-isolated.txt", "Dispersive interface"},
    {"--ui-test-multitime-interface", 1165, "multitime-interface-isolated.txt",
     "Two-time interface"},
    {"--ui-test-bounded-palette", 1175, "bounded-palette-isolated.txt", "Bounded material"},
};

}  // namespace

void interfaceMaterialStep(App& app, const StartupOptions&, std::int32_t& frame) {
  driveInterfaceMaterialChapters(app, frame);
}

void interfaceMaterialAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  for (const IsolatedTopic& topic : kTopics)
    if (options.has(topic.option) && frame == topic.last)
      writeSummaryFile(topic.file, std::string(topic.chapter) + " preview and export completed.\n");
  (void)app;
}

void driveInterfaceMaterialChapters(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  if (frame == 1135) {
    dumpUiFailure(app, frame, v.playing, "Causal interface preview failed");
    v.movieEndNs = 1.2f;
  }
  if (frame == 1137) leaveForExtendedAbsorber(app);
  if (frame == 1139) checkExtendedAbsorber(app, frame);
  for (const VolumeSequence& sequence : kSequences)
    if (driveVolumeSequence(app, frame, sequence)) return;
}

}  // namespace pelk
