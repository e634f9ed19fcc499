/*
 * Draws framed cards whose background lies behind content of a height known only at the end. The
 * draw list is split into two channels: content goes to channel 1, and on closing the background
 * is painted into channel 0 and the two are merged. PanelCard ties this to a scope, while
 * cardHeader leaves its state in the shared `currentCard` until the next cardHeader, endCard or
 * abandonOpenCard. With that single record, header cards cannot be nested, and each split has to
 * be merged before the record is used again.
 */
#include "ui/widgets/cards.hpp"

#include <optional>
#include <string_view>

#include "interface/interface_fonts.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

CardState currentCard;
int openCardCount = 0;

namespace {

constexpr float kCardIndent = 14.0f;
constexpr float kCardRounding = 8.0f;

// Merge puts channel 0 ahead of channel 1, so the fill painted last still ends up under the
// content. Call it only once the content is complete, since `bottom` comes from its measured
// extent.
void drawCardBackground(ImDrawListSplitter& splitter, ImDrawList* drawList, ImVec2 origin,
                        float width, float bottom) {
  splitter.SetCurrentChannel(drawList, 0);
  const ImVec2 corner(origin.x + width, bottom);
  drawList->AddRectFilled(origin, corner, ImGui::GetColorU32(ImGuiCol_ChildBg), kCardRounding);
  drawList->AddRect(origin, corner, ImGui::GetColorU32(ImGuiCol_Border), kCardRounding, 0, 1.0f);
  splitter.Merge(drawList);
}

// The title a card header shows for the three element sections.
const char* cardTitleText(std::string_view title) {
  // Compares the untranslated English title, so the match does not depend on the interface
  // language.
  if (title == "EMITTER") return translate("Emitters");
  if (title == "RECEIVER") return translate("Receivers");
  if (title == "FURNITURE / OBSTACLES") return translate("Furniture / obstacles");
  return nullptr;
}

}  // namespace

// The previous values are saved rather than assumed, so an inner scope gives back the outer
// scope's compact style when it ends.
CompactStyleScope::CompactStyleScope()
    : savedCompact_(compactPanel), savedSeparatorPadding_(separatorTextPaddingY) {
  compactPanel = true;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f, 5.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 4.0f));
  separatorTextPaddingY = 6.0f;
}

CompactStyleScope::~CompactStyleScope() {
  separatorTextPaddingY = savedSeparatorPadding_;
  // Has to equal the number of PushStyleVar calls in the constructor, or ImGui's style stack goes
  // out of balance.
  ImGui::PopStyleVar(3);
  compactPanel = savedCompact_;
}

PanelCard::PanelCard(const char* title, int icon, bool stacked)
    : drawList_(ImGui::GetWindowDrawList()),
      origin_(ImGui::GetCursorScreenPos()),
      width_(availableWidth()),
      savedWorkRight_(0.0f),
      savedStacked_(stackedLabels) {
  splitter_.Split(drawList_, 2);
  splitter_.SetCurrentChannel(drawList_, 1);
  ImGui::BeginGroup();
  ImGui::Indent(kCardIndent);
  // Indent moves only the left edge; narrowing the work rectangle by the same 14 px insets the
  // content on the right as well.
  savedWorkRight_ = workRectRight();
  setWorkRectRight(savedWorkRight_ - kCardIndent);
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  drawIcon(icon, at, ImGui::GetFontSize(), ImGui::GetColorU32(accentColor(iconAccent(icon))));
  ImGui::SetCursorScreenPos(ImVec2(at.x + 28.0f, at.y));
  wrappedText(translate(title ? title : ""));
  stackedLabels = stacked;
}

// Undoes the constructor's steps in reverse. EndGroup has to precede GetItemRectMax, because it
// makes the whole group the last item, whose bottom edge plus 10 px ends the frame.
PanelCard::~PanelCard() {
  stackedLabels = savedStacked_;
  setWorkRectRight(savedWorkRight_);
  ImGui::Unindent(kCardIndent);
  ImGui::EndGroup();
  drawCardBackground(splitter_, drawList_, origin_, width_, ImGui::GetItemRectMax().y + 10.0f);
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
}

bool cardHeader(const char* title, int icon, bool openByDefault, glm::vec2* anchor) {
  // Closes the previous card first: the Split below would otherwise reuse a splitter that is still
  // in use.
  endCard();
  if (!title) title = "";
  const char* shown = translateLabel(title);
  const ImGuiID id = ImGui::GetID(shown);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const std::optional<bool> forced = nextItemOpenRequest();
  bool open = forced ? *forced : storage->GetBool(id, openByDefault);

  CardState& card = currentCard;
  card.origin = ImGui::GetCursorScreenPos();
  card.width = availableWidth();
  card.drawList = ImGui::GetWindowDrawList();
  card.window = currentWindowId();
  card.splitter.Split(card.drawList, 2);
  card.splitter.SetCurrentChannel(card.drawList, 1);

  // In accordion mode the stored state is ignored and only the card whose id is in
  // `accordionOpenId` is open, so opening one closes the others.
  if (accordion) {
    if (forced && *forced) accordionOpenId = id;
    open = id == accordionOpenId;
  }
  if (sectionsForcedOpen) open = true;

  const ImVec4 accent = sectionAccent(title);
  const ImGuiStyle& style = ImGui::GetStyle();
  bool clicked;
  {
    ui::StyleColors colours;
    colours.push(ImGuiCol_Button, lerpColour(style.Colors[ImGuiCol_ChildBg], accent, 0.16f))
        .push(ImGuiCol_ButtonHovered, style.Colors[ImGuiCol_HeaderHovered])
        .push(ImGuiCol_ButtonActive, style.Colors[ImGuiCol_HeaderActive])
        .push(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    ui::StyleVars padding(ImGuiStyleVar_FramePadding, ImVec2(34.0f, 12.0f));
    clicked = ImGui::Button(shown, ImVec2(card.width - 2.0f, ImGui::GetFontSize() + 24.0f));
  }
  recordItem(title, shown);
  if (clicked) {
    // Clicking the open card stores 0, which leaves none open. Clicking a closed one takes over
    // the id, and cards already drawn this frame follow in the next.
    if (accordion) accordionOpenId = open ? 0 : id;
    open = !open;
  }
  // Repeated after the click, so a click cannot close a card while all sections are forced open.
  if (sectionsForcedOpen) open = true;
  storage->SetBool(id, open);

  if (!windowSkipsItems()) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* drawList = card.drawList;
    const char* special = cardTitleText(title);
    const std::string_view text = special ? std::string_view(special) : visiblePart(shown);
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    // `text` may be only the front part of a longer label, so its end is passed explicitly instead
    // of relying on a terminating zero.
    drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(min.x + 44.0f, min.y + 12.0f),
                      ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size(),
                      0.0f, &clip);
    const float cx = max.x - 18.0f;
    const float cy = (min.y + max.y) / 2.0f;
    // With y growing downwards, a tip at -3 and ends at +2 point the chevron up for an open card;
    // the opposite signs point it down for a closed one.
    const float tip = open ? -3.0f : 3.0f;
    const float ends = open ? 2.0f : -2.0f;
    const ImU32 chevron = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    drawList->AddLine(ImVec2(cx - 5.0f, cy + ends), ImVec2(cx, cy + tip), chevron, 1.5f);
    drawList->AddLine(ImVec2(cx, cy + tip), ImVec2(cx + 5.0f, cy + ends), chevron, 1.5f);
    drawIcon(icon, ImVec2(min.x + 12.0f, min.y + 12.0f), ImGui::GetFontSize(),
             ImGui::GetColorU32(accent));
    drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 7.0f, 0, 1.0f);
    if (anchor) *anchor = glm::vec2(min.x + 80.0f, min.y + 20.0f);
  }

  // An open card returns with its group, indent and channel split still active for the caller's
  // content. A closed one merges at once, because endCard does nothing for it.
  if (open) {
    ++openCardCount;
    ImGui::BeginGroup();
    ImGui::Indent(kCardIndent);
    card.open = true;
  } else {
    card.splitter.Merge(card.drawList);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
  }
  return open;
}

void endCard() {
  CardState& card = currentCard;
  // Makes a repeated call harmless, so cardHeader can call this without knowing whether a card is
  // open.
  if (!card.open) return;
  ImGui::Unindent(kCardIndent);
  ImGui::EndGroup();
  drawCardBackground(card.splitter, card.drawList, card.origin, card.width,
                     ImGui::GetItemRectMax().y + 12.0f);
  card.open = false;
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
}

void abandonOpenCard(ImGuiID window) {
  CardState& card = currentCard;
  // With a window given, a card that was opened in a different window stays open and keeps its
  // split.
  if (!card.open || (window != 0 && card.window != window)) return;
  card.splitter.Merge(card.drawList);
  card.open = false;
}

}  // namespace pelk
