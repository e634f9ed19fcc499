/*
 * Checks the colours of every skin and the two palettes drawn with them. The skin and the coverage
 * palette are process-wide variables: a test sets one, then calls a function that reads it, and
 * the fixture puts the defaults back. Accents pass through a rule that darkens bright colours on
 * light skins, and applySkin() then mixes them into the ImGui style, so a change to one accent
 * moves many style colours. Expected values are written out for the palettes but recomputed from
 * the live style for the derived tints.
 */
#include "interface/skin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pelk {
namespace {

// Restores the process-wide skin and palette after each test.
class Skins : public ::testing::Test {
 protected:
  // GoogleTest runs this after a failed assertion too, so one failing test can't pass its skin on
  // to the next.
  void TearDown() override {
    currentSkin = Skin::colorAccents;
    coveragePalette = 0;
  }
};

// Holds no alpha; tests that care about alpha compare it separately.
struct Colour {
  float r, g, b;
};

// A tolerance of 0 demands exact equality, which is used where a colour must be a plain copy. The
// alpha of `actual` is not looked at.
void expectColour(const ImVec4& actual, Colour expected, float tolerance, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.x, expected.r, tolerance);
  EXPECT_NEAR(actual.y, expected.g, tolerance);
  EXPECT_NEAR(actual.z, expected.b, tolerance);
}

TEST_F(Skins, PreferenceNamesMatchExactly) {
  struct Case {
    std::string_view name;
    Skin skin;
  };
  // Anything but an exact name gives colorAccents. The name with a zero byte inside is six
  // characters long, so a comparison that stopped at the zero would wrongly accept it as "sand".
  const Case cases[] = {
      {"graphite", Skin::graphite},
      {"color-accents", Skin::colorAccents},
      {"light", Skin::light},
      {"sand", Skin::sand},
      {"aubergine", Skin::aubergine},
      {"nordic", Skin::nordic},
      {"Sand", Skin::colorAccents},
      {"sand ", Skin::colorAccents},
      {"", Skin::colorAccents},
      {std::string_view("sand\0x", 6), Skin::colorAccents},
      {std::string_view("sandy", 4), Skin::sand},  // the length given, not the terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // Starting from nordic shows that an unknown name selects colorAccents rather than leaving the
    // current skin in place.
    currentSkin = Skin::nordic;
    setSkinByName(c.name);
    EXPECT_EQ(currentSkin, c.skin);
  }
  // Round trip: the name written for a skin must select that same skin when read back.
  for (int i = 0; i < kSkinCount; ++i) {
    setSkinByName(skinPreferenceName(static_cast<Skin>(i)));
    EXPECT_EQ(static_cast<int>(currentSkin), i);
  }
}

TEST_F(Skins, AccentPalettesAfterTheReadableRule) {
  struct Case {
    Skin skin;
    std::array<Colour, 4> accents;
  };
  // The light row equals the colorAccents row after darkening: 0.39, 0.67, 0.98 is scaled by 0.48
  // / 0.98 to 0.191, 0.328, 0.48. The third sand accent peaks at 0.50 and stays as it is.
  const Case cases[] = {
      {Skin::graphite,
       {{{0.36f, 0.86f, 0.88f},
         {0.36f, 0.86f, 0.88f},
         {0.36f, 0.86f, 0.88f},
         {0.36f, 0.86f, 0.88f}}}},
      {Skin::colorAccents,
       {{{0.39f, 0.67f, 0.98f},
         {0.91f, 0.69f, 0.39f},
         {0.71f, 0.59f, 0.96f},
         {0.39f, 0.81f, 0.69f}}}},
      {Skin::light,
       {{{0.191f, 0.328f, 0.48f},
         {0.48f, 0.364f, 0.206f},
         {0.355f, 0.295f, 0.48f},
         {0.231f, 0.48f, 0.409f}}}},
      {Skin::sand,
       {{{0.26f, 0.48f, 0.43f},
         {0.48f, 0.284f, 0.142f},
         {0.49f, 0.34f, 0.50f},
         {0.22f, 0.44f, 0.32f}}}},
      {Skin::aubergine,
       {{{0.80f, 0.65f, 0.98f},
         {0.98f, 0.73f, 0.52f},
         {0.94f, 0.63f, 0.82f},
         {0.56f, 0.85f, 0.75f}}}},
      {Skin::nordic,
       {{{0.57f, 0.83f, 0.87f},
         {0.91f, 0.81f, 0.58f},
         {0.77f, 0.72f, 0.91f},
         {0.65f, 0.84f, 0.67f}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(skinPreferenceName(c.skin));
    currentSkin = c.skin;
    // The scaled values are written with three decimals, so they can be off by up to 0.0005; the
    // tolerance sits just above that.
    for (int i = 0; i < 4; ++i) expectColour(accentColor(i), c.accents[i], 6e-4f, "accent");
    // Indices outside 0 to 3 are clamped: -1 gives the first accent and 7 the last.
    expectColour(accentColor(-1), c.accents[0], 6e-4f, "below the range");
    expectColour(accentColor(7), c.accents[3], 6e-4f, "above the range");
    EXPECT_EQ(accentColor(2).w, 1.0f);
  }
}

TEST_F(Skins, ReadableColourDarkensOnlyBrightColoursOnLightSkins) {
  struct Case {
    const char* name;
    Skin skin;
    ImVec4 in;
    Colour out;
    float alpha;
  };
  // Darkening scales all three channels by one factor so that the brightest becomes 0.48, which
  // keeps the hue: 0.9 gives a factor of 0.5333, turning 0.2 into 0.10667 and 0.3 into 0.16. Alpha
  // passes through, and a fully transparent colour is left alone. A peak of 0.52 is still
  // unchanged, so the rule starts above the value it scales down to.
  const Case cases[] = {
      {"bright on light", Skin::light, {0.2f, 0.9f, 0.3f, 1}, {0.10667f, 0.48f, 0.16f}, 1},
      {"half alpha on sand", Skin::sand, {0.2f, 0.9f, 0.3f, 0.5f}, {0.10667f, 0.48f, 0.16f}, 0.5f},
      {"dark skin", Skin::graphite, {0.2f, 0.9f, 0.3f, 1}, {0.2f, 0.9f, 0.3f}, 1},
      {"transparent", Skin::light, {0.2f, 0.9f, 0.3f, 0}, {0.2f, 0.9f, 0.3f}, 0},
      {"already dark enough", Skin::light, {0.5f, 0.52f, 0.1f, 1}, {0.5f, 0.52f, 0.1f}, 1},
  };
  for (const Case& c : cases) {
    currentSkin = c.skin;
    const ImVec4 out = readableColor(c.in);
    expectColour(out, c.out, 1e-5f, c.name);
    EXPECT_EQ(out.w, c.alpha) << c.name;
  }
}

// The contrast ratio of two colours by their relative luminance, 1 to 21.
float luminance(const ImVec4& c) {
  // Undoes the sRGB curve, because luminance is a weighted sum of linear light. Very dark values
  // lie on the straight part of the curve.
  auto linear = [](float v) {
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  // The weights add up to 1, so white has luminance 1. Alpha is ignored, which means the result
  // describes the colour as if it were opaque.
  return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}
float contrast(const ImVec4& a, const ImVec4& b) {
  const float la = luminance(a), lb = luminance(b);
  // The larger luminance goes on top, so the order of the arguments doesn't matter. White against
  // black gives 1.05 / 0.05 = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST_F(Skins, EveryTextStaysReadableAndTheTintsFollowTheAccent) {
  // applySkin() writes into the style of the current context, so one must exist before the loop.
  // The checks below don't return early, so the context is destroyed even when some fail.
  ImGui::CreateContext();
  ImGuiStyle presetLight, presetDark;
  ImGui::StyleColorsLight(&presetLight);
  ImGui::StyleColorsDark(&presetDark);
  // Points into the live style, so it shows the new colours after each applySkin() without being
  // fetched again.
  const ImVec4* c = ImGui::GetStyle().Colors;
  for (int i = 0; i < kSkinCount; ++i) {
    const Skin skin = static_cast<Skin>(i);
    SCOPED_TRACE(skinPreferenceName(skin));
    currentSkin = skin;
    // Magenta and a zero border stand for values changed elsewhere; applySkin() must overwrite
    // both, not just fill in what is unset.
    ImGui::GetStyle().Colors[ImGuiCol_Header] = ImVec4(1, 0, 1, 1);  // a panel's leftover
    ImGui::GetStyle().FrameBorderSize = 0.0f;
    applySkin();
    EXPECT_EQ(ImGui::GetStyle().FrameBorderSize, 1.0f);

    // Text at least 4.5:1 on every background it is drawn on, disabled text at least 3:1.
    for (ImGuiCol back : {ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_FrameBg,
                          ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) {
      EXPECT_GE(contrast(c[ImGuiCol_Text], c[back]), 4.5f) << ImGui::GetStyleColorName(back);
    }
    for (ImGuiCol back : {ImGuiCol_WindowBg, ImGuiCol_ChildBg})
      EXPECT_GE(contrast(c[ImGuiCol_TextDisabled], c[back]), 3.0f)
          << ImGui::GetStyleColorName(back);
    // A light skin draws dark text on a light window, a dark skin the other way round.
    const bool light = skin == Skin::light || skin == Skin::sand;
    // The comparison must be true for light skins and false for dark ones, so one line covers both
    // directions.
    EXPECT_EQ(luminance(c[ImGuiCol_WindowBg]) > luminance(c[ImGuiCol_Text]), light);

    // The colours derived from the base and the primary accent.
    const ImVec4 a = accentColor(0);
    const ImVec4 child = c[ImGuiCol_ChildBg];
    // A straight mix from the child background to the accent: 0 gives the background and 1 the
    // accent. With a background of 0.10 and an accent of 0.60, a factor of 0.18 gives 0.19.
    auto towards = [&](float f) {
      return Colour{child.x + (a.x - child.x) * f, child.y + (a.y - child.y) * f,
                    child.z + (a.z - child.z) * f};
    };
    auto same = [](const ImVec4& v) { return Colour{v.x, v.y, v.z}; };
    expectColour(c[ImGuiCol_Header], towards(0.18f), 1e-6f, "Header");
    expectColour(c[ImGuiCol_HeaderHovered], towards(0.30f), 1e-6f, "HeaderHovered");
    expectColour(c[ImGuiCol_HeaderActive], towards(0.40f), 1e-6f, "HeaderActive");
    expectColour(c[ImGuiCol_TextSelectedBg], towards(0.40f), 1e-6f, "TextSelectedBg");
    // Tolerance 0 from here on marks colours copied from another entry; the mixed ones allow for
    // float rounding.
    expectColour(c[ImGuiCol_PopupBg], same(child), 0, "PopupBg");
    expectColour(c[ImGuiCol_Button], same(c[ImGuiCol_FrameBg]), 0, "Button");
    expectColour(c[ImGuiCol_ButtonActive], same(c[ImGuiCol_FrameBgActive]), 0, "ButtonActive");
    expectColour(c[ImGuiCol_TitleBgCollapsed], same(c[ImGuiCol_WindowBg]), 0, "TitleBgCollapsed");
    expectColour(c[ImGuiCol_ScrollbarGrab], same(c[ImGuiCol_Border]), 0, "ScrollbarGrab");
    expectColour(c[ImGuiCol_TabActive], towards(0.18f), 1e-6f, "selected tab");
    expectColour(c[ImGuiCol_TabUnfocused], same(c[ImGuiCol_FrameBg]), 0, "dimmed tab");
    for (ImGuiCol col :
         {ImGuiCol_CheckMark, ImGuiCol_SliderGrab, ImGuiCol_NavHighlight, ImGuiCol_SeparatorActive,
          ImGuiCol_ScrollbarGrabActive, ImGuiCol_PlotLines}) {
      expectColour(c[col], {a.x, a.y, a.z}, 0, ImGui::GetStyleColorName(col));
    }
    // Histograms take the second accent, while the entries in the loop above take the first.
    const ImVec4 furniture = accentColor(1);
    expectColour(c[ImGuiCol_PlotHistogram], {furniture.x, furniture.y, furniture.z}, 0,
                 "PlotHistogram");
    EXPECT_EQ(c[ImGuiCol_BorderShadow].w, 0.0f);
    // The row stripe is black on a light skin and white on a dark one, at 4% opacity, so it shifts
    // the background slightly either way.
    EXPECT_EQ(c[ImGuiCol_TableRowBgAlt].x, light ? 0.0f : 1.0f);
    EXPECT_EQ(c[ImGuiCol_TableRowBgAlt].w, 0.04f);
    // Colours no rule names keep the library preset of the base.
    const ImVec4 grip = (light ? presetLight : presetDark).Colors[ImGuiCol_ResizeGrip];
    // The same style goes through every skin in turn, so this also shows that switching between
    // dark and light reloads the preset instead of keeping the previous skin's grip.
    EXPECT_EQ(c[ImGuiCol_ResizeGrip].x, grip.x);
    EXPECT_EQ(c[ImGuiCol_ResizeGrip].w, grip.w);
  }
  ImGui::DestroyContext();
}

TEST_F(Skins, ColourRampStopsAndPalettes) {
  struct Case {
    const char* name;
    std::int32_t palette;
    float value, low, high;
    std::uint8_t alpha;
    std::array<int, 4> rgba;
  };
  // The position is (value - low) / (high - low), and colours are mixed between three stops. For
  // -78.75 in -95 to -30 it is 16.25 / 65 = 0.25, half-way from the low stop to the middle one, so
  // green goes from 45 towards 165 and reaches 105. A range narrower than 1 counts as 1 wide: 4.25
  // in 4 to 4.5 is a quarter of the way, not half. Not-a-number fails every ordered comparison, so
  // it needs a defined result of its own.
  const Case cases[] = {
      {"standard low stop", 0, -95, -95, -30, 255, {33, 45, 102, 255}},
      {"standard half-way is the middle stop", 0, -62.5f, -95, -30, 255, {33, 165, 183, 255}},
      {"standard high stop", 0, -30, -95, -30, 255, {239, 196, 89, 255}},
      {"below low clamps", 0, -140, -95, -30, 255, {33, 45, 102, 255}},
      {"above high clamps", 0, 10, -95, -30, 255, {239, 196, 89, 255}},
      {"quarter way", 0, -78.75f, -95, -30, 255, {33, 105, 142, 255}},
      {"alpha byte", 0, -95, -95, -30, 17, {33, 45, 102, 17}},
      {"blue / gold low", 1, -95, -95, -30, 255, {25, 38, 89, 255}},
      {"blue / gold middle", 1, -62.5f, -95, -30, 255, {140, 117, 81, 255}},
      {"blue / gold high", 1, -30, -95, -30, 255, {252, 229, 114, 255}},
      {"grayscale low", 2, -95, -95, -30, 255, {20, 20, 20, 255}},
      {"grayscale high", 2, -30, -95, -30, 255, {242, 242, 242, 255}},
      {"unknown palette is standard", 7, -30, -95, -30, 255, {239, 196, 89, 255}},
      {"an empty range is one wide: low", 0, 4, 4, 4, 255, {33, 45, 102, 255}},
      {"an empty range is one wide: half", 0, 4.5f, 4, 4, 255, {33, 165, 183, 255}},
      {"a narrow range is one wide", 2, 4.25f, 4, 4.5f, 255, {75, 75, 75, 255}},
      {"not a number is the low stop", 0, std::nanf(""), -95, -30, 255, {33, 45, 102, 255}},
      {"infinitely strong is the high stop", 0, INFINITY, -95, -30, 255, {239, 196, 89, 255}},
      {"infinitely weak is the low stop", 2, -INFINITY, -95, -30, 255, {20, 20, 20, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coveragePalette = c.palette;
    // Alpha comes before the range in the argument list, although the cases name it after.
    const std::uint32_t p = colorRamp(c.value, c.alpha, c.low, c.high);
    EXPECT_EQ(int(p & 0xFF), c.rgba[0]);  // red in the lowest byte
    EXPECT_EQ(int(p >> 8 & 0xFF), c.rgba[1]);
    EXPECT_EQ(int(p >> 16 & 0xFF), c.rgba[2]);
    // Alpha fills the top byte, and shifting an unsigned value brings in zeros, so no mask is
    // needed.
    EXPECT_EQ(int(p >> 24), c.rgba[3]);
  }
}

TEST_F(Skins, EmitterPaletteClampsTheColourNumber) {
  struct Case {
    std::int32_t number;
    Colour colour;
  };
  // Numbers below 0 give the first colour; 42 gives the same colour as 7.
  const Case cases[] = {{-3, {0.35f, 0.90f, 0.72f}},
                        {0, {0.35f, 0.90f, 0.72f}},
                        {2, {1.00f, 0.55f, 0.35f}},
                        {7, {0.75f, 0.90f, 0.35f}},
                        {42, {0.75f, 0.90f, 0.35f}}};
  for (const Case& c : cases) {
    const Rgb rgb = emitterPalette(c.number);
    // The alpha of 1 only completes the ImVec4, as expectColour() does not compare it. The
    // temporary string lives until the call returns, so its pointer stays valid throughout.
    expectColour(ImVec4(rgb.r, rgb.g, rgb.b, 1), c.colour, 0, std::to_string(c.number).c_str());
  }
}

}  // namespace
}  // namespace pelk
