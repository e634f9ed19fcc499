#pragma once
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace pelk {

// The interface skin: style colours and four accent colours. Values are the preference's order.
enum class Skin : std::int32_t {
  graphite = 0,
  colorAccents = 1,
  light = 2,
  sand = 3,
  aubergine = 4,
  nordic = 5,
};
inline constexpr int kSkinCount = 6;

struct SkinName {
  const char* preference;  // the "skin" preference value
  const char* menu;        // the English menu text
};
inline constexpr std::array<SkinName, kSkinCount> kSkinNames = {{
    {"graphite", "Graphite"},
    {"color-accents", "Color accents"},
    {"light", "Light"},
    {"sand", "Sand"},
    {"aubergine", "Aubergine"},
    {"nordic", "Nordic"},
}};

// Process-wide, interface thread only.
extern Skin currentSkin;
// 0 "Standard", 1 "Blue / gold", 2 "Grayscale"; the "coveragePalette" preference.
extern std::int32_t coveragePalette;

// Exact, case-sensitive match of a preference name; anything else selects "color-accents".
void setSkinByName(std::string_view name);
const char* skinPreferenceName(Skin skin);
bool skinIsLight(Skin skin);

// Writes the style colours and the frame border of the current skin; run before every frame.
void applySkin();

// Accent colours by role: 0 general, 1 furniture and obstacles, 2 emitters and waves,
// 3 receivers; the index is clamped.
ImVec4 accentColor(int index);
// Darkens a colour drawn as text or a mark so that it stays legible on the light skins.
ImVec4 readableColor(ImVec4 colour);

// Red, green and blue moved the fraction f of the way from one colour to another; opaque.
ImVec4 lerpColour(ImVec4 from, ImVec4 to, float f);

// A value between low and high on the current coverage palette, packed as the draw lists take
// it (red in the lowest byte); the range is at least 1 wide.
std::uint32_t colorRamp(float value, std::uint8_t alpha, float low, float high);

struct Rgb {
  float r, g, b;
};
// The display colour of an emitter by its colour number, clamped into 0..7.
Rgb emitterPalette(std::int32_t colour);

}  // namespace pelk
