// The Walkthrough tab: a route drawn on the plan, the frozen coverage sampled along it, and a
// virtual receiver walking it with a meter and a graph of level against distance.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "i18n/element_name.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/coverage_snapshot.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Lets the user edit a route, have it sampled, and replay the walk on a meter and a graph. The
// helpers share one ExplorationState: the route, the frozen maps, the samples along the route and
// the walker's distance in metres. Route edits made here, and a switch between one emitter and
// all, discard the sampled walk, and playback is drawn only when both a walk and samples exist. If
// the project no longer matches the one the walk was sampled from, the saved result stays visible
// but its controls are disabled.
constexpr float kGraphHeightPx = 160.0f;
constexpr float kMeterHeightPx = 52.0f;
// The graph spans -100 to -20 dBm from bottom to top.
constexpr float kGraphLowDbm = -100.0f;
constexpr float kGraphSpanDb = 80.0f;
constexpr const char* kEmDash = "\xE2\x80\x94";

// Any change of the route or of the emitters compared throws the sampled walk away.
void discardWalk(ExplorationState& s) {
  // The route itself is kept, so callers change it on their own. Emptying the samples also hides
  // the playback part until the route is sampled again.
  s.walk.reset();
  s.walkSources.clear();
  s.routeSamples.clear();
  s.walking = false;
}

// The pointer refers into walkSources and owns nothing, so it must not be kept once that vector
// changes. It stays null when no source has a level or when only the single walk map was read.
struct Reading {
  CoverageSnapshot::Level level;
  const CoverageSnapshot* strongest = nullptr;  // the map that gave it, among the sources
};

Reading walkerReading(const ExplorationState& s, PlanPoint p) {
  Reading r;
  if (s.walkSources.empty()) {
    if (s.walk) r.level = s.walk->valueAt(p);
    return r;
  }
  // Takes the highest available level. With -70, unavailable and -62 the third map wins; on a tie
  // the earlier map stays, because the comparison is strict.
  for (const CoverageSnapshot& map : s.walkSources) {
    const CoverageSnapshot::Level level = map.valueAt(p);
    // An unavailable level is skipped before its dbm is compared, so it can never win.
    if (!level.available) continue;
    if (!r.level.available || level.dbm > r.level.dbm) {
      r.level = level;
      r.strongest = &map;
    }
  }
  return r;
}

void routeEditing(const ExplorationTabContext& tab) {
  ExplorationState& s = tab.exploration;
  helpNote("Click waypoints; Esc to finish",
           "Draw route, then click waypoints on the 2D plan. Finish with Esc or Done. The pink "
           "receiver is virtual; it does not change your saved receiver. Move this window aside "
           "while drawing.");
  const char* draw = s.drawingRoute ? "Done drawing" : "Draw route";
  if (iconButton(draw, actionIcon(draw))) {
    // Drawing and target adding are not left on together. prepareMarking runs on both edges of the
    // toggle, when drawing starts and when it ends.
    s.drawingRoute = !s.drawingRoute;
    s.addingTargets = false;
    tab.prepareMarking();
    if (s.drawingRoute) {
      // Resizing and moving happen only in the frame of the click, so the user can move the window
      // afterwards.
      ImGui::SetWindowSize(ImVec2(440.0f, 380.0f));
      ImGui::SetWindowPos(ImVec2(15.0f, 480.0f));
    }
  }
  const ImVec2 corner = ImGui::GetItemRectMax();
  s.uiAnchors[2] = {corner.x + 40.0f, corner.y + 12.0f};
  ImGui::SameLine();
  // The button comes first in the condition so that it is drawn even for an empty route; the
  // second test guards pop_back, which is undefined on an empty vector.
  if (iconButton("Remove last point", actionIcon("Remove last point")) && !s.route.empty()) {
    s.route.pop_back();
    discardWalk(s);
    workspaceChanged(tab.document);
  }
  ImGui::SameLine();
  if (iconButton("Clear route", actionIcon("Clear route"))) {
    // Whether there is anything to clear must be worked out before the next two statements, which
    // would make the condition false.
    workspaceChanged(tab.document, !s.route.empty() || s.walk);
    s.route.clear();
    discardWalk(s);
  }
  if (iconButton("Sample route", actionIcon("Sample route")))
    tab.runStudy(ExplorationStudy::routeWalk);
  textTranslated("%u [[waypoint|waypoints]] | %.2f m | real walking seconds",
                 unsigned(s.route.size()), polylineLength(s.route));
}

// The strongest emitter's name in a box as high as the longest name needs, so that the layout
// stays put while the name changes.
void strongestEmitterLine(const ExplorationState& s, const CoverageSnapshot* strongest) {
  const char* format = translate("Strongest emitter: %s");
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Starts from the dash and takes the tallest wrapped text over all sources at the current width,
  // so rows below do not jump when another emitter becomes strongest.
  float height = wrappedTextSize(formatted(format, kEmDash), width).y;
  for (const CoverageSnapshot& map : s.walkSources) {
    const std::string name = shownElementName(map.project.primarySource.name);
    const std::string text = formatted(format, name.c_str());
    height = std::max(height, wrappedTextSize(text, width).y);
  }
  // The temporary name lives until the end of this full expression, so its c_str() is still valid
  // while the text is formatted.
  const std::string shown =
      formatted(format, strongest ? shownElementName(strongest->project.primarySource.name).c_str()
                                   : kEmDash);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The dummy item reserves the full box, and the text is then painted at the saved position
  // without affecting the layout.
  ImGui::Dummy(ImVec2(width, height));
  addWrappedText(ImGui::GetWindowDrawList(), at, ImGui::GetColorU32(ImGuiCol_Text), shown, width);
}

// Play and Pause share the wider label's width, so that the row keeps its layout when the walk
// starts or stops.
float playButtonWidth() {
  float widest = 0.0f;
  for (const char* label : {"Play walk", "Pause walk"})
    widest = std::max(widest, textWidth(visiblePart(translateLabel(label))));
  // Adds the padding on both sides, one font size and 8 pixels to the wider label: 80 pixels of
  // text with padding 4 and font size 16 make 112.
  return widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFontSize() + 8.0f;
}

// The level against the distance along the route, with the walker's position; a click or drag
// on the graph moves the walker there.
void drawWalkGraph(ExplorationState& exploration) {
  ExplorationState& s = exploration;
  if (s.routeSamples.empty()) return;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // At least one pixel, because ImGui rejects an invisible button of zero width and the width is a
  // divisor when a mouse position is turned into a distance.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 size(width, kGraphHeightPx);
  // Reserves the area and receives the mouse. The drawing below goes straight to the draw list and
  // submits no items, so the hover test at the end can still refer to this button.
  ImGui::InvisibleButton("walk_graph", size);
  recordItem("walk_graph", "");
  s.uiAnchors[5] = {min.x, min.y};
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // A route with one point, or with coinciding points, has length 0; the floor keeps the division
  // in xAt finite.
  const float length = std::max(polylineLength(s.route), 1e-6f);
  const auto xAt = [&](float d) { return min.x + d / length * width; };
  // Screen y grows downwards, hence the 1 minus. A level of -40 dBm is 0.75 of the span and lands
  // 40 pixels below the top of the 160; levels outside the span stick to an edge.
  const auto yAt = [&](float v) {
    return min.y + (1.0f - std::clamp((v - kGraphLowDbm) / kGraphSpanDb, 0.0f, 1.0f)) * size.y;
  };
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, IM_COL32(15, 22, 31, 255), 4.0f);
  for (float level : {-90.0f, -70.0f, -50.0f, -30.0f}) {
    const float y = yAt(level);
    list->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), IM_COL32(70, 90, 110, 140), 1.0f);
    const std::string label = formatted(translate("%.0f dBm"), double(level));
    list->AddText(ImVec2(min.x + 5.0f, y - 14.0f), IM_COL32(180, 195, 210, 255), label.c_str());
  }
  // Each source is sampled again from its frozen map on every draw. These curves come first and
  // are translucent, so the main curve lies on top of them.
  for (const CoverageSnapshot& map : s.walkSources) {
    const Rgb c = emitterPalette(map.project.primarySource.color);
    // Adding 0.5 rounds instead of truncating: 0.5 times 255 is 127.5 and becomes 128.
    const ImU32 colour = IM_COL32(int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f),
                                  int(c.b * 255.0f + 0.5f), 115);
    const std::vector<RouteSample> own = sampleRouteCoverage(map, s.route, 256);
    for (std::size_t i = 1; i < own.size(); ++i)
      if (own[i - 1].available && own[i].available)
        list->AddLine(ImVec2(xAt(own[i - 1].distance), yAt(own[i - 1].dbm)),
                      ImVec2(xAt(own[i].distance), yAt(own[i].dbm)), colour, 1.0f);
  }
  const float reference = yAt(s.threshold);
  list->AddLine(ImVec2(min.x, reference), ImVec2(max.x, reference), IM_COL32(242, 185, 98, 180),
                1.0f);
  const std::vector<RouteSample>& samples = s.routeSamples;
  // Starting at 1 means that fewer than two samples draw nothing. An interval with either end
  // unavailable becomes a full-height band, so a single unavailable sample between two good ones
  // gives two adjoining bands.
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const RouteSample& a = samples[i - 1];
    const RouteSample& b = samples[i];
    if (a.available && b.available) {
      list->AddLine(ImVec2(xAt(a.distance), yAt(a.dbm)), ImVec2(xAt(b.distance), yAt(b.dbm)),
                    IM_COL32(95, 238, 195, 255), 2.0f);
    } else {
      list->AddRectFilled(ImVec2(xAt(a.distance), min.y), ImVec2(xAt(b.distance), max.y),
                          IM_COL32(155, 110, 45, 95));
    }
  }
  const float walker = xAt(s.walkDistance);
  list->AddLine(ImVec2(walker, min.y), ImVec2(walker, max.y), IM_COL32(255, 110, 200, 255), 2.0f);
  // Testing for a held button rather than a click makes the walker follow a drag. The marker was
  // already drawn above, so it shows the new place in the next frame. ImGui does not report hover
  // for a disabled item, so a stale graph ignores the mouse.
  if (ImGui::IsItemHovered() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    // On a graph 400 pixels wide for a 20 m route, a pointer 100 pixels from the left sets 5 m.
    // Taking the graph by hand also pauses the walk.
    s.walkDistance = length * std::clamp((ImGui::GetIO().MousePos.x - min.x) / width, 0.0f, 1.0f);
    s.walking = false;
  }
}

}  // namespace

void walkthroughPanel(const ExplorationTabContext& tab) {
  ExplorationState& exploration = tab.exploration;
  DocumentState& document = tab.document;

  ExplorationState& s = exploration;
  ImGui::TextUnformatted(shownElementName(document.project.currentReceiver.name).c_str());
  ImGui::SameLine();
  // Samples for one emitter do not serve the comparison, nor the other way round, so a switch
  // requires sampling again.
  if (workspaceChanged(document, toggleSwitch("Compare all emitters", &s.walkAllSources)))
    discardWalk(s);

  // Without samples the editor is shown directly and the short circuit skips the header; with
  // samples it folds away beneath it.
  if (s.routeSamples.empty() || ui::CollapsingHeader("Edit route / resample")) routeEditing(tab);
  // Tested after the editor, which may have discarded the walk in this very frame; the code below
  // dereferences it.
  if (!s.walk || s.routeSamples.empty()) return;

  // The current project's JSON is compared with the identity stored in the walk.
  const bool stale = frameProjectJson(document) != s.walk->identity;
  if (stale)
    warningText("Project changed: sample route again. Graph shows the saved result.",
                ImVec4(1.0f, 0.7f, 0.4f, 1.0f));
  const float length = polylineLength(s.route);
  {
    ui::Disabled disabled(stale);
    const char* play = s.walking ? "Pause walk" : "Play walk";
    if (iconButton(play, actionIcon(play), ImVec2(playButtonWidth(), 0.0f))) {
      // Pressing the button at the end of the route starts over from 0.
      if (s.walkDistance >= length) s.walkDistance = 0.0f;
      s.walking = !s.walking;
    }
    const ImVec2 corner = ImGui::GetItemRectMin();
    s.uiAnchors[6] = {corner.x + 20.0f, corner.y + 12.0f};
    ImGui::SameLine();
    if (iconButton("Restart walk", actionIcon("Restart walk"))) {
      s.walkDistance = 0.0f;
      s.walking = false;
    }

    // Read after the buttons, so a restart reaches the meter in the same frame.
    const PlanPoint p = routePointAt(s.route, s.walkDistance);
    const Reading reading = walkerReading(s, p);
    const ImVec2 meterAt = ImGui::GetCursorScreenPos();
    const ImVec2 meterSize(ImGui::GetContentRegionAvail().x, kMeterHeightPx);
    signalMeter("walking_strength",
                reading.level.available ? std::optional<float>(reading.level.dbm) : std::nullopt,
                meterSize, "Receiver unavailable: outside the sampled area or inside geometry.");
    s.uiAnchors[3] = {meterAt.x, meterAt.y};
    // Unlike its neighbours, this entry holds a width and height, not a point.
    s.uiAnchors[4] = {meterSize.x, meterSize.y};
    if (!s.walkSources.empty()) strongestEmitterLine(s, reading.strongest);
    drawWalkGraph(exploration);
    // The time beside the route's length: a narrow window keeps the distance slider in view.
    if (document.project.imperial) {
      // Lengths are kept in metres and converted only for display. The space after the escaped
      // dash also ends the last hex escape, which would otherwise absorb following hex digits.
      textTranslated("0 \xE2\x80\x94 %.2f %s", length * kFeetPerMetre, "ft");
    } else {
      textTranslated("0 \xE2\x80\x94 %.2f %s", length, "m");
    }
    ImGui::SameLine(0.0f, 2.0f * ImGui::GetFontSize());
    // Distance over speed gives seconds: 12 m at 1.5 m/s shows 8.0 s. The speed must not be 0, and
    // the sliders below keep it at 0.2 or more.
    ImGui::Text("%.1f s", s.walkDistance / s.walkSpeed);
    if (s.walkSources.size() > 1) {
      ui::StyleColors dim(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
      wrappedText(translate("Bright curve: strongest emitter. Thin curves: individual emitters."));
    }
    if (ui::CollapsingHeader("Playback settings")) {
      // The distance first: it is the control of the walk.
      if (document.project.imperial) {
        // The slider edits a copy in feet that is written back only on a change, so idle frames
        // add no rounding drift. The clamp removes any overshoot from the conversion.
        float distance = s.walkDistance * kFeetPerMetre;
        if (ui::SliderFloat("Distance / ft", &distance, 0.0f, length * kFeetPerMetre, "%.3f"))
          s.walkDistance = std::clamp(distance / kFeetPerMetre, 0.0f, length);
      } else {
        ui::SliderFloat("Distance / m", &s.walkDistance, 0.0f, length, "%.3f");
      }
      // The last item is the distance slider in either unit, so the anchor must be taken before
      // the speed slider is drawn.
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      s.uiAnchors[7] = {min.x + 20.0f, (min.y + max.y) / 2.0f};
      if (document.project.imperial) {
        float speed = s.walkSpeed * kFeetPerMetre;
        // The limits are 0.2 and 3.0 m/s in feet per second, and clamping after the conversion
        // back restores the exact metric range.
        if (workspaceChanged(document, ui::SliderFloat("Walking speed / ft/s", &speed, 0.656168f,
                                                       9.84252f, "%.3f")))
          s.walkSpeed = std::clamp(speed / kFeetPerMetre, 0.2f, 3.0f);
      } else {
        workspaceChanged(document,
                         ui::SliderFloat("Walking speed / m/s", &s.walkSpeed, 0.2f, 3.0f, "%.3f"));
      }
      workspaceChanged(
          document, ui::SliderFloat("Reference level / dBm", &s.threshold, -95.0f, -30.0f, "%.0f"));
    }
  }
  helpNote("Distance, not wave travel time",
           "Graph: distance along route; amber gaps are unavailable. Grid-cell samples may miss "
           "narrow fading nulls. This is motion through stationary RF coverage, not wave travel "
           "time.");
}

}  // namespace pelk
