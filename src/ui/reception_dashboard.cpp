// The "Reception dashboard" window: one row per receiver, and on request the explanation of the
// current receiver's signal.
#include "app/document_state.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "ui/reception_dashboard.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "app/exploration_view_state.hpp"
#include "app/help_window_state.hpp"
#include "app/reception_state.hpp"
#include "app/selection_state.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "interface/interface_fonts.hpp"
#include "model/rooms.hpp"
#include "radio/reception.hpp"
#include "ui/floating_windows.hpp"
#include "ui/help_window.hpp"
#include "ui/radio_map_ui.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws from three states of the project: the rows from the snapshot their results were computed
// for, the explanation from its own snapshot, and clicks and selection from the live document.
// receptionDashboard runs in a fixed order: progress, rows, buttons, then the explanation if it is
// wanted and still matches the document. The table takes its height from row and header sizes
// measured in an earlier frame and from the place of the footer below it. Clicks that select an
// element go through the command object, and a picked obstruction is remembered by id in the
// reception state.
constexpr float kRowHeightPx = 54.0f;  // at the default text size
constexpr float kTableHeaderPx = 30.0f;
constexpr float kTableMaxHeightPx = 210.0f;  // unless the window has room for more
constexpr const char* kRowsFooterId = "##reception_rows_footer";
constexpr const char* kRowHeightKey = "##reception_row_height";
constexpr const char* kHeaderHeightKey = "##reception_header_height";
constexpr float kTableSlackPx = 2.0f;  // below the last row, so that it never scrolls
constexpr float kMeterHeightPx = 43.0f;
constexpr float kThinBarPx = 4.0f;
constexpr float kLossBarPx = 18.0f;
constexpr float kLossBarFullDb = 60.0f;
constexpr float kBlockingLossDb = 200.0f;
constexpr float kBlockedDirectDbm = -250.0f;
constexpr float kWeakAlignmentDb = -3.0f;
constexpr float kReflectionMarginDb = 3.0f;
constexpr std::size_t kShownObstructions = 6;
const ImVec4 kLossBarColour(0.93f, 0.59f, 0.34f, 1.0f);

void dimText(const char* english) { ImGui::TextDisabled("%s", translate(english)); }

// The width of -FLT_MIN stretches the bar to the right edge, and the empty text keeps ImGui from
// printing its percentage, which would not fit in 4 px.
void thinProgress(float fraction) {
  ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, kThinBarPx), "");
}

// The first line of the label of the first room holding the point, or nothing.
std::string roomLine(const ReceptionDashboardRecords& r, PlanPoint at) {
  // The rooms come from the live document, refreshed first if need be, while the point is passed
  // in by the caller. A negative index means that no room holds it.
  const PlanGeometry& plan = refreshPlanGeometry(r.document.planGeometry, r.document.project);
  const int32_t room = plan.roomAt(at);
  if (room < 0) return {};
  const std::string label =
      roomLabel(r.document.project, plan.rooms[std::size_t(room)], room, translate);
  // Without a line break find returns npos, and substr then keeps the whole label.
  return label.substr(0, label.find('\n'));
}

void receiverCell(const ReceptionDashboardRecords& r, const Receiver& receiver) {
  const bool selected = selectedElementId(r.selection, r.document.project) == receiver.id;
  const std::string name = shownElementName(receiver.name);
  if (ImGui::Selectable(name.c_str(), selected)) {
    // A receiver deleted since the rows were made is no longer found.
    for (int32_t i = 0; i < r.document.project.receiverCount(); ++i) {
      // Looked up by id, because the row's number belongs to the snapshot and the live order can
      // differ: activating another receiver changes which one is at index 0. The command gets the
      // live index.
      if (r.document.project.receiver(i).id != receiver.id) continue;
      r.commands.select(ElementKind::receiver, i, receiver.id);
      break;
    }
  }
  // ImGui does not show what follows "##", so the recorded label stays unique for receivers with
  // the same name.
  const std::string label = name + "##" + receptionRowKey(receiver.id);
  recordItem(label.c_str(), name);
  const std::string room = roomLine(r, {receiver.position.x, receiver.position.y});
  if (!room.empty()) ImGui::TextDisabled("%s", room.c_str());
}

// As tall as its rows, at least up to 210 px and further down to the buttons below it. The rows
// hold two lines of text and a meter; their height and the header's, as drawn in the last frame,
// size the table, so that every row fits once the window has room for it.
void receptionRows(const ReceptionDashboardRecords& r) {
  const int32_t receivers = r.document.project.receiverCount();
  const float room = heightAboveFooter(kRowsFooterId, ImGui::GetFrameHeightWithSpacing());
  // Storage and keys are taken before BeginTable. A scrolling table is a child window with its own
  // storage and id stack, so fetching them inside would write the measured heights where the next
  // frame does not look.
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  const ImGuiID rowKey = ImGui::GetID(kRowHeightKey);
  const ImGuiID headerKey = ImGui::GetID(kHeaderHeightKey);
  // Scales only the starting heights used before anything has been measured. Text smaller than the
  // default does not shrink them.
  const float text = std::max(1.0f, ImGui::GetFontSize() / kDefaultFontPixels);
  const float rowHeight = storage.GetFloat(rowKey, kRowHeightPx * text);
  const float headerHeight = storage.GetFloat(headerKey, kTableHeaderPx * text);
  // With the starting values, 3 receivers need 3 * 54 + 30 + 2 = 194 px and get them. 5 receivers
  // need 302 and get 210 if there is no more room, or 280 if the window leaves that much; the rest
  // scrolls.
  const float height = std::min(float(receivers) * rowHeight + headerHeight + kTableSlackPx,
                                std::max(kTableMaxHeightPx, room));
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
  const float tableTop = ImGui::GetCursorScreenPos().y;
  if (!ImGui::BeginTable("reception_rows", 3, kFlags, ImVec2(0.0f, height))) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn(translate("Receiver"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
  ImGui::TableSetupColumn(translate("Signal"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
  ImGui::TableSetupColumn(translate("Strongest emitter"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
  ui::TableHeadersRow();
  const Project& snapshot = r.reception.receptionProject;
  // Results and snapshot are both indexed by row, so the shorter one sets the count. Receivers
  // without a result yet have no row.
  const int32_t rows =
      std::min(int32_t(r.reception.receptionResults.size()), snapshot.receiverCount());
  float tallest = 0.0f;
  for (int32_t i = 0; i < rows; ++i) {
    const ReceiverReception& row = r.reception.receptionResults[std::size_t(i)];
    const Receiver& receiver = snapshot.receiver(i);
    const ui::IdScope scope(receiver.id.c_str());
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    const float rowTop = ImGui::GetCursorScreenPos().y;
    // The first row's top, which a scrolled table moves, measures the frozen header.
    if (i == 0 && ImGui::GetScrollY() == 0.0f) storage.SetFloat(headerKey, rowTop - tableTop);
    receiverCell(r, receiver);
    // Reads the last item receiverCell drew: the room line, or the name when the receiver is in no
    // room. Nothing else may be drawn in between, or the row height is measured wrongly.
    float bottom = ImGui::GetItemRectMax().y;
    // A power that is not a number is no signal.
    const bool available = row.strongestEmitter >= 0 &&
                           row.strongestEmitter < snapshot.emitterCount() &&
                           std::isfinite(row.strongestDbm);
    ImGui::TableNextColumn();
    signalMeter("strength", available ? row.strongestDbm : kNoSignalDbm,
                ImVec2(ImGui::GetContentRegionAvail().x, kMeterHeightPx));
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    ImGui::TableNextColumn();
    if (available) {
      wrappedText(shownElementName(snapshot.emitter(row.strongestEmitter).name));
    } else {
      dimText("Unavailable");
    }
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    // The tallest row stands for every row. If one wrapped emitter name makes its row 70 px high,
    // each row is counted as 70, so the table may come out too high but not too low.
    tallest = std::max(tallest, bottom - rowTop);
  }
  ImGui::EndTable();
  // The cells' content and the padding above and below it.
  if (tallest > 0.0f) storage.SetFloat(rowKey, tallest + 2.0f * ImGui::GetStyle().CellPadding.y);
}

// The bar of one obstruction's loss, its reading inside.
void lossBar(float lossDb) {
  char reading[64];
  // From 200 dB on, the bar says that the path is blocked instead of giving a number. Below that
  // it fills in proportion up to 60 dB: 15 dB fills a quarter, and 60 dB or more fills it whole.
  if (lossDb >= kBlockingLossDb) {
    std::snprintf(reading, sizeof reading, "%s", translate("Blocks the direct path"));
  } else {
    std::snprintf(reading, sizeof reading, "%.1f dB", double(lossDb));
  }
  const ui::StyleColors colour(ImGuiCol_PlotHistogram, kLossBarColour);
  ImGui::ProgressBar(std::clamp(lossDb / kLossBarFullDb, 0.0f, 1.0f), ImVec2(-FLT_MIN, kLossBarPx),
                     reading);
}

// Shows what has been found so far while the search is still running; explanationNext counts the
// items already examined. The text for no obstruction waits for the end of the search, since an
// empty list means nothing before then.
void obstructionList(const ReceptionDashboardRecords& r) {
  const Project& e = r.reception.explanationProject;
  const std::size_t total = obstacleItemCount(e);
  const bool searching = r.reception.explanationNext < total;
  if (searching)
    thinProgress(float(r.reception.explanationNext) / float(std::max<std::size_t>(total, 1)));
  const std::vector<ReceiverObstacle>& found = r.reception.explanationObstacles;
  if (found.empty()) {
    if (!searching) wrappedText(translate("No significant direct-path obstruction."));
    return;
  }
  // Counts all the obstructions found, although the list below stops at six: with 9 found, the
  // line says 9 and six bars follow.
  wrappedText(formatTranslated("%zu [[obstruction affects|obstructions affect]] the direct path",
                               found.size()));
  // Copies: a click selects the element, which may change what the list holds.
  const std::vector<ReceiverObstacle> shown(
      found.begin(), found.begin() + std::ptrdiff_t(std::min(found.size(), kShownObstructions)));
  for (const ReceiverObstacle& o : shown) {
    const ui::IdScope scope(o.elementId.c_str());
    // A negative element turns into a huge unsigned value and fails the size test, so such a piece
    // of furniture is shown by its id. Walls are numbered from 1: element 2 is "Wall 3".
    const auto at = std::size_t(o.element);
    std::string name;
    if (o.furniture) {
      name = at < e.furniture.size() ? e.furniture[at].name : o.elementId;
    } else {
      name = translate("Wall ") + std::to_string(o.element + 1);
    }
    if (ImGui::Selectable(name.c_str(), r.reception.highlightedObstacle == o.elementId))
      highlightElement(r.reception, r.commands, o);
    recordItem(name.c_str(), name);
    lossBar(o.lossDb);
  }
}

void explanation(const ReceptionDashboardRecords& r) {
  // Names and indices come from the live project and the path terms from the explanation's
  // snapshot. They can be mixed because the caller gets here only while explanationCurrent holds.
  const Project& current = r.document.project;
  ImGui::TextUnformatted(shownElementName(current.currentReceiver.name).c_str());
  const int32_t strongest = r.reception.explanationStrongest;
  // Checked before emitter() is called: a negative index means that no emitter was usable, and
  // everything below needs one.
  if (strongest < 0 || strongest >= current.emitterCount()) {
    wrappedText(
        translate("No usable emitter here. Check transmitter power and receiver placement."));
    return;
  }
  const Source& emitter = current.emitter(strongest);
  textTranslated("Strongest emitter: %s", shownElementName(emitter.name).c_str());
  const DirectPathTerms terms =
      directPathTerms(r.reception.explanationProject, r.reception.explanationFreeDbm);
  const bool imperial = current.imperial;
  // Only the displayed distance is converted; the terms themselves are in metres.
  textTranslated("Distance: %.2f %s",
                 double(imperial ? terms.distanceM * kFeetPerMetre : terms.distanceM),
                 translate(imperial ? "ft" : "m"));
  if (actionButton("Show transmitter")) {
    // Selected first, because focusSelection acts on whatever is selected.
    r.commands.select(ElementKind::emitter, strongest, emitter.id);
    r.commands.focusSelection();
  }
  wrappedText(formatTranslated("Distance loss: %.1f dB", double(terms.distanceLossDb)));
  wrappedText(
      formatTranslated("Antenna direction effect: %+.1f dB", double(terms.antennaEffectDb)));
  if (terms.antennaEffectDb < kWeakAlignmentDb)
    wrappedText(translate("Weak antenna alignment. Try rotating an antenna."));
  if (actionButton("Inspect receiver antenna")) {
    // The current receiver is the one at index 0, so the index and the id name the same element.
    r.commands.select(ElementKind::receiver, 0, current.currentReceiver.id);
    r.commands.focusSelection();
  }
  // Offered only while one obstruction is picked. An empty id means no pick, and the overlays then
  // outline all of them again.
  if (!r.reception.highlightedObstacle.empty() && actionButton("Show all obstructions"))
    r.reception.highlightedObstacle.clear();

  const float direct = r.reception.explanationDirectDbm;
  const bool blocked = direct < kBlockedDirectDbm;
  if (blocked) {
    wrappedText(translate("The direct path is blocked. Reception depends on alternate paths."));
  } else {
    wrappedText(formatTranslated("Direct path: %.1f dBm", double(direct)));
  }
  const float strongestDbm = r.reception.explanationStrongestDbm;
  // Compares the total with the direct path alone, ignoring differences of up to 3 dB. With a
  // direct path of -52 dBm, a total of -57 reads as destructive, -48 as help from other paths, and
  // -51 gives no line. When the direct path is blocked, the second text is left out, because the
  // line above already points to alternate paths.
  if (strongestDbm < direct - kReflectionMarginDb) {
    wrappedText(translate("Reflections interfere destructively here."));
  } else if (!blocked && strongestDbm > direct + kReflectionMarginDb) {
    wrappedText(translate("Reflections provide alternate paths."));
  }
  // The loss is the free-space power less the direct power: -40 and -52 dBm give 12 dB. From 200
  // dB on, the figure is left out, and a slightly negative difference is shown as 0.0.
  const float obstruction = r.reception.explanationFreeDbm - direct;
  if (obstruction < kBlockingLossDb)
    wrappedText(formatTranslated("Obstruction loss: %.1f dB", double(std::max(obstruction, 0.0f))));
  obstructionList(r);
  if (smallButton("Calculation details"))
    showHelpTopic(r.help, translate("Reception interpretation"));
}

}  // namespace

std::string receptionRowKey(std::string_view receiverId) {
  return fmt::format("reception_row_{}", receiverId);
}

void receptionDashboard(const ReceptionDashboardRecords& r) {
  if (!r.reception.receptionOpen) return;
  ImGui::SetNextWindowSize(ImVec2(670.0f, 600.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Reception dashboard", &r.reception.receptionOpen);
  if (!window) return;
  if (!r.document.project.hasReceiver) {
    wrappedText(translate("Add a receiver to compare reception across rooms."));
    return;
  }
  if (ui::CollapsingHeader("Calculation details##dashboard"))
    wrappedText(translate("Strongest enabled emitter · signal strength, not connection speed"));
  const int32_t receivers = r.document.project.receiverCount();
  // The bar shows only while some receivers are still to be computed, so the division never has a
  // zero count.
  if (int32_t(r.reception.receptionNext) < receivers)
    thinProgress(float(r.reception.receptionNext) / float(receivers));
  receptionRows(r);
  // Taken before the first button and recorded after the last, so that the footer covers just this
  // line of buttons. receptionRows looks it up under the same id to learn how far down the table
  // may reach.
  const float footer = footerStart();
  if (actionButton("Walk with this receiver")) {
    showExploration(r.exploration, r.explorationView, ExplorationTab::walkthrough);
    r.reception.receptionOpen = false;
  }
  ImGui::SameLine();
  toggleSwitch("Why this signal?", &r.reception.explainReception);
  // The explanation below scrolls: the table keeps its place when it opens.
  recordFooter(kRowsFooterId, footer);
  // An explanation made for another state of the project is being remade.
  if (!r.reception.explainReception || !explanationCurrent(r.reception, r.document)) return;
  ImGui::Separator();
  explanation(r);
}

bool highlightElement(ReceptionState& reception, const ElementFocusCommands& commands,
                      const ReceiverObstacle& obstruction) {
  // Stored by id, which both the list and the overlays compare with; the index goes only to the
  // select command. The result is that of focusSelection, which the list in the dashboard ignores.
  reception.highlightedObstacle = obstruction.elementId;
  commands.select(obstruction.furniture ? ElementKind::furniture : ElementKind::wall,
                  obstruction.element, obstruction.elementId);
  return commands.focusSelection();
}

}  // namespace pelk
