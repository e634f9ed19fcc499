/*
 * Decodes the embedded PNG pair into RGBA pixels, gives them to the main window and can read back
 * what the window holds. Decoding needs no window; the other two steps take the GL context and
 * find the native X11 handles through SDL. On X11 the icons are packed into one window property,
 * and reading unpacks the same layout, so the packing and unpacking loops must change together.
 * Elsewhere the large icon alone goes through an SDL surface.
 */
#include "platform/window/application_icons.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
// After SDL: Xlib defines short macro names (None, Bool, Status).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/gl/gl_context.hpp"
#include "platform/image_codec.hpp"

namespace pelk {
namespace {

IconImage decodeIcon(std::span<const std::uint8_t> png) {
  const ImageInfo info = readImageInfo(png);
  // With the width non-zero and equal to the height, the height needs no zero check of its own.
  if (info.format != ImageFormat::png || info.width == 0 || info.width != info.height)
    throw std::runtime_error(kIconLoadMessage);
  return {info.width, info.height, decodeImageScaled(png, info, info.width, info.height)};
}

// Borrowed from SDL, which owns the connection and the window; neither is closed here.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11WindowOf(const GlContext& context) {
  if (!hasGlWindow(context)) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller was built with, so it must be
  // set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(glWindowHandle(context)), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// The icon property: per image its width, height and ARGB pixels, each in one 32-bit item, which
// Xlib hands over in a long.
constexpr const char* kIconProperty = "_NET_WM_ICON";

void appendIconItems(std::vector<unsigned long>& items, const IconImage& icon) {
  items.push_back(icon.width);
  items.push_back(icon.height);
  for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    const std::uint8_t* p = &icon.rgba[i];
    // RGBA bytes 11 22 33 FF (hex) become the item FF112233.
    items.push_back(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                    static_cast<unsigned long>(p[1]) << 8 | p[2]);
  }
}

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

ApplicationIcons decodeApplicationIcons(std::span<const std::uint8_t> largePng,
                                        std::span<const std::uint8_t> smallPng) {
  ApplicationIcons icons;
  try {
    icons.large = decodeIcon(largePng);
    icons.small = decodeIcon(smallPng);
  } catch (const std::exception&) {
    // Whatever the decoder threw, the caller sees the one icon message.
    throw std::runtime_error(kIconLoadMessage);
  }
  // Both are square by now, so comparing widths is enough.
  if (icons.small.width >= icons.large.width) throw std::runtime_error(kIconLoadMessage);
  return icons;
}

ApplicationIcons loadApplicationIcons() {
  return decodeApplicationIcons(kEmbeddedLargeIcon, kEmbeddedSmallIcon);
}

void setMainWindowIcons(const GlContext& context, const ApplicationIcons& icons) {
  if (!hasGlWindow(context)) return;
  if (const std::optional<X11Window> x = x11WindowOf(context)) {
    std::vector<unsigned long> items;
    appendIconItems(items, icons.large);
    appendIconItems(items, icons.small);
    // The length counts items, not bytes, and replacing drops any earlier list.
    XChangeProperty(x->display, x->window, XInternAtom(x->display, kIconProperty, False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
    XFlush(x->display);
    return;
  }
  // SDL wants writable pixels and the surface borrows them without copying, so this copy is
  // declared first and outlives the surface.
  IconImage large = icons.large;
  const std::unique_ptr<SDL_Surface, SurfaceFree> surface(SDL_CreateRGBSurfaceWithFormatFrom(
      large.rgba.data(), int(large.width), int(large.height), 32, int(large.width) * 4,
      SDL_PIXELFORMAT_RGBA32));
  if (surface) SDL_SetWindowIcon(static_cast<SDL_Window*>(glWindowHandle(context)), surface.get());
}

std::vector<IconImage> mainWindowIcons(const GlContext& context) {
  const std::optional<X11Window> x = x11WindowOf(context);
  if (!x) return {};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Far more than two icons of the largest size a window system shows.
  constexpr long kMaxItems = 1L << 22;
  if (XGetWindowProperty(x->display, x->window, XInternAtom(x->display, kIconProperty, False), 0,
                         kMaxItems, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) != Success)
    return {};
  const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  // A window without the property still yields Success, but with type None, and ends here.
  if (type != XA_CARDINAL || format != 32 || !data) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  std::vector<IconImage> icons;
  for (unsigned long at = 0; at + 2 <= count;) {
    IconImage icon;
    icon.width = std::uint32_t(items[at]);
    icon.height = std::uint32_t(items[at + 1]);
    const unsigned long pixels = static_cast<unsigned long>(icon.width) * icon.height;
    at += 2;
    // An entry claiming more pixels than are left ends the list, keeping the icons before it. With
    // 6 items, a 2 by 2 icon needs 4 and 6 - 2 = 4 remain, so it fits.
    if (pixels > count - at) break;
    icon.rgba.reserve(pixels * 4);
    for (unsigned long i = 0; i < pixels; ++i, ++at) {
      const unsigned long argb = items[at];
      // Red, green, blue, then alpha: FF112233 gives back 11 22 33 FF.
      for (const int shift : {16, 8, 0, 24}) icon.rgba.push_back(std::uint8_t(argb >> shift));
    }
    icons.push_back(std::move(icon));
  }
  return icons;
}

}  // namespace pelk
