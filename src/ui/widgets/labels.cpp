/*
 * Fits translated text into the width the current window has left: it measures, wraps, and moves a
 * label above its widget or to a new line when both do not fit side by side. Text is translated
 * before it is measured, since its width depends on the language. compactLabel and
 * wrappedButtonSize change the layout as well as returning a value, so they belong directly before
 * the widget they serve. Footer heights pass from one frame to the next through the window's state
 * storage.
 */
#include "ui/widgets/labels.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "i18n/count_forms.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/utf8.hpp"
#include "ui/widgets/imgui_access.hpp"

namespace pelk {

bool stackedLabels = false;
bool compactPanel = false;
bool labelAuditActive = false;
std::uint64_t labelAuditChecked = 0;
std::uint64_t labelAuditClipped = 0;

namespace {

constexpr float kStackedFieldInset = 14.0f;
constexpr float kMinimumFieldWidth = 80.0f;

// Ends a continued line first, so that the text does not wrap in the narrow rest beside another
// item.
void ownLine(std::string_view text) {
  if (onContinuedLine()) ImGui::NewLine();
  wrappedText(text);
}

}  // namespace

// Without "##" find returns npos and the whole label remains; "Save##dialog" gives "Save". The
// result points into the argument's characters and must not outlive them.
std::string_view visiblePart(std::string_view label) { return label.substr(0, label.find("##")); }

float textWidth(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

ImVec2 wrappedTextSize(std::string_view text, float wrap) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
}

void addWrappedText(ImDrawList* drawList, ImVec2 at, ImU32 colour, std::string_view text,
                    float wrap, const ImVec4* clip) {
  drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour, text.data(),
                    text.data() + text.size(), wrap, clip);
}

namespace {

// The text of a table format in the interface language, its counted words in their forms.
std::string formattedTranslation(const char* format, va_list args) {
  const char* translated = translate(format);
  va_list again;
  // The measuring call uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, translated, args);
  // A failed measurement is negative and becomes an empty text. The second call may write size() +
  // 1 bytes because its NUL falls on the string's own terminator.
  std::string text(std::size_t(std::max(size, 0)), '\0');
  std::vsnprintf(text.data(), text.size() + 1, translated, again);
  va_end(again);
  return hasCountForms(text) ? withCountForms(text, interfaceLanguage) : text;
}

}  // namespace

void textTranslated(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formattedTranslation(format, args);
  va_end(args);
  // Printed unformatted, so a percent sign that came in with an argument is not read as a
  // placeholder.
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
}

std::string formatTranslated(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formattedTranslation(format, args);
  va_end(args);
  return text;
}

void wrappedText(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

// The identifier is hashed with the window's current ID stack, so this and recordFooter must run
// at the same stack level or the estimate stays in use. With 400 px left and a stored footer of
// 60, the region gets 340.
float heightAboveFooter(const char* id, float estimate) {
  const float footer = ImGui::GetStateStorage()->GetFloat(ImGui::GetID(id), estimate);
  return ImGui::GetContentRegionAvail().y - footer;
}

float footerStart() { return ImGui::GetCursorPosY(); }

// The height takes effect in the next frame, so a footer that grows or shrinks is followed one
// frame late.
void recordFooter(const char* id, float start) {
  ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), ImGui::GetCursorPosY() - start);
}

void reservedWrappedText(std::string_view text, bool shown) {
  if (shown) {
    wrappedText(text);
    return;
  }
  const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(1.0f, wrappedTextSize(text, wrap).y));
}

// Has three outcomes: the translated label for drawing beside the widget, a label drawn above with
// a hidden identifier returned, or, for a label starting with '#', the translated label as it is,
// since it has no text to place.
std::string compactLabel(const char* label) {
  if (!label) label = "";
  const std::string_view shown = translateLabel(label);
  if (stackedLabels) {
    if (label[0] == '#') {
      ImGui::SetNextItemWidth(std::max(availableWidth() - kStackedFieldInset, kMinimumFieldWidth));
      return std::string(shown);
    }
    ownLine(visiblePart(shown));
    ImGui::SetNextItemWidth(std::max(availableWidth() - kStackedFieldInset, kMinimumFieldWidth));
    // With nothing before "##" the library draws no label of its own, and the identifier comes
    // from the untranslated text, so it survives a change of language.
    return "##" + std::string(label);
  }
  const float need =
      textWidth(visiblePart(shown)) + ImGui::CalcItemWidth() + ImGui::GetStyle().ItemInnerSpacing.x;
  // The width is read again after the line break, so a pair too wide for the rest of this line can
  // still stand side by side on the next.
  if (need > availableWidth() && onContinuedLine()) ImGui::NewLine();
  if (need <= availableWidth() || label[0] == '#') return std::string(shown);
  wrappedText(visiblePart(shown));
  ImGui::SetNextItemWidth(std::max(availableWidth(), kMinimumFieldWidth));
  return "###" + std::string(label);
}

// With 300 px left, a request of -50 gives 250 px, a request of 0 gives the label's natural width,
// and a label needing 340 px is cut to 300 and wraps, which raises the height. The line may be
// broken first, so the width left is read only after that.
ImVec2 wrappedButtonSize(const char* label, ImVec2 requested, float extra) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::string_view visible = visiblePart(translateLabel(label ? label : ""));
  const float natural = textWidth(visible) + 2.0f * style.FramePadding.x + extra;
  const float fit = requested.x > 0.0f ? std::max(natural, requested.x) : natural;
  if (fit > availableWidth() && onContinuedLine()) ImGui::NewLine();
  const float avail = availableWidth();
  const float cap = std::max(avail, kMinimumFieldWidth);
  const float widthRequest = requested.x < 0.0f ? avail + requested.x : requested.x;
  const float width = std::min(std::max(widthRequest, natural), cap);
  const float wrap = std::max(width - 2.0f * style.FramePadding.x - extra, 1.0f);
  const float labelHeight = wrappedTextSize(visible, wrap).y;
  return ImVec2(width, std::max(labelHeight + 2.0f * style.FramePadding.y, requested.y));
}

// Reads the last item's rectangle, so it must follow the item before another is submitted. Half a
// pixel of excess is tolerated.
void auditLabelWidth(float need) {
  if (!labelAuditActive) return;
  ++labelAuditChecked;
  if (need > ImGui::GetItemRectSize().x + 0.5f) ++labelAuditClipped;
}

void popupWidth(const char* text) {
  const float w = textWidth(visiblePart(translateLabel(text ? text : "")));
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // At a font size of 16 the floor is 360 px; a 400 px title asks for 460. The display width less
  // 20 px caps both, so the popup is not forced beyond the screen.
  const float minimum = std::min(std::max(display.x - 20.0f, 100.0f),
                                 std::max(w + 60.0f, 22.5f * ImGui::GetFontSize()));
  ImGui::SetNextWindowSizeConstraints(ImVec2(minimum, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
}

void drawTranslatedText(ImDrawList* drawList, ImVec2 position, ImU32 colour, const char* text,
                        const char* textEnd) {
  if (!text) return;
  // A text given with an end may be a piece of a longer string, so only a whole text is looked up
  // in the table.
  if (!textEnd) text = translate(text);
  drawList->AddText(position, colour, text, textEnd);
}

// With a limit of 20 and keep of 17, a name of 21 bytes becomes at most 17 bytes plus the three
// dots; one of 20 bytes stays whole.
std::string shortenedName(std::string_view name, std::size_t limit, std::size_t keep) {
  if (name.size() <= limit) return std::string(name);
  return cutUtf8(name, keep) + "...";
}

void fillTextBuffer(std::span<char> buffer, std::string_view text) {
  // An empty buffer has no room even for the NUL, and size() - 1 would wrap round to a huge limit.
  if (buffer.empty()) return;
  const std::string kept = cutUtf8(text, buffer.size() - 1);
  std::copy(kept.begin(), kept.end(), buffer.begin());
  buffer[kept.size()] = '\0';
}

// An empty text counts as blank, as both lengths are 0. The pointer must not be null.
bool blankText(const char* text) { return std::strspn(text, " \t\r\n") == std::strlen(text); }

}  // namespace pelk
