/*
 * Tells from the structure of an encoded picture whether its data reaches the end, without
 * decoding pixels. The PNG, JPEG and GIF checks step an offset from block to block by the lengths
 * stored in the file, and fail when the data runs out before the end mark. BMP has no such mark,
 * so its expected size is computed from the header. Bytes after the end are accepted, and a pass
 * does not promise that the pixel data decodes.
 */
#include "platform/image_completeness.hpp"

#include <cstdlib>

namespace pelk {
namespace {

// Deflate gives at most about 1032 bytes for each byte of its stream.
constexpr std::uint64_t kMaxInflateRatio = 1033;

// Each shifted byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more would
// reach the sign bit.
std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t littleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
std::uint16_t littleEndian16(const std::uint8_t* p) { return std::uint16_t(p[1] << 8 | p[0]); }

bool pngComplete(std::span<const std::uint8_t> b) {
  constexpr std::size_t kSignature = 8, kHeaderData = 13;
  if (b.size() < kSignature + 12 + kHeaderData) return false;
  // Skips the first chunk's length and type, four bytes each, to reach the header data.
  const std::uint8_t* header = b.data() + kSignature + 8;
  const std::uint64_t width = bigEndian32(header), height = bigEndian32(header + 4);
  const unsigned depth = header[8], colour = header[9];
  // Colour type 2 is RGB, 4 grey with alpha and 6 RGBA; grey and palette pictures have one sample
  // per pixel.
  const unsigned samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  // The filtered rows without their filter bytes: less than any layout, interlaced or not.
  const std::uint64_t rowBits = width * samples * depth;
  // A 1000x1000 RGB picture of depth 8 has 24000 bits a row, so at least 3000000 raw bytes. At
  // 1033 to one, its IDAT chunks must together hold 2905 bytes or more.
  const std::uint64_t leastRaw = height * ((rowBits + 7) / 8);
  std::uint64_t compressed = 0;
  for (std::size_t at = kSignature; b.size() - at >= 12;) {
    const std::uint64_t length = bigEndian32(b.data() + at);
    // Comparing with what remains keeps the offset within the data after each step, so the
    // unsigned subtraction in the loop condition cannot wrap.
    if (length > b.size() - at - 12) return false;
    const std::uint8_t* type = b.data() + at + 4;
    if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') compressed += length;
    if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D')
      return compressed * kMaxInflateRatio >= leastRaw;
    at += 12 + length;
  }
  return false;
}

bool jpegComplete(std::span<const std::uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    at += 2;
    if (marker == 0xFF) {  // fill byte before a marker
      // Steps back so that this FF can serve as the prefix of the next marker: in FF FF D9 the
      // second FF pairs with D9.
      --at;
      continue;
    }
    if (marker == 0xD9) return true;
    // These markers stand alone; reading a length after them would misplace the offset.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > b.size()) return false;
    const std::size_t length = std::size_t(b[at]) << 8 | b[at + 1];
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return false;
    at += length;
    // Only a start of scan is followed by data without a length. A progressive file has several
    // scans, so the outer loop resumes at the marker after each.
    if (marker != 0xDA) continue;
    // Entropy-coded data runs to the next marker; FF 00 and restart markers belong to it.
    while (at + 1 < b.size() &&
           !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
      ++at;
  }
  return false;
}

bool bmpComplete(std::span<const std::uint8_t> b) {
  if (b.size() < 26) return false;
  const std::uint64_t offset = littleEndian32(&b[10]);
  const std::uint32_t headerSize = littleEndian32(&b[14]);
  std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
  // The old 12-byte header stores its sizes in 16 bits; the later ones use 32.
  if (headerSize == 12) {
    width = littleEndian16(&b[18]);
    height = littleEndian16(&b[20]);
    bits = littleEndian16(&b[24]);
  } else {
    if (b.size() < 34) return false;
    // Sizes are signed here, and a negative height means rows stored top to bottom. Taking the
    // absolute value in 64 bits also covers the smallest 32-bit number.
    width = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(littleEndian32(&b[18]))));
    height = static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(littleEndian32(&b[22]))));
    bits = littleEndian16(&b[28]);
    compression = littleEndian32(&b[30]);
  }
  // Run-length and embedded encodings have no fixed size.
  if (compression != 0 && compression != 3 && compression != 6) return true;
  // Rows are padded to four bytes: five pixels of 24 bits are 120 bits, which take 16 bytes.
  const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
  return b.size() >= offset + height * rowBytes;
}

// Skips sub-blocks (a length byte, then that many bytes) up to their zero terminator.
bool skipSubBlocks(std::span<const std::uint8_t> b, std::size_t& at) {
  while (at < b.size()) {
    const std::size_t length = b[at++];
    if (length == 0) return true;
    // This may pass the end of the data; the loop then stops and the missing terminator is
    // reported.
    at += length;
  }
  return false;
}

bool gifComplete(std::span<const std::uint8_t> b) {
  if (b.size() < 13) return false;
  std::size_t at = 13;
  // The low three bits n stand for 2^(n+1) colours of three bytes each, so n = 7 skips 768 bytes.
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);  // global colour table
  while (at < b.size()) {
    const std::uint8_t block = b[at++];
    if (block == 0x3B) return true;
    if (block == 0x21) {
      ++at;  // extension label
      if (!skipSubBlocks(b, at)) return false;
    } else if (block == 0x2C) {
      // The image descriptor is nine bytes long, with its flags in the last.
      if (at + 9 > b.size()) return false;
      const std::uint8_t flags = b[at + 8];
      at += 9;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);  // local colour table
      ++at;  // smallest code size
      if (!skipSubBlocks(b, at)) return false;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

bool encodedImageComplete(ImageFormat format, std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::png: return pngComplete(bytes);
    case ImageFormat::jpeg: return jpegComplete(bytes);
    case ImageFormat::bmp: return bmpComplete(bytes);
    case ImageFormat::gif: return gifComplete(bytes);
    case ImageFormat::tiff: return true;
  }
  return false;
}

}  // namespace pelk
