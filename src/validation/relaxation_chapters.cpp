// The local 3D field's relaxation spectrum: a rotated anisotropic Debye layer (frames 1210 to
// 1215), two walls whose relaxation times keep exact local poles (1220 to 1225), an oblique
// rotated wall with local poles (1230 to 1235), and eight relaxation times that fill the local
// volume's capacity while the 2D field, which cannot hold them, stops safely (1250 to 1255).
#include "validation/relaxation_chapters.hpp"
#include "app/app.hpp"
#include "volume/volume_scene.hpp"

#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/view_settings.hpp"
#include "validation/failure_capture.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "validation/volume_sequence.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Runs four material scenes through the shared volume sequence driver, each with its own start
// frame, fixture and scene test. A fixture installs the project, walls, volume settings and view;
// the driver then works through the frames, using the sequence's test to judge the built scene.
// The capacity scene also switches on the 2D field for one frame and checks that it stops.
// Summaries depend on the command line options, the sequences on the frame number.
constexpr int kCapacityWalls = 8;

void tensorSpectrumFixture(App& app) {
  installMaterialFixture(app, -0.05f, 0.0f, 1.5f);
  // The wall and its single layer are given the same 0.04, as in the other fixtures here that
  // build their walls directly.
  app.document.project.walls.push_back(
      materialWall("tensor-spectrum", {0.025f, -1.0f}, {0.025f, 1.0f}, 0.04f, 2.0f,
                   {materialLayer(0.04f, 4.0f, 0.03f, 1.0f, 0.05f, 3.0f, 8.0f, 37.0f)}));
  app.volumeSettings = materialSettings(64, 0.315f, 0.01f);
  setMaterialView(app, true, 2.4f, 4000.0f);
}

void localPolesFixture(App& app) {
  installTwoRelaxationWalls(app, 0.08f);
  app.volumeSettings.localInterfacePoles = true;
}

void obliqueFixture(App& app) {
  installMaterialFixture(app, -0.05f, 0.0f, 1.5f);
  // The ends differ by (0.8, 0.6), so the wall is 1.0 long, tilted by about 37 degrees and centred
  // on (0.025, 0). It is thus aligned with neither axis.
  app.document.project.walls.push_back(
      materialWall("angled", {-0.375f, -0.3f}, {0.425f, 0.3f}, 0.04f, 2.0f,
                   {materialLayer(0.04f, 4.0f, 0.03f, 1.0f, 0.05f, 3.0f, 8.0f, 17.0f)}));
  app.volumeSettings = materialSettings(96, 0.315f, 0.01f);
  // Must follow the assignment above, which replaces the whole settings object and would overwrite
  // the flag.
  app.volumeSettings.localInterfacePoles = true;
  setMaterialView(app, true, 2.4f, 4000.0f);
}

void capacityFixture(App& app) {
  installMaterialFixture(app, 0.0f, 0.0f, 0.7f);
  for (int i = 0; i < kCapacityWalls; ++i) {
    // The eight walls stand at x from -0.21 to 0.21 in steps of 0.06, wider than their 0.03, so
    // they do not touch. Tau runs from 0.01 to 0.08 without repeats, since equal values could
    // share a pole and leave the capacity unfilled.
    const float x = -0.21f + 0.06f * float(i);
    const float tau = 0.01f + 0.01f * float(i);
    app.document.project.walls.push_back(
        materialWall(("material" + std::to_string(i)).c_str(), {x, -0.2f}, {x, 0.2f}, 0.03f, 2.7f,
                     {materialLayer(0.03f, 3.0f, 0.01f, 1.0f, tau, 0.0f, 0.0f, 0.0f)}));
  }
  app.volumeSettings = materialSettings(96, 0.6f, 0.02f);
  app.volumeSettings.localInterfacePoles = true;
  setMaterialView(app, true, 2.4f, 4000.0f);
}

// Both conditions are needed: no fallbacks would also hold for a scene without local relaxation
// cells.
bool exactLocalPoles(const VolumeScene& s) {
  return s.localRelaxationCells != 0 && s.relaxationCapacityFallbacks == 0;
}

// The start frames lie apart so that the sequences do not overlap. The pole count of 8 in the last
// test has to follow kCapacityWalls if that changes.
const VolumeSequence kSequences[] = {
    {1210, "tensor-spectrum", "Tensor spectrum UI failed: ", "Tensor spectrum preview diverged",
     "Tensor spectrum MP4 failed", tensorSpectrumFixture,
     [](const VolumeScene& s) {
       return s.causalConductingCells != 0 && s.grid.poles >= 3 && hasPassiveTensors(s);
     },
     256},
    {1220, "local-poles", "Exact local material UI failed: ", "Exact local material scene diverged",
     "Exact local material MP4 export failed", localPolesFixture, exactLocalPoles, 256},
    {1230, "oblique-interface", "Angled tensor material UI failed: ",
     "Angled tensor material scene diverged", "Angled tensor material MP4 export failed",
     obliqueFixture, exactLocalPoles, 256},
    {1250, "material-capacity", "Eight-material UI failed: ", "Eight-material field diverged",
     "Eight-material export failed", capacityFixture,
     [](const VolumeScene& s) { return s.grid.poles == 8 && exactLocalPoles(s); }, 256},
};

// The 2D wave display of the same project, which holds fewer relaxation times than eight.
void showCapacity2DField(App& app) {
  app.viewSettings.field = true;
  // A reference, so the assignments below change the live settings and not a copy.
  FieldSettings& f = app.viewSettings.fieldSettings;
  f.electromagnetic = true;
  f.physicalFrequency = f.localStudy = false;
  f.resolution = 64;
}

void checkCapacity2DStopped(App& app, std::int32_t frame) {
  // The field was switched on one frame earlier, so finding it off shows that the app stopped it
  // by itself. The wall count confirms that the project was not cut down to fit.
  dumpUiFailure(app, frame,
                !app.viewSettings.field && !app.waveField.fieldPlaying &&
                    app.document.project.walls.size() == kCapacityWalls,
                "Unsupported 2D crop did not fail safely");
  dumpUiFailure(app, frame, app.mainWindow.status.find("2D field stopped:") != std::string::npos,
                "Missing material capacity explanation");
}

// Ties an option to the last frame of its chapter and to the line printed there.
struct RelaxationTopic {
  std::string_view option;
  std::int32_t last;
  const char* summary;
};
constexpr RelaxationTopic kTopics[] = {
    {"--ui-test-tensor-spectrum", 1215,
     "PASS: tensor spectrum: rotated anisotropic Debye layer, three or more relaxation times, "
     "tensor couplings"},
    {"--ui-test-local-poles", 1225,
     "PASS: local poles: two relaxation times kept as exact local poles, no capacity fallback"},
    {"--ui-test-oblique-interface", 1235,
     "PASS: oblique interface: rotated anisotropic wall kept as exact local poles, no capacity "
     "fallback"},
    {"--ui-test-material-capacity", 1255,
     "PASS: material capacity: eight relaxation times in the local volume, the 2D field stopped "
     "with its explanation"},
};

}  // namespace

void relaxationChaptersStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // The 2D steps come before the loop because frames 1251 and 1252 belong to the capacity chapter,
  // whose sequence may take the frame and return. After the loop they could be skipped.
  if (frame == 1251) showCapacity2DField(app);
  if (frame == 1252) checkCapacity2DStopped(app, frame);
  for (const VolumeSequence& sequence : kSequences)
    if (driveVolumeSequence(app, frame, sequence)) return;
}

// Prints a summary only if its option was given and its last frame is reached; a run without these
// options prints nothing here.
void relaxationChaptersAfterFrame(App&, const StartupOptions& options, std::int32_t frame) {
  for (const RelaxationTopic& topic : kTopics)
    if (options.has(topic.option) && frame == topic.last)
      printSummaryLine(std::string(topic.summary) + ".\n");
}

}  // namespace pelk
