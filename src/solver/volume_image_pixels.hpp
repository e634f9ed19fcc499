#pragma once
// The CPU engine's standalone field image coloured by whatever thread owns its field: a thread
// that steps the field off the interface thread draws the pixels between two of its ticks, and
// the interface thread only puts them into the image it shows.
#include <cstdint>
#include <vector>

namespace pelk {

struct GlTexture;
struct VolumeStepper;
enum class VolumeFieldView : uint32_t;

// What the standalone image shows, as render takes it.
struct VolumeImageSettings {
  int32_t width = 0;
  int32_t height = 0;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float scale = 1.0f;
  int32_t component = 3;
  VolumeFieldView view{};
};

// An image drawn on the processor: width x height pixels, rows from the top, each R, G, B, 255.
struct VolumeImagePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

// render draws this view's standalone image on the processor from the field alone: a configured
// CPU engine that shows no incident wave.
bool volumeImageOnProcessor(const VolumeStepper& stepper, VolumeFieldView view);
// The pixels render draws for `settings`, at its bounded size; reads only the field, the grid
// and the stepper's pool. Throws std::runtime_error on settings render refuses or where
// volumeImageOnProcessor is false.
void drawVolumeImagePixels(const VolumeStepper& stepper, const VolumeImageSettings& settings,
                           VolumeImagePixels& pixels);
// Puts pixels drawn as above into the stepper's image, as render leaves it (the GL thread).
const GlTexture* showVolumeImagePixels(VolumeStepper& stepper, const VolumeImagePixels& pixels);

}  // namespace pelk
