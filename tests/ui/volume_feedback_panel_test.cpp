#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_feedback.hpp"
#include "app/edit_commands.hpp"
#include "files/feedback_csv.hpp"
#include "files/project_file.hpp"
#include "i18n/translation.hpp"
#include "local_volume_fixture.hpp"
#include "message_of.hpp"
#include "radio/reception.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/feedback_study.hpp"
#include "temp_folder.hpp"
#include "ui/logged_text.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

const char* kWindow = "Local 3D electric field";

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The test plan as the exterior audit can qualify it: three RF screens without openings or
// furniture. Its paths are summed by power, as in a new project: the audit of the feedback, whose
// returns are phasors, must not need the project's coherent sum.
Project screenedRoom() {
  Project p = testPlan();
  p.openings.clear();
  p.furniture.clear();
  for (Wall& w : p.walls) w.rfOpaqueScreen = true;
  p.coherentPaths = p.polarizedAntennas = false;
  return p;
}

// The Local 3D window tall enough for the exterior radiation section, over a small local volume
// around the emitter, built on the CPU engine.
void buildSmallVolume(UiHarness& ui, Project project) {
  App& app = ui.app();
  app.document.project = std::move(project);
  discardEdit(app.document);
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  // The smallest cube whose returns' injection box clears the emitter's current.
  app.volumeSettings.resolution = 48;
  app.volumeSettings.span = 0.3f;
  app.local3DOpen = true;
  ui.draw = drawTallVolumeWindow;
  beginVolumeStudy(app);
  framesUntilBuilt(ui);
  ASSERT_TRUE(app.localVolume.ready) << app.localVolume.status;
  ui.frame();
  ui.clickItem("Study setup", kWindow);  // folded, so that the section fits the window
  app.localVolume.radiationStudy.openHeader = true;
  ui.frame();
  scrollIntoView(ui, "Solve building feedback", kWindow);
}

void framesWhile(UiHarness& ui, const std::function<bool()>& running) {
  while (running()) ui.frame();
}

TEST(GpuFeedbackPanel, SolvesTheBuildingFeedbackThenTransfersAuditsAndSavesIt) {
  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  buildSmallVolume(ui, screenedRoom());
  LocalVolumeState& v = app.localVolume;
  const std::filesystem::path csv = folder.path / "building-feedback.csv";

  // Before a converged study every result refuses with its sentence and changes nothing.
  const struct {
    std::function<void(App&)> action;
    const char* refusal;
  } early[] = {
      {[](App& a) { previewBuildingFeedback(a.localVolume); },
       "Converge the building feedback before previewing it"},
      {&App::buildFeedbackPattern,
       "Complete and converge the feedback study before capturing its outgoing field"},
      {applyBuildingFeedback,
       "Complete and converge the feedback study before capturing its outgoing field"},
      {beginFeedbackAudit,
       "Complete and converge the feedback study before capturing its outgoing field"},
  };
  for (const auto& e : early) EXPECT_EQ(messageOf([&] { e.action(app); }), e.refusal);
  EXPECT_EQ(messageOf([&] { saveFeedbackConvergenceCsv(app.localVolume, csv); }),
            "Finish the feedback study before saving its convergence record");
  EXPECT_FALSE(std::filesystem::exists(csv));
  EXPECT_FALSE(v.feedbackStudy.preview);
  EXPECT_FALSE(v.feedbackStudy.auditShown);

  ui.clickItem("Solve building feedback", kWindow);
  ASSERT_TRUE(v.feedbackStudy.study->running) << v.feedbackStudy.status;
  EXPECT_EQ(v.feedbackStudy.status,
            "Solving repeated local scattering and coherent building returns.");
  EXPECT_TRUE(anyStudyRunning(app));
  EXPECT_EQ(v.feedbackStudy.pathCount, v.feedbackStudy.study->paths.size());
  EXPECT_GE(v.feedbackStudy.pathCount, 3u);  // at least one reflection off each screen
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel building feedback", kWindow));
  EXPECT_FALSE(ui.findItem("Preview converged building feedback", kWindow));
  framesWhile(ui, [&] { return v.feedbackStudy.study->running; });
  ASSERT_TRUE(v.feedbackStudy.study->done) << v.feedbackStudy.status;
  ASSERT_TRUE(v.feedbackStudy.study->converged) << v.feedbackStudy.status;
  EXPECT_EQ(v.feedbackStudy.status, "Exterior feedback converged for the supplied paths");
  ui.frame();
  for (const char* shown :
       {"Preview converged building feedback", "Use feedback in building visualization",
        "Audit radius / m", "Audit angular order", "Check exterior radiated power",
        "Export feedback convergence / CSV"})
    EXPECT_TRUE(ui.findItem(shown, kWindow)) << shown;

  // The convergence record: one row per local solve, the study's flag and path count in each.
  saveFeedbackConvergenceCsv(app.localVolume, csv);
  const std::vector<std::string> lines = linesOf(csv);
  ASSERT_EQ(lines.size(), v.feedbackStudy.study->iterations.size() + 1);
  EXPECT_EQ(lines[0], kFeedbackCsvHeader);
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(
        lines[i].rfind(
            std::to_string(i - 1) + ",1," + std::to_string(v.feedbackStudy.pathCount) + ",", 0),
        0u)
        << lines[i];

  // The preview shows the converged grid in the live field and plays it.
  v.feedbackStudy.scrollToAudit = true;  // the section's lower half into view
  ui.frames(2);
  ui.clickItem("Preview converged building feedback", kWindow);
  EXPECT_TRUE(v.feedbackStudy.preview) << v.feedbackStudy.status;
  EXPECT_TRUE(v.playing);
  EXPECT_EQ(v.status.rfind("Local field with converged building returns.", 0), 0u);

  // Screens' top edges are not qualified for a transfer: the refusal leaves the project as it was.
  v.feedbackStudy.scrollToAudit = true;  // the preview scrolled the window to its top
  ui.frames(2);
  ui.clickItem("Use feedback in building visualization", kWindow);
  ASSERT_TRUE(v.feedbackStudy.pattern) << v.feedbackStudy.status;
  EXPECT_LE(v.feedbackStudy.pattern->angularError, 0.02);
  EXPECT_LE(v.feedbackStudy.pattern->fluxError, 0.05);
  EXPECT_GT(v.feedbackStudy.pattern->power, 0.0);
  EXPECT_EQ(v.feedbackStudy.pattern->pattern.label, "Converged building feedback");
  EXPECT_EQ(v.feedbackStudy.status.rfind("Exterior RF screen feedback transfer needs", 0), 0u)
      << v.feedbackStudy.status;
  EXPECT_FALSE(app.document.project.primarySource.radiationPattern);
  EXPECT_TRUE(app.document.undoStack.empty());

  v.feedbackStudy.scrollToAudit = true;
  ui.frames(2);
  // A radius out of the audit's range is the job's refusal; the block stays hidden.
  v.feedbackStudy.auditRadius = 0.1f;
  ui.clickItem("Check exterior radiated power", kWindow);
  EXPECT_EQ(v.feedbackStudy.status,
            "Exterior audit needs radius 0.2..10000 m and angular order 16..512");
  EXPECT_FALSE(v.feedbackStudy.auditShown);

  // The audit runs on its worker, the panel reads its progress and then its figures.
  v.feedbackStudy.auditRadius = 10.0f;
  v.feedbackStudy.auditOrder = 16;
  ui.clickItem("Check exterior radiated power", kWindow);
  ASSERT_TRUE(v.feedbackStudy.auditShown) << v.feedbackStudy.status;
  EXPECT_FALSE(app.document.project.coherentPaths);  // the audit's copy only
  framesWhile(ui, [&] {
    return v.feedbackStudy.exteriorAudit->status().state == ExteriorAuditState::running;
  });
  const ExteriorAuditStatus audit = v.feedbackStudy.exteriorAudit->status();
  ASSERT_EQ(audit.state, ExteriorAuditState::done) << audit.message;
  EXPECT_TRUE(audit.result.hasResult);
  EXPECT_GT(audit.result.outerPower, 0.0);
  v.feedbackStudy.scrollToAudit = true;
  ui.frames(2);
  ui.writeScreenshot("local-3d-feedback");

  // A new begin while an audit runs stops and joins its worker first.
  v.feedbackStudy.auditOrder = 512;
  ui.clickItem("Check exterior radiated power", kWindow);
  ASSERT_EQ(v.feedbackStudy.exteriorAudit->status().state, ExteriorAuditState::running)
      << v.feedbackStudy.status;
  const auto running = v.feedbackStudy.exteriorAudit->shared;
  beginVolumeFeedback(app);
  {
    const std::lock_guard<std::mutex> lock(running->lock);
    EXPECT_EQ(running->status.state, ExteriorAuditState::cancelled);
  }
  EXPECT_FALSE(v.feedbackStudy.auditShown);
  EXPECT_FALSE(v.feedbackStudy.preview);
  EXPECT_FALSE(v.feedbackStudy.pattern);
  ASSERT_TRUE(v.feedbackStudy.study->running) << v.feedbackStudy.status;

  // Closing the window cancels the study; the record stays refused until a study is done.
  app.local3DOpen = false;
  ui.frame();
  EXPECT_FALSE(v.feedbackStudy.study->running);
  EXPECT_EQ(v.feedbackStudy.status, "Building feedback cancelled.");
  EXPECT_EQ(messageOf([&] { saveFeedbackConvergenceCsv(app.localVolume, csv); }),
            "Finish the feedback study before saving its convergence record");
}

// Plain walls: the converged pattern and its power go onto the emitter as one edit. The transfer
// switches the project's coherent, polarized path sum on: the section says so before the press,
// and the status after it, in both languages.
TEST(GpuFeedbackPanel, TransfersTheConvergedPatternOffPlainWalls) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  Project plan = testPlan();
  plan.coherentPaths = plan.polarizedAntennas = false;
  buildSmallVolume(ui, plan);
  LocalVolumeState& v = app.localVolume;
  beginVolumeFeedback(app);
  framesWhile(ui, [&] { return v.feedbackStudy.study->running; });
  ASSERT_TRUE(v.feedbackStudy.study->converged) << v.feedbackStudy.status;
  v.feedbackStudy.scrollToAudit = true;
  ui.frames(2);
  const std::string note =
      "Using the feedback also switches on Coherent narrowband interference and Polarized antenna "
      "paths for the whole project: the coverage then adds every path with its phase and "
      "polarization, so its figures can move by a few dB from those of the pattern alone.";
  const auto shownText = [&ui] {
    const std::function<void(App&)> whole = ui.draw;
    std::string text;
    ui.draw = [&](App& a) { text = loggedText([&] { whole(a); }); };
    ui.frame();
    ui.draw = whole;
    return text;
  };
  EXPECT_TRUE(has(shownText(), note.c_str()));
  ui.clickItem("Use feedback in building visualization", kWindow);
  const std::string status =
      "Converged outgoing pattern and absolute power transferred to coherent building "
      "visualization. Remove or rebuild this pattern before changing building geometry or "
      "materials. Coherent narrowband interference and Polarized antenna paths are now on for the "
      "whole project, so every coverage figure adds the paths with their phase and polarization.";
  EXPECT_EQ(v.feedbackStudy.status, status);
  EXPECT_TRUE(app.document.project.coherentPaths && app.document.project.polarizedAntennas);
  {
    InterfaceLanguage french{kFrench};
    EXPECT_NE(std::string(translate(status.c_str())), status);
    EXPECT_NE(std::string(translate(note.c_str())), note);
    EXPECT_TRUE(has(shownText(), translate(status.c_str())));
  }
  const Source& emitter = app.document.project.primarySource;
  ASSERT_TRUE(emitter.radiationPattern);
  EXPECT_EQ(emitter.radiationPattern->data.label, "Converged building feedback");
  // Never closer than the cut radius, the box's far corner or the far-field distance.
  EXPECT_GE(emitter.radiationPattern->minimumDistance, v.radiationStudy.cutRadius);
  ASSERT_EQ(app.document.undoStack.size(), 1u);
  undo(app);
  EXPECT_FALSE(app.document.project.primarySource.radiationPattern);
}

// The apartment sample's router: its converged pattern goes onto it at the router's own radiated
// power, so around the building the receivers keep their levels but for what the local field
// changes, which in a box of air is nothing.
TEST(GpuFeedbackPanel, TheApartmentsRouterKeepsItsPowerThroughTheTransfer) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  buildSmallVolume(ui, loadProjectFile(std::filesystem::path(PELK_SOURCE_DIR) / "examples" /
                                       "showcase" / "01-apartment.pelk"));
  LocalVolumeState& v = app.localVolume;
  // The levels of the router's own field, summed as the transfer sums them (coherent and
  // polarized), over the flat at least 1.5 m from the router.
  Project reference = app.document.project;
  reference.coherentPaths = reference.polarizedAntennas = true;
  const Source router = reference.primarySource;
  std::vector<PlanPoint> receivers;
  for (float x = 0.75f; x < 10.0f; x += 1.5f)
    for (float y = 0.75f; y < 8.0f; y += 1.5f)
      if (std::hypot(x - router.pos.x, y - router.pos.y) >= 1.5f) receivers.push_back({x, y});
  std::vector<float> before;
  for (const PlanPoint at : receivers) before.push_back(combinedReceivedPower(reference, at, 1.2f));

  beginVolumeFeedback(app);
  framesWhile(ui, [&] { return v.feedbackStudy.study->running; });
  ASSERT_TRUE(v.feedbackStudy.study->converged) << v.feedbackStudy.status;
  applyBuildingFeedback(app);
  const Source& bound = app.document.project.primarySource;
  ASSERT_TRUE(bound.radiationPattern) << v.feedbackStudy.status;
  EXPECT_NEAR(bound.power, 10.0 * std::log10(bound.radiationPattern->power / 1e-3), 1e-3);
  EXPECT_NEAR(bound.power, router.power, 0.5);
  // The captured pattern's shape moves a receiver in a fading dip more than the others.
  double sum = 0.0, levelBefore = 0.0, levelAfter = 0.0;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << receivers[i].x << ", " << receivers[i].y);
    const double after = double(combinedReceivedPower(app.document.project, receivers[i], 1.2f));
    const double change = after - before[i];
    EXPECT_LT(std::abs(change), 1.0);
    sum += std::abs(change);
    levelBefore += double(before[i]) / double(receivers.size());
    levelAfter += after / double(receivers.size());
  }
  EXPECT_LT(sum / double(receivers.size()), 0.3);
  std::printf("router %.2f -> %.2f dBm; mean receiver %.2f -> %.2f dBm, mean change %.3f dB over "
              "%zu\n",
              double(router.power), double(bound.power), levelBefore, levelAfter,
              sum / double(receivers.size()), receivers.size());
}

// A plan whose exterior sends nothing back: the begin says so and leaves the study idle.
TEST(GpuFeedbackPanel, ABeginWithoutExteriorReturnsSaysSoAndStaysIdle) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  buildSmallVolume(ui, screenedRoom());
  LocalVolumeState& v = app.localVolume;
  app.document.project.reflections = false;
  v.sceneProject.reflections = false;
  ui.clickItem("Solve building feedback", kWindow);
  EXPECT_FALSE(v.feedbackStudy.study->running);
  EXPECT_EQ(v.feedbackStudy.status,
            "No supported exterior return reaches this local region; enable reflections or add an "
            "exterior wall.");
  EXPECT_EQ(v.feedbackStudy.pathCount, 0u);
  EXPECT_FALSE(v.radiationStudy.measurement);
}

}  // namespace
}  // namespace pelk::testing
