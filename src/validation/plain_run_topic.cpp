// "--ui-test" alone: the chapters of the plain interface run that this build has, frame by frame,
// with the waits of the live 2D field and of the 2D scattering measurement before their frames.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_file.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/interface_material_chapters.hpp"
#include "validation/plain_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// The chapters this build has, in frame order. The run jumps over the frames between two
// chapters (none of them starts anything a later chapter relies on) and ends after the last.
struct PlainChapter {
  int32_t first;
  int32_t last;
  void (*drive)(App&, int32_t&);  // may hold the frame
  const char* topics;  // for the run's last line
  bool (*waits)(App&, int32_t&) = nullptr;  // holds the frame while true
};
// A chapter whose frames never hold.
template <void (*drive)(App&, int32_t)>
void withoutHolds(App& app, int32_t& frame) {
  drive(app, frame);
}

constexpr PlainChapter kChapters[] = {
    {0, 51, withoutHolds<drivePlanEditingChapter>, "snapping, editing flow"},
    {52, 106, withoutHolds<driveReceptionInspectionChapter>, "reception inspection"},
    {114, 440, withoutHolds<driveLiveFieldChapter>,
     "live 2D field, clock, experiments, probes, electromagnetic mode, layer presets, quality "
     "switch, energy, grid comparison"},
    {441, 1025, withoutHolds<driveFieldMeasurementChapter>,
     "physical frequency, 2D scattering, calibrated line, rotated tensor and coherent radio"},
    {1026, 1070, withoutHolds<driveLocalVolumeChapter>,
     "local 3D field, export, dispersive and tensor volume, radiation and current modes",
     localVolumeChapterWaits},
    {1073, 1131, driveVolumeStudiesChapter,
     "local material pattern, extended absorber, grid and boundary comparisons, emitter group, "
     "receiving"},
    {1132, 1150, driveInterfaceMaterialChapters,
     "rotated causal interface, extended 2D absorber, conductive furniture and dispersive "
     "interface"},
};
constexpr int32_t kLastEditingFrame = 106;
constexpr int32_t kLastBuiltFrame = std::end(kChapters)[-1].last;
constexpr int32_t kLiveScreenshotFrame = 140;
constexpr int32_t kEndFilesFrame = 1150;
constexpr const char* kPlainRunPassed =
    "Passed: New blank, wall-tool selection, closed wall chain, live room area, door placement, "
    "router drag, keyboard undo/redo, opening delete/restore, connected-corner drag, reflection "
    "toggle/undo, path inspector selection, pulse controls, emitter add/remove/undo/redo and "
    "second-source drag, reception inspection, arrival jump, path limits and empty-threshold "
    "handling.\n";

// The chapter that drives the frame, after moving the frame past a gap between chapters.
const PlainChapter* chapterAt(int32_t& frame) {
  for (const PlainChapter& chapter : kChapters) {
    if (frame > chapter.last) continue;
    frame = std::max(frame, chapter.first);
    return &chapter;
  }
  return nullptr;
}

constexpr size_t kChapterCount = std::size(kChapters);
// The chapters whose first frame this run drove: a run started at a later frame leaves out the
// chapters before it, and the one it started inside.
std::array<bool, kChapterCount> chapterRan{};

// The frames and topics of the chapters that ran, adjacent chapters' frames joined.
std::string chaptersRun() {
  std::string frames, topics;
  for (size_t i = 0; i < kChapterCount; ++i) {
    if (!chapterRan[i]) continue;
    const PlainChapter& chapter = kChapters[i];
    const bool joined = i > 0 && chapterRan[i - 1] && kChapters[i - 1].last + 1 == chapter.first;
    const bool joins = i + 1 < kChapterCount && chapterRan[i + 1] &&
                       kChapters[i + 1].first == chapter.last + 1;
    if (!joined) frames += fmt::format("{}{} to ", frames.empty() ? "" : ", ", chapter.first);
    if (!joins) frames += std::to_string(chapter.last);
    topics += fmt::format("{}{}", topics.empty() ? "" : ", ", chapter.topics);
  }
  if (topics.empty()) return "no whole chapter";
  return fmt::format("frames {}: {}", frames, topics);
}

// Frame, simulated time the live field must have reached before it (ns).
constexpr std::array<std::pair<int32_t, double>, 8> kCatchUps = {{
    {120, 20.0}, {139, 30.0}, {160, 40.0}, {219, 40.0},
    {282, 40.0}, {462, 1.0}, {848, 30.0}, {910, 40.0},
}};
constexpr std::array<int32_t, 5> kCompletions = {640, 820, 950, 980, 1010};
// The grid comparison paces its steps by the frame budget; on a software device it needs far
// more frames than the chapter leaves it, so its last frame waits for it, bounded.
constexpr int32_t kComparisonFrame = 440;
constexpr double kComparisonLimitSeconds = 300.0;

FrameHold hold;

// The waits' limits are written for a hardware device; a software device's field and
// measurement run many times slower, so it gets the run's own hold limit instead.
double waitLimit(double seconds) {
  return validationSettings().softwareDevice ? std::max(seconds, kDefaultHoldLimitSeconds)
                                             : seconds;
}

bool waiting(App& app, int32_t& frame) {
  for (const auto& [at, ns] : kCatchUps) {
    if (at != frame) continue;
    const FieldStepper& field = app.renderer.field;
    const bool behind = ns >= fieldSimulatedTime(field) + double(field.study.dt);
    return holdFrame(hold, frame, behind, waitLimit(120.0),
                     "Live field failed bounded asynchronous catch-up");
  }
  if (frame == kComparisonFrame)
    return holdFrame(hold, frame, app.waveField.convergence.running, kComparisonLimitSeconds,
                     "Convergence comparison did not finish");
  for (int32_t at : kCompletions)
    if (at == frame)
      return holdFrame(hold, frame, app.waveField.fieldScattering.running, waitLimit(30.0),
                       "Scattering failed bounded asynchronous completion");
  return false;
}

// The run's last frame leaves its picture, its project without workspace and its line.
void writeEndFiles(App& app) {
  captureScreenshot(app.renderer, validationPath("ui-smoke.bmp"));
  saveProjectFile(app.document.project, validationPath("ui-test.pelk"), std::string());
  writeSummaryFile("ui-test.txt", kPlainRunPassed);
}

}  // namespace

double liveFieldTime(App& app) { return fieldSimulatedTime(app.renderer.field); }

void plainRunStep(App& app, const StartupOptions&, int32_t& frame) {
  beginInputStep(app);
  const PlainChapter* chapter = chapterAt(frame);
  if (chapter && frame == chapter->first) chapterRan[size_t(chapter - kChapters)] = true;
  if (chapter && !waiting(app, frame) && !(chapter->waits && chapter->waits(app, frame)))
    chapter->drive(app, frame);
  endInputStep(app);
}

void plainRunAfterFrame(App& app, const StartupOptions&, int32_t frame) {
  if (frame == kLastEditingFrame)
    printSummaryLine("PASS: editing flow and reception inspection: wall chain and room area, "
                     "door, router drag with Ctrl+Z/Ctrl+Y, opening delete and undo, shared "
                     "corner, receiver, reflections, path inspector, pulse clock, emitters, point "
                     "inspection, arrival jump and route limits.\n");
  if (frame == kLiveScreenshotFrame)
    captureScreenshot(app.renderer, validationPath("field-live-ui.bmp"));
  if (frame == kEndFilesFrame) writeEndFiles(app);
  if (frame == kLastBuiltFrame)
    endTopicEarly(app, fmt::format("PASS: plain interface run, {}, on the {} engine.",
                                   chaptersRun(), computeEngineName(app.renderer.field.engine)));
}

}  // namespace pelk
