// The "Curved illumination / experimental" section of the Local 3D window: the emitter choice,
// the capture with its fit and energy figures, and the scattered field at the receiver.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_volume_wavefront.hpp"
#include "app/local_volume_state.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "studies/curved_illumination.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "ui/volume_wavefront_panel.hpp"

namespace pelk {
namespace {

// Draws the section in which the user picks an emitter, captures its curved illumination and
// evaluates the scattered field at the receiver. Everything that must survive from one frame to
// the next lives in the curvedStudy member of the volume state: its panel part holds the chosen
// emitter, one-shot requests, anchors and the last receiver result, while the fit and the study
// hold what the capture produced. The emitter choice and the capture are disabled while the volume
// is being constructed or a study runs. During a capture the study itself must not be read, and
// the order of the tests below depends on that.
const ImVec4 kMissingColour{1.0f, 0.7f, 0.3f, 1.0f};

// Gives a point 12 pixels right of and 10 below the top left corner of the item submitted last, so
// it must be called before another item follows. A corner at (100, 200) gives (112, 210).
std::array<float, 2> besideLastItem() {
  const ImVec2 corner = ImGui::GetItemRectMin();
  return {corner.x + 12.0f, corner.y + 10.0f};
}

// std::norm is the squared magnitude, so this is the root of the summed squares and phases drop
// out: components 3+4i, 0 and 0 give 5.
double phasorNorm(const ComplexVector& e) {
  double sum = 0.0;
  for (const std::complex<double>& c : e) sum += std::norm(c);
  return std::sqrt(sum);
}

}  // namespace

void volumeWavefrontControls(LocalVolumeState& localVolume, const DocumentState& document,
                             const WavefrontSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  CurvedPanelState& p = v.curvedStudy.panel;
  // ImGui applies this to the next item, so it must precede the header. Clearing the flag lets the
  // user collapse the section again afterwards.
  if (p.curvedOpenRequest) {
    ImGui::SetNextItemOpen(true);
    p.curvedOpenRequest = false;
  }
  if (!ui::CollapsingHeader("Curved illumination / experimental")) return;
  // A collapsed section returns before this point, so a scroll request stays pending until the
  // header is open. The ratio 0 brings the header's line to the top of the window.
  if (p.curvedScrollRequest) {
    ImGui::SetScrollHereY(0.0f);
    p.curvedScrollRequest = false;
  }
  helpNote("External dipole; local scene",
           "Use an external ideal short-dipole transmitter to illuminate the frozen local "
           "material. Uses radio power, antenna orientation and phase. Outside structures and "
           "other emitters are omitted.");
  const Project& project = document.project;
  const int32_t emitters = project.emitterCount();
  const bool busy = v.constructing || commands.shared.studyRunning();
  if (emitters == 0) {
    wrappedText(translate("Place an emitter first."));
  } else {
    ui::Disabled disabled(busy);
    // The emitter count can shrink between frames: a stored index of 4 with 3 emitters becomes 2.
    // The enclosing branch guarantees at least one emitter, which keeps the upper bound from
    // falling below 0.
    p.curvedTransmitter = std::clamp(p.curvedTransmitter, 0, emitters - 1);
    const std::string chosen = shownElementName(project.emitter(p.curvedTransmitter).name);
    if (ui::BeginComboAsShown("Curved-wave transmitter", chosen.c_str())) {
      for (int32_t i = 0; i < emitters; ++i) {
        // Emitters may share a name, and the index keeps their ImGui IDs apart.
        const ui::IdScope scope{int(i)};
        const std::string name = shownElementName(project.emitter(i).name);
        if (ImGui::Selectable(name.c_str(), i == p.curvedTransmitter)) p.curvedTransmitter = i;
        recordItem(name.c_str(), name);
      }
      ImGui::EndCombo();
    }
    // What the set-up lacks shows before the capture is asked for.
    // Every need at once: each one may cost a rebuild.
    const std::vector<std::string> needs = curvedIlluminationNeeds(localVolume, document);
    if (!needs.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, readableColor(kMissingColour));
      for (const std::string& need : needs) wrappedText(translate(need.c_str()));
      ImGui::PopStyleColor();
    }
    {
      // This nests inside the busy scope, so the button works only when nothing is running and no
      // need is left.
      ui::Disabled cannot(!needs.empty());
      if (iconButton("Capture curved illumination", actionIcon("Capture curved illumination")))
        commands.beginWavefront();
    }
    p.curvedCaptureAnchor = besideLastItem();
  }
  // Errors are stored as fractions and shown as percentages, so 0.0042 reads 0.420%.
  if (v.curvedStudy.fit) {
    textTranslated("Incident fit E / H: %.3f%% / %.3f%% (limit 0.5%%)",
                   v.curvedStudy.fit->electricError * 100.0,
                   v.curvedStudy.fit->magneticError * 100.0);
    textTranslated(
        "Incident directions: %u%s", unsigned(v.curvedStudy.fit->components.size()),
        v.curvedStudy.fit->evanescent ? translate(" (includes decaying near-field modes)") : "");
  }
  // The pointer is followed without a test, so a study object must exist whenever the section is
  // open, even before a first capture.
  const CurvedIllumination& c = *v.curvedStudy.study;
  // While the solve's batch holds the study, only its published progress is read.
  const bool capturing = volumeWavefrontRunning(v);
  if (capturing) {
    ImGui::ProgressBar(float(volumeWavefrontProgress(v)), ImVec2(-FLT_MIN, 0.0f), "");
    if (actionButton("Cancel curved illumination"))
      cancelVolumeWavefront(v, "Curved illumination cancelled.");
  } else if (c.complete) {
    textTranslated("Absorbed %.6g W | scattered %.6g W", c.energy.absorbed, c.energy.scattered);
    textTranslated("Local energy residual %.3f%% | sampling %.3f%% / %.3f%%",
                   c.energy.energyResidual * 100.0, c.energy.quadratureSpread * 100.0,
                   c.energy.placementSpread * 100.0);
  }
  {
    // The order matters: while capturing is true, the short circuit keeps c.resolved from being
    // read.
    ui::Disabled unresolved(capturing || !c.resolved || busy);
    if (actionButton("Evaluate curved field at receiver"))
      evaluateWavefrontReceiver(localVolume, document);
    p.curvedEvaluateAnchor = besideLastItem();
  }
  // The values belong to the stored position, not to wherever the receiver stands now, which is
  // why that position is printed with them.
  if (p.curvedReceiverValid) {
    const ExteriorPlacementAudit& r = p.curvedReceiver;
    textTranslated("Scattered field: %.6g V/m", phasorNorm(r.field.electric));
    textTranslated("Snapshot at %.3f, %.3f, %.3f m", p.curvedReceiverPosition[0],
                   p.curvedReceiverPosition[1], p.curvedReceiverPosition[2]);
    // Each figure is the worse of two error estimates, with index 0 for E and 1 for H. Errors of
    // 0.004 and 0.012 show as 1.200%.
    textTranslated("Receiver E / H sampling: %.3f%% / %.3f%%",
                   std::max(r.quadratureErrors[0], r.placementErrors[0]) * 100.0,
                   std::max(r.quadratureErrors[1], r.placementErrors[1]) * 100.0);
  }
  if (!v.curvedStudy.status.empty()) wrappedText(translate(v.curvedStudy.status.c_str()));
  helpNote("Local scattered field only",
           "Bounded wave fit with up to 32 directions: checked at sampled material points. Very "
           "close sources may be refused. Receiver values contain only this local object's "
           "scattered field; direct waves, exterior reflections and object feedback are "
           "excluded.");
}

}  // namespace pelk
