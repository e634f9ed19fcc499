/*
 * Turns image bytes into lowercase hex text and back, and rescales a traced plan from two points
 * whose true distance is known. The functions share no state and leave their inputs as they were;
 * decodeHex takes back just the digits encodeHex writes.
 */
#include "files/tracing_layer.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Uppercase digits are refused: the writer never produces them.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string encodeHex(std::string_view bytes) {
  std::string text(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[2 * i] = kHexDigits[byte >> 4];
    text[2 * i + 1] = kHexDigits[byte & 0x0f];
  }
  return text;
}

std::string decodeHex(std::string_view text) {
  if (text.size() % 2 != 0 || text.size() > kMaxTracingHexChars)
    throw std::runtime_error("The saved tracing image is invalid.");
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hexValue(text[2 * i]);
    const int low = hexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error("The saved tracing image is invalid.");
    bytes[i] = static_cast<char>(high << 4 | low);
  }
  return bytes;
}

std::optional<TracingLayer> scaledTracingLayer(const TracingLayer& layer, glm::vec2 first,
                                               glm::vec2 second, float knownMetres) {
  const float measured = glm::distance(first, second);
  // The floor of 0.001 keeps the division finite when the points coincide; the refusal below still
  // goes by the unfloored distance.
  const float width = knownMetres * layer.width / std::max(measured, 0.001f);
  if (measured < 0.001f || !std::isfinite(width) || width < 0.01f || width > 10000.0f)
    return std::nullopt;
  const float factor = knownMetres / measured;
  TracingLayer scaled = layer;
  scaled.width = layer.width * factor;
  // `first` stays in place on the plan. With width 10, origin (0, 0), first (2, 0), 4 m measured
  // and 8 m known, the factor is 2, the width 20 and the origin (-2, 0).
  scaled.origin = first + (layer.origin - first) * factor;
  return scaled;
}

}  // namespace pelk
