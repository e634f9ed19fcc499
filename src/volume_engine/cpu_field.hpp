#pragma once
// The CPU engine's storage of one field: per component its total (what the other field
// differences) and, where the split absorber or a material keeps them apart, its two parts.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace pelk {

// Zeroed floats from calloc: the pages of a large array cost nothing until they are written. A
// guard of zeros on either side keeps the neighbour pointers of the first and last rows inside
// the allocation.
constexpr size_t kVolumeFloatGuard = 16;
struct VolumeFloats {
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float[], Free> values;
  size_t count = 0;

  explicit operator bool() const { return bool(values); }
  float* data() const { return values ? values.get() + kVolumeFloatGuard : nullptr; }
  float& operator[](size_t i) const { return data()[i]; }
  size_t size() const { return count; }
  bool empty() const { return !values; }
};
VolumeFloats zeroVolumeFloats(size_t count);

struct VolumeCpuField {
  std::array<VolumeFloats, 3> total;
  std::array<VolumeFloats, 3> partA;
  std::array<VolumeFloats, 3> partB;
};

}  // namespace pelk
