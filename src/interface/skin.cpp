/*
 * Turns the selected skin and coverage palette into colours. The selection sits in two globals
 * read on each call: accentColor follows a skin change at once, while the library's style shows it
 * only after applySkin has run again. applySkin copies one row of a fixed table into that style
 * and derives the tinted entries from the first accent. colorRamp and emitterPalette colour drawn
 * data and do not depend on the skin.
 */
#include "interface/skin.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {

// The same skin that setSkinByName falls back to for an unknown name.
Skin currentSkin = Skin::colorAccents;
std::int32_t coveragePalette = 0;

namespace {

// The table fills this by position, so the order of the members must match the order of the
// colours in each row.
struct SkinColours {
  ImVec4 text, textDisabled, windowBg, childBg, border, frameBg, frameBgHovered, frameBgActive;
  std::array<ImVec4, 4> accents;
  // Matters only for light and sand: on the other skins readableColor returns its input unchanged.
  bool accentsReadable;  // the palette goes through readableColor
};

ImVec4 rgb(float r, float g, float b) { return ImVec4(r, g, b, 1.0f); }

// The enum's number is the row index, so the rows must stay in the order of Skin. A number outside
// the enum is clamped to the first or last row instead of reading past the table.
const SkinColours& coloursOf(Skin skin) {
  // clang-format off
  static const std::array<SkinColours, kSkinCount> table = {{
      // graphite
      {rgb(0.94f, 0.96f, 0.98f), rgb(0.66f, 0.71f, 0.77f), rgb(0.075f, 0.09f, 0.115f),
       rgb(0.14f, 0.17f, 0.21f), rgb(0.34f, 0.40f, 0.47f), rgb(0.25f, 0.30f, 0.37f),
       rgb(0.32f, 0.39f, 0.47f), rgb(0.36f, 0.44f, 0.54f),
       {rgb(0.36f, 0.86f, 0.88f), rgb(0.36f, 0.86f, 0.88f), rgb(0.36f, 0.86f, 0.88f),
        rgb(0.36f, 0.86f, 0.88f)}, false},
      // color-accents
      {rgb(0.94f, 0.96f, 0.98f), rgb(0.66f, 0.71f, 0.77f), rgb(0.075f, 0.09f, 0.115f),
       rgb(0.14f, 0.17f, 0.21f), rgb(0.34f, 0.40f, 0.47f), rgb(0.25f, 0.30f, 0.37f),
       rgb(0.32f, 0.39f, 0.47f), rgb(0.36f, 0.44f, 0.54f),
       {rgb(0.39f, 0.67f, 0.98f), rgb(0.91f, 0.69f, 0.39f), rgb(0.71f, 0.59f, 0.96f),
        rgb(0.39f, 0.81f, 0.69f)}, true},
      // light
      {rgb(0.10f, 0.14f, 0.20f), rgb(0.36f, 0.40f, 0.46f), rgb(0.93f, 0.93f, 0.91f),
       rgb(0.985f, 0.985f, 0.98f), rgb(0.66f, 0.70f, 0.75f), rgb(0.87f, 0.90f, 0.94f),
       rgb(0.79f, 0.85f, 0.94f), rgb(0.72f, 0.81f, 0.93f),
       {rgb(0.39f, 0.67f, 0.98f), rgb(0.91f, 0.69f, 0.39f), rgb(0.71f, 0.59f, 0.96f),
        rgb(0.39f, 0.81f, 0.69f)}, true},
      // sand
      {rgb(0.20f, 0.18f, 0.14f), rgb(0.43f, 0.39f, 0.33f), rgb(0.91f, 0.87f, 0.79f),
       rgb(0.99f, 0.97f, 0.91f), rgb(0.65f, 0.59f, 0.49f), rgb(0.89f, 0.85f, 0.75f),
       rgb(0.82f, 0.81f, 0.69f), rgb(0.74f, 0.77f, 0.66f),
       {rgb(0.26f, 0.48f, 0.43f), rgb(0.54f, 0.32f, 0.16f), rgb(0.49f, 0.34f, 0.50f),
        rgb(0.22f, 0.44f, 0.32f)}, true},
      // aubergine
      {rgb(0.98f, 0.94f, 0.98f), rgb(0.76f, 0.68f, 0.77f), rgb(0.12f, 0.08f, 0.15f),
       rgb(0.20f, 0.14f, 0.24f), rgb(0.47f, 0.35f, 0.52f), rgb(0.34f, 0.25f, 0.39f),
       rgb(0.42f, 0.31f, 0.47f), rgb(0.46f, 0.34f, 0.52f),
       {rgb(0.80f, 0.65f, 0.98f), rgb(0.98f, 0.73f, 0.52f), rgb(0.94f, 0.63f, 0.82f),
        rgb(0.56f, 0.85f, 0.75f)}, false},
      // nordic
      {rgb(0.94f, 0.97f, 0.98f), rgb(0.72f, 0.79f, 0.82f), rgb(0.16f, 0.22f, 0.27f),
       rgb(0.21f, 0.29f, 0.34f), rgb(0.43f, 0.56f, 0.61f), rgb(0.31f, 0.41f, 0.47f),
       rgb(0.32f, 0.43f, 0.49f), rgb(0.34f, 0.45f, 0.51f),
       {rgb(0.57f, 0.83f, 0.87f), rgb(0.91f, 0.81f, 0.58f), rgb(0.77f, 0.72f, 0.91f),
        rgb(0.65f, 0.84f, 0.67f)}, false},
  }};
  // clang-format on
  const int i = std::clamp(static_cast<int>(skin), 0, kSkinCount - 1);
  return table[static_cast<std::size_t>(i)];
}

// Nothing is masked, so each argument must already lie in 0..255 or it spills into the next byte.
// For example (33, 45, 102, 255) packs to 0xFF662D21.
std::uint32_t packed(int r, int g, int b, int a) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Cuts the fraction off instead of rounding: 0.18 * 255 = 45.9 gives 45.
int channel(float fraction) { return int(std::trunc(fraction * 255.0f)); }

}  // namespace

// The position of the matching name becomes the enum value, so kSkinNames must keep the order of
// Skin.
void setSkinByName(std::string_view name) {
  for (std::size_t i = 0; i < kSkinNames.size(); ++i) {
    if (name == kSkinNames[i].preference) {
      currentSkin = static_cast<Skin>(i);
      return;
    }
  }
  currentSkin = Skin::colorAccents;
}

const char* skinPreferenceName(Skin skin) {
  const int i = std::clamp(static_cast<int>(skin), 0, kSkinCount - 1);
  return kSkinNames[static_cast<std::size_t>(i)].preference;
}

// Decides both the darkening in readableColor and the base colours in applySkin, so a further
// light skin has to be listed here.
bool skinIsLight(Skin skin) { return skin == Skin::light || skin == Skin::sand; }

// Scales the three channels by one factor so that the largest becomes 0.48, which keeps their
// ratios and so the hue. On the light skin the accent (0.39, 0.67, 0.98) gets f = 0.48 / 0.98,
// about 0.49, and becomes about (0.19, 0.33, 0.48). Alpha is kept.
ImVec4 readableColor(ImVec4 c) {
  if (!skinIsLight(currentSkin) || c.w <= 0.0f) return c;
  const float m = std::max({c.x, c.y, c.z});
  // Dark enough already, as three of the four sand accents are; black also leaves here, before the
  // division by m.
  if (m <= 0.52f) return c;
  const float f = 0.48f / m;
  return ImVec4(c.x * f, c.y * f, c.z * f, c.w);
}

ImVec4 accentColor(int index) {
  const SkinColours& skin = coloursOf(currentSkin);
  const ImVec4 c = skin.accents[static_cast<std::size_t>(std::clamp(index, 0, 3))];
  return skin.accentsReadable ? readableColor(c) : c;
}

void applySkin() {
  ImGuiStyle& style = ImGui::GetStyle();
  const bool light = skinIsLight(currentSkin);
  if (light) {
    // The library's own set comes first because it writes the whole colour table: entries not
    // assigned below keep its values, and a later call would overwrite the skin.
    ImGui::StyleColorsLight(&style);
  } else {
    ImGui::StyleColorsDark(&style);
  }
  style.FrameBorderSize = 1.0f;
  const SkinColours& s = coloursOf(currentSkin);
  const ImVec4 a = accentColor(0);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = s.text;
  c[ImGuiCol_TextDisabled] = s.textDisabled;
  c[ImGuiCol_WindowBg] = s.windowBg;
  c[ImGuiCol_ChildBg] = s.childBg;
  c[ImGuiCol_Border] = s.border;
  c[ImGuiCol_FrameBg] = s.frameBg;
  c[ImGuiCol_FrameBgHovered] = s.frameBgHovered;
  c[ImGuiCol_FrameBgActive] = s.frameBgActive;
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = s.childBg;
  c[ImGuiCol_Button] = s.frameBg;
  c[ImGuiCol_ButtonHovered] = s.frameBgHovered;
  c[ImGuiCol_ButtonActive] = s.frameBgActive;
  // The header tints move from the child background towards the accent, further for hover and
  // press. On graphite the red of the first is 0.14 + (0.36 - 0.14) * 0.18, about 0.18.
  c[ImGuiCol_Header] = lerpColour(s.childBg, a, 0.18f);
  c[ImGuiCol_HeaderHovered] = lerpColour(s.childBg, a, 0.30f);
  c[ImGuiCol_HeaderActive] = lerpColour(s.childBg, a, 0.40f);
  c[ImGuiCol_TitleBg] = s.childBg;
  // This entry and the tab entries below read back colours already stored in the table, so Button,
  // Header and HeaderHovered must be assigned before them.
  c[ImGuiCol_TitleBgActive] = c[ImGuiCol_Header];
  c[ImGuiCol_TitleBgCollapsed] = s.windowBg;
  c[ImGuiCol_MenuBarBg] = s.childBg;
  c[ImGuiCol_CheckMark] = a;
  c[ImGuiCol_SliderGrab] = a;
  c[ImGuiCol_SliderGrabActive] = a;
  c[ImGuiCol_NavHighlight] = a;  // the navigation cursor colour of this library version
  c[ImGuiCol_Separator] = s.border;
  c[ImGuiCol_SeparatorHovered] = a;
  c[ImGuiCol_SeparatorActive] = a;
  // This library version names the selected and dimmed tabs "active" and "unfocused" and has
  // no overline colours.
  c[ImGuiCol_Tab] = c[ImGuiCol_Button];
  c[ImGuiCol_TabHovered] = c[ImGuiCol_HeaderHovered];
  c[ImGuiCol_TabActive] = c[ImGuiCol_Header];
  c[ImGuiCol_TabUnfocused] = c[ImGuiCol_Tab];
  c[ImGuiCol_TabUnfocusedActive] = c[ImGuiCol_Header];
  c[ImGuiCol_TableHeaderBg] = c[ImGuiCol_Header];
  c[ImGuiCol_TableBorderStrong] = s.border;
  c[ImGuiCol_TableBorderLight] = s.border;
  // A faint black or white veil, so the alternate rows still show the background under them.
  c[ImGuiCol_TableRowBgAlt] = light ? ImVec4(0, 0, 0, 0.04f) : ImVec4(1, 1, 1, 0.04f);
  c[ImGuiCol_ScrollbarBg] = s.windowBg;
  c[ImGuiCol_ScrollbarGrab] = s.border;
  c[ImGuiCol_ScrollbarGrabHovered] = a;
  c[ImGuiCol_ScrollbarGrabActive] = a;
  c[ImGuiCol_TextSelectedBg] = lerpColour(s.childBg, a, 0.4f);
  c[ImGuiCol_PlotLines] = accentColor(0);
  c[ImGuiCol_PlotHistogram] = accentColor(1);
}

std::uint32_t colorRamp(float value, std::uint8_t alpha, float low, float high) {
  // The lower limit on the divisor also covers an empty or reversed range: with low and high both
  // 50, the value 50.5 gives 0.5.
  const float ratio = (value - low) / std::max(high - low, 1.0f);
  // A value that is not a number (a texel no path reached in a degenerate case) is the weakest.
  const float t = std::isnan(ratio) ? 0.0f : std::clamp(ratio, 0.0f, 1.0f);
  if (coveragePalette == 2) {
    // Runs from 0.08 to 0.95, so the weakest value is a dark grey and not black.
    const int g = channel(0.08f + 0.87f * t);
    return packed(g, g, g, alpha);
  }
  struct Stop {
    float r, g, b;
  };
  static constexpr Stop kStandard[3] = {
      {0.13f, 0.18f, 0.40f}, {0.13f, 0.65f, 0.72f}, {0.94f, 0.77f, 0.35f}};
  static constexpr Stop kBlueGold[3] = {
      {0.10f, 0.15f, 0.35f}, {0.55f, 0.46f, 0.32f}, {0.99f, 0.90f, 0.45f}};
  // A palette number other than 1 or 2 uses the standard stops.
  const Stop* stops = coveragePalette == 1 ? kBlueGold : kStandard;
  const bool lower = t < 0.5f;
  const Stop& a = lower ? stops[0] : stops[1];
  const Stop& b = lower ? stops[1] : stops[2];
  // Stretches each half of the range to 0..1 between its two stops: t = 0.75 gives u = 0.5 between
  // the middle and last stops. At t = 0.5 the upper half starts with u = 0, exactly on the middle
  // stop, so the halves join without a jump.
  const float u = lower ? 2.0f * t : 2.0f * (t - 0.5f);
  return packed(channel(a.r + (b.r - a.r) * u), channel(a.g + (b.g - a.g) * u),
                channel(a.b + (b.b - a.b) * u), alpha);
}

// The fraction is not clamped, so a value outside 0..1 goes past the end colours; the alpha of
// both inputs is dropped.
ImVec4 lerpColour(ImVec4 a, ImVec4 b, float f) {
  return ImVec4(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f);
}

Rgb emitterPalette(std::int32_t colour) {
  static constexpr Rgb kPalette[8] = {
      {0.35f, 0.90f, 0.72f}, {0.40f, 0.70f, 1.00f}, {1.00f, 0.55f, 0.35f}, {0.85f, 0.45f, 1.00f},
      {1.00f, 0.80f, 0.30f}, {0.95f, 0.40f, 0.65f}, {0.55f, 0.90f, 1.00f}, {0.75f, 0.90f, 0.35f}};
  return kPalette[std::clamp(colour, 0, 7)];
}

}  // namespace pelk
