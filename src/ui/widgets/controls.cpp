/*
 * Draws the panels' buttons, switches, help notes, signal meters and the wave legend. Most
 * controls let an ImGui button handle layout and clicks, then paint their own face over its
 * rectangle, which allows icons and wrapped labels. The icon buttons all end in drawIconButton;
 * actionButton, smallButton and segmentButton reach it through iconButton. signalReading and
 * signalMeter share levelOf and signalBand, so text and colour agree on how strong a level is.
 * Painting is skipped when the window skips its items.
 */
#include "ui/widgets/controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "interface/skin.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/project.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

bool inlineGuidance = false;
bool compactToggles = false;

namespace {

const ImVec4 kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

ImU32 opaque(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// GetColorU32 also applies the style's current alpha, so these colours fade with a dimmed window,
// while those made by `opaque` keep their own alpha.
ImU32 fromFractions(float r, float g, float b) { return ImGui::GetColorU32(ImVec4(r, g, b, 1.0f)); }

struct Band {
  float r, g, b;
  const char* mark;
};

// Limits are inclusive and tested from the strongest down: -70 gives "+", -70.1 gives "~".
// Anything below -85, the no-signal level included, lands in the last band.
Band signalBand(float level) {
  if (level >= -55.0f) return {0.39f, 0.86f, 0.71f, "++"};
  if (level >= -70.0f) return {0.40f, 0.73f, 0.94f, "+"};
  if (level >= -85.0f) return {0.96f, 0.73f, 0.38f, "~"};
  return {0.91f, 0.45f, 0.42f, "!"};
}

// Lies below the -299 limit in signalReading, so a missing level becomes a dash there, and it
// lights no segment in signalMeter.
constexpr float kNoLevel = -300.0f;

// A level that is missing or not finite shows as no signal.
float levelOf(std::optional<float> levelDbm) {
  return levelDbm && std::isfinite(*levelDbm) ? *levelDbm : kNoLevel;
}

// The button of `buttonSize` with its icon and its label wrapped to the button's width.
bool drawIconButton(const char* label, int icon, ImVec2 buttonSize) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float f = ImGui::GetFontSize();
  // Room left for text after the icon, an 8 px gap and both paddings: a 200 px button with a 16 px
  // font and 10 px padding leaves 156 px. gridButtonHeight repeats this formula, and the two have
  // to stay equal.
  const float wrap = std::max(buttonSize.x - f - 8.0f - 2.0f * style.FramePadding.x, 1.0f);
  const char* shown = translateLabel(label);
  const std::string_view visible = visiblePart(shown);
  const ImVec2 labelSize = wrappedTextSize(visible, wrap);
  // Read before the transparent text colour is pushed; taken later inside that scope it would make
  // the painted label invisible.
  const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
  bool pressed;
  {
    ui::StyleColors hidden(ImGuiCol_Text, kTransparent);
    pressed = ImGui::Button(shown, buttonSize);
  }
  recordItem(label, shown);
  auditLabelWidth(labelSize.x + f + 8.0f + 2.0f * style.FramePadding.x);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 item(max.x - min.x, max.y - min.y);
  // Centres icon, gap and label as one block, but never starts left of the padding. In a 200 px
  // button with a 16 px icon and a 60 px label, the block of 84 px starts 58 px in.
  const float left =
      min.x + std::max((item.x - (f + 8.0f + labelSize.x)) / 2.0f, style.FramePadding.x);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawIcon(drawList, icon, ImVec2(left, min.y + (item.y - f) / 2.0f), f,
           ImGui::GetColorU32(accentColor(iconAccent(icon))));
  const ImVec4 clip(min.x, min.y, max.x, max.y);
  addWrappedText(drawList, ImVec2(left + f + 8.0f, min.y + (item.y - labelSize.y) / 2.0f),
                 textColour, visible, wrap, &clip);
  return pressed;
}

}  // namespace

bool iconButton(const char* label, int icon, ImVec2 size) {
  if (windowSkipsItems()) return false;
  // The extra width passed here is the icon plus its gap, the same amount drawIconButton takes off
  // before wrapping the label.
  return drawIconButton(label, icon, wrappedButtonSize(label, size, ImGui::GetFontSize() + 8.0f));
}

// Gives the height a label needs at this width before anything is drawn. A caller can take the
// largest over a row of labels and pass it to gridIconButton, which uses its size unchanged.
float gridButtonHeight(const char* label, float width, float minimumHeight) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float f = ImGui::GetFontSize();
  const float wrap = std::max(width - f - 8.0f - 2.0f * style.FramePadding.x, 1.0f);
  const float text = wrappedTextSize(visiblePart(translateLabel(label)), wrap).y;
  return std::max(text + 2.0f * style.FramePadding.y, minimumHeight);
}

bool gridIconButton(const char* label, int icon, ImVec2 size) {
  if (windowSkipsItems()) return false;
  return drawIconButton(label, icon, size);
}

bool actionButton(const char* label, ImVec2 size) {
  // Labels beginning with '#', such as ImGui's "##id" form without visible text, go to the plain
  // button and get no icon.
  if (label && label[0] == '#') return ui::Button(label, size);
  return iconButton(label, actionIcon(label), size);
}

bool smallButton(const char* label) {
  ui::StyleVars flat(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
  return actionButton(label, ImVec2(0, 0));
}

// Returns true in the frame of the click, when `*value` has already been flipped; `value` must not
// be null.
bool toggleSwitch(const char* label, bool* value) {
  if (!label) label = "";
  ui::IdScope scope(label);
  const ImGuiStyle& style = ImGui::GetStyle();
  const bool compact = compactToggles;
  // Half the height of the track, and also its corner radius, so the ends are round: 48 by 22 px
  // normally, 42 by 20 px when compact.
  const float h = compact ? 10.0f : 11.0f;
  const float w = compact ? 42.0f : 48.0f;
  const float p = std::max(style.FramePadding.x, 10.0f);
  const char* shown = translateLabel(label);
  const std::string_view visible = visiblePart(shown);
  const float single = wrappedTextSize(visible, -1.0f).x;
  // Moves to a new line when the unwrapped switch does not fit after the previous item: 10 px
  // padding and a 100 px label need 20 + 48 + 14 + 100 = 182 px. The width is read again
  // afterwards, since a new line has more room to wrap in.
  if (2.0f * p + w + 14.0f + single > availableWidth() && onContinuedLine()) ImGui::NewLine();
  const float wrap = std::max(availableWidth() - w - 14.0f - 2.0f * p, 1.0f);
  const ImVec2 labelSize = wrappedTextSize(visible, wrap);
  const ImVec2 size(2.0f * p + w + 14.0f + labelSize.x,
                    std::max({ImGui::GetFrameHeight(), labelSize.y + (compact ? 8.0f : 12.0f),
                              compact ? 28.0f : 34.0f}));
  bool clicked;
  {
    ui::StyleColors hidden(ImGuiCol_Button, kTransparent);
    // The fixed id is told apart from other switches by the IdScope on the label, so two switches
    // with the same label in one scope would clash.
    clicked = ImGui::Button("##toggle", size);
  }
  recordItem(label, shown);
  // Flipped before the painting below, so the switch shows its new state in the same frame.
  if (clicked) *value = !*value;
  if (windowSkipsItems()) return clicked;
  const ImVec2 min = ImGui::GetItemRectMin();
  const float x0 = min.x + p;
  const float c = min.y + size.y / 2.0f;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(
      ImVec2(x0, c - h), ImVec2(x0 + w, c + h),
      *value ? ImGui::GetColorU32(accentColor(0)) : ImGui::GetColorU32(ImGuiCol_Border), h);
  // The knob is 2 px smaller than the track on each side. At normal size its centre is 11 px from
  // the left end when off and 37 px when on.
  drawList->AddCircleFilled(ImVec2(*value ? x0 + w - h : x0 + h, c), h - 2.0f,
                            fromFractions(0.91f, 0.96f, 0.98f));
  addWrappedText(drawList, ImVec2(x0 + w + 14.0f, min.y + (size.y - labelSize.y) / 2.0f),
                 ImGui::GetColorU32(ImGuiCol_Text), visible, wrap);
  return clicked;
}

void helpNote(const char* hint, const char* details) {
  if (!inlineGuidance) return;
  // Every note has the same "?" button and "Details" popup, so the details text is what keeps
  // their ids apart. OpenPopup and BeginPopup both have to run inside this scope to mean the same
  // popup.
  ui::IdScope scope(details ? details : "");
  const char* popup = translateLabel("Details");
  {
    ui::StyleColors colours;
    colours.push(ImGuiCol_Button, kTransparent)
        .push(ImGuiCol_Text, ImVec4(0.51f, 0.70f, 0.84f, 1.0f));
    const char* question = translateLabel("?");
    // Starts a new line if the button would not fit behind the previous item.
    if (ImGui::CalcTextSize(question, nullptr, true).x + 8.0f > availableWidth() &&
        onContinuedLine())
      ImGui::NewLine();
    if (ImGui::SmallButton(question)) ImGui::OpenPopup(popup);
    recordItem("?", question);
  }
  ImGui::SameLine(0.0f, 5.0f);
  {
    ui::StyleColors disabled(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    wrappedText(translate(hint ? hint : ""));
  }
  popupWidth("Details");
  if (ImGui::BeginPopup(popup)) {
    wrappedText(translate(details ? details : ""));
    ImGui::EndPopup();
  }
}

bool segmentButton(const char* label, bool active) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ui::StyleColors colours;
  colours.push(ImGuiCol_Button, style.Colors[active ? ImGuiCol_HeaderActive : ImGuiCol_Button])
      .push(ImGuiCol_Text, style.Colors[ImGuiCol_Text]);
  const std::string_view name = label ? label : "";
  // Icons are chosen by the untranslated label; any name not listed below keeps the Panels icon.
  int icon = Icon::Panels;
  if (name == "2D plan") icon = Icon::Plan;
  if (name == "3D view" || name == "Architectural field") icon = Icon::Cube;
  if (name == "Local field") icon = Icon::Emitter;
  const bool pressed = iconButton(label, icon);
  // The underline uses the rectangle of the last item, so no other item may be submitted between
  // iconButton and this block.
  if (active && !windowSkipsItems()) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + 7.0f, max.y - 3.0f),
                                              ImVec2(max.x - 7.0f, max.y - 1.0f),
                                              ImGui::GetColorU32(ImGuiCol_CheckMark), 1.0f);
  }
  return pressed;
}

// Gives the band's mark and one decimal: -63.2 becomes "+ -63.2 dBm". Missing, non-finite and
// extremely low levels give the dash.
std::string signalReading(std::optional<float> levelDbm) {
  const float level = levelOf(levelDbm);
  if (level <= -299.0f) return "\xE2\x80\x94";  // em dash
  char reading[32];  // longer readings are cut, ASCII only
  std::snprintf(reading, sizeof reading, "%s %.1f dBm", signalBand(level).mark, double(level));
  return reading;
}

void signalMeter(const char* id, std::optional<float> levelDbm, ImVec2 size,
                 const char* placeholder) {
  const float width = std::max(size.x, 40.0f);
  float height = std::max(size.y, 30.0f);
  const char* placeholderText = placeholder ? translate(placeholder) : nullptr;
  // Grows to fit a wrapped placeholder. The 22 px are 5 above the text, 5 below it and 12 for the
  // strip of segments at the bottom; the 16 px are the two side margins.
  if (placeholderText)
    height = std::max(height, wrappedTextSize(placeholderText, width - 16.0f).y + 22.0f);
  const float level = levelOf(levelDbm);
  ImGui::InvisibleButton(id, ImVec2(width, height));
  recordItem(id, "");
  if (windowSkipsItems()) return;
  const Band band = signalBand(level);
  const ImU32 bandColour = fromFractions(band.r, band.g, band.b);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max(min.x + width, min.y + height);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(min, max, opaque(18, 29, 39), 6.0f);
  // Maps -100 to -30 dBm onto 24 segments and clamps outside that range. -65 dBm gives 24 * 35 /
  // 70 = 12 lit segments; a fraction lights the segment it reaches, so -64 dBm (12.34) lights 13.
  const float lit = 24.0f * std::clamp((level + 100.0f) / 70.0f, 0.0f, 1.0f);
  const float pitch = (width - 16.0f) / 24.0f;
  // The pitch includes a 3 px gap: a 208 px meter has a pitch of 8 px and segments 5 px wide.
  const float segment = std::max(pitch - 3.0f, 1.0f);
  for (int i = 0; i < 24; ++i) {
    const float x = min.x + 8.0f + float(i) * pitch;
    drawList->AddRectFilled(ImVec2(x, max.y - 12.0f), ImVec2(x + segment, max.y - 7.0f),
                            lit > float(i) ? bandColour : opaque(45, 58, 69), 2.0f);
  }
  const ImVec2 textAt(min.x + 8.0f, min.y + 5.0f);
  // The placeholder appears only when no level was passed. A level that is present but not finite
  // shows the dash instead.
  if (levelDbm || !placeholderText) {
    addWrappedText(drawList, textAt, bandColour, signalReading(levelDbm), 0.0f);
  } else {
    addWrappedText(drawList, textAt, ImGui::GetColorU32(ImGuiCol_Text), placeholderText,
                   width - 16.0f);
  }
}

// Shows one of two legends: a list of sources by colour when the project has at least two
// emitters, otherwise the fixed key to the wave colours. Below 230 px of width nothing is drawn.
void drawWaveLegend(ImDrawList* drawList, ImVec2 topLeft, float availableWidth,
                    const Project* project) {
  const float w = std::min(340.0f, availableWidth);
  if (w < 230.0f) return;
  const ImU32 panel = opaque(12, 18, 26, 232);
  const float x = topLeft.x;
  const float y = topLeft.y;
  // Without a primary emitter the count is 0, even if extra sources exist, and the fixed key is
  // shown.
  const int emitters = project && project->hasEmitter ? 1 + int(project->extraSources.size()) : 0;
  if (emitters >= 2) {
    // 21 px per source plus 52 px for margins and the footer. Three sources give 115 px: the last
    // row starts at 52 px and the footer at 83 px.
    const float height = float(emitters) * 21.0f + 52.0f;
    drawList->AddRectFilled(topLeft, ImVec2(x + w, y + height), panel, 6.0f);
    const ImVec4 clip(x, y, x + w, y + height);
    for (int i = 0; i < emitters; ++i) {
      // Row 0 is the primary source, so extra sources are shifted by one: row 2 shows
      // `extraSources[1]`.
      const Source& source =
          i == 0 ? project->primarySource : project->extraSources[std::size_t(i - 1)];
      std::string row = shortenedName(shownElementName(source.name), 30, 27);
      // A source that is both disabled and hidden is marked only as off.
      if (!source.enabled) {
        row += translate(" (off)");
      } else if (!source.visible) {
        row += translate(" (hidden)");
      }
      const Rgb c = emitterPalette(source.color);
      addWrappedText(drawList, ImVec2(x + 12.0f, y + 10.0f + 21.0f * float(i)),
                     opaque(int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f)), row, 0.0f,
                     &clip);
    }
    addWrappedText(drawList, ImVec2(x + 12.0f, y + height - 32.0f), opaque(210, 220, 230),
                   translate("Color = source; brightness = strength"), 0.0f, &clip);
    return;
  }
  // Six rows of 21 px with 10 px above and below make 146 px; another row needs this height and
  // the clip rectangle changed with it.
  drawList->AddRectFilled(topLeft, ImVec2(x + w, y + 146.0f), panel, 6.0f);
  const ImVec4 clip(x, y, x + w, y + 146.0f);
  bool screens = false;
  if (project) {
    // A single opaque screen among the walls is enough to switch the fourth row to the diffraction
    // entry.
    for (const Wall& wall : project->walls) screens = screens || wall.rfOpaqueScreen;
  }
  struct Row {
    const char* text;
    ImU32 colour;
  };
  const std::array<Row, 6> rows = {{
      {"Gold: direct front", opaque(255, 205, 111)},
      {"Orange: material loss exceeds 1 dB", opaque(255, 135, 75)},
      {"Cyan: single reflection", opaque(100, 220, 255)},
      screens ? Row{"Purple: top-edge diffraction", opaque(184, 107, 255)}
              : Row{"White: pulse reaches a wall", opaque(245, 250, 255)},
      {"Brightness: illustrative strength", opaque(184, 198, 214)},
      {"Open gaps do not reflect", opaque(184, 198, 214)},
  }};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    addWrappedText(drawList, ImVec2(x + 12.0f, y + 10.0f + 21.0f * float(i)), rows[i].colour,
                   translate(rows[i].text), 0.0f, &clip);
  }
}

}  // namespace pelk
