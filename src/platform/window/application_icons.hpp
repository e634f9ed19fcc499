#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace pelk {

struct GlContext;

// Straight-alpha RGBA8 pixels, rows top to bottom.
struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const IconImage&) const = default;
};

// The window's large icon (task switcher, task bar) and small icon (title bar).
struct ApplicationIcons {
  IconImage large;
  IconImage small;
};

inline constexpr const char* kIconLoadMessage = "Cannot load the embedded application icon";

// The PNG files of icons/ built into the program.
extern const std::span<const std::uint8_t> kEmbeddedLargeIcon;
extern const std::span<const std::uint8_t> kEmbeddedSmallIcon;

// Decodes both icons at their stored size. Throws std::runtime_error(kIconLoadMessage) when
// either is not a square PNG that decodes whole, or the small one is not the smaller.
ApplicationIcons decodeApplicationIcons(std::span<const std::uint8_t> largePng,
                                        std::span<const std::uint8_t> smallPng);
// The embedded pair.
ApplicationIcons loadApplicationIcons();

// Gives the window both icons; does nothing headless. On X11 the window's icon list holds the
// large one, then the small one; elsewhere SDL's single icon is the large one.
void setMainWindowIcons(const GlContext& context, const ApplicationIcons& icons);

// The icons the window system holds for the window, in its order; empty headless and where the
// window system gives none back (only X11 does).
std::vector<IconImage> mainWindowIcons(const GlContext& context);

}  // namespace pelk
