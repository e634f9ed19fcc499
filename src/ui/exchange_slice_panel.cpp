// The combined-field controls (request, progress, appearance, views) and the status and guidance
// block of the sampled slice. The same body serves the "Combined-field view" window and the
// coupled-regions section of the Local 3D window.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/project.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "ui/floating_windows.hpp"
#include "ui/volume_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Budget for one build, compared strictly, so a request of exactly this size passes: 32 x 32 x 32
// = 32768 is accepted, 96 x 96 x 3 = 27648 fits, and 96 x 96 x 4 = 36864 does not.
constexpr uint64_t kSampleBudget = 32768;
// Source text, not yet translated: it goes through `translate` where it is drawn.
constexpr const char* kAmberChanged =
    "Settings changed: build the slice to apply them. The displayed result is unchanged.";
const ImVec4 kAmber{1.00f, 0.77f, 0.40f, 1.0f};

// Expects text that is already translated and formatted. The colour push and pop must stay paired,
// or the tint would run on into the widgets that follow.
void colouredText(ImVec4 colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, readableColor(colour));
  wrappedText(text);
  ImGui::PopStyleColor();
}

// The request differs from what the slice on screen was sampled with.
bool requestDiffers(const ExchangeSliceSettings& s, const ExchangeSlice& slice) {
  // A slice keeps its two corners while the settings keep centre and width, so the corners are
  // converted first: x from 1 to 3 gives centre 2 and width 2.
  const double cx = (slice.low.x + slice.high.x) / 2.0, cy = (slice.low.y + slice.high.y) / 2.0;
  // The settings are edited as floats, so an exact comparison with values worked out from the
  // corners could report a change that nobody made.
  const auto apart = [](double a, double b) { return std::abs(a - b) > 1e-5; };
  // Width is taken from the x extent alone. Depth counts only above one layer, because a plane has
  // no use for it and its field is then hidden.
  return apart(s.height, slice.low.z) || apart(s.width, slice.high.x - slice.low.x) ||
         apart(s.center.x, cx) || apart(s.center.y, cy) || s.side != slice.side ||
         s.layers != slice.layers ||
         (s.layers > 1 && apart(s.depth, slice.high.z - slice.low.z));
}

void requestControls(ExchangeSliceSettings& s) {
  helpNote("Plane or 3D volume",
           "Smaller bounds reveal finer wave detail at the same sampling density.");
  ui::InputFloat2("Slice centre / m", &s.center.x, "%.3f");
  ui::SliderFloat("Slice width / m", &s.width, 0.1f, 10.0f, "%.3f",
                  ImGuiSliderFlags_Logarithmic);
  ui::InputFloat("Base height / m", &s.height, 0.05f, 0.25f, "%.3f");
  ui::SliderInt("Samples per side", &s.side, 8, 96, "%d");
  ui::SliderInt("Height layers (1 = plane)", &s.layers, 1, 64, "%d");
  if (s.layers > 1) ui::InputFloat("Volume height / m", &s.depth, 0.05f, 0.25f, "%.3f");
}

uint64_t requestedSamples(const ExchangeSliceSettings& s) {
  // Each factor is widened before multiplying, and negatives become 0; a negative count cast to
  // unsigned would otherwise turn into an enormous request.
  return uint64_t(std::max(s.side, 0)) * uint64_t(std::max(s.side, 0)) *
         uint64_t(std::max(s.layers, 0));
}

}  // namespace

// The fields edit `sliceSettings` directly, but sampling starts only through `r.commands.build`,
// so edits and the displayed slice can differ. Appearance controls write into the slice itself and
// need no rebuild. The exchange, audit and slice jobs are read without a null check, so they must
// exist whenever this is drawn.
void exchangeSliceWindow(const ExchangeSliceRecords& r) {
  LocalVolumeState& v = r.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  ui::SeparatorText("Combined field / 2D and 3D");
  // Without a slice the condition stops early: no tree node is pushed and the setup is laid out
  // openly. Once there is a slice, the setup folds behind the node.
  const bool open = !v.slice || ui::TreeNode("Sampling setup");
  if (open) {
    requestControls(s);
    const uint64_t samples = requestedSamples(s);
    textTranslated("%u / 32768 samples", unsigned(samples));
    if (samples > kSampleBudget)
      wrappedText(translate("Reduce samples per side or height layers to fit the budget."));
    // Finishing is not enough: a solve that ended without converging keeps the build button
    // disabled.
    const bool converged =
        v.exchangeStudy.exchange->complete && v.exchangeStudy.exchange->converged;
    // Lasts to the end of this block, so the button is greyed out while the fields above stay
    // editable and an excessive request can be reduced.
    ui::Disabled blocked(samples > kSampleBudget || !converged ||
                         v.exchangeStudy.exchange->active() || v.exchangeStudy.audit->active());
    if (actionButton("Build combined field")) r.commands.build();
  }
  if (open && v.slice) ImGui::TreePop();
  if (v.sliceJob->active()) {
    // A width of -FLT_MIN stretches the bar to the right edge of the content region; height 0
    // takes the default.
    ImGui::ProgressBar(float(v.sliceJob->fraction()), ImVec2(-FLT_MIN, 0.0f),
                       translate("Sampling field"));
    if (actionButton("Cancel field slice")) {
      r.commands.clear();
      // Written after the clear, so nothing the clear puts in the status can replace this message.
      s.status = "Slice cancelled.";
    }
  }
  if (v.slice) {
    ExchangeSlice& slice = *v.slice;
    if (slice.layers > 1) {
      toggleSwitch("Show full volume in 3D", &slice.showVolume);
      if (slice.showVolume)
        ui::SliderFloat("Volume opacity", &slice.volumeOpacity, 0.01f, 0.30f, "%.3f");
      const char* planes[] = {"Horizontal XY", "Vertical XZ", "Vertical YZ"};
      // A new plane starts at its middle column, 48 for 96 samples per side, and the plan is
      // framed again because the section's extents may differ.
      if (ui::Combo("Inspection plane", &slice.plane, planes, 3)) {
        slice.selectedColumn = slice.side / 2;
        r.plan.fitPlanRequested = true;
      }
      // Both vertical planes share the column index, bounded by `side`; the horizontal plane uses
      // the layer index, bounded by `layers`. The last valid index is one less than the count.
      if (slice.plane != SlicePlane::xy)
        ui::SliderInt("Section position", &slice.selectedColumn, 0, slice.side - 1);
      else
        ui::SliderInt("Visible height layer", &slice.selectedLayer, 0, slice.layers - 1);
      textTranslated("Selected plane: %.4f m (no resampling)", slice.sectionPosition());
    }
    toggleSwitch("Smooth valid samples", &slice.smooth);
    ui::SliderFloat("Brightness", &slice.brightness, 0.25f, 2.0f, "%.2f");
    ui::SliderFloat("Contrast", &slice.contrast, 0.5f, 2.0f, "%.2f");
    // Restores only these three values; volume opacity, plane and section position are kept.
    if (actionButton("Reset field appearance")) {
      slice.contrast = 1.0f;
      slice.brightness = 1.0f;
      slice.smooth = true;
    }
    helpNote("Electric amplitude / V/m",
             "Signal strength is electric amplitude (V/m), not receiver power or data rate. "
             "Smoothing changes appearance only.");
    // Both flags are set so that the slice shows even if it was switched off before. The two
    // windows that can host these controls are closed, leaving the view clear.
    if (actionButton("View slice in 2D")) {
      r.mainWindow.viewMode = ViewMode::plan;
      s.active = s.visible = true;
      r.plan.fitPlanRequested = true;
      r.local3DOpen = false;
      r.waveField.combinedFieldOpen = false;
    }
    ImGui::SameLine();
    // Same steps as for 2D, except that the view is brought to the field by `focusCombinedField`
    // instead of a plan fit.
    if (actionButton("View slice in 3D")) {
      r.mainWindow.viewMode = ViewMode::scene;
      s.active = s.visible = true;
      focusCombinedField(r.renderer, r.localVolume);
      r.local3DOpen = false;
      r.waveField.combinedFieldOpen = false;
    }
    // `visible` follows only when the switch is flipped, so a value set elsewhere is not
    // overwritten every frame.
    if (toggleSwitch("Show combined field", &s.active)) s.visible = s.active;
    const char* modes[] = {"Signal strength", "Wave oscillation", "Average energy flow"};
    ui::Combo("Field display", &s.mode, modes, 3);
    if (s.mode == SliceMode::waveOscillation) {
      const char* components[] = {"Ex", "Ey", "Ez"};
      ui::Combo("Electric component", &s.component, components, 3);
      toggleSwitch("Animate harmonic phase", &s.animate);
      if (!slice.phaseResolved())
        wrappedText(translate("Wave animation disabled: use a smaller slice or more samples (at "
                              "least 8 per wavelength)."));
    }
    // One layer counts as horizontal whatever `plane` holds, since the plane choice is offered
    // only for volumes.
    const bool horizontal = slice.layers == 1 || slice.plane == SlicePlane::xy;
    // The name after the slash is the coordinate held fixed, which is what the number beside it
    // measures: an XZ section lies at one Y.
    const char* planeName = horizontal                      ? "XY / height"
                            : slice.plane == SlicePlane::xz ? "XZ / Y"
                                                            : "YZ / X";
    textTranslated("%s %.3f m | %u / %u resolved samples", translate(planeName),
                   slice.sectionPosition(), unsigned(slice.resolved), unsigned(slice.fields.size()));
    textTranslated("Colour scale: %.4g V/m peak | 40 dB range", slice.peak);
    helpNote("Harmonic phase, not travel time",
             "Amber hatching/crosses: unavailable samples. Arrows show average energy direction. "
             "Animation shows harmonic phase, not transient travel time.");
  }
  // Drawn even without a slice, so that sampling progress and status messages can still be read.
  if (ui::TreeNode("Result details")) {
    exchangeSliceStatus(r.localVolume, r.document);
    ImGui::TreePop();
  }
}

void exchangeSliceStatus(LocalVolumeState& localVolume, const DocumentState& document) {
  LocalVolumeState& v = localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  if (v.sliceJob->active())
    colouredText({0.40f, 0.85f, 1.00f, 1.0f},
                 formatTranslated(v.slice ? "Sampling %.0f%% - the previous slice stays until "
                                            "this one is ready."
                                          : "Sampling %.0f%% - the previous slice has been cleared.",
                                  v.sliceJob->fraction() * 100.0));
  else if (!s.status.empty())
    wrappedText(translate(s.status.c_str()));
  // The rest describes an existing slice; before the first build only the status above appears.
  if (!v.slice) return;
  const ExchangeSlice& slice = *v.slice;
  const uint64_t total = slice.fields.size();
  // Green needs every sample resolved. With 900 of 1024 the line is amber and reads 87.9%; an
  // empty slice divides by 1 and reads 0.0%.
  colouredText(slice.resolved == total ? ImVec4{0.40f, 0.90f, 0.70f, 1.0f} : kAmber,
               formatTranslated("Available: %u / %u samples (%.1f%%)", unsigned(slice.resolved),
                                unsigned(total),
                                100.0 * double(slice.resolved) / double(std::max<uint64_t>(total, 1))));
  if (slice.resolved == 0)
    wrappedText(translate("No usable samples. Move the slice or increase simulation resolution."));
  const Project& project = document.project;
  // The transmitter is found by id, and its name and frequency come from the current document. If
  // no emitter has that id, the line is left out.
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (project.emitter(i).id == v.exchangeStudy.sourceId)
      textTranslated("Transmitter: %s | %.3f GHz",
                     shownElementName(project.emitter(i).name).c_str(),
                     double(project.emitter(i).frequency));
  textTranslated("Cached height range %.3f to %.3f m | %d [[layer|layers]]", slice.low.z,
                 slice.high.z, slice.layers);
  helpNote("Inspect XY, XZ or YZ planes",
           "2D shows the inspection plane; vertical sections have height upward. 3D shows the "
           "volume or selected plane. No interpolation crosses unavailable points.");
  // Dividing by `side`, not `side - 1`, gives each sample a cell of its own: 1 m over 50 samples
  // is 0.02 m.
  textTranslated("Sample spacing %.4g m | wavelength %.4g m",
                 (slice.high.x - slice.low.x) / slice.side, slice.wavelength);
  if (!slice.phaseResolved()) {
    wrappedText(translate("Magnitude shown: increase resolution for wave detail."));
    if (actionButton("Prepare finer wave detail")) {
      // Starts from the displayed slice, so unsaved edits in the setup fields are replaced.
      s.center = {float((slice.low.x + slice.high.x) / 2.0), float((slice.low.y + slice.high.y) / 2.0)};
      s.height = float(slice.low.z);
      // Both choices stay within the budget: a plane takes 96 x 96 = 9216 samples, and a volume
      // with the slider's maximum of 64 layers takes 16 x 16 x 64 = 16384.
      s.side = slice.layers == 1 ? 96 : 16;
      s.layers = slice.layers;
      // Shrinks the height until layers lie just under an eighth of a wavelength apart, and never
      // enlarges it. Eight layers at 0.12 m give 0.11988 m; the 0.999 leaves room for rounding to
      // float.
      if (slice.layers > 1)
        s.depth = float(std::min(slice.layers * slice.wavelength / 8.0 * 0.999,
                                 slice.high.z - slice.low.z));
      // The same limit across the width: 96 samples at a 0.12 m wavelength allow about 1.439 m,
      // while a slice already 1 m wide keeps its width.
      s.width = float(std::min(s.side * slice.wavelength / 8.0 * 0.999, slice.high.x - slice.low.x));
      s.status = "Finer settings prepared. Build the slice to apply them.";
    }
  }
  if (v.exchangeStudy.energy)
    textTranslated("Energy balance: %s (residual + allowance %.3f%%)",
                   translate(v.exchangeStudy.energy->passed ? "passed" : "needs refinement"),
                   v.exchangeStudy.energy->balance * 100.0);
  else
    wrappedText(translate("Energy balance has not been audited for this solve."));
  if (ui::TreeNode("Why are some samples unavailable?")) {
    std::map<std::string, unsigned> groups;  // ordered by the reason's bytes
    // The reason list may be shorter than the validity list, so the index is checked and a general
    // reason fills the gap. Grouping uses the untranslated text; translation waits until drawing.
    for (std::size_t i = 0; i < slice.valid.size(); ++i)
      if (!slice.valid[i])
        ++groups[i < slice.unavailableReasons.size() ? slice.unavailableReasons[i]
                                                     : std::string("Unavailable receiver")];
    if (groups.empty())
      wrappedText(translate("All sampled receivers returned a resolved field."));
    for (const auto& [reason, count] : groups) {
      ImGui::Bullet();
      textTranslated("%u [[sample|samples]]", count);
      wrappedText(translate(reason.c_str()));
    }
    helpNote("Unavailable is not zero signal",
             "Inside extraction surfaces: move the slice outside the volume. Unresolved surface "
             "sampling: refine the saved solve. Neither is interpreted as zero signal. Hover a 2D "
             "cell for its value or reason.");
    ImGui::TreePop();
  }
  // Compared after the button above has run, so freshly prepared settings raise this notice in the
  // same frame.
  if (requestDiffers(s, slice)) colouredText(kAmber, translate(kAmberChanged));
  helpNote("Saved scene; exterior vacuum",
           "Saved materials and the solved transmitter only; other structures are excluded. The "
           "exterior is vacuum. Sampling and energy checks do not certify physical accuracy.");
}

}  // namespace pelk
