/*
 * Converts tensors and materials to JSON objects and back under the same keys, with every float
 * passing through writeFloat or readFloat. Reading is strict about shape and number types. Only
 * volumeMaterialFromJson also checks ranges; a tensor read alone with principalTensorFromJson may
 * still hold values that VolumeMaterial::validate would refuse.
 */
#include "model/volume_material_json.hpp"

#include <stdexcept>

#include "model/json_numbers.hpp"

namespace pelk {

using nlohmann::json;
using namespace json_numbers;

namespace {

glm::vec3 readTensorTriple(const json& value) {
  // The size is settled before value[0] to value[2] are read, because indexing a const json array
  // past its end is undefined.
  if (!value.is_array() || value.size() != 3)
    throw std::runtime_error("Material tensor needs exactly three components");
  for (const json& entry : value)
    if (!entry.is_number()) throw std::runtime_error("Material tensor components must be numbers");
  return {readFloat(value[0]), readFloat(value[1]), readFloat(value[2])};
}

json floatTriple(const glm::vec3& v) {
  return json::array({writeFloat(v.x), writeFloat(v.y), writeFloat(v.z)});
}

}  // namespace

json principalTensorToJson(const PrincipalTensor& tensor) {
  return json{{"values", floatTriple(tensor.values)},
              {"axis", floatTriple(tensor.axis)},
              {"angle", writeFloat(tensor.angle)}};
}

PrincipalTensor principalTensorFromJson(const json& value) {
  PrincipalTensor tensor;
  // at() throws the JSON library's own exception when a key is absent, which is not a
  // std::runtime_error; no default stands in for a missing key.
  tensor.values = readTensorTriple(value.at("values"));
  tensor.axis = readTensorTriple(value.at("axis"));
  const json& angle = value.at("angle");
  if (!angle.is_number()) throw std::runtime_error("Material angle must be a number");
  tensor.angle = readFloat(angle);
  return tensor;
}

json volumeMaterialToJson(const VolumeMaterial& material) {
  return json{{"epsilon", principalTensorToJson(material.epsilon)},
              {"conductivity", principalTensorToJson(material.conductivity)},
              {"susceptibility", principalTensorToJson(material.susceptibility)},
              {"tauNs", writeFloat(material.tauNs)}};
}

VolumeMaterial volumeMaterialFromJson(const json& value) {
  VolumeMaterial material;
  material.epsilon = principalTensorFromJson(value.at("epsilon"));
  material.conductivity = principalTensorFromJson(value.at("conductivity"));
  material.susceptibility = principalTensorFromJson(value.at("susceptibility"));
  const json& tau = value.at("tauNs");
  if (!tau.is_number()) throw std::runtime_error("Relaxation time must be a number");
  material.tauNs = readFloat(tau);
  // Runs last because it needs every field filled in.
  material.validate();
  return material;
}

}  // namespace pelk
