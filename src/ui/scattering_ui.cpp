// The "Wall scattering measurement" window: the running reference and structure runs, then the
// wall's ratios or the coherent flux budget, the settling verdict and the outgoing pattern with
// its CSV export.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/app.hpp"
#include "interface/skin.hpp"
#include "field2d/scattering_pattern.hpp"
#include "i18n/translation.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Shows the progress and results of a scattering measurement and lets the user repeat, cancel,
// project and export it. The window reads a shared FieldScatteringState: while a run is on it
// shows time and progress, and once complete it shows either the flux budget for all emitters or
// the wall's ratios. Both take their figures from the late window, index 1, and get the same drift
// value from the caller. The outgoing pattern comes last, because projecting it requires settled
// fields and exporting it requires a projected pattern.
const ImVec4 kWarningColour{1.0f, 0.65f, 0.3f, 1.0f};
constexpr float kPatternPlotHeight = 130.0f;
// At or below this near flux no near/far percentage is shown, since dividing by almost nothing
// would give a meaningless figure.
constexpr double kSilentFlux = 1e-14;

void budgetLines(const FieldScatteringState& s, double drift) {
  const ClosedFluxBudget& late = s.budgets[1];
  textTranslated("Scattered outward flux: %.7g", late.scatteredFlux);
  textTranslated("Absorption change: %.7g", late.absorptionChange);
  textTranslated("Extinction: %.7g", late.extinction);
  textTranslated("Reference outward residual: %.7g", late.referenceFlux);
  textTranslated("Budget identity residual: %.3g", late.budgetResidual);
  // Here the drift is relative and shown in percent, so 0.02 reads 2.000%. ratioLines prints the
  // same argument as a plain absolute number.
  textTranslated("Late-window relative drift: %.3f%%", 100.0 * drift);
  if (drift > kSettledDrift) warningText("Not settled: extend or simplify the study.", kWarningColour);
  helpNote("Relative 2D flux, not watts",
           "Signed relative 2D flux, not watts. Extinction includes incident/scattered "
           "interference. The budget identity alone does not establish accuracy; check grid "
           "refinement, reference residual and settling.");
}

void ratioLines(const FieldScatteringState& s, double drift) {
  // These values are already divided by the incident flux, so the caller shows them only when the
  // late inward reference flux is positive.
  const WallFluxRatios& late = s.wallRatios[1];
  textTranslated("Reflected / incident: %.5f", late.reflected);
  textTranslated("Transmitted / incident: %.5f", late.transmitted);
  textTranslated("Absorbed / incident: %.5f", late.absorbed);
  textTranslated("Lateral outward / incident: %.5f", late.lateral);
  textTranslated("Entrance interference / incident: %.5f", late.entranceInterference);
  textTranslated("Late-window absolute drift: %.5f", drift);
  if (drift > kSettledDrift) warningText("Not settled: extend or simplify the study.", kWarningColour);
  helpNote("Includes lateral energy flux",
           "A finite wall and finite beam exchange flux through the lateral faces. R + T + A alone "
           "need not equal one. Absorption uses the complete closed surface; negative values can "
           "indicate numerical or settling error.");
}

// The levels from 0 to 360 degrees over -60 to 0 dB, with the azimuth labels under the plot.
void patternPlot(const std::vector<float>& levels) {
  // Taken before the Dummy moves the cursor; everything in the plot is placed relative to this
  // corner.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(width, kPatternPlotHeight));
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 end(origin.x + width, origin.y + kPatternPlotHeight);
  drawList->AddRectFilled(origin, end, ImGui::GetColorU32(ImGuiCol_FrameBg),
                          ImGui::GetStyle().FrameRounding);
  std::vector<ImVec2> points;
  for (size_t k = 0; k < levels.size(); ++k) {
    // Spreads the samples from edge to edge, so the last one lies on the right border. The lower
    // limit of 1 avoids dividing by zero when there is a single level.
    const float x = origin.x + width * float(k) / float(std::max<size_t>(levels.size() - 1, 1));
    const float level = std::clamp(levels[k], kPatternFloorDb, 0.0f);
    // Level and floor are both negative or zero, so the quotient runs from 0 at the peak to 1 at
    // the floor. With a floor of -60 dB, -30 dB lies 65 px below the top of the 130 px plot.
    points.push_back(ImVec2(x, origin.y + kPatternPlotHeight * level / kPatternFloorDb));
  }
  drawList->AddPolyline(points.data(), int(points.size()), ImGui::GetColorU32(ImGuiCol_PlotLines),
                        0, 1.0f);
  const char* overlay = translate("0 dB peak / -60 dB floor");
  const ImVec2 overlaySize = ImGui::CalcTextSize(overlay);
  drawList->AddText(ImVec2(origin.x + (width - overlaySize.x) / 2.0f,
                           origin.y + ImGui::GetStyle().FramePadding.y),
                    ImGui::GetColorU32(ImGuiCol_Text), overlay);
  const char* labels[] = {"0", "90", "180", "270", "360"};
  // The cursor now stands below the reserved plot, which is where the azimuth labels belong.
  const float labelTop = ImGui::GetCursorScreenPos().y;
  for (int k = 0; k < 5; ++k) {
    const float textWidth = ImGui::CalcTextSize(labels[k]).x;
    const float at = origin.x + width * float(k) / 4.0f;
    // The first label starts at the left edge and the last ends at the right one, so neither
    // leaves the plot. The others are centred on their quarter: 90 sits around x = 100 in a plot
    // 400 px wide.
    const float left = k == 0 ? at : k == 4 ? at - textWidth : at - textWidth / 2.0f;
    drawList->AddText(ImVec2(left, labelTop), ImGui::GetColorU32(ImGuiCol_Text), labels[k]);
  }
  // Text on the draw list takes no room in the layout; without this line the next widget would
  // cover the labels.
  ImGui::Dummy(ImVec2(width, ImGui::GetTextLineHeight()));
}

void patternControls(App& app) {
  FieldScatteringState& s = app.waveField.fieldScattering;
  {
    // Projection is offered only for settled fields; scatteringWindow shows the warning that
    // explains the disabled button.
    ui::Disabled unsettled(!s.settled);
    if (iconButton("Project outgoing pattern in air", actionIcon("Project outgoing pattern in air")))
      projectScatteringPattern(app.waveField);
  }
  if (!s.patternStatus.empty()) wrappedText(translate(s.patternStatus.c_str()));
  // The plot, the flux comparison and the export all need a projected pattern.
  if (s.pattern.empty()) return;
  textTranslated("Azimuth / degrees: 0 = +X; 90 = +Y. Radius %.2f m", s.patternRadius);
  patternPlot(s.patternDb);
  textTranslated("Far-circle relative flux: %.7g", s.farCircleFlux);
  // Compares the far circle with the scattered flux of the late window. A near flux of 2.0 and a
  // far flux of 1.9 differ by 5%.
  const double nearFlux = s.budgets[1].scatteredFlux;
  if (nearFlux > kSilentFlux)
    textTranslated("Near / far flux difference: %.2f%%", 100.0 * std::abs(s.farCircleFlux / nearFlux - 1.0));
  if (iconButton("Export complex 2D pattern / CSV", actionIcon("Export complex 2D pattern / CSV")))
    app.exportScatteredFieldDialog();
}

}  // namespace

void App::scatteringWindow() {
  FieldScatteringState& s = waveField.fieldScattering;
  if (!s.windowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(520.0f, 420.0f), ImGuiCond_FirstUseEver);
  // Over the views, clear of the sidebar's buttons that start the measurements.
  ImGui::SetNextWindowPos(ImVec2(std::max(ImGui::GetIO().DisplaySize.x - 520.0f - 20.0f, 400.0f), 80.0f),
                          ImGuiCond_FirstUseEver);
  // A one-time request. The later size call replaces the first-use size above and applies even if
  // the user has resized the window; clearing the flag lets the user's own size stand afterwards.
  if (s.enlargeWindow) {
    ImGui::SetNextWindowSize(ImVec2(580.0f, 690.0f));
    s.enlargeWindow = false;
  }
  {
    ui::Window window("Wall scattering measurement", &s.windowOpen);
    if (window) {
      CompactStyleScope compact;
      wrappedText(translate(s.status.c_str()));
      // The settling length can be changed only between runs, and the repeat keeps the last choice
      // of emitters and scene.
      if (!s.running) {
        ui::SliderInt("Settling periods", &waveField.settlingPeriods, kMinSettlingPeriods,
                      kMaxSettlingPeriods, "%d");
        if (iconButton("Repeat measurement", actionIcon("Repeat measurement")))
          beginScattering(s.allEmitters, s.wholeScene);
      }
      // Evaluated after the repeat button, so it sees the state as beginScattering leaves it.
      // Without a complete measurement the drift is not computed.
      const double drift = s.complete ? scatteringWindowDrift(s) : 0.0;
      if (s.running) {
        const FieldGpu& field = renderer.comparisonField;
        // Simulated time is the step count times the time step, set against the length of the
        // present run.
        textTranslated("%s: %.1f / %.1f ns", translate(s.runIndex == 1 ? "Wall run" : "Reference run"),
                       double(field.stepCount) * double(field.study.dt), s.runTime);
        ImGui::ProgressBar(float(scatteringProgress(waveField, renderer)), ImVec2(-FLT_MIN, 0.0f),
                           "");
        // Cancelling clears the running flag and changes the status. The new text appears in the
        // next frame, as the status line was drawn earlier in this one.
        if (iconButton("Cancel measurement", actionIcon("Cancel measurement"))) {
          s.running = false;
          s.status = "Cancelled.";
        }
      } else if (s.complete && s.allEmitters) {
        budgetLines(s, drift);
      } else if (s.complete && s.wallRatios[1].inwardReferenceFlux > 0.0) {
        ratioLines(s, drift);
      }
      // Kept apart from the chain above, so the settling verdict and the pattern follow either
      // kind of result, and also appear when the ratios are left out for lack of incident flux.
      if (s.complete) {
        textTranslated("Complex field drift: %.3f%% / unexplained AC: %.3f%%", 100.0 * s.fieldDrift,
                       100.0 * s.unexplainedAc);
        if (!s.settled)
          warningText("Fields not settled; angular projection unavailable.", kWarningColour);
        patternControls(*this);
      }
      helpNote("Single-frequency 2D study",
               "Single-frequency, relative 2D field measurement. General 3D, calibrated antenna "
               "power and unrelated scene obstacles are not included in this study.");
    }
  }
  // Closing the window ends a measurement in progress. The test comes after the window is drawn,
  // because its close button clears windowOpen there.
  if (!s.windowOpen) s.running = false;
}

}  // namespace pelk
