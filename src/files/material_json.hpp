#pragma once
#include <nlohmann/json.hpp>

#include <vector>

#include "materials/tensor_interface.hpp"
#include "studies/surface_quadrature.hpp"
#include "volume/volume_grid.hpp"

// The small JSON forms that saved local-volume grids and combined fields share. Readers start
// from the defaults and take each present key; a present value must have its JSON type and an
// array at least its stated length (the JSON library's errors otherwise).
namespace pelk {

// {"diagonal": [xx, yy, zz], "offDiagonal": [xy, xz, yz]}; {} reads as the identity.
nlohmann::json symmetricTensorToJson(const SymmetricTensor& tensor);
SymmetricTensor symmetricTensorFromJson(const nlohmann::json& value);

// {"susceptibility": tensor, "tauNs": ns}; a missing susceptibility is zero, a missing time 1 ns.
nlohmann::json debyePolesToJson(const std::vector<DebyePole>& poles);
std::vector<DebyePole> debyePolesFromJson(const nlohmann::json& array);

// {"epsilon": [3], "sigma": [3], "conductor": mask, "debye": [8 x [3]]}.
nlohmann::json cellRecordToJson(const VolumeCellMaterial& record);
VolumeCellMaterial cellRecordFromJson(const nlohmann::json& value);
// A JSON array of cell records, in order.
std::vector<VolumeCellMaterial> cellRecordsFromJson(const nlohmann::json& array);

// A sample as 12 numbers: Ex re, Ex im, Ey re, Ey im, Ez re, Ez im, then the same of H.
nlohmann::json savedFieldSampleToJson(const VolumePhasor& sample);
// Each element exactly 12 finite numbers, else "Invalid saved field vector." or "Nonfinite
// saved field.".
std::vector<VolumePhasor> savedFieldSamplesFromJson(const nlohmann::json& array);

}  // namespace pelk
