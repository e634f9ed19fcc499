// The "Scattered waves / polarization preview" section of the Local 3D window: the capture
// controls, the preview's polarization, the receiver and link readings, the objects kept this
// session with their coupled evaluation, and the drawing of the scattered field.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "app/app_volume_scattering.hpp"
#include "app/app_volume_scattering_evaluations.hpp"
#include "app/local_volume_state.hpp"
#include "i18n/element_name.hpp"
#include "model/physical_constants.hpp"
#include "app/error_report.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "studies/scattering_study.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "ui/volume_scattering_panel.hpp"

namespace pelk {
namespace {

// Draws the scattering section as a chain in which each stage appears once the one before has left
// its result in the shared study state: capture, polarization preview, receiver reading, then the
// link with a transmitter. A new incident direction discards the capture, while a new polarization
// mix only recomputes the preview from it. The saved objects have a panel of their own, drawn
// before the test for a current capture so that they stay reachable without one. Some readings are
// refreshed on every frame and others are snapshots taken by a button, so a changed setting has to
// drop the results it no longer fits.
constexpr float kPreviewHeightPx = 310.0f;
// In radians, about 137.5 degrees. Turning by it from one point to the next keeps the shell's
// points from lining up in spokes.
constexpr double kGoldenAngle = 2.399963229728653;
const ImVec4 kWarning{1.0f, 0.7f, 0.3f, 1.0f};

// Takes the untranslated text, since the translation happens here.
void warningLine(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, readableColor(kWarning));
  wrappedText(translate(text));
  ImGui::PopStyleColor();
}

// Top-left of the last item + (12, 10), where the scripted run clicks.
std::array<float, 2> anchorOfLastItem() {
  // This reads ImGui's last item, so the call must directly follow the button whose anchor is
  // wanted.
  const ImVec2 min = ImGui::GetItemRectMin();
  return {min.x + 12.0f, min.y + 10.0f};
}

// std::norm is already the squared magnitude, so this is the length of the complex vector with
// phases dropped: (3, 4i, 0) gives 5.
double fieldNorm(const ComplexVector& e) {
  return std::sqrt(std::norm(e[0]) + std::norm(e[1]) + std::norm(e[2]));
}

std::string objectLabel(std::size_t i) {
  return std::string(translate("Object ")) + std::to_string(i + 1);
}

// The flag is cleared only when the scroll is made, so a request waits until its place is drawn. A
// ratio of 0 puts that place at the top of the window, 1 at the bottom.
void scrollIfAsked(bool& flag, float ratio) {
  if (!flag) return;
  ImGui::SetScrollHereY(ratio);
  flag = false;
}

// Declared ahead because the public function calls them first. The definitions in the later
// unnamed namespace of this file are the same functions.
void scatteringCapturesPanel(LocalVolumeState& localVolume, const DocumentState& document,
                             const ScatteringSectionCommands& commands);
void scatteringPreviewView(LocalVolumeState& localVolume);

}  // namespace

void volumeScatteringControls(LocalVolumeState& localVolume, const DocumentState& document,
                              const ScatteringSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  if (p.openSection) {
    ImGui::SetNextItemOpen(true);
    p.openSection = false;
  }
  if (!ui::CollapsingHeader("Scattered waves / polarization preview")) return;
  helpNote("Rebuild after plan edits",
           "Uses the frozen local architecture. Rebuild the local volume after editing the plan. "
           "Incident direction changes require a new capture.");
  // The status line is drawn before the code that uses this wrapper, so a failure's text shows on
  // the next frame.
  const auto reported = [&v](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& failure) {
      v.scatteringStudy.status = reportError(failure.what(), std::source_location::current());
    }
  };
  const Project& project = document.project;
  const bool noEmitter = project.emitterCount() == 0;
  // Every need at once, before the press: each one may cost a rebuild.
  const std::vector<std::string> needs = scatteringCaptureNeeds(v, document);
  // The same list greys both capture buttons below, so a grey button has its reasons on screen.
  for (const std::string& need : needs) warningLine(need.c_str());
  {
    ui::Disabled busy(v.constructing || commands.shared.studyRunning());
    bool moved = ui::SliderFloat("Incoming azimuth", &p.azimuth, -180.0f, 180.0f, "%.1f deg");
    // Elevation stops at 89 degrees, short of the vertical, where every azimuth would name the
    // same direction.
    moved |= ui::SliderFloat("Incoming elevation", &p.elevation, -89.0f, 89.0f, "%.1f deg");
    // A capture holds for one incident direction, so any movement discards it. The study object is
    // reset in place and read again below, so its pointer must stay valid.
    if (moved) {
      dropScatteringCapture(p);
      v.scattering->reset();
      v.scatteringStudy.status =
          "Incoming direction changed. Capture the new response to update the preview.";
    }
    if (!noEmitter) {
      const int32_t count = project.emitterCount();
      // Emitters may have been deleted since the choice was made: index 4 with three left becomes
      // 2. The clamp needs at least one emitter, because with none its upper bound would be -1,
      // below the lower one.
      p.transmitterIndex = std::clamp(p.transmitterIndex, 0, count - 1);
      std::vector<std::string> shown;
      for (int32_t i = 0; i < count; ++i)
        shown.push_back(shownElementName(project.emitter(i).name));
      // Filled only after the strings are complete, because growing that vector could move them
      // and leave these pointers dangling.
      std::vector<const char*> names;
      for (const std::string& name : shown) names.push_back(name.c_str());
      int chosen = p.transmitterIndex;
      if (comboList(translateLabel("Plan transmitter"), &chosen, names) &&
          chosen != p.transmitterIndex) {
        // The link reading belongs to one transmitter, so it goes with the old choice. The capture
        // stays.
        p.transmitterIndex = chosen;
        p.linkResult.reset();
        p.linkStatus.clear();
      }
    }
    // Lasts to the end of the block, so it greys both capture buttons but not the sliders above.
    ui::Disabled cannotCapture(!needs.empty());
    // The first argument chooses the plan transmitter as the source of the incidence; false with
    // -1 uses the angles set above. The saved objects panel passes an object's index instead of
    // -1.
    if (actionButton("Capture from plan transmitter")) commands.beginScattering(true, -1);
    p.transmitterAnchor = anchorOfLastItem();
    if (actionButton("Capture scattered waves")) commands.beginScattering(false, -1);
    p.captureAnchor = anchorOfLastItem();
    scrollIfAsked(p.scrollToCapture, 0.25f);
  }
  const ScatteringStudy& study = *v.scattering;
  // While the capture's batch holds it, only its published progress is read.
  if (volumeScatteringRunning(v)) {
    ImGui::ProgressBar(float(volumeScatteringProgress(v)), ImVec2(-FLT_MIN, 0.0f),
                       translate("Capturing two polarizations"));
    if (actionButton("Cancel scattered-wave capture"))
      cancelVolumeScattering(v, "Capture cancelled.");
  }
  if (!v.scatteringStudy.status.empty()) wrappedText(translate(v.scatteringStudy.status.c_str()));
  scatteringCapturesPanel(localVolume, document, commands);
  // Everything from here on describes the current capture, so without its patterns the section
  // ends.
  if (!p.patternSet) return;
  textTranslated("Captured incidence (%.3f, %.3f, %.3f)", study.direction.x, study.direction.y,
                 study.direction.z);
  bool mixed = ui::SliderFloat("Polarization mix", &p.mix, 0.0f, 90.0f, "%.1f deg");
  mixed |= ui::SliderFloat("Relative phase", &p.relativePhase, -180.0f, 180.0f, "%.1f deg");
  mixed |= ui::SliderFloat("Incident amplitude / V per m", &p.amplitude, 0.001f, 10.0f, "%.3f",
                           ImGuiSliderFlags_Logarithmic);
  // Both polarizations are already captured, so a new mix, phase or amplitude needs a recomputed
  // preview and no new capture.
  if (mixed) reported([&localVolume] { updateScatteringPreview(localVolume); });
  if (!p.previewResult) return;
  toggleSwitch("3D shell", &p.shell);
  ImGui::SameLine();
  toggleSwitch("Animate carrier", &p.animate);
  {
    // Refinement stops at order 96 and needs a complete capture with no other study running.
    ui::Disabled refined(p.angularOrder >= 96 || !study.complete || commands.shared.studyRunning());
    if (actionButton("Refine angular sampling")) commands.refineScatteringAngles();
  }
  ImGui::SameLine();
  // Order 32 gives 65 x 128 directions; the limit of 96 gives 193 x 384.
  textTranslated("%u x %u directions", unsigned(2 * p.angularOrder + 1),
                 unsigned(4 * p.angularOrder));
  const ScatteringPreview& preview = *p.previewResult;
  textTranslated("Scattered power %.5g W | angular bound %.3f%% | flux mismatch %.3f%%",
                 preview.power, preview.angularError * 100.0, preview.fluxError * 100.0);
  if (!preview.resolved) warningLine("Preview uncertainty is unresolved; refine the capture.");
  textTranslated("Far-field shell starts at %.3f m | %.3f GHz", p.shellDistance,
                 preview.pattern.frequencyGHz);
  helpNote("Cyan: positive / rose: negative",
           "Cyan / rose: positive / negative electric field. Shared peak brightness. Carrier "
           "animation is slowed; this view excludes the incident wave and other buildings. "
           "Right-drag to orbit.");

  if (p.response) {
    // The two modes compute the reading differently, so a switch drops the old value instead of
    // showing it under the new mode.
    if (toggleSwitch("Full field at receiver (near and far)", &p.fullField)) {
      p.receiverResult.reset();
      p.receiverStatus.clear();
    }
    // In full-field mode the scroll request is used up here, bringing the readings to the top.
    // Otherwise it is left for the end of the section.
    if (p.fullField) scrollIfAsked(p.scrollToResults, 0.0f);
    // Once a far-field reading exists it is evaluated again on every frame, so it follows edits to
    // the plan. The full-field reading changes only by the button.
    if (p.receiverResult && !p.fullField) evaluateScatteringReceiver(localVolume, document);
    if (p.fullField)
      helpNote("Snapshot; rerun after edits",
               "Snapshot from the full boundary fields. Evaluate again after moving the receiver "
               "or changing the plan. Illumination remains a plane wave.");
    if (actionButton("Evaluate at plan receiver"))
      evaluateScatteringReceiver(localVolume, document);
    p.receiverAnchor = anchorOfLastItem();
    helpNote("Scattered field; vacuum only",
             "Outgoing scattered contribution through vacuum only. Exterior walls and the incident "
             "wave are excluded from this reading.");
    if (p.receiverResult) {
      const ScatteredReceiverField& r = *p.receiverResult;
      if (!r.resolved) warningLine("Receiver sampling uncertainty remains unresolved.");
      textTranslated("At receiver: %.6g V/m | polarization mapping %.4f%%",
                     fieldNorm(r.field.electric), r.mappingError * 100.0);
      // A snapshot shows the position it was taken at, since the receiver in the plan may have
      // moved since.
      if (r.fromExteriorFields) {
        textTranslated("Snapshot position: %.3f, %.3f, %.3f m", r.receiver.x, r.receiver.y,
                       r.receiver.z);
        // Entries 0 and 2 are the E errors, 1 and 3 the H errors, and the worse of each pair is
        // shown. Errors of 0.01, 0.02, 0.03 and 0.01 read 3.000% / 2.000%.
        textTranslated("E / H sampling: %.3f%% / %.3f%%",
                       std::max(r.surfaceErrors[0], r.surfaceErrors[2]) * 100.0,
                       std::max(r.surfaceErrors[1], r.surfaceErrors[3]) * 100.0);
      }
      for (int i = 0; i < 3; ++i)
        textTranslated("E%c: %.6g %+.6g i V/m", "xyz"[i], r.field.electric[i].real(),
                       r.field.electric[i].imag());
    }
    if (!p.receiverStatus.empty()) wrappedText(translate(p.receiverStatus.c_str()));

    // The setting changes how the link is computed, so the old result is dropped. That also ends
    // the refresh below until the button is pressed again.
    if (toggleSwitch("Include wall transmission (approximate)", &p.linkThroughWalls)) {
      p.linkResult.reset();
      p.linkStatus.clear();
    }
    if (p.linkThroughWalls)
      helpNote("Direct slab transmission only",
               "Includes walls along the direct, incoming and outgoing paths. Reflections, "
               "diffraction and feedback between objects are not included.");
    // While a link result exists it is recomputed each frame, before it is printed.
    if (p.linkResult) evaluateScatteringLink(localVolume, document);
    {
      ui::Disabled withoutEmitter(noEmitter);
      if (actionButton("Evaluate transmitter + scattered field"))
        evaluateScatteringLink(localVolume, document);
    }
    p.linkAnchor = anchorOfLastItem();
    helpNote("Selected transmitter only",
             "Selected transmitter only. These fields use its radio power and antenna settings; "
             "the field preview uses the separate polarization controls.");
    if (p.linkResult) {
      const ScatteringLinkResult& l = *p.linkResult;
      // The total adds fields with their phases, not their lengths: direct 3 and scattered 1 can
      // give anything from 2 to 4.
      textTranslated("Direct %.6g | scattered %.6g | coherent total %.6g V/m",
                     fieldNorm(l.direct.electric), fieldNorm(l.scattered.electric),
                     fieldNorm(l.total.electric));
      textTranslated("Sampled illumination mismatch %.3f%%", l.incidence.planarity * 100.0);
      if (!l.receiverField.resolved) warningLine("Scattered response sampling is unresolved.");
    }
    if (!p.linkStatus.empty()) wrappedText(translate(p.linkStatus.c_str()));
  }
  scatteringPreviewView(localVolume);
  // If the request is still set, this puts the end of the preview at the bottom of the window.
  scrollIfAsked(p.scrollToResults, 1.0f);
}

namespace {

void scatteringCapturesPanel(LocalVolumeState& localVolume, const DocumentState& document,
                             const ScatteringSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  if (p.openObjects) {
    ImGui::SetNextItemOpen(true);
    p.openObjects = false;
  }
  if (!ui::CollapsingHeader("Multiple objects / experimental")) return;
  scrollIfAsked(p.scrollToObjects, 0.0f);
  helpNote("Captures last this session",
           "Keep captures for each object: one from the transmitter and one from every other "
           "object. Rebuild the local study around the next object to capture it. Saved captures "
           "remain in this session.");
  const bool capturing = volumeScatteringRunning(v);
  const bool noEmitter = document.project.emitterCount() == 0;
  {
    // Keeping needs a current response, so the button is grey until a capture has left one.
    ui::Disabled nothingToKeep(!p.response);
    if (actionButton("Keep this capture")) keepScatteringCapture(localVolume, document);
  }
  ImGui::SameLine();
  // The network result was computed from these objects, so it is cleared along with them.
  if (actionButton("Clear saved objects")) {
    p.objects.clear();
    p.networkResult.reset();
    p.networkStatus.clear();
  }
  for (std::size_t i = 0; i < p.objects.size(); ++i) {
    const ScatteringObject& o = p.objects[i];
    // Relies on each saved object holding at least one response.
    const glm::dvec3 at = o.responses.front().phaseCenter;
    textTranslated("Object %u at %.2f, %.2f, %.2f m: %u incoming [[direction|directions]]",
                   unsigned(i + 1), at.x, at.y, at.z, unsigned(o.responses.size()));
  }
  if (!p.objects.empty()) {
    // The list may have shrunk since the choice. The clamp stays inside the non-empty test because
    // an empty list would give it an upper bound of -1.
    p.sourceObject = std::clamp(p.sourceObject, 0, int32_t(p.objects.size()) - 1);
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < p.objects.size(); ++i) labels.push_back(objectLabel(i));
    std::vector<const char*> items;
    for (const std::string& l : labels) items.push_back(l.c_str());
    int chosen = p.sourceObject;
    if (comboList(translateLabel("Incoming from"), &chosen, items)) p.sourceObject = chosen;
    ui::Disabled busy(capturing || noEmitter || !scatteringGridUsable(v.scene.grid));
    if (actionButton("Capture from saved object")) commands.beginScattering(false, p.sourceObject);
  }
  {
    // Coupling needs at least two saved objects, and an emitter to illuminate them.
    ui::Disabled fewObjects(p.objects.size() < 2 || capturing || noEmitter);
    // A result computed with the other wall setting is dropped. Unlike the link reading, this one
    // is not recomputed each frame, so the button has to be pressed again.
    if (toggleSwitch("Include exterior wall transmission (approximate)", &p.exteriorWalls))
      p.networkResult.reset();
    if (actionButton("Evaluate coupled objects at receiver"))
      evaluateScatteringNetwork(localVolume, document);
  }
  helpNote("Far-separated objects only",
           "Far-separated captured objects. Optional exterior walls apply straight-ray "
           "transmission only. This reading is a snapshot; evaluate again after edits. "
           "Reflections from uncaptured structures and near-field coupling are not included.");
  if (p.networkResult) {
    const ScatteringNetworkResult& n = *p.networkResult;
    textTranslated("Coherent total %.6g V/m | %u scattering [[iteration|iterations]]",
                   fieldNorm(n.total.electric), unsigned(n.iterations));
    textTranslated("Solve bound %.3g | sampled illumination mismatch %.3f%%", n.errorBound,
                   n.planarity * 100.0);
    // Without a loss figure the absorption and energy lines are left out, so a missing value is
    // not shown as zero.
    if (n.coherentLoss) {
      double absorbed = 0.0;
      for (double w : *n.coherentLoss) absorbed += w;
      textTranslated("Coherent material absorption %.6g W", absorbed);
      if (n.background == ScatteringBackground::projectWalls)
        wrappedText(translate(
            "Absorption covers captured objects; exterior-wall heating is not measured."));
      // The audits are summed up only when there is one for each object field, since a worst value
      // over some of the objects would mislead.
      if (n.audits.size() == n.objectFields.size()) {
        double worst = 0.0;
        bool passed = true;
        // One failed audit is enough to ask for a refined capture: closures of 0.01 passed and
        // 0.03 failed give 3.000% and "refine capture".
        for (const ScatteringObjectAudit& a : n.audits) {
          worst = std::max(worst, a.closure);
          passed = passed && a.passed;
        }
        textTranslated("Local boundary energy: %.3f%% worst closure / %s", worst * 100.0,
                       translate(passed ? "resolved" : "refine capture"));
      }
      wrappedText(translate("Global energy balance: unverified."));
    }
  }
  if (!p.networkStatus.empty()) wrappedText(translate(p.networkStatus.c_str()));
}

void scatteringPreviewView(LocalVolumeState& localVolume) {
  ScatteringStudyState& p = localVolume.scatteringStudy;
  if (!p.previewResult) return;
  const AntennaPatternData& pattern = p.previewResult->pattern;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 100.0f);
  const ImVec2 low = ImGui::GetCursorScreenPos();
  const ImVec2 high(low.x + width, low.y + kPreviewHeightPx);
  // Reserves the area and gives the mouse an item to hover. The hover test below refers to the
  // last item, so no other item may be submitted in between.
  ImGui::InvisibleButton("##scattering-preview", ImVec2(width, kPreviewHeightPx));
  recordItem("##scattering-preview", "");
  const ImVec2 centre(low.x + width * 0.5f, low.y + kPreviewHeightPx * 0.5f);
  if (p.shell && ImGui::IsItemHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // A drag of 100 pixels turns the view by one radian. The pitch stays within 1.3 radians either
    // way, short of looking straight along the vertical axis.
    p.yaw += 0.01f * delta.x;
    p.pitch = std::clamp(p.pitch - 0.01f * delta.y, -1.3f, 1.3f);
  }
  // The phase advances by 2 radians per second of real time whatever the frame rate, so a cycle
  // takes about 3.1 seconds. The remainder keeps it from growing without limit.
  if (p.animate)
    p.carrierPhase = std::fmod(p.carrierPhase + 2.0 * double(ImGui::GetIO().DeltaTime), kTwoPi);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Must be matched by the pop at the end, so no return may be added in between.
  draw->PushClipRect(low, high, true);
  draw->AddRectFilled(low, high, IM_COL32(13, 20, 32, 255), 8.0f);
  const double wavelength = freeSpaceWavelengthM(pattern.frequencyGHz);
  // With the height as the smaller side this is 0.41 * 310, about 127 pixels, which leaves a
  // margin inside the half height of 155.
  const double radius = 0.41 * std::min(double(width), double(kPreviewHeightPx));
  // The largest component magnitude at the innermost shell sets the brightness for the whole view.
  // It does not depend on the carrier phase, so the scale holds still during the animation.
  double peak = 0.0;
  for (const PatternSample& s : pattern.fields)
    for (const std::complex<double>& c : s) peak = std::max(peak, std::abs(c) / p.shellDistance);
  const int component = std::clamp(int32_t(localVolume.displayComponent), 0, 3);
  struct Point {
    float x, y, depth;
    double value;
  };
  // With six radii for each direction this makes 7200 points for the shell and 2160 for the slice.
  const int count = p.shell ? 1200 : 360;
  std::vector<Point> points;
  points.reserve(std::size_t(count) * 6);
  const double cy = std::cos(double(p.yaw)), sy = std::sin(double(p.yaw));
  const double cp = std::cos(double(p.pitch)), sp = std::sin(double(p.pitch));
  for (int i = 0; i < count; ++i) {
    // Equal steps in z cut a sphere into bands of equal area, so the shell's points are spread
    // evenly; the first is at 1 - 1/1200. The slice stays at z = 0 and steps by one degree.
    const double z = p.shell ? 1.0 - (2.0 * i + 1.0) / count : 0.0;
    const double phi = p.shell ? i * kGoldenAngle : kTwoPi * i / count;
    const double rho = std::sqrt(std::max(0.0, 1.0 - z * z));
    const glm::dvec3 r(rho * std::cos(phi), rho * std::sin(phi), z);
    // Sampled in the unrotated direction: orbiting changes where a point is drawn, not the field
    // it shows.
    const PatternSample e = AntennaPattern::sample(pattern, r);
    double x = r.x, y = r.y, depth = 0.0;
    if (p.shell) {
      // Turns about the vertical axis by the yaw, then tilts by the pitch. With both at zero, x
      // stays, y becomes -z because screen y runs downwards, and the depth is the old y.
      x = r.x * cy - r.y * sy;
      const double turned = r.x * sy + r.y * cy;
      y = sp * turned - cp * r.z;
      depth = cp * turned + sp * r.z;
    }
    for (int j = 0; j < 6; ++j) {
      // Six distances 0.18 wavelengths apart cover 0.9 of a wavelength, enough to show both signs
      // of the wave along a direction.
      const double s = p.shellDistance + j * 0.18 * wavelength;
      const double value = farFieldValue(e, s, wavelength, p.carrierPhase, component);
      // The divisor is the distance at j = 5, so the outermost points land exactly on the radius
      // and the others inside it.
      const double scale = radius * s / (p.shellDistance + 0.9 * wavelength);
      points.push_back({centre.x + float(x * scale), centre.y + float(y * scale), float(depth),
                        value});
    }
  }
  // The points are translucent, so they are drawn in order of depth, the greatest last and on top.
  // In the slice the depths are equal, and the stable sort keeps the order in which they were
  // added.
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.depth < b.depth; });
  for (const Point& q : points) {
    // The tiny lower limit avoids dividing by zero when the pattern is zero throughout.
    const double level = std::clamp(std::fabs(q.value) / std::max(peak, 1e-30), 0.0, 1.0);
    // The square root lifts weak fields: a quarter of the peak gives 20 + 105 = 125, the peak 230,
    // and a zero field still shows faintly at 20.
    const int alpha = int(20.0 + 210.0 * std::sqrt(level));
    const ImU32 colour =
        q.value >= 0.0 ? IM_COL32(65, 204, 236, alpha) : IM_COL32(241, 106, 150, alpha);
    draw->AddCircleFilled(ImVec2(q.x, q.y), 1.25f, colour, 6);
  }
  draw->AddText(ImVec2(low.x + 12.0f, low.y + 10.0f), IM_COL32(220, 229, 239, 255),
                translate(p.shell ? "Scattered field / 3D shell"
                                  : "Scattered field / horizontal slice"));
  draw->PopClipRect();
}

}  // namespace
}  // namespace pelk
