#pragma once
#include <filesystem>
#include <string>

#include "interface/input_frame.hpp"
#include "interface/interface_fonts.hpp"

namespace pelk {

// Open Sans stands for the interface font the program was drawn with (close metrics); DejaVu Sans
// Mono is the fixed-width font. Both come from the distribution's font packages.
struct InterfaceFonts {
  std::filesystem::path regular = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
  std::filesystem::path bold = "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf";
  std::filesystem::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
};

// Creates the interface library's context with no settings file of its own (the layout text
// comes from the preferences), keyboard navigation on SDL scancodes, the fonts, the style and the
// skin. Needs no window and no GL context. Throws, creating nothing, when a font file cannot be
// read.
void createInterfaceContext(const std::string& layoutText, const InterfaceFonts& fonts = {});
// Between frames: the fonts again at `scale` times their sizes, in a new atlas that the renderer
// uploads when it next refreshes it. False, changing nothing, without a context or fonts.
bool rebuildInterfaceFonts(float scale);
// The program's spacing and rounding; the colours are the skin's.
void applyInterfaceStyle();
// The frame's input record becomes the interface library's input; called after the frame
// start, so the record is the only input the library sees in either form.
void copyInputToInterface(const InputFrame& input);

}  // namespace pelk
