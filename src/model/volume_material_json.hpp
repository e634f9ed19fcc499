#pragma once
#include <nlohmann/json.hpp>

#include "model/volume_material.hpp"

// The JSON value of a volume material, as the project file and the geometry fingerprints of the
// local regions write it.
namespace pelk {

nlohmann::json principalTensorToJson(const PrincipalTensor& tensor);
PrincipalTensor principalTensorFromJson(const nlohmann::json& value);
nlohmann::json volumeMaterialToJson(const VolumeMaterial& material);
// Reads a material and checks it with `VolumeMaterial::validate`.
VolumeMaterial volumeMaterialFromJson(const nlohmann::json& value);

}  // namespace pelk
