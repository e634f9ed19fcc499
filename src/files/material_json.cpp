/*
 * Translates tensors, relaxation poles, cell materials and field samples to and from small JSON
 * values, with each writer fixing the key names and number order that its reader expects. Material
 * readers start from default values and overwrite what is present, so missing keys are accepted
 * while wrong types and short arrays throw. Field samples are stricter: their length must be exact
 * and their numbers finite. The list readers keep the order of the array and build on the
 * single-value readers or on a loop of their own.
 */
#include "files/material_json.hpp"

#include <cmath>
#include <stdexcept>

#include "files/json_members.hpp"
#include "model/json_numbers.hpp"

namespace pelk {

using nlohmann::json;
using json_members::requireObject;
using json_numbers::readDouble;
using json_numbers::readFloat;
using json_numbers::requireArray;

namespace {

// The first three entries of a present array member, through `read`.
template <typename T, typename Read>
void readTriple(const json& object, const char* key, T& a, T& b, T& c, Read read) {
  // An absent key leaves a, b and c alone. Entries past the third are ignored, while a shorter
  // array throws from at().
  const auto found = object.find(key);
  if (found == object.end()) return;
  const json& array = requireArray(*found);
  a = read(array.at(0));
  b = read(array.at(1));
  c = read(array.at(2));
}

// Float to double is exact, so the conversion adds no rounding of its own to the stored value.
json floats(const std::array<float, 3>& v) {
  return json::array({double(v[0]), double(v[1]), double(v[2])});
}

void readFloats(const json& object, const char* key, std::array<float, 3>& v) {
  readTriple(object, key, v[0], v[1], v[2], readFloat);
}

// A sample entry is a number, never a flag.
double fieldNumber(const json& value) {
  if (!value.is_number())
    throw json::type_error::create(
        302, std::string("type must be number, but is ") + value.type_name(), &value);
  return value.get<double>();
}

}  // namespace

json symmetricTensorToJson(const SymmetricTensor& t) {
  return {{"diagonal", json::array({t.xx, t.yy, t.zz})},
          {"offDiagonal", json::array({t.xy, t.xz, t.yz})}};
}

// The two triples are independent. {"diagonal": [4, 4, 4]} changes the diagonal and keeps the zero
// off-diagonal terms of the identity.
SymmetricTensor symmetricTensorFromJson(const json& value) {
  const json& o = requireObject(value);
  SymmetricTensor t;
  readTriple(o, "diagonal", t.xx, t.yy, t.zz, readDouble);
  readTriple(o, "offDiagonal", t.xy, t.xz, t.yz, readDouble);
  return t;
}

json debyePolesToJson(const std::vector<DebyePole>& poles) {
  json array = json::array();
  for (const DebyePole& p : poles)
    array.push_back({{"susceptibility", symmetricTensorToJson(p.susceptibility)},
                     {"tauNs", p.tauNs}});
  return array;
}

std::vector<DebyePole> debyePolesFromJson(const json& array) {
  std::vector<DebyePole> poles;
  // requireArray also guards the loop: iterating a JSON object would silently visit its values.
  poles.reserve(requireArray(array).size());
  for (const json& entry : array) {
    const json& o = requireObject(entry);
    // The zero tensor is set explicitly because a default SymmetricTensor is the identity. So a
    // missing "susceptibility" gives zero, whereas a present but empty {} goes through
    // symmetricTensorFromJson and gives the identity.
    DebyePole pole{kZeroTensor, 1.0};
    if (const auto it = o.find("susceptibility"); it != o.end())
      pole.susceptibility = symmetricTensorFromJson(*it);
    if (const auto it = o.find("tauNs"); it != o.end()) pole.tauNs = readDouble(*it);
    poles.push_back(pole);
  }
  return poles;
}

json cellRecordToJson(const VolumeCellMaterial& r) {
  json debye = json::array();
  for (const auto& pole : r.debye) debye.push_back(floats(pole));
  return {{"epsilon", floats(r.epsilon)},
          {"sigma", floats(r.sigma)},
          {"conductor", r.conductor},
          {"debye", std::move(debye)}};
}

VolumeCellMaterial cellRecordFromJson(const json& value) {
  const json& o = requireObject(value);
  VolumeCellMaterial r;
  readFloats(o, "epsilon", r.epsilon);
  readFloats(o, "sigma", r.sigma);
  if (const auto it = o.find("conductor"); it != o.end())
    r.conductor = json_numbers::readUnsigned32(*it);
  if (const auto it = o.find("debye"); it != o.end()) {
    const json& poles = requireArray(*it);
    // When "debye" is present it must hold at least kMaxVolumePoles triples, unused ones included;
    // a shorter list throws at poles.at(k). When it is absent, the default poles stay.
    for (std::size_t k = 0; k < kMaxVolumePoles; ++k) {
      const json& triple = requireArray(poles.at(k));
      for (int c = 0; c < 3; ++c) r.debye[k][c] = readFloat(triple.at(c));
    }
  }
  return r;
}

std::vector<VolumeCellMaterial> cellRecordsFromJson(const json& array) {
  std::vector<VolumeCellMaterial> records;
  records.reserve(requireArray(array).size());
  for (const json& entry : array) records.push_back(cellRecordFromJson(entry));
  return records;
}

// Electric before magnetic, real before imaginary: savedFieldSamplesFromJson relies on these
// positions, as the numbers carry no keys.
json savedFieldSampleToJson(const VolumePhasor& p) {
  json values = json::array();
  for (const ComplexVector* v : {&p.electric, &p.magnetic})
    for (const std::complex<double>& c : *v) {
      values.push_back(c.real());
      values.push_back(c.imag());
    }
  return values;
}

std::vector<VolumePhasor> savedFieldSamplesFromJson(const json& array) {
  std::vector<VolumePhasor> samples;
  samples.reserve(requireArray(array).size());
  for (const json& entry : array) {
    // The exact length must be established first, because the unchecked operator[] below has
    // undefined behaviour past the end of a const array.
    if (!entry.is_array() || entry.size() != 12)
      throw std::runtime_error("Invalid saved field vector.");
    VolumePhasor p;
    // Component i takes entries 2i and 2i + 1, and from i = 3 on belongs to the magnetic vector.
    // For i = 4, entries 8 and 9 become magnetic[1].
    for (int i = 0; i < 6; ++i) {
      const double re = fieldNumber(entry[2 * i]);
      const double im = fieldNumber(entry[2 * i + 1]);
      if (!std::isfinite(re) || !std::isfinite(im))
        throw std::runtime_error("Nonfinite saved field.");
      (i < 3 ? p.electric[i] : p.magnetic[i - 3]) = {re, im};
    }
    samples.push_back(p);
  }
  return samples;
}

}  // namespace pelk
