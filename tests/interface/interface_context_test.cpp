/*
 * Sets up a real ImGui context through createInterfaceContext() and checks what the rest of the
 * interface relies on: fonts, style, key map, glyph coverage and the copying of input. No window
 * or renderer is used. The context and the font pointers are process-wide, so tests hold them
 * through a scope object that clears both. Glyph checks need the font atlas built first, and an
 * input record must pass through startInputFrame() before it is copied for the next frame.
 */
#include "i18n/translation_table.hpp"
#include "interface/interface_context.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>

#include "i18n/translation.hpp"

namespace pelk {
namespace {

// Ties the ImGui context to a scope. Destroying the context frees its fonts, so the global font
// pointers are cleared with it and can't dangle into the next test.
struct InterfaceContext {
  explicit InterfaceContext(const InterfaceFonts& fonts = {}) { createInterfaceContext("", fonts); }
  ~InterfaceContext() {
    ImGui::DestroyContext();
    titleFont = smallFont = monoFont = nullptr;
  }
};

TEST(InterfaceSetup, FontsStyleAndKeys) {
  InterfaceContext context;
  ImGuiIO& io = ImGui::GetIO();
  // With a null file name ImGui neither loads nor saves window settings on disk.
  EXPECT_EQ(io.IniFilename, nullptr);
  EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
  ASSERT_EQ(io.Fonts->Fonts.Size, 4);
  // Glyph lookups need the tables that the atlas fills when it is built.
  io.Fonts->Build();
  EXPECT_EQ(io.Fonts->Fonts[0]->FontSize, kDefaultFontPixels);  // the default font
  ASSERT_NE(titleFont, nullptr);
  EXPECT_EQ(titleFont->FontSize, kTitleFontPixels);
  ASSERT_NE(smallFont, nullptr);
  EXPECT_EQ(smallFont->FontSize, kSmallFontPixels);
  ASSERT_NE(monoFont, nullptr);
  EXPECT_EQ(monoFont->FontSize, kMonoFontPixels);
  // Fixed width: a narrow and a wide letter advance alike.
  EXPECT_EQ(monoFont->FindGlyph('i')->AdvanceX, monoFont->FindGlyph('W')->AdvanceX);
  // The default font is proportional, which shows that the equality above is a property of the
  // fixed-width font and not of these two letters.
  EXPECT_LT(io.Fonts->Fonts[0]->FindGlyph('i')->AdvanceX,
            io.Fonts->Fonts[0]->FindGlyph('W')->AdvanceX);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowRounding, 9.0f);
  EXPECT_EQ(style.FramePadding.x, 12.0f);
  EXPECT_EQ(style.ItemSpacing.y, 12.0f);
  EXPECT_EQ(style.FrameBorderSize, 1.0f);  // the skin's, applied at set-up
  // Keys are SDL scancodes in both the window and the headless form.
  EXPECT_EQ(io.KeyMap[ImGuiKey_Tab], 43);
  EXPECT_EQ(io.KeyMap[ImGuiKey_A], 4);
}

// Calls createInterfaceContext() directly, because the expected exception would leave the scope
// object unconstructed and its destructor would not run.
TEST(InterfaceSetup, MissingFontIsAStartupErrorNamingTheFile) {
  struct Case {
    const char* name;
    InterfaceFonts fonts;
    const char* missing;
  };
  // Each set replaces one path and keeps the defaults for the others, so the error has to name
  // exactly that file.
  InterfaceFonts noRegular, noBold, noMono;
  noRegular.regular = "/nonexistent/OpenSans-Regular.ttf";
  noBold.bold = "/nonexistent/OpenSans-Bold.ttf";
  noMono.mono = "/nonexistent/DejaVuSansMono.ttf";
  const Case cases[] = {{"regular", noRegular, "/nonexistent/OpenSans-Regular.ttf"},
                        {"bold", noBold, "/nonexistent/OpenSans-Bold.ttf"},
                        {"mono", noMono, "/nonexistent/DejaVuSansMono.ttf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      createInterfaceContext("", c.fonts);
      ADD_FAILURE() << "no error";
      // Reached only when no exception came; removes the context so that the next case starts
      // without one.
      ImGui::DestroyContext();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Interface font missing: ") + c.missing +
                    ". Install the packages fonts-open-sans and fonts-dejavu-core.");
    }
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);  // nothing half set up
  }
}

TEST(InterfaceSetup, EveryFrenchTextHasItsGlyphs) {
  InterfaceContext context;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Build();
  const ImFont* fonts[] = {io.Fonts->Fonts[0], smallFont};
  std::size_t checked = 0;
  for (const auto& [english, french] : translationTable()) {
    const char* p = french.c_str();
    const char* end = p + french.size();
    while (p < end) {
      unsigned int c = 0;
      // The call returns the number of bytes it read, so p moves by whole characters: two bytes
      // for "é", three for "…".
      p += ImTextCharFromUtf8(&c, p, end);
      if (c < 0x20) continue;
      for (const ImFont* font : fonts) {
        // The plain FindGlyph() would return the fallback glyph for a missing character and hide
        // the gap.
        if (font->FindGlyphNoFallback(ImWchar(c)) == nullptr) {
          ADD_FAILURE() << "no glyph U+" << std::hex << c << " for: " << french;
        }
      }
      ++checked;
    }
  }
  // Guards against passing on an empty or nearly empty table, where the loop would check nothing.
  EXPECT_GT(checked, 10000u);
  // The signal meter's empty reading.
  EXPECT_NE(io.Fonts->Fonts[0]->FindGlyphNoFallback(0x2014), nullptr);
}

TEST(InterfaceSetup, InputRecordBecomesTheLibraryInput) {
  InterfaceContext context;
  InputFrame input;
  moveMouse(input, {40, 50});
  setMouseButton(input, MouseButton::left, true);
  // A press and release within one frame must still reach ImGui as a button that is down, or a
  // quick click would be lost. Key 4 below gets the same treatment.
  setMouseButton(input, MouseButton::left, false);  // pressed and released within the frame
  setMouseButton(input, MouseButton::right, true);
  input.wheel = -2.0f;
  input.wheelHorizontal = 0.5f;
  setKey(input, 4, true);  // A
  setKey(input, 4, false);
  setKey(input, kScancodeEscape, true);
  input.ctrl = true;
  // Three bytes of UTF-8 but two characters, so the queue must hold two entries, the first being
  // U+00E9.
  input.text = "é!";
  copyInputToInterface(input);
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(io.MousePos.x, 40.0f);
  EXPECT_EQ(io.MousePos.y, 50.0f);
  EXPECT_TRUE(io.MouseDown[0]);
  EXPECT_TRUE(io.MouseDown[1]);
  EXPECT_FALSE(io.MouseDown[2]);
  EXPECT_EQ(io.MouseWheel, -2.0f);
  EXPECT_EQ(io.MouseWheelH, 0.5f);
  EXPECT_TRUE(io.KeysDown[4]);
  EXPECT_TRUE(io.KeysDown[kScancodeEscape]);
  EXPECT_FALSE(io.KeysDown[kScancodeDelete]);
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_FALSE(io.KeyShift);
  ASSERT_EQ(io.InputQueueCharacters.Size, 2);
  EXPECT_EQ(io.InputQueueCharacters[0], 0xE9);

  // The next frame: what was held stays, what happened is gone.
  startInputFrame(input);
  // The second copy shows the split: the quick click and key 4 are now up, while the right button
  // and Escape, never released, stay down.
  copyInputToInterface(input);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_TRUE(io.MouseDown[1]);
  EXPECT_EQ(io.MouseWheel, 0.0f);
  EXPECT_FALSE(io.KeysDown[4]);
  EXPECT_TRUE(io.KeysDown[kScancodeEscape]);
  // No ImGui frame has run to empty the queue, so it still holds the first two characters; typing
  // them again would make four.
  EXPECT_EQ(io.InputQueueCharacters.Size, 2);  // nothing typed again
}

}  // namespace
}  // namespace pelk
