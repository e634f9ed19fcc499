/*
 * Picks the accent colour of a section and paints the section and brand headers with it.
 * sectionHeader takes one of two paths: a card from cardHeader while `cardSectionMode` is set,
 * otherwise a tinted ImGui collapsing header with an accent bar. Both paths get their colour from
 * sectionAccent, which compares untranslated titles, so callers pass the English text.
 */
#include "ui/widgets/colours.hpp"

#include <string>
#include <string_view>

#include "interface/interface_fonts.hpp"
#include "interface/skin.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

bool cardSectionMode = false;

namespace {}  // namespace

ImVec4 sectionAccent(const char* title) {
  const std::string_view t = title ? title : "";
  if (t == "EMITTER") return accentColor(2);
  if (t == "RECEIVER") return accentColor(3);
  if (t == "FURNITURE / OBSTACLES") return accentColor(1);
  return accentColor(0);
}

bool sectionHeader(const char* title) {
  // Cards start closed here, and one returned open stays open until the next cardHeader or
  // endCard.
  if (cardSectionMode) return cardHeader(title, actionIcon(title), false);
  const ImVec4 c = sectionAccent(title);
  const ImVec4 child = ImGui::GetStyle().Colors[ImGuiCol_ChildBg];
  bool open;
  {
    ui::StyleColors colours;
    colours.push(ImGuiCol_Text, c)
        .push(ImGuiCol_Header, lerpColour(child, c, 0.16f))
        .push(ImGuiCol_HeaderHovered, lerpColour(child, c, 0.26f))
        .push(ImGuiCol_HeaderActive, lerpColour(child, c, 0.36f));
    open = ui::CollapsingHeader(title);
    // Without a submitted item there is no header rectangle to place the accent bar on.
    if (windowSkipsItems()) return open;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x, min.y + 5.0f),
                                              ImVec2(min.x + 3.0f, max.y - 5.0f),
                                              ImGui::GetColorU32(c), 2.0f);
  }
  return open;
}

void brandHeader(const char* version) {
  ui::Group group;
  {
    ui::StyleColors colour(ImGuiCol_Text, readableColor(ImVec4(0.37f, 0.94f, 0.76f, 1.0f)));
    if (titleFont) ImGui::PushFont(titleFont);
    wrappedText(translate("PELK"));
    if (titleFont) ImGui::PopFont();
  }
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 5.0f);
  ui::StyleColors colour(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  if (smallFont) ImGui::PushFont(smallFont);
  // The translated pattern is filled by hand: it is never used as a format string.
  std::string line = translate("v%s");
  // A translation without "%s" is shown as it is, without the version.
  if (const std::size_t at = line.find("%s"); at != std::string::npos)
    line.replace(at, 2, translate(version ? version : ""));
  wrappedText(line);
  if (smallFont) ImGui::PopFont();
}

}  // namespace pelk
