/*
 * Writes a volume exchange domain as one JSON object and rebuilds it in stages. Reading checks the
 * extents and list lengths first, then takes the settings and materials into temporaries, and just
 * then allocates the grid and fills it. The dispersion fields pass through small visitors handed
 * to VolumeGrid::forEachDispersionField, so that writing, claiming and reading follow one list of
 * keys. The filling steps index without checks and rely on the claim having been taken from the
 * same object. The finished grid is validated before it is returned.
 */
#include "files/volume_grid_json.hpp"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "files/json_members.hpp"
#include "files/material_json.hpp"
#include "model/json_numbers.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {

using nlohmann::json;
using json_members::requireObject;
using json_numbers::readDouble;
using json_numbers::readFloat;
using json_numbers::requireArray;

namespace {

constexpr const char* kOverBudget = "Saved volume exceeds budget.";
constexpr const char* kUnknownMaterial =
    "A saved grid cell refers to a material the grid does not hold.";

// Widening a float to double is exact, so the JSON number holds the very value of the float.
json floatArray(const float* values, std::size_t n) {
  json array = json::array();
  for (std::size_t i = 0; i < n; ++i) array.push_back(double(values[i]));
  return array;
}

json tensorList(const std::vector<CellTensor>& list) {
  json array = json::array();
  for (const CellTensor& t : list) array.push_back(symmetricTensorToJson(t));
  return array;
}

// Into a list already sized to the claim.
void fillTensorList(const json& value, std::vector<CellTensor>& list) {
  // value[i] is unchecked: the list must be no longer than the JSON array, which holds when its
  // size came from the claim on that array.
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = symmetricTensorFromJson(value[i]);
}

// A number taken as an unsigned 64-bit index: integers as they are, fractions truncated.
uint64_t readIndex(const json& value) {
  // Tested first because is_number_integer is true of unsigned values too: one above 2^63 - 1 read
  // as int64_t would turn negative and be refused.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    // A negative integer leaves this branch without returning and reaches the out_of_range error
    // at the end.
    if (value.get<int64_t>() >= 0) return uint64_t(value.get<int64_t>());
  } else if (value.is_number_float()) {
    const double v = value.get<double>();
    // The upper bound is 2^64, itself excluded, so the cast stays in range. 3.9 gives 3 and -0.5
    // gives 0, while -1.0 and NaN fail the test and are refused.
    if (v > -1.0 && v < 18446744073709551616.0) return uint64_t(v);
  } else if (!value.is_number_integer()) {
    throw json::type_error::create(
        302, std::string("type must be number, but is ") + value.type_name(), &value);
  }
  throw json::out_of_range::create(406, "index does not fit an unsigned 64-bit value", &value);
}

// The materials and their indices: the distinct records in order of first use, keyed by their
// bytes (equal bytes give equal compact JSON and different bytes different JSON).
void putMaterials(const VolumeGrid& grid, json& object) {
  json materials = json::array();
  json indices = json::array();
  // json has no reserve of its own, so the room is made on the array beneath it; one index per
  // cell follows.
  indices.get_ref<json::array_t&>().reserve(grid.cells.size());
  std::unordered_map<std::string, uint64_t> known;
  const VolumeCellMaterial* previous = nullptr;
  uint64_t previousIndex = 0;
  for (const VolumeCellMaterial& cell : grid.cells) {
    // A run of equal cells costs one memcmp each; a key is built and looked up just where the
    // record changes. Cells A A B A give the materials [A, B] and the indices [0, 0, 1, 0].
    if (!previous || std::memcmp(previous, &cell, sizeof cell) != 0) {
      std::string key(reinterpret_cast<const char*>(&cell), sizeof cell);
      // known.size() is evaluated before the insertion, so a new record's index is its position in
      // `materials`. For a record already known, emplace changes nothing and `it` leads to its
      // first index.
      const auto [it, added] = known.emplace(std::move(key), known.size());
      if (added) materials.push_back(cellRecordToJson(cell));
      // The pointer stays valid because grid.cells is not changed during the loop.
      previous = &cell;
      previousIndex = it->second;
    }
    indices.push_back(previousIndex);
  }
  object["materials"] = std::move(materials);
  object["indices"] = std::move(indices);
}

// The dispersion records' fields into the object, under their keys.
struct DispersionFieldsOut : DispersionFieldVisitor {
  const VolumeGrid& grid;
  json& object;
  template <typename R>
  void count(const char* key, uint32_t R::*member) {
    object[key] = grid.*member;
  }
  template <typename R, std::size_t N>
  void floats(const char* key, std::array<float, N> R::*member) {
    object[key] = floatArray((grid.*member).data(), N);
  }
  // The unnamed last argument is the matching claim member, which writing does not need.
  template <typename R, std::size_t N, typename C>
  void tensorLists(const char* key, std::array<std::vector<CellTensor>, N> R::*member, C) {
    json lists = json::array();
    for (const auto& list : grid.*member) lists.push_back(tensorList(list));
    object[key] = std::move(lists);
  }
};

// Their tensor lists' lengths into the claim.
struct DispersionListsClaim : DispersionFieldVisitor {
  const json& object;
  VolumeGridClaim& claim;
  template <typename R, std::size_t N, typename C>
  void tensorLists(const char* key, std::array<std::vector<CellTensor>, N> R::*,
                   std::array<uint64_t, N> C::*claimed) {
    const json& lists = requireArray(object.at(key));
    // lists.at(k) throws when fewer than N lists are saved. DispersionListsIn later reads the same
    // positions without a check and depends on this.
    for (std::size_t k = 0; k < N; ++k) (claim.*claimed)[k] = requireArray(lists.at(k)).size();
  }
};

// Their fields but the tensor lists, read before anything is allocated.
struct DispersionSettingsIn : DispersionFieldVisitor {
  const json& object;
  VolumeGrid& grid;
  template <typename R>
  void count(const char* key, uint32_t R::*member) {
    grid.*member = json_numbers::readUnsigned32(object.at(key));
  }
  template <typename R, std::size_t N>
  void floats(const char* key, std::array<float, N> R::*member) {
    const json& values = requireArray(object.at(key));
    // values.at(k) refuses an array shorter than N instead of leaving the remaining floats at
    // their defaults.
    for (std::size_t k = 0; k < N; ++k) (grid.*member)[k] = readFloat(values.at(k));
  }
};

// Their tensor lists, already sized to the claim.
struct DispersionListsIn : DispersionFieldVisitor {
  const json& object;
  VolumeGrid& grid;
  template <typename R, std::size_t N, typename C>
  void tensorLists(const char* key, std::array<std::vector<CellTensor>, N> R::*member, C) {
    // object.at(key)[k] is unchecked; DispersionListsClaim must have gone over the same object
    // before.
    for (std::size_t k = 0; k < N; ++k) fillTensorList(object.at(key)[k], (grid.*member)[k]);
  }
};

// Local poles share the JSON form of Debye poles, so both directions convert through DebyePole,
// carrying over the susceptibility and the time constant.
std::vector<LocalRelaxationPole> localPolesFromJson(const json& value) {
  std::vector<LocalRelaxationPole> poles;
  for (const DebyePole& p : debyePolesFromJson(value)) poles.push_back({p.susceptibility, p.tauNs});
  return poles;
}

}  // namespace

json volumeGridToJson(const VolumeExchangeDomain& domain) {
  const VolumeGrid& g = domain.grid;
  json local = json::array();
  for (const LocalRelaxationCell& cell : g.local) {
    std::vector<DebyePole> poles;
    for (const LocalRelaxationPole& p : cell.poles) poles.push_back({p.susceptibility, p.tauNs});
    local.push_back({{"index", cell.index}, {"poles", debyePolesToJson(poles)}});
  }
  json o = {{"origin", json::array({domain.origin.x, domain.origin.y, domain.origin.z})},
            {"size", json::array({g.size[0], g.size[1], g.size[2]})},
            {"spacing", floatArray(g.spacing.data(), 3)},
            {"dt", double(g.dt)},
            {"pmlCells", g.pmlCells},
            {"cpml", g.cpml},
            {"frequency", double(g.cpmlFrequency)},
            {"strength", double(g.cpmlStrength)},
            {"kappa", double(g.cpmlKappa)},
            {"shift", double(g.cpmlShift)},
            {"periodic", g.periodic},
            {"periodicAxes", g.periodicAxes},
            {"adiabatic", double(g.adiabatic)},
            {"tensors", tensorList(g.tensors)},
            {"conductivity", tensorList(g.conductivity)},
            {"local", std::move(local)}};
  // The empty braces initialise the visitor's base class; g and o then bind to its reference
  // members, so the fields land directly in `o`.
  VolumeGrid::forEachDispersionField(DispersionFieldsOut{{}, g, o});
  putMaterials(g, o);
  return o;
}

VolumeGridClaim savedGridCells(const json& value) {
  const json& o = requireObject(value);
  const json& origin = o.at("origin");
  // Written as a negated <= so that a NaN coordinate, which fails every such comparison, is
  // refused as well.
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(readDouble(origin.at(a))) <= kMaxLocalRegionCoordinateM))
      throw std::runtime_error("Saved local region lies beyond 1000 m.");
  VolumeGridClaim claim;
  const json& size = requireArray(o.at("size"));
  claim.cells = 1;
  for (int a = 0; a < 3; ++a) {
    claim.size[a] = json_numbers::readInt32(size.at(a));
    if (claim.size[a] < kMinVolumeCellsPerAxis || claim.size[a] > kMaxVolumeCellsPerAxis)
      throw std::runtime_error("Invalid saved volume extent.");
    // Each extent is checked before it enters the product, so 64 bits suffice: 2048 cells on all
    // three axes make 2^33, which would already overflow 32 bits.
    claim.cells *= uint64_t(claim.size[a]);
  }
  if (claim.cells > kVolumeVoxelBudget) throw std::runtime_error(kOverBudget);
  return claim;
}

// Needs claim.cells as set by savedGridCells, and a claim that has not been through here before,
// since the pole counts are added to it.
void claimSavedGridLists(const json& o, VolumeGridClaim& claim) {
  // The index count must match exactly because volumeGridFromJson reads one index per cell
  // unchecked. The writer adds a material at its first use by a cell, so a list longer than the
  // cell count cannot come from it.
  if (requireArray(o.at("indices")).size() != claim.cells ||
      requireArray(o.at("materials")).size() > claim.cells)
    throw std::runtime_error(kOverBudget);
  claim.tensors = requireArray(o.at("tensors")).size();
  claim.conductivity = requireArray(o.at("conductivity")).size();
  VolumeGrid::forEachDispersionField(DispersionListsClaim{{}, o, claim});
  const json& local = requireArray(o.at("local"));
  claim.localCells = local.size();
  for (const json& cell : local) {
    const auto poles = requireObject(cell).find("poles");
    // An entry without "poles" is accepted and adds nothing to the count.
    if (poles != cell.end()) claim.localPoles += requireArray(*poles).size();
  }
}

VolumeExchangeDomain volumeGridFromJson(const json& value, uint64_t availableBytes) {
  VolumeGridClaim claim = savedGridCells(value);
  const json& o = value;
  claimSavedGridLists(o, claim);
  // Every scalar first: a refusal here has allocated nothing.
  VolumeGrid scalars;
  const json& spacing = requireArray(o.at("spacing"));
  for (int a = 0; a < 3; ++a) scalars.spacing[a] = readFloat(spacing.at(a));
  scalars.dt = readFloat(o.at("dt"));
  scalars.pmlCells = json_numbers::readInt32(o.at("pmlCells"));
  scalars.cpml = o.at("cpml").get<bool>();
  scalars.cpmlFrequency = readFloat(o.at("frequency"));
  scalars.cpmlStrength = readFloat(o.at("strength"));
  scalars.cpmlKappa = readFloat(o.at("kappa"));
  scalars.cpmlShift = readFloat(o.at("shift"));
  json_members::readMember(o, "periodic", scalars.periodic);
  json_members::readMember(o, "periodicAxes", scalars.periodicAxes);
  json_members::readMember(o, "adiabatic", scalars.adiabatic);
  VolumeGrid::forEachDispersionField(DispersionSettingsIn{{}, o, scalars});
  // Read before the grid is allocated, so a damaged record is refused first; the claim has already
  // bounded the list by the cell count.
  const std::vector<VolumeCellMaterial> materials = cellRecordsFromJson(o.at("materials"));

  VolumeExchangeDomain domain;
  // The unchecked [0] to [2] are covered by savedGridCells, which read the same three coordinates
  // through at().
  domain.origin = {readDouble(o.at("origin")[0]), readDouble(o.at("origin")[1]),
                   readDouble(o.at("origin")[2])};
  VolumeGrid& g = domain.grid;
  // The assignment replaces the whole grid, so the settings can be copied in only after it.
  g = allocateVolumeGrid(claim, availableBytes);
  g.spacing = scalars.spacing;
  g.dt = scalars.dt;
  g.pmlCells = scalars.pmlCells;
  g.cpml = scalars.cpml;
  g.cpmlFrequency = scalars.cpmlFrequency;
  g.cpmlStrength = scalars.cpmlStrength;
  g.cpmlKappa = scalars.cpmlKappa;
  g.cpmlShift = scalars.cpmlShift;
  g.periodic = scalars.periodic;
  g.periodicAxes = scalars.periodicAxes;
  g.adiabatic = scalars.adiabatic;
  copyDispersionSettings(g, scalars);
  const json& indices = o.at("indices");
  for (std::size_t i = 0; i < claim.cells; ++i) {
    const uint64_t index = readIndex(indices[i]);
    // Valid indices run from 0 to materials.size() - 1: with two materials, 1 is accepted and 2
    // refused. With no materials, the first cell is refused.
    if (index >= materials.size()) throw std::runtime_error(kUnknownMaterial);
    g.cells[i] = materials[index];
  }
  fillTensorList(o.at("tensors"), g.tensors);
  fillTensorList(o.at("conductivity"), g.conductivity);
  VolumeGrid::forEachDispersionField(DispersionListsIn{{}, o, g});
  for (const json& entry : o.at("local")) {
    LocalRelaxationCell cell;
    // A missing "index" or "poles" leaves the new cell's default in place; the validation below
    // still sees the result.
    if (const auto it = entry.find("index"); it != entry.end()) cell.index = readIndex(*it);
    if (const auto it = entry.find("poles"); it != entry.end()) cell.poles = localPolesFromJson(*it);
    g.local.push_back(std::move(cell));
  }
  // The grid's own rules speak of a build's settings; for a file, the grid is what is damaged.
  try {
    validateVolumeGrid(g);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it is caught first and passed on unchanged;
    // otherwise running out of memory would be reported as a damaged grid.
    throw;
  } catch (const std::exception& refused) {
    throw std::runtime_error(std::string(kInvalidSavedGrid) + " " + refused.what());
  }
  return domain;
}

}  // namespace pelk
