#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "materials/symmetric_tensor.hpp"

namespace pelk {

// Debye terms a dispersive or interface material may carry.
constexpr uint32_t kMaxCausalPoles = 17;
// Relaxation times one volume grid holds.
constexpr size_t kMaxGridRelaxationTimes = 8;

// A causal, possibly anisotropic medium: eps(w) = permittivity + conductivity / (i w eps0)
// + sum of susceptibility_k / (1 + i w tauNs_k) over the first poleCount terms.
struct CausalMaterial {
  SymmetricTensor permittivity{};
  SymmetricTensor conductivity = kZeroTensor;  // S/m
  std::array<SymmetricTensor, kMaxCausalPoles> susceptibility = zeroTensors<kMaxCausalPoles>();
  std::array<double, kMaxCausalPoles> tauNs{};
  uint32_t poleCount = 0;
};

// One relaxation time spread over one or two times of a list. `error` bounds, rounded upward,
// the largest difference over all frequencies between 1 / (1 + i w tau) and the weighted sum of
// the listed times' responses. A single-time entry has equal indices and weights 1 and 0.
struct DebyePaletteEntry {
  uint32_t firstIndex = 0;
  uint32_t secondIndex = 0;
  double firstWeight = 1.0;
  double secondWeight = 0.0;
  double error = 0.0;
};

// A material moved onto a grid's relaxation times: slot j belongs to time j. `error` bounds the
// response error relative to the smallest instantaneous permittivity.
struct CausalPalette {
  SymmetricTensor permittivity{};
  SymmetricTensor conductivity = kZeroTensor;
  std::array<SymmetricTensor, kMaxGridRelaxationTimes> susceptibility =
      zeroTensors<kMaxGridRelaxationTimes>();
  double error = 0.0;
};

// Throws std::invalid_argument "Invalid Debye palette request" (tau not finite and positive, or
// no times) and "Nonpositive or nonfinite Debye palette time".
DebyePaletteEntry computeDebyePaletteEntry(double tau, std::span<const float> times);
// The same, through a per-thread cache of at most 512 entries for the last list of up to eight.
DebyePaletteEntry debyePaletteEntry(double tau, std::span<const float> times);

// Throws std::invalid_argument for more than 17 terms or eight times, and for a material that
// is not passive (its permittivity, conductivity or a susceptibility).
CausalPalette makeCausalPalette(const CausalMaterial& material, std::span<const float> times);

// Outcomes of allocateInterfacePoles.
constexpr int32_t kPolesPlaced = 0;
constexpr int32_t kPoleListFull = 1;
constexpr int32_t kPoleNotRepresentable = 2;

// Places each material time on the list (capacity list.size(), `count` used), appending the new
// ones, and writes each time's list index into `indices` (the slots beyond written as 0). False,
// with list, count and indices unchanged, when a time is not a positive finite single-precision
// value (status 2) or finds the list full (status 1). Throws std::invalid_argument
// "Invalid interface pole allocation" when count exceeds the capacity or indices is too short.
bool allocateInterfacePoles(std::span<float> list, uint32_t& count,
                            std::span<const double> materialTimes, std::span<uint32_t> indices,
                            int32_t* status = nullptr);

}  // namespace pelk
