/*
 * Turns one combined-field slice and its display settings into the frame record that the 3D scene
 * draws. Geometry, look and region boxes are copied as values, while colours stay as two functions
 * that compute a colour each time the scene asks for one.
 */
#include "ui/combined_field_scene.hpp"

namespace pelk {
namespace {

std::array<float, 3> rgb(const glm::vec4& c) { return {c.r, c.g, c.b}; }

}  // namespace

void fillSceneSlice(const ExchangeSlice& slice, const ExchangeSliceSettings& view,
                    SceneSliceFrame& frame) {
  // One entry for each field in the same order, so a sample index from the scene also finds its
  // cell in slice.fields.
  frame.samples.resize(slice.fields.size());
  for (std::size_t i = 0; i < slice.fields.size(); ++i)
    frame.samples[i] = {slice.fields[i].electric, slice.fields[i].magnetic};
  SceneSlice& s = frame.slice;
  s.section.low = {slice.low.x, slice.low.y, slice.low.z};
  s.section.high = {slice.high.x, slice.high.y, slice.high.z};
  s.section.samplesPerSide = slice.side;
  s.section.layers = slice.layers;
  s.section.selectedLayer = slice.selectedLayer;
  s.section.smooth = slice.smooth;
  s.section.plane = slice.plane;
  s.section.selectedColumn = slice.selectedColumn;
  s.section.available = slice.valid;
  s.volumetric = slice.showVolume;
  s.samples = frame.samples;
  s.sourceEmitterId = slice.sourceId;
  // A frame can be filled again, so the boxes of the previous fill go first.
  s.objectBoxes.clear();
  for (const ExchangeBox& box : slice.regions)
    s.objectBoxes.push_back({{box.low.x, box.low.y, box.low.z}, {box.high.x, box.high.y, box.high.z}});
  s.shownQuantity = view.mode;
  s.opacity = slice.volumeOpacity;
  // The functions copy these pointers and read both objects when called, so a later change of
  // phase shows in the colours, while mode and opacity keep the values copied here.
  const ExchangeSlice* source = &slice;
  const ExchangeSliceSettings* display = &view;
  // A smoothed corner takes the bilinear sample, or its own sample where that is refused.
  s.colour = [source, display](int64_t sample, double u, double v) {
    glm::vec4 smooth;
    if (source->smooth && exchangeSliceSmoothColor(*source, u, v, *display, smooth))
      return rgb(smooth);
    return rgb(exchangeSliceColor(*source, source->fields[std::size_t(sample)].electric, *display));
  };
  s.cellColour = [source, display](int64_t sample) {
    return rgb(exchangeSliceColor(*source, source->fields[std::size_t(sample)].electric, *display));
  };
}

}  // namespace pelk
