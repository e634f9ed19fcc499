#pragma once
// The dispersion models' grid data: one record per model, each a base of the grid. A record
// names its stored fields once (forEachField) and has the hooks of the grid's rules; the readers
// iterate the list, so a new model is its record and one line here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "volume/cell_tensor.hpp"
#include "volume/volume_debye.hpp"

namespace pelk {

// A field visitor that ignores every kind; a visitor hides the kinds it handles.
struct DispersionFieldVisitor {
  template <typename... Args>
  void count(const char*, Args...) {}
  template <typename... Args>
  void floats(const char*, Args...) {}
  template <typename... Args>
  void tensorLists(const char*, Args...) {}
};

template <typename... Records>
struct DispersionRecords : Records... {
  // The claimed tensor-list lengths of every record.
  struct ListClaims : Records::ListClaim... {};

  // fn(record) for each record, in order.
  template <typename F>
  void forEachDispersion(F&& fn) {
    (fn(static_cast<Records&>(*this)), ...);
  }
  template <typename F>
  void forEachDispersion(F&& fn) const {
    (fn(static_cast<const Records&>(*this)), ...);
  }
  // Every named field of every record, in order.
  template <typename Visit>
  static void forEachDispersionField(Visit&& visit) {
    (Records::forEachField(visit), ...);
  }

  // Every tensor list of every record, each empty or one per cell.
  template <typename F>
  void forEachDispersionList(F&& fn) {
    forEachDispersionField(Lists<DispersionRecords, F>{{}, *this, fn});
  }
  template <typename F>
  void forEachDispersionList(F&& fn) const {
    forEachDispersionField(Lists<const DispersionRecords, F>{{}, *this, fn});
  }

 private:
  template <typename Self, typename F>
  struct Lists : DispersionFieldVisitor {
    Self& self;
    F& fn;
    template <typename R, size_t N, typename C>
    void tensorLists(const char*, std::array<std::vector<CellTensor>, N> R::*member, C) {
      for (auto& list : self.*member) fn(list);
    }
  };
};

using VolumeDispersionData = DispersionRecords<VolumeDebyeData>;

// Copies every field but the tensor lists.
struct DispersionSettingsCopy : DispersionFieldVisitor {
  VolumeDispersionData& to;
  const VolumeDispersionData& from;
  template <typename R>
  void count(const char*, uint32_t R::*member) {
    to.*member = from.*member;
  }
  template <typename R, size_t N>
  void floats(const char*, std::array<float, N> R::*member) {
    to.*member = from.*member;
  }
};

inline void copyDispersionSettings(VolumeDispersionData& to, const VolumeDispersionData& from) {
  VolumeDispersionData::forEachDispersionField(DispersionSettingsCopy{{}, to, from});
}

}  // namespace pelk
