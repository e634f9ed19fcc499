// The building-feedback half of the "Exterior radiation" section: the study's start, progress and
// convergence figures, the converged field's preview and transfer, the exterior power audit, and
// the convergence table.
#include <imgui.h>

#include <array>
#include <exception>
#include <functional>
#include <source_location>

#include "app/app_volume_feedback.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_figures.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/feedback_study.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/volume_feedback_panel.hpp"

namespace pelk {
namespace {

// Names the two project settings that the transfer changes. It is drawn under the button even
// while that button is disabled.
constexpr const char* kFeedbackSwitchesPaths =
    "Using the feedback also switches on Coherent narrowband interference and Polarized antenna "
    "paths for the whole project: the coverage then adds every path with its phase and "
    "polarization, so its figures can move by a few dB from those of the pattern alone.";

// The lower-right corner of the last item plus 12 and 10 pixels.
std::array<float, 2> pastLastItem() {
  const ImVec2 corner = ImGui::GetItemRectMax();
  return {corner.x + 12.0f, corner.y + 10.0f};
}

// Takes the request by reference and clears it once served. A request whose call is not reached in
// a frame stays set and is served later.
void scrollHereTo(bool& request, float ratio) {
  if (!request) return;
  ImGui::SetScrollHereY(ratio);
  request = false;
}

// The status is a snapshot taken by the caller, while the cancel goes to the job itself. After a
// press, this frame therefore still shows the audit as running.
void auditBlock(ExteriorAuditJob& job, const ExteriorAuditStatus& audit) {
  helpNote("Path-model consistency only",
           "Frozen path-model consistency check. Requires a finite lossless exterior; this does "
           "not certify Maxwell accuracy or enable feedback transfer.");
  if (audit.state == ExteriorAuditState::running) {
    ImGui::ProgressBar(float(audit.progress), ImVec2(-FLT_MIN, 0.0f),
                       translate("Exterior angular integration"));
    if (actionButton("Cancel exterior audit")) job.cancel();
  }
  // Tested apart from the running state, so a result and a progress bar can be shown together.
  if (audit.result.hasResult) {
    const ExteriorAuditResult& r = audit.result;
    textTranslated("Exterior radiation %.6g W", r.outerPower);
    textTranslated("Angular change %.3f%% | distance change %.3f%%", r.angularChange * 100.0,
                   r.distanceChange * 100.0);
    wrappedText(translate(r.samplingPassed ? "Sampling checks passed"
                                           : "Increase radius/order and repeat the sampling checks"));
    // The imbalance is printed only when the audit could compare energies; otherwise the line says
    // what to check, so that a missing figure is not read as zero.
    if (r.energyAvailable)
      textTranslated("Energy imbalance including absorption %.3f%%", r.energyImbalance * 100.0);
    else
      wrappedText(translate("Energy comparison unavailable. Check source, settling time and time step."));
  }
  if (!audit.message.empty()) wrappedText(audit.message);
}

}  // namespace

// Draws the study from top to bottom: start, progress, latest iteration, then, once it is done,
// transfer, audit and export. Failures of the preview, the transfer and the audit start end up in
// the section's status line.
void volumeFeedbackControls(LocalVolumeState& localVolume,
                            const FeedbackSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  const FeedbackStudy& f = *v.feedbackStudy.study;
  // Runs an action and turns a standard exception into a status message, so that it does not
  // unwind through the half-drawn window. Its uses lie below the status line, so the message
  // appears from the next frame.
  const auto reported = [&v](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& failure) {
      v.feedbackStudy.status = reportError(failure.what(), std::source_location::current());
    }
  };
  {
    // Building, exporting or another study blocks a new start. The block ends before the progress
    // part, which leaves the cancel button usable.
    ui::Disabled busy(v.constructing || v.exporting || commands.shared.studyRunning());
    if (actionButton("Solve building feedback")) commands.beginFeedback();
  }
  if (f.running) {
    textTranslated("Return iteration %u | %zu [[path|paths]]", unsigned(f.iterations.size()),
                   std::size_t(v.feedbackStudy.pathCount));
    // A batch of the solve's steps may hold it: the progress is then a copy.
    const RadiationMeasurement* m = v.feedbackStudy.solve.get();
    // There may be no local solve at a given moment of a running study; the bar then stands at 0
    // and nothing is dereferenced.
    const double progress =
        m ? studyFigures(*v.studyBatch, m, [m] { return measurementFigures(*m); }).progress : 0.0;
    ImGui::ProgressBar(float(progress), ImVec2(-FLT_MIN, 0.0f), translate("Local field settling"));
    if (actionButton("Cancel building feedback")) cancelVolumeFeedback(localVolume);
  }
  if (!v.feedbackStudy.status.empty()) wrappedText(translate(v.feedbackStudy.status.c_str()));
  // The last iteration is shown during the run as well as after it. The test for an empty list is
  // what makes back() valid.
  if (!f.iterations.empty()) {
    const FeedbackIteration& last = f.iterations.back();
    textTranslated("Return mismatch %.4g%% | outgoing change %.4g%%", last.returnResidual * 100.0,
                   last.outgoingChange * 100.0);
    textTranslated("Source power %.6g W | local outgoing %.6g W", last.sourceSuppliedW,
                   last.localOutgoingW);
    // Absorption and its two error figures are shown only for an iteration that measured the loss.
    if (last.lossMeasured) {
      textTranslated("Material absorption %.6g W", last.absorbedW);
      textTranslated("Loss settling %.3g%% | time-step difference %.3g%%",
                     last.lossPowerDrift * 100.0, last.lossTemporalDifference * 100.0);
    }
    // Inside this branch the scroll request waits until there is a first iteration to show.
    scrollHereTo(v.feedbackStudy.scrollToResults, 0.25f);
  }
  // Done does not imply converged: the parts below appear for any finished study, and the controls
  // that need convergence test for it themselves.
  if (!f.done) return;
  helpNote("Frozen exterior reflections",
           "Frozen far-field reflections and supported PEC top-edge returns. Dielectric/side/"
           "multiple-edge diffraction and multiple exterior bounces are not included. Grid and "
           "boundary errors need separate checks.");
  {
    // An unconverged field can be neither previewed nor transferred, and both wait for a running
    // export to end.
    ui::Disabled unconverged(!f.converged || v.exporting);
    if (actionButton("Preview converged building feedback"))
      reported([&localVolume] { previewBuildingFeedback(localVolume); });
    if (actionButton("Use feedback in building visualization"))
      reported(commands.applyBuildingFeedback);
  }
  // Said before the press: the transfer changes two of the project's path settings.
  wrappedText(translate(kFeedbackSwitchesPaths));
  if (v.feedbackStudy.pattern)
    textTranslated("Outgoing %.6g W | angular %.3f%% | flux %.3f%%", v.feedbackStudy.pattern->power,
                   v.feedbackStudy.pattern->angularError * 100.0,
                   v.feedbackStudy.pattern->fluxError * 100.0);
  // The status is fetched once, so the controls and the result block below agree within the frame
  // even if the job moves on meanwhile.
  const ExteriorAuditStatus audit = v.feedbackStudy.exteriorAudit->status();
  {
    ui::Disabled auditBusy(audit.state == ExteriorAuditState::running || !f.converged ||
                           v.exporting);
    // The width applies to the next item alone, so it is set again for the slider.
    ImGui::SetNextItemWidth(120.0f);
    // The buttons change the radius by 10 m, or by 100 m with Ctrl held.
    ui::InputFloat("Audit radius / m", &v.feedbackStudy.auditRadius, 10.0f, 100.0f, "%.1f");
    ImGui::SetNextItemWidth(120.0f);
    ui::SliderInt("Audit angular order", &v.feedbackStudy.auditOrder, 16, 512, "%d");
    if (actionButton("Check exterior radiated power")) reported(commands.beginFeedbackAudit);
    // Stores a point just past the button's lower-right corner: a corner at (300, 50) gives (312,
    // 60).
    v.feedbackStudy.auditButtonPoint = pastLastItem();
    scrollHereTo(v.feedbackStudy.scrollToAudit, 0.5f);
  }
  if (v.feedbackStudy.auditShown) auditBlock(*v.feedbackStudy.exteriorAudit, audit);
  // Stands outside the disabled blocks, so the convergence history can also be exported when the
  // study finished without converging.
  csvSaveButton(
      commands.shared.chooseFile, "Export feedback convergence / CSV", "building-feedback.csv",
      "CSV",
      [&localVolume](const std::filesystem::path& path) {
        saveFeedbackConvergenceCsv(localVolume, path);
      },
      v.feedbackStudy.status);
}

}  // namespace pelk
