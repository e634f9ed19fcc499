#pragma once
#include <filesystem>
#include <string>

#include "platform/window/window_events.hpp"

namespace pelk {

struct GlContext;
struct ImguiRenderer;

// Open Sans stands for the interface font the program was drawn with (close metrics).
inline constexpr const char* kInterfaceFontFolder = "/usr/share/fonts/truetype/open-sans";
inline constexpr float kDefaultFontPixels = 17.0f;
inline constexpr float kTitleFontPixels = 30.0f;
inline constexpr float kSmallFontPixels = 12.0f;

// Vertical padding of our separator text (the library version has no style value for it).
extern float separatorTextPaddingY;

// Creates the interface library's context with no settings file of its own (the layout text
// comes from the preferences), keyboard navigation, the fonts and the style, and attaches it to
// the window (when there is one) and to the renderer backend.
void setupInterface(const std::string& layoutText, const GlContext& context,
                    ImguiRenderer& backend, const std::filesystem::path& fontFolder =
                                                kInterfaceFontFolder);
// The dark style with the program's spacing and rounding.
void applyInterfaceStyle();
// Starts an interface frame of the window's platform backend, or, headless, of the back
// buffer's size and the elapsed time.
void startInterfaceFrame(const GlContext& context);
// Where the window's input events go: the platform backend, or nothing headless.
NativeEventHandler interfaceEventHandler(const GlContext& context);
void shutdownInterface(const GlContext& context, ImguiRenderer& backend);

}  // namespace pelk
