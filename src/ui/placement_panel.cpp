// The Router placement tab: what must be served, where the router may go and what it must not
// cost, then the ranked positions, their maps and the move of the router to one of them.
#include <glm/geometric.hpp>

#include <algorithm>
#include <exception>
#include <source_location>
#include <string>
#include <vector>

#include "app/app_busy.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/plan_editing.hpp"
#include "app/study_map_image.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws the placement tab for one frame: search inputs on top, then, once a ranking and its map
// exist, the shortcut buttons, the table of ranked positions and the preview map. State lives in
// ExplorationState, and the context's callbacks start a study, preview a candidate and apply it.
// Edits to search inputs go through discardRanking, which empties the ranking and map, so the
// lower half disappears until a new study fills them. A changed project leaves the results visible
// but marks them stale and disables applying. Inputs are drawn before the results, so an edit
// takes effect within the same frame.
constexpr std::size_t kMaxTargets = 64;
// Plan points closer than 1 mm count as the same point. Room targets are matched by position with
// this tolerance, and a candidate no farther than this from the router is not a move.
constexpr float kSamePointM = 0.001f;
// A candidate that adds no coverage must raise the weakest level by more than this to be offered
// as the smallest useful move.
constexpr float kUsefulGainDb = 0.1f;
constexpr int kRankedShown = 5;
// The order must follow ReceiverPriority from normal to essential, because the combo edits the
// enum value against this list.
constexpr const char* const kPriorities[] = {"Normal", "Important", "Essential"};
const ImVec4 kStaleColour(1.0f, 0.75f, 0.4f, 1.0f);

// Search inputs changed, which are saved: the ranking and its map no longer answer them.
void discardRanking(const ExplorationTabContext& tab) {
  // The panel shows results only with both a map and a non-empty ranking, so clearing them here
  // hides the results later in the same frame.
  tab.exploration.ranking.clear();
  tab.exploration.placementMap.reset();
  clearComparisonCaptures(tab.explorationView);
  workspaceChanged(tab.document);
}

// Without a newline, find returns npos and substr then gives the whole text, so single-line labels
// pass unchanged.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

template <typename T>
bool holds(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Compares with a tolerance instead of equality, because a room target is a stored copy of the
// label point and has no link to its room.
bool nearAny(const std::vector<PlanPoint>& points, PlanPoint p) {
  return std::any_of(points.begin(), points.end(),
                     [&](PlanPoint q) { return glm::length(q - p) < kSamePointM; });
}

// Ticks `id` into or out of a list of identifiers.
void tick(std::vector<std::string>& ids, const std::string& id, bool on) {
  // Adding does not look for duplicates: the caller must pass true only for an identifier not yet
  // in the list. The checkboxes meet this by taking their state from the same list. Removing
  // erases all equal entries and does nothing if there are none.
  if (on) {
    ids.push_back(id);
  } else {
    std::erase(ids, id);
  }
}

// Gathers the edits of the whole section in one flag and discards the ranking once at the end.
// With the tree closed no widget runs, so nothing can have changed and the early return skips that
// step.
void placementConstraints(const ExplorationTabContext& tab) {
  ExplorationState& s = tab.exploration;
  if (!ui::TreeNode("Practical constraints")) return;
  bool changed = ui::Checkbox("Keep router in one room", &s.limitRoom);
  if (s.limitRoom) {
    const PlanGeometry& geometry =
        refreshPlanGeometry(tab.document.planGeometry, tab.document.project);
    // The chosen room is kept as a point and looked up again each time, so it does not depend on
    // room indices, which may shift when walls change. A negative index means the point lies in no
    // room, and the combo then asks for a choice.
    const int32_t current = geometry.roomAt(s.placementRoomPoint);
    const std::string preview =
        current >= 0
            ? firstLine(roomLabel(tab.document.project, geometry.rooms[std::size_t(current)],
                                  current, translate))
            : std::string(translate("Choose a room"));
    if (ui::BeginCombo("Room", preview.c_str())) {
      for (std::size_t i = 0; i < geometry.rooms.size(); ++i) {
        // Rooms can share a name, so the index scope keeps their ImGui identifiers apart.
        ui::IdScope id{int(i)};
        const std::string name =
            firstLine(roomLabel(tab.document.project, geometry.rooms[i], int32_t(i), translate));
        if (ImGui::Selectable(name.c_str(), int32_t(i) == current)) {
          s.placementRoomPoint = geometry.rooms[i].label;
          changed = true;
        }
      }
      ImGui::EndCombo();
    }
  }
  const char* mark = s.markingLocations ? "Finish marking locations" : "Mark socket / installation locations";
  if (iconButton(mark, actionIcon(mark))) {
    s.markingLocations = !s.markingLocations;
    // The plan click modes exclude each other: a click must have one meaning. Toggling the mode
    // does not discard the ranking by itself.
    s.drawingSearchArea = s.drawingRoute = s.addingTargets = false;
    tab.viewMode = ViewMode::plan;
    tab.planTool = kToolSelect;
  }
  if (s.markingLocations) wrappedText(translate("Click the usable router locations on the plan."));
  textTranslated("Marked locations: %d", int(s.installationPoints.size()));
  if (!s.installationPoints.empty() &&
      iconButton("Clear marked locations", actionIcon("Clear marked locations"))) {
    s.installationPoints.clear();
    changed = true;
  }
  // The slider stands left of || so that it is always called. With changed first, short-circuiting
  // would skip the widget for a frame after an earlier edit.
  changed = ui::SliderFloat("Maximum protected loss / dB", &s.allowedLoss, 0.0f, 6.0f, "%.1f") ||
            changed;
  for (int32_t i = 0; i < tab.document.project.receiverCount(); ++i) {
    const Receiver& receiver = tab.document.project.receiver(i);
    ui::IdScope id(receiver.id.c_str());
    ImGui::TextUnformatted(shownElementName(receiver.name).c_str());
    ImGui::SameLine();
    const auto found = s.receiverPriority.find(receiver.id);
    // A receiver without an entry counts as normal, and a stored value outside the enum's range is
    // clamped before it reaches the combo.
    ReceiverPriority priority =
        found == s.receiverPriority.end()
            ? ReceiverPriority::normal
            : std::clamp(found->second, ReceiverPriority::normal, ReceiverPriority::essential);
    ImGui::SetNextItemWidth(130.0f);
    if (ui::Combo("Priority", &priority, kPriorities, int(std::size(kPriorities)))) {
      // Giving a receiver a priority also makes it a target. The check keeps its identifier from
      // being listed twice.
      if (!holds(s.targetReceiverIds, receiver.id)) s.targetReceiverIds.push_back(receiver.id);
      changed = true;
    }
    // Runs on each frame the tree is open, so defaults and clamped values are written back as
    // well. This alone does not discard the ranking.
    s.receiverPriority[receiver.id] = priority;
    ImGui::SameLine();
    bool protect = holds(s.protectedReceivers, receiver.id);
    if (ui::Checkbox("Protect current reception", &protect)) {
      tick(s.protectedReceivers, receiver.id, protect);
      changed = true;
    }
  }
  ImGui::TreePop();
  if (changed) discardRanking(tab);
}

void placementScope(const ExplorationTabContext& tab) {
  ExplorationState& s = tab.exploration;
  bool changed = false;
  const char* draw = s.drawingSearchArea ? "Cancel drawing" : "Draw search area";
  if (iconButton(draw, actionIcon(draw))) {
    s.drawingSearchArea = !s.drawingSearchArea;
    // Restarts the corner count on both start and cancel, so a half-drawn area never lends its
    // first corner to the next one.
    s.searchCornerClicks = 0;
    s.drawingRoute = s.addingTargets = s.markingLocations = false;
    tab.viewMode = ViewMode::split;
    if (s.drawingSearchArea) {
      // Acts on the window being drawn, and only when drawing starts. Cancelling leaves the window
      // where it is.
      ImGui::SetWindowSize(ImVec2(450.0f, 460.0f));
      ImGui::SetWindowPos(ImVec2(15.0f, 180.0f));
    }
  }
  if (s.drawingSearchArea) ImGui::TextUnformatted(translate("Click two opposite corners on the plan."));
  if (ui::TreeNode("Choose rooms and receivers")) {
    const PlanGeometry& geometry =
        refreshPlanGeometry(tab.document.planGeometry, tab.document.project);
    for (std::size_t i = 0; i < geometry.rooms.size(); ++i) {
      ui::IdScope id{int(i)};
      const PlanPoint label = geometry.rooms[i].label;
      // A room has no flag of its own: its box is ticked when some target lies within 1 mm of its
      // label point, however that target was added.
      bool on = nearAny(s.targets, label);
      const std::string name =
          firstLine(roomLabel(tab.document.project, geometry.rooms[i], int32_t(i), translate));
      if (ui::Checkbox((name + "##room").c_str(), &on)) {
        // With 64 point targets already present nothing is added, and the box shows unticked again
        // on the next frame because its state is derived from the list.
        if (on && s.targets.size() < kMaxTargets) s.targets.push_back(label);
        if (!on) std::erase_if(s.targets, [&](PlanPoint p) { return glm::length(p - label) < kSamePointM; });
        changed = true;
      }
    }
    for (int32_t i = 0; i < tab.document.project.receiverCount(); ++i) {
      const Receiver& receiver = tab.document.project.receiver(i);
      ui::IdScope id(receiver.id.c_str());
      bool on = holds(s.targetReceiverIds, receiver.id);
      // ImGui hides the text from ## on but uses it for the identifier, so a receiver with an
      // empty name still gets a usable checkbox.
      if (ui::Checkbox((shownElementName(receiver.name) + "##target").c_str(), &on)) {
        tick(s.targetReceiverIds, receiver.id, on);
        changed = true;
      }
    }
    ImGui::TreePop();
  }
  if (changed) discardRanking(tab);
}

// Picks three candidates from the ranking and offers them as previews. The caller must have
// checked that the ranking is not empty and the map exists: index 0 is previewed and the map is
// dereferenced without a further test.
void placementResults(const ExplorationTabContext& tab) {
  ExplorationState& s = tab.exploration;
  const Project& studied = tab.explorationView.studyProject;
  const PlanPoint current =
      studied.hasEmitter ? studied.selectedEmitter().pos : studied.primarySource.pos;
  int weakest = 0;
  // Levels are in dBm, so the larger value is the better one. The strict comparison keeps the
  // higher-ranked candidate on a tie: weakest levels of -70, -66 and -66 give index 1.
  for (std::size_t i = 1; i < s.ranking.size(); ++i)
    if (s.ranking[i].worst > s.ranking[std::size_t(weakest)].worst) weakest = int(i);
  int useful = -1;
  float nearest = 0.0f;
  const TargetReception& o = s.originalScore;
  for (std::size_t i = 0; i < s.ranking.size(); ++i) {
    const TargetReception& r = s.ranking[i];
    const float distance = glm::length(r.point - current);
    // A useful move must have all its targets valid, lose neither coverage nor weakest level, and
    // improve at least one of them. From 0.75 coverage and -72.0 dBm, a candidate with 0.75 and
    // -71.95 fails because it gains only 0.05 dB, while 0.75 and -71.5 qualifies.
    const bool qualifies = distance > kSamePointM && r.valid == r.total && r.covered >= o.covered &&
                           r.worst >= o.worst &&
                           (r.covered > o.covered || r.worst > o.worst + kUsefulGainDb);
    // The shortest move wins, and equal distances keep the higher-ranked candidate.
    if (qualifies && (useful < 0 || distance < nearest)) {
      useful = int(i);
      nearest = distance;
    }
  }
  if (iconButton("Best overall", actionIcon("Best overall"))) tab.previewCandidate(0);
  ImGui::SameLine();
  if (iconButton("Best weakest receiver", actionIcon("Best weakest receiver")))
    tab.previewCandidate(weakest);
  ImGui::SameLine();
  {
    // Also keeps the index -1 from being passed to previewCandidate.
    ui::Disabled none(useful < 0);
    if (iconButton("Smallest useful move", actionIcon("Smallest useful move")))
      tab.previewCandidate(useful);
  }
  if (useful < 0) {
    ui::StyleColors dim(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextUnformatted(translate("No move meets these conditions."));
  }
  if (!ui::TreeNode("Who gains or loses?")) return;
  // Both receptions are computed anew on each frame the tree is open. The earlier one uses only
  // the active emitter, so that other transmitters do not blur the comparison.
  const std::vector<ReceiverSignal> before =
      receiversReception(singleEmitterProject(studied, studied.activeEmitter), false);
  const std::vector<ReceiverSignal> after = receiversReception(s.placementMap->project, false);
  for (const ReceiverSignal& a : after) {
    // Receivers are paired by identifier, not by position in the lists. One that is missing
    // before, or unavailable on either side, shows no difference.
    const auto b = std::find_if(before.begin(), before.end(),
                                [&](const ReceiverSignal& r) { return r.id == a.id; });
    if (b != before.end() && b->available && a.available) {
      textTranslated("%s: %.1f -> %.1f dBm (%+.1f dB)", shownElementName(a.name).c_str(),
                     b->powerDbm, a.powerDbm, a.powerDbm - b->powerDbm);
    } else {
      textTranslated("%s: %s", shownElementName(a.name).c_str(), translate("Unavailable"));
    }
  }
  ImGui::TreePop();
}

void rankingTable(const ExplorationTabContext& tab, bool stale) {
  ExplorationState& s = tab.exploration;
  {
    // The search ranks by the share of targets served, then by their mean level: both shown.
    Table table("rankings", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders);
    if (table) {
      // The rank takes the width of its header, so that six columns fit half the window.
      ImGui::TableSetupColumn(translate("Rank"), ImGuiTableColumnFlags_WidthFixed,
                              ImGui::CalcTextSize(translate("Rank")).x);
      for (const char* column : {"Position / m", "Coverage", "Mean dBm", "Weakest dBm", "Gain dB"})
        ImGui::TableSetupColumn(translate(column));
      ui::TableHeadersRow();
      // Shows at most five rows, fewer for a shorter ranking. The shortcut buttons can still
      // select a candidate below these rows.
      for (int i = 0; i < kRankedShown && i < int(s.ranking.size()); ++i) {
        const TargetReception& r = s.ranking[std::size_t(i)];
        ui::IdScope id(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::string rank = std::to_string(i + 1) + "##rank";
        if (ImGui::Selectable(rank.c_str(), s.selectedCandidate == i)) tab.previewCandidate(i);
        recordItem(("rank_" + std::to_string(i + 1)).c_str(), rank);
        ImGui::TableNextColumn();
        ImGui::Text("%.2f, %.2f", r.point.x, r.point.y);
        ImGui::TableNextColumn();
        // Coverage is a fraction: 0.75 with 8 valid of 8 prints as 75% | 8/8.
        ImGui::Text("%.0f%% | %d/%d", r.covered * 100.0f, r.valid, r.total);
        ImGui::TableNextColumn();
        ImGui::Text("%.1f", r.mean);
        ImGui::TableNextColumn();
        ImGui::Text("%.1f", r.worst);
        ImGui::TableNextColumn();
        // Gain compares weakest levels, not means: -66.0 against an original -72.4 prints +6.4.
        ImGui::Text("%+.1f", r.worst - s.originalScore.worst);
      }
    }
  }
  // Staleness blocks only the apply button. The rows above stay selectable, so old results can
  // still be looked through.
  ui::Disabled disabled(stale);
  if (iconButton("Apply selected location (undoable)", actionIcon("Apply selected location (undoable)"))) {
    // A refusal arrives as an exception. Catching it here turns it into status text and lets the
    // rest of the frame be drawn.
    try {
      tab.applyPlacement();
    } catch (const std::exception& refusal) {
      s.status = reportError(refusal.what(), std::source_location::current());
    }
  }
}

}  // namespace

void placementPanel(const ExplorationTabContext& tab) {
  ExplorationState& exploration = tab.exploration;
  DocumentState& document = tab.document;

  ExplorationState& s = exploration;
  helpNote("Selected router; fixed height",
           "Search at the router's current height. Rank by available targets, coverage above your "
           "threshold, then weakest target. Only the selected transmitter is included.");
  if (flagSection("Search settings", s.placementSettings)) {
    // Locks the inputs while a study runs, so they cannot drift from what that study is answering.
    ui::Disabled running(explorationRunning(tab.explorationView));
    placementConstraints(tab);
    placementScope(tab);
    // Passes the address of x for two floats, which relies on y following x directly in memory.
    bool edited = ui::InputFloat2("Search minimum / m", &s.searchLow.x, "%.3f");
    edited = ui::InputFloat2("Search maximum / m", &s.searchHigh.x, "%.3f") || edited;
    edited = ui::SliderInt("Candidates per side", &s.candidateSide, 2, 7, "%d") || edited;
    edited = ui::SliderFloat("Target threshold / dBm", &s.threshold, -95.0f, -40.0f, "%.0f") || edited;
    const char* add = s.addingTargets ? "Done adding targets" : "Add targets on plan";
    if (iconButton(add, actionIcon(add))) {
      s.addingTargets = !s.addingTargets;
      s.drawingRoute = s.markingLocations = false;
      tab.prepareMarking();
      if (s.addingTargets) {
        ImGui::SetWindowSize(ImVec2(470.0f, 430.0f));
        ImGui::SetWindowPos(ImVec2(15.0f, 435.0f));
      }
    }
    ImGui::SameLine();
    if (iconButton("Use room centres", actionIcon("Use room centres"))) {
      const PlanGeometry& geometry = refreshPlanGeometry(document.planGeometry, document.project);
      // Replaces the point targets, including those placed by hand, but keeps the receiver
      // targets. Rooms beyond the limit of 64 are left out.
      s.targets.clear();
      for (const PlanRoom& room : geometry.rooms)
        if (s.targets.size() < kMaxTargets) s.targets.push_back(room.label);
      edited = true;
    }
    ImGui::SameLine();
    if (iconButton("Clear targets", actionIcon("Clear targets"))) {
      s.targets.clear();
      s.targetReceiverIds.clear();
      edited = true;
    }
    if (edited) discardRanking(tab);
    // Marked locations replace the grid instead of adding to it: 5 per side gives 25 candidates,
    // but with three marked locations the count is 3.
    const int candidates = s.installationPoints.empty() ? s.candidateSide * s.candidateSide
                                                        : int(s.installationPoints.size());
    const std::size_t targets = s.targetReceiverIds.size() + s.targets.size();
    textTranslated(
        "%u target [[point|points]] | at most %d [[candidate|candidates]] + current location",
        unsigned(targets), candidates);
    if (iconButton("Find router locations", actionIcon("Find router locations")))
      tab.runStudy(ExplorationStudy::routerPlacement);
  }
  if (s.placementMap && !s.ranking.empty()) {
    // Compares the project's text with the one stored for the ranking, so the results become
    // current again if the project returns to that same text.
    const bool stale = frameProjectJson(document) != s.placementIdentity;
    if (stale) warningText("Project changed: rerun before applying a recommendation.", kStaleColour);
    textTranslated("Current: %.0f%% targets above threshold; weakest %.1f dBm",
                   s.originalScore.covered * 100.0f, s.originalScore.worst);
    placementResults(tab);
    Table layout("placement_layout", 2, ImGuiTableFlags_SizingStretchSame);
    if (layout) {
      ImGui::TableNextColumn();
      rankingTable(tab, stale);
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(translate("Selected location preview | numbers: top five"));
      // Preview and apply callbacks may have run since the outer check, so the map is tested again
      // before it is dereferenced.
      if (s.placementMap) {
        const ImVec2 available = ImGui::GetContentRegionAvail();
        // Leaves 95 pixels below the map but never makes it lower than 150: 400 available gives
        // 305, and 200 gives 150.
        tab.drawStudyMap(*s.placementMap, s.placementMap->dbm, s.placementMap->valid, 0,
                     StudyMapMode::levels,
                     {available.x, std::max(available.y - 95.0f, 150.0f)}, true);
      }
    }
  }
  helpNote("Best tested, not global optimum",
           "Best tested location, not a global optimum. Occupied locations are excluded; check "
           "wiring and mounting yourself. Your threshold is not a throughput guarantee.");
}

}  // namespace pelk
