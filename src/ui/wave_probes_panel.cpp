// The "Wave probes" window: where probes A and B sit, their trace over the last 30 ns of the
// main 2D field, and what the trace says about activity at them.
#include "ui/wave_probes_panel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// The numbers written to the caller's `planTool`; they have to match the tool numbers that the
// plan itself reacts to.
constexpr int32_t kPlaceProbeA = 7;
constexpr int32_t kPlaceProbeB = 8;
constexpr float kMinThreshold = 0.00001f;
constexpr float kMaxThreshold = 1.0f;
constexpr float kPlotHeight = 130.0f;
constexpr float kPlotMidline = 65.0f;
// A value equal to the frame's scale lies 130 * 0.44 = 57.2 px from the midline, 7.8 px short of
// the plot's edge.
constexpr float kPlotScale = 0.44f;  // of the height, for the largest value
constexpr ImU32 kPlotBackground = IM_COL32(12, 19, 26, 255);
constexpr ImU32 kPlotMidlineColour = IM_COL32(90, 100, 110, 160);
constexpr ImU32 kProbeColours[2] = {IM_COL32(100, 195, 255, 255), IM_COL32(255, 150, 100, 255)};

// Dummy reserves the plot's area in the layout, so that later widgets go below it; everything else
// is painted at absolute positions. With fewer than two samples only the background and the
// midline appear.
void tracePlot(const std::vector<ProbeSample>& trace, bool second, const ProbeTraceFrame& f) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(width, kPlotHeight));
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + kPlotHeight),
                          kPlotBackground, 4.0f);
  drawList->AddLine(ImVec2(origin.x, origin.y + kPlotMidline),
                    ImVec2(origin.x + width, origin.y + kPlotMidline), kPlotMidlineColour, 1.0f);
  // At least 1 ns, so a frame whose start equals its end does not divide by zero. A trace of only
  // 0.4 ns fills the left 40% of the plot.
  const double span = std::max(f.end - f.start, 1.0);
  // Screen y grows downwards, so the value is subtracted to put positive amplitudes above the
  // midline. The division relies on a nonzero `f.scale`.
  auto point = [&](const ProbeSample& s, float v) {
    return ImVec2(origin.x + float((s.timeNs - f.start) / span) * width,
                  origin.y + kPlotMidline - v / f.scale * kPlotHeight * kPlotScale);
  };
  for (int probe = 0; probe < (second ? 2 : 1); ++probe) {
    for (size_t i = 1; i < trace.size(); ++i) {
      const float v0 = probeSampleValue(trace[i - 1], probe), v1 = probeSampleValue(trace[i], probe);
      // A sample that is not finite drops both segments touching it, which leaves a gap in the
      // line instead of a stroke to a meaningless position.
      if (!std::isfinite(v0) || !std::isfinite(v1)) continue;
      drawList->AddLine(point(trace[i - 1], v0), point(trace[i], v1), kProbeColours[probe], 1.8f);
    }
  }
}

void probeLines(const WaveFieldState& waveField, const ViewSettings& viewSettings, int probe) {
  const char letter = probe == 0 ? 'A' : 'B';
  const ProbeSummary summary =
      summarizeProbe(waveField.probeTrace, probe, waveField.activityThreshold);
  if (!std::isfinite(summary.newest)) {
    textTranslated("%c outside simulated area", letter);
  } else {
    const glm::vec2 at = viewSettings.probePoints[size_t(probe)];
    textTranslated("%c  (%0.2f, %0.2f m)  amplitude %+.5f", letter, at.x, at.y, summary.newest);
  }
  // Tested apart from the newest value, so a probe reported as outside can still show the RMS and
  // crossing line.
  if (!summary.rms) return;
  const std::string crossing = summary.firstAboveNs
                                   ? fmt::format("{:.2f} ns", *summary.firstAboveNs)
                                   : std::string(translate("none"));
  textTranslated("   RMS %.5f | first above threshold in window: %s", *summary.rms,
                 crossing.c_str());
}

}  // namespace

// Only the "Compare B" switch feeds the result; the threshold and the plan tool are written
// straight into the caller's objects.
bool waveProbesPanel(WaveFieldState& waveField, ViewSettings& viewSettings, int32_t& planTool) {
  if (!viewSettings.probes) return false;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowSize(ImVec2(540.0f, 510.0f), ImGuiCond_FirstUseEver);
  // 560 is the window's width of 540 plus a 20 px margin on the right: x is 1360 on a display 1920
  // wide. On narrow displays x stays at 280.
  ImGui::SetNextWindowPos(ImVec2(std::max(io.DisplaySize.x - 560.0f, 280.0f), 80.0f),
                          ImGuiCond_FirstUseEver);
  ui::Window window("Wave probes", &viewSettings.probes);
  if (!window) return false;
  if (!viewSettings.field) {
    wrappedText(translate("Enable the corresponding field mode to use these controls."));
    return false;
  }
  CompactStyleScope compact;
  if (iconButton("Place A in plan", actionIcon("Place A in plan"))) planTool = kPlaceProbeA;
  ImGui::SameLine();
  // The switch updates `secondProbe` at once, so the "Place B" button below appears in the same
  // frame as the click.
  const bool changed = toggleSwitch("Compare B", &viewSettings.secondProbe);
  if (viewSettings.secondProbe) {
    ImGui::SameLine();
    if (iconButton("Place B", actionIcon("Place B"))) planTool = kPlaceProbeB;
  }
  helpNote("Choose a probe, click the plan",
           "Click the 2D plan after choosing a probe. Blue A / orange B share the slice height. "
           "Units are identified below.");
  wrappedText(translate(viewSettings.fieldSettings.calibratedLine
                            ? "Ez samples and RMS: V/m (2D line-current model)."
                            : "Relative field amplitude, not dBm."));
  ImGui::SetNextItemWidth(130.0f);
  ui::DragFloat("Activity threshold", &waveField.activityThreshold, 0.0001f, kMinThreshold,
                kMaxThreshold, "%.5f", ImGuiSliderFlags_AlwaysClamp);
  // The drag control clamps only what is edited through it, so a value set elsewhere is brought
  // into range here, before probeLines uses it for the summaries.
  waveField.activityThreshold =
      std::clamp(waveField.activityThreshold, kMinThreshold, kMaxThreshold);
  const bool second = viewSettings.secondProbe;
  // One frame serves both probes, which keeps A and B on the same time axis and vertical scale and
  // lets their curves be compared directly.
  const ProbeTraceFrame frame = probeTraceFrame(waveField.probeTrace, second);
  tracePlot(waveField.probeTrace, second, frame);
  probeLines(waveField, viewSettings, 0);
  if (second) probeLines(waveField, viewSettings, 1);
  textTranslated("%.2f - %.2f ns | shared vertical scale +/- %.5f", frame.start, frame.end,
                 double(frame.scale));
  helpNote("30 ns history; moving resets it",
           "Last 30 ns, sampled at fixed solver-step intervals (period-aware), independent of "
           "display frames. Threshold crossing is observed activity, not exact arrival. Low "
           "amplitude alone does not prove interference. Moving probes or restarting clears "
           "history.");
  return changed;
}

}  // namespace pelk
