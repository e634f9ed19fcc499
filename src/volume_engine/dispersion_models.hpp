#pragma once
// The dispersion models every engine runs, in the order they run: a model is one unit, its grid
// data (a base of the grid), its header with its CPU, reference and kernel parts, and its line
// here.
#include "volume_engine/debye_model.hpp"

namespace pelk {

template <typename... Models>
struct DispersionModelList {
  // fn.template operator()<Model>() for each model, in order.
  template <typename F>
  static void forEach(F&& fn) {
    (fn.template operator()<Models>(), ...);
  }
  // Whether pred holds for some model.
  template <typename F>
  static bool any(F&& pred) {
    return (pred.template operator()<Models>() || ...);
  }
};

// One record per model of a list, Part<Model>, as bases: a record an engine keeps of each model
// (its state, a material's terms, a memory) is reached by the model, and a new model adds no
// field.
template <template <typename> class Part, typename List>
struct DispersionModelParts;
template <template <typename> class Part, typename... Models>
struct DispersionModelParts<Part, DispersionModelList<Models...>> : Part<Models>... {
  template <typename Model>
  Part<Model>& of() {
    return *this;
  }
  template <typename Model>
  const Part<Model>& of() const {
    return *this;
  }
};

using VolumeDispersionModels = DispersionModelList<DebyeModel>;

// Whether some dispersion model runs in the grid.
inline bool volumeDispersionPresent(const VolumeGrid& grid) {
  return VolumeDispersionModels::any([&]<typename M>() { return M::present(grid); });
}

}  // namespace pelk
