/*
 * Wraps the library's widgets so that their labels are translated, fitted to the width left and
 * recorded for lookup. Plain fields go through labelled, combo boxes through recordedCombo, and
 * collapsible sections through sectionKey and rememberSection. Buttons, headers and combo boxes
 * leave the library's own text invisible or empty and paint a wrapped one over the item.
 * recordItem reads the last item, so it has to follow the library call before anything else is
 * submitted. The Window and Child scopes close what they began, also when an exception passes
 * through them.
 */
#include "ui/widgets/wrappers.hpp"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "interface/interface_fonts.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/sections.hpp"

namespace pelk {
namespace {

const ImVec4 kTransparent(0.0f, 0.0f, 0.0f, 0.0f);
constexpr float kMinimumFieldWidth = 80.0f;

// Restores the window's work rectangle however the scope is left.
class WorkRectRight {
 public:
  // The right edge is read on construction, so the object must exist before the edge is moved.
  WorkRectRight() : saved_(workRectRight()) {}
  ~WorkRectRight() { setWorkRectRight(saved_); }
  float saved() const { return saved_; }

 private:
  float saved_;
};

// A style value changed for one library call only, without the style stack, so that a popup the
// call begins does not inherit a pushed value it would have to pop.
class FramePaddingForOneCall {
 public:
  // The old padding is saved in the initialiser, before the body overwrites it. The object should
  // live just as long as the one call, since every widget drawn meanwhile sees the changed style.
  explicit FramePaddingForOneCall(ImVec2 padding) : saved_(ImGui::GetStyle().FramePadding) {
    ImGui::GetStyle().FramePadding = padding;
  }
  ~FramePaddingForOneCall() { ImGui::GetStyle().FramePadding = saved_; }

 private:
  ImVec2 saved_;
};

// compactLabel may set the next item's width, so the widget has to come directly after it. The
// widget receives the built label, which can be a bare identifier, while the record keeps the
// label as the code wrote it.
template <typename Widget>
bool labelled(const char* label, Widget widget) {
  const std::string built = compactLabel(label);
  const bool result = widget(built.c_str());
  recordItem(label, built);
  return result;
}

// The combo box of `fittedCombo`, recorded under the label the code wrote.
bool recordedCombo(const char* written, const char* label, const char* preview,
                   ImGuiComboFlags flags) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The box shrinks to the space left but not below the minimum: an item width of 200 with 120 px
  // left gives 120, with 50 px left 80.
  const float width =
      std::max(std::min(ImGui::CalcItemWidth(), availableWidth()), kMinimumFieldWidth);
  // Keeps at least 48 px free for the arrow at the right. With a width of 200, a frame height of
  // 24 and a padding of 8, the text wraps at 200 - 48 - 16 = 136.
  const float wrap = std::max(
      width - std::max(ImGui::GetFrameHeight(), 48.0f) - 2.0f * style.FramePadding.x, 1.0f);
  const std::string_view text = preview ? preview : "";
  const ImVec2 previewSize = wrappedTextSize(text, wrap);
  // The library makes the box one font size plus twice the padding high, so half the extra text
  // height goes into the padding. At a font size of 16 and a padding of 4, two lines of 32 px give
  // a padding of 12 and a box of 40, which is the text plus 4 px above and below.
  const ImVec2 padding(
      style.FramePadding.x,
      style.FramePadding.y + std::max(previewSize.y - ImGui::GetFontSize(), 0.0f) / 2.0f);
  // The box, and the window it is drawn in, before an opening popup becomes the current window.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const bool visible = !windowSkipsItems();
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  // Recorded before the call because an opening popup would change the current window, the ID
  // stack and the last item. The rectangle therefore repeats the library's own height formula and
  // must stay in step with the padding above.
  recordItemAt(written, label, ImGui::GetID(label), at,
               ImVec2(at.x + width, at.y + ImGui::GetFontSize() + 2.0f * padding.y));
  ImGui::SetNextItemWidth(width);
  bool open;
  {
    // The block restores the padding before the caller draws the entries, which would otherwise
    // get the raised value.
    FramePaddingForOneCall raised(padding);
    open = ImGui::BeginCombo(label, "", flags);
  }
  // Painted through the draw list and colour taken earlier, so the text lands in the box even when
  // the popup is now the current window.
  if (visible) {
    addWrappedText(drawList, ImVec2(at.x + padding.x, at.y + padding.y), colour, text, wrap);
  }
  return open;
}

bool recordedComboList(const char* written, const char* label, int* current,
                       std::span<const char* const> items, int popupItems) {
  const int count = int(items.size());
  // An index outside the list, such as -1 for no choice, shows an empty preview instead of reading
  // past the items.
  const char* preview = *current >= 0 && *current < count ? items[std::size_t(*current)] : "";
  if (popupItems > 0) {
    // Limits the popup to popupItems lines: 8 lines of 20 px with a window padding of 8 give 176
    // px. It has to be set before the combo call, which begins the popup. With 0 or less the
    // library's own limit applies.
    const float height = float(popupItems) * ImGui::GetTextLineHeightWithSpacing() +
                         2.0f * ImGui::GetStyle().WindowPadding.y;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, height));
  }
  // EndCombo may be called only after a begin that returned true, so a closed box leaves here.
  if (!recordedCombo(written, label, preview, 0)) return false;
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    // Entries are identified by index, so two with the same text remain separate items.
    ui::IdScope id(i);
    const bool selected = i == *current;
    // Clicking the entry that is already chosen also reports a change, so callers must not take
    // true to mean a different index.
    if (ImGui::Selectable(items[std::size_t(i)], selected)) {
      *current = i;
      changed = true;
    }
    recordItem(items[std::size_t(i)], items[std::size_t(i)]);
    if (selected) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
  return changed;
}

// Widens the box to its longest entry so that previews need not wrap: a 180 px entry with a frame
// height of 24 and a padding of 8 asks for 220. recordedCombo still cuts this to the space left.
// compactLabel runs first because CalcItemWidth then sees a width it may have set.
bool drawCombo(const char* label, int* current, const std::vector<const char*>& items,
               int popupItems) {
  const std::string built = compactLabel(label);
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = ImGui::CalcItemWidth();
  for (const char* item : items) {
    width =
        std::max(width, textWidth(item) + ImGui::GetFrameHeight() + 2.0f * style.FramePadding.x);
  }
  // Keeps long entries from undoing the 14 px inset that compactLabel gives fields in stacked
  // mode.
  if (stackedLabels) width = std::min(width, availableWidth() - 14.0f);
  ImGui::SetNextItemWidth(width);
  return recordedComboList(label, built.c_str(), current, items, popupItems);
}

}  // namespace

// For a label already in its final form: it is neither translated nor moved. When this returns
// true the caller draws the entries and ends with EndCombo.
bool fittedCombo(const char* label, const char* preview, ImGuiComboFlags flags) {
  return recordedCombo(label, label, preview, flags);
}

bool comboList(const char* label, int* current, std::span<const char* const> items,
               int popupItems) {
  return recordedComboList(label, label, current, items, popupItems);
}

namespace ui {

bool Begin(const char* title, bool* open, ImGuiWindowFlags flags) {
  const char* shown = translateLabel(title);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!(flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize))) {
    // The minimum grows with the font: 420 px at size 16, 630 at size 24, but no more than the
    // display width less 20.
    const float minimumWidth =
        std::min(display.x - 20.0f, 420.0f * std::max(1.0f, ImGui::GetFontSize() / 16.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(minimumWidth, 160.0f), ImVec2(FLT_MAX, FLT_MAX));
  }
  if (!(flags & ImGuiWindowFlags_NoMove)) {
    // Brings a window with a known placement back onto the display. On an 800 px wide display, a
    // 900 px window at x = 100 is cut to 780 and moved to 20. Size comes first because the range
    // of positions depends on it.
    if (const auto placed = findWindowPlacement(shown)) {
      const ImVec2 limit(std::max(display.x - 20.0f, 100.0f), std::max(display.y - 20.0f, 100.0f));
      const ImVec2 size(std::min(placed->size.x, limit.x), std::min(placed->size.y, limit.y));
      // Size and position are set only when they had to be corrected; setting them each frame
      // would take moving and resizing from the user.
      if (size.x != placed->size.x || size.y != placed->size.y)
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
      // clamp needs a lower bound no greater than the upper, hence the floor of 0 for a window
      // larger than the display.
      const ImVec2 pos(std::clamp(placed->pos.x, 0.0f, std::max(display.x - size.x, 0.0f)),
                       std::clamp(placed->pos.y, 0.0f, std::max(display.y - size.y, 0.0f)));
      if (pos.x != placed->pos.x || pos.y != placed->pos.y)
        ImGui::SetNextWindowPos(pos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    }
  }
  return ImGui::Begin(shown, open, flags | ImGuiWindowFlags_HorizontalScrollbar);
}

bool BeginCombo(const char* label, const char* preview, ImGuiComboFlags flags) {
  return BeginComboAsShown(label, translate(preview ? preview : ""), flags);
}

// The preview is shown as given, for text that must not be looked up in the table; the label is
// still translated and fitted.
bool BeginComboAsShown(const char* label, const char* preview, ImGuiComboFlags flags) {
  const std::string built = compactLabel(label);
  return recordedCombo(label, built.c_str(), preview, flags);
}

bool Button(const char* label, const ImVec2& size) {
  // Leaves before wrappedButtonSize can break the line, and before the last item's rectangle is
  // read for a button that was not drawn.
  if (windowSkipsItems()) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 buttonSize = wrappedButtonSize(label, size, 0.0f);
  // Taken before the text colour is made transparent, or the label painted below would be
  // invisible as well.
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  const char* shown = translateLabel(label);
  bool pressed;
  {
    // The button still gets its label, which gives it its identifier, but the library's own text
    // is not seen under the wrapped one.
    StyleColors hidden(ImGuiCol_Text, kTransparent);
    pressed = ImGui::Button(shown, buttonSize);
  }
  recordItem(label, shown);
  const std::string_view visible = visiblePart(shown);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 itemSize = ImGui::GetItemRectSize();
  const float wrap = std::max(itemSize.x - 2.0f * style.FramePadding.x, 1.0f);
  const ImVec2 text = wrappedTextSize(visible, wrap);
  // Centres the wrapped block as a whole: 120 px of text in a 200 px button starts 40 px from the
  // left.
  addWrappedText(ImGui::GetWindowDrawList(),
                 ImVec2(min.x + (itemSize.x - text.x) / 2.0f, min.y + (itemSize.y - text.y) / 2.0f),
                 colour, visible, wrap);
  // The need is that of the wrapped text, so a label that merely took a second line is not counted
  // as clipped.
  auditLabelWidth(text.x + 2.0f * style.FramePadding.x);
  return pressed;
}

ImVec2 CalcTextSize(const char* text, const char* textEnd, bool hideAfterDoubleHash,
                    float wrapWidth) {
  // With an explicit end the text is measured as it stands; otherwise the translation is measured,
  // so that the size matches what is drawn.
  if (!textEnd) text = hideAfterDoubleHash ? translateLabel(text) : translate(text);
  return ImGui::CalcTextSize(text, textEnd, hideAfterDoubleHash, wrapWidth);
}

bool Checkbox(const char* label, bool* value) {
  const char* shown = translateLabel(label);
  // The square, the gap and the text: 24 + 4 + 100 needs 128 px. A checkbox that does not fit
  // beside its neighbour moves to the next line, but its label does not wrap.
  const float need = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                     textWidth(visiblePart(shown));
  if (need > availableWidth() && onContinuedLine()) ImGui::NewLine();
  const bool changed = ImGui::Checkbox(shown, value);
  recordItem(label, shown);
  return changed;
}

bool CollapsingHeader(const char* label, ImGuiTreeNodeFlags flags) {
  // Headers reach to the right edge of the work rectangle, so in stacked mode that edge is moved
  // in by 28 px for this header. The object puts it back on each way out.
  WorkRectRight workRect;
  if (stackedLabels) setWorkRectRight(workRect.saved() - 28.0f);
  const char* title = translateLabel(label);
  const std::string_view visible = visiblePart(title);
  const float wrap = std::max(availableWidth() - 48.0f, 1.0f);
  const ImVec2 titleSize = wrappedTextSize(visible, wrap);
  const float p = compactPanel ? 6.0f : 10.0f;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  bool open;
  {
    // Raises the padding by half the extra title height, as the combo box does. With p = 10 and a
    // font size of 16, a title of 32 px gives 18 and a header of 52 px, so the text painted at p
    // has 10 px above and below.
    StyleVars padding(ImGuiStyleVar_FramePadding,
                      ImVec2(12.0f, p + std::max(titleSize.y - ImGui::GetFontSize(), 0.0f) / 2.0f));
    StyleColors hidden(ImGuiCol_Text, kTransparent);
    // sectionKey sets the open state of the next item, so nothing may be submitted between it and
    // the header.
    const std::string key = sectionKey(title);
    open = rememberSection(key, ImGui::CollapsingHeader(title, flags));
  }
  // When nothing is drawn, the last item's rectangle is not this header's and must not be painted
  // on.
  if (windowSkipsItems()) return open;
  recordItem(label, title);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  addWrappedText(drawList, ImVec2(min.x + 14.0f, min.y + p), colour, visible, wrap);
  const float x = max.x - 16.0f;
  const float c = (min.y + max.y) / 2.0f;
  // Screen y grows downwards, so with s = 2 the tip at c - 2 lies above the two ends at c + 2.
  const float s = open ? 2.0f : -2.0f;  // points up when open
  const ImU32 chevron = ImGui::GetColorU32(accentColor(0));
  drawList->AddLine(ImVec2(x - 4.0f, c + s), ImVec2(x, c - s), chevron, 1.5f);
  drawList->AddLine(ImVec2(x, c - s), ImVec2(x + 4.0f, c + s), chevron, 1.5f);
  drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 6.0f, 0, 1.0f);
  return open;
}

bool Combo(const char* label, int* current, const char* itemsSeparatedByZeros,
           int popupMaxHeightInItems) {
  std::vector<const char*> items;
  // Each step jumps over one text and its NUL, and an empty text ends the list. So "A\0B\0" gives
  // two entries, the literal's own terminator being the end mark, and a null pointer gives none.
  for (const char* p = itemsSeparatedByZeros; p && *p; p += std::strlen(p) + 1)
    items.push_back(translate(p));
  return drawCombo(label, current, items, popupMaxHeightInItems);
}

bool Combo(const char* label, int* current, const char* const items[], int count,
           int popupMaxHeightInItems) {
  std::vector<const char*> translated;
  for (int i = 0; i < count; ++i) translated.push_back(translate(items[i]));
  return drawCombo(label, current, translated, popupMaxHeightInItems);
}

// The format is looked up in the table like other text, so its translation must keep a placeholder
// that suits a float.
bool DragFloat(const char* label, float* v, float speed, float min, float max, const char* format,
               ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::DragFloat(built, v, speed, min, max, translate(format), flags);
  });
}

bool DragFloat2(const char* label, float v[2], float speed, float min, float max,
                const char* format, ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::DragFloat2(built, v, speed, min, max, translate(format), flags);
  });
}

bool DragFloat3(const char* label, float v[3], float speed, float min, float max,
                const char* format, ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::DragFloat3(built, v, speed, min, max, translate(format), flags);
  });
}

bool DragFloatRange2(const char* label, float* lower, float* upper, float speed, float min,
                     float max, const char* format, const char* formatMax, ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::DragFloatRange2(built, lower, upper, speed, min, max, translate(format),
                                  translate(formatMax), flags);
  });
}

// The library knows windows by the title Begin gave them, so the search must use the same
// translated title.
ImGuiWindow* FindWindowByName(const char* title) { return findWindowByName(translateLabel(title)); }

bool InputFloat(const char* label, float* v, float step, float stepFast, const char* format,
                ImGuiInputTextFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::InputFloat(built, v, step, stepFast, translate(format), flags);
  });
}

bool InputFloat2(const char* label, float v[2], const char* format, ImGuiInputTextFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::InputFloat2(built, v, translate(format), flags);
  });
}

bool InputFloat3(const char* label, float v[3], const char* format, ImGuiInputTextFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::InputFloat3(built, v, translate(format), flags);
  });
}

bool InputInt(const char* label, int* v, int step, int stepFast, ImGuiInputTextFlags flags) {
  return labelled(
      label, [&](const char* built) { return ImGui::InputInt(built, v, step, stepFast, flags); });
}

// Only the label is translated; the buffer goes to the library untouched, and bufferSize must
// include room for the NUL.
bool InputText(const char* label, char* buffer, size_t bufferSize, ImGuiInputTextFlags flags,
               ImGuiInputTextCallback callback, void* userData) {
  return labelled(label, [&](const char* built) {
    return ImGui::InputText(built, buffer, bufferSize, flags, callback, userData);
  });
}

// Popups are matched by a hash of their name and the ID stack, so the begin call has to use the
// same translated name at the same level.
void OpenPopup(const char* name, ImGuiPopupFlags flags) {
  ImGui::OpenPopup(translateLabel(name), flags);
}

void SeparatorText(const char* title) {
  const std::string_view text = translate(title ? title : "");
  const float width = textWidth(text);
  // With less than 20 px left for the rule, the title wraps and a plain separator goes below it.
  if (availableWidth() < width + 20.0f) {
    wrappedText(text);
    ImGui::Separator();
    return;
  }
  // This library version has no separator with a title: the title, then a rule to its right
  // on the title's middle, the whole padded above and below.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float avail = availableWidth();
  const float height = ImGui::GetFontSize() + 2.0f * separatorTextPaddingY;
  // Reserves the whole line and moves the cursor on; the title and rule are then painted at the
  // position saved before. At a font size of 16 and a padding of 3 the line is 22 px high and the
  // rule lies at 11.
  ImGui::Dummy(ImVec2(avail, height));
  if (windowSkipsItems()) return;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddText(ImVec2(at.x, at.y + separatorTextPaddingY), ImGui::GetColorU32(ImGuiCol_Text),
                    text.data(), text.data() + text.size());
  const float lineStart = at.x + width + ImGui::GetStyle().ItemSpacing.x;
  const float middle = at.y + height / 2.0f;
  drawList->AddLine(ImVec2(lineStart, middle), ImVec2(at.x + avail, middle),
                    ImGui::GetColorU32(ImGuiCol_Separator), 3.0f);
}

// The limits bind dragging. A value typed into the field can lie outside them unless flags contain
// ImGuiSliderFlags_AlwaysClamp.
bool SliderFloat(const char* label, float* v, float min, float max, const char* format,
                 ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::SliderFloat(built, v, min, max, translate(format), flags);
  });
}

bool SliderInt(const char* label, int* v, int min, int max, const char* format,
               ImGuiSliderFlags flags) {
  return labelled(label, [&](const char* built) {
    return ImGui::SliderInt(built, v, min, max, translate(format), flags);
  });
}

void TableHeadersRow() {
  // Sortable tables keep the library's own header cells, which take the clicks and show the sort
  // arrows. The others get wrapped names, so long titles are not cut off in narrow columns.
  if (ImGui::TableGetColumnCount() == 0 || currentTableSortable()) {
    ImGui::TableHeadersRow();
    return;
  }
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
  ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
  for (int column = 0; column < ImGui::TableGetColumnCount(); ++column) {
    // Returns false for a column that is hidden or scrolled out of sight, whose name need not be
    // laid out.
    if (!ImGui::TableSetColumnIndex(column)) continue;
    // Names appear as they were given to TableSetupColumn, so those calls must come before this
    // one.
    wrappedText(ImGui::TableGetColumnName(column));
  }
}

// When this returns true the node has been pushed and the caller must call TreePop.
bool TreeNode(const char* label) {
  const char* title = translateLabel(label);
  const std::string key = sectionKey(title);
  const bool open = rememberSection(key, ImGui::TreeNode(title));
  recordItem(label, title);
  return open;
}

// Stores how many exceptions are in flight now, so that a window opened during an unwinding is not
// later taken for one left by an exception.
Window::Window(const char* title, bool* open, ImGuiWindowFlags flags)
    : visible_(Begin(title, open, flags)), exceptions_(std::uncaught_exceptions()) {}

Window::~Window() {
  // A higher count than at construction means that an exception is leaving this scope. The open
  // card and the stacks are then closed while this window is still current, before End. End itself
  // is due whether or not the window was visible.
  if (std::uncaught_exceptions() > exceptions_) {
    abandonOpenCard(currentWindowId());
    recoverWindowStacks();
  }
  ImGui::End();
}

// Keeps its own copy of the identifier, since the destructor records it after the caller's text
// may be gone.
Child::Child(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags)
    : id_(id ? id : ""),
      visible_(ImGui::BeginChild(id_.c_str(), size, border, flags)),
      exceptions_(std::uncaught_exceptions()) {}

Child::~Child() {
  if (std::uncaught_exceptions() > exceptions_) {
    abandonOpenCard(currentWindowId());
    recoverWindowStacks();
  }
  // Called whatever BeginChild returned. It makes the surrounding window current again, which the
  // record after it relies on.
  ImGui::EndChild();
  recordItem(id_.c_str(), "");  // the child region, an item of the window around it
}

}  // namespace ui
}  // namespace pelk
