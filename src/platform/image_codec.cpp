/*
 * Measures, decodes and encodes pictures through gdk-pixbuf. The header query finds size and
 * format, and that format then steers both the memory estimate and the choice of decoder. Decoding
 * first checks that the data reaches its end, then lets the loader scale while it reads, and last
 * copies the result into tightly packed RGBA. No state is kept between calls, and failures leave
 * as exceptions.
 */
#include "platform/image_codec.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/folders.hpp"
#include "platform/image_completeness.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Takes over the error: its text is copied before it is freed, so the caller must not touch it
// afterwards. A null error, or one without a message, gives the fallback text.
std::runtime_error gdkError(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return std::runtime_error(text);
}

// The loader emits this signal when it knows the stored size but has not yet allocated the pixels,
// which is the moment a different output size can still be set.
void onSizePrepared(GdkPixbufLoader* loader, gint, gint, gpointer user) {
  const auto* target = static_cast<const ImageInfo*>(user);
  gdk_pixbuf_loader_set_size(loader, static_cast<int>(target->width),
                             static_cast<int>(target->height));
}

struct FormatName {
  const char* name;  // the decoder's
  ImageFormat format;
};
// Read in both directions: from the detected name to the enum in readImageInfo, and from the enum
// back to a name for the loader. A format added to the enum needs a row here too.
constexpr FormatName kReadFormats[] = {{"png", ImageFormat::png},
                                       {"jpeg", ImageFormat::jpeg},
                                       {"bmp", ImageFormat::bmp},
                                       {"tiff", ImageFormat::tiff},
                                       {"gif", ImageFormat::gif}};

const char* decoderName(ImageFormat format) {
  for (const FormatName& known : kReadFormats)
    if (known.format == format) return known.name;
  return "";
}

constexpr const char* kUnsupported = "The image format is not supported.";
constexpr const char* kDamaged = "The image is incomplete or damaged.";

}  // namespace

ImageInfo readImageInfo(std::span<const std::uint8_t> encoded) {
  // The header-only query of the decoder works on files: a picture claiming huge dimensions is
  // measured without allocating or decoding its pixels. The file has no name extension, so the
  // format comes from the content alone.
  const PrivateFolder scratch("pelk-image-", "Cannot create a temporary folder.");
  const auto path = scratch.path / "image";
  replaceFileSafely(path, std::string_view(reinterpret_cast<const char*>(encoded.data()),
                                           encoded.size()));
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  // Negative sizes are refused here because the casts below would turn them into huge unsigned
  // ones.
  if (!format || width < 0 || height < 0) throw std::runtime_error(kUnsupported);
  gchar* name = gdk_pixbuf_format_get_name(format);
  // The name is allocated by the library for the caller, so it is copied before it is freed.
  const std::string detected = name ? name : "";
  g_free(name);
  for (const FormatName& known : kReadFormats)
    if (detected == known.name)
      return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), known.format};
  // Also reached by formats that gdk-pixbuf recognises but the table does not list.
  throw std::runtime_error(kUnsupported);
}

std::uint64_t scaledDecodeBytes(const ImageInfo& image, std::uint32_t width, std::uint32_t height) {
  std::uint64_t decodedWidth = image.width, decodedHeight = image.height;
  if (image.format == ImageFormat::jpeg) {
    // The reduction doubles while the next step, rounded up, still covers the target. For
    // 4000x3000 at 900x600, halving gives 2000x1500 and quartering 1000x750, both large enough,
    // but an eighth gives a width of 500, so it stays at 4. The estimate is then 4 * (750000 + 2 *
    // 540000) = 7320000 bytes.
    std::uint64_t reduction = 1;
    while (reduction < 8 && (image.width + 2 * reduction - 1) / (2 * reduction) >= width &&
           (image.height + 2 * reduction - 1) / (2 * reduction) >= height)
      reduction *= 2;
    decodedWidth = (image.width + reduction - 1) / reduction;
    decodedHeight = (image.height + reduction - 1) / reduction;
  }
  // At most four bytes a pixel: the decoded picture, the scaled one and the copy returned.
  return 4 * (decodedWidth * decodedHeight + 2 * std::uint64_t(width) * height);
}

std::vector<std::uint8_t> decodeImageScaled(std::span<const std::uint8_t> encoded,
                                            const ImageInfo& image, std::uint32_t width,
                                            std::uint32_t height) {
  if (!encodedImageComplete(image.format, encoded)) throw std::runtime_error(kDamaged);
  GError* error = nullptr;
  // Naming the type keeps the loader from guessing the format itself, so the bytes go to the
  // decoder of the format just checked for completeness.
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type(decoderName(image.format), &error));
  if (!loader) throw gdkError(error, kUnsupported);
  ImageInfo target{width, height, image.format};
  // Connected before the first write, since the signal can fire during it. The handler gets a
  // pointer to the local target, which therefore has to live until the loader is closed.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &target);
  if (!gdk_pixbuf_loader_write(loader.get(), encoded.data(), encoded.size(), &error)) {
    // A loader has to be closed before its last reference goes, even after a failure. The null
    // keeps a second error from replacing the one already held.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    throw gdkError(error, "The image cannot be decoded.");
  }
  // Closing tells the decoder that no more data follows. Some decoders finish their work only
  // here, so an error counts as a failed decode and the picture is fetched afterwards.
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) throw gdkError(error, "The image cannot be decoded.");
  // Borrowed from the loader, which keeps the reference: putting it in a PixbufPtr would release
  // it twice.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) throw std::runtime_error("The image cannot be decoded.");
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  // The result carries no dimensions of its own, so a picture of another size must not be returned
  // as if it had the requested one.
  if (static_cast<std::uint32_t>(w) != width || static_cast<std::uint32_t>(h) != height)
    throw std::runtime_error("The image cannot be decoded at the requested size.");
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The copy below reads one byte per sample and three or four samples per pixel; any other layout
  // would be misread.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4))
    throw std::runtime_error("The image cannot be decoded.");
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Rows start at multiples of the stride, which may include padding: five RGB pixels fill 15
    // bytes, yet the next row may begin at byte 16.
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, row += channels, out += 4) {
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
      out[3] = alpha ? row[3] : 255;  // the decoder's alpha is already straight
    }
  }
  return rgba;
}

std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                    std::uint32_t height) {
  // The pixbuf below gets a bare pointer without a length, so a shorter buffer would be read past
  // its end.
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4 || width == 0 || height == 0)
    throw std::invalid_argument("The pixel buffer does not match its size.");
  // Wraps the caller's pixels without copying them; the null destroy callback leaves their
  // ownership with the caller.
  PixbufPtr pixbuf(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                            static_cast<int>(width), static_cast<int>(height),
                                            static_cast<int>(width) * 4, nullptr, nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The last null ends the variadic list of encoder options, which is empty here.
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr))
    throw gdkError(error, "The image cannot be encoded as PNG.");
  // The library allocated the buffer, so the bytes are copied out before g_free returns it.
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

}  // namespace pelk
