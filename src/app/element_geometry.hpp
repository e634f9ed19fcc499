#pragma once
#include <nlohmann/json_fwd.hpp>

namespace pelk {

struct Project;

// Each element's identifier to its geometry, for telling a change of shape from other edits.
nlohmann::json elementGeometryMap(const Project& project);

// Equality of two entries of `elementGeometryMap`: JSON equality, except that a comparison
// involving a NaN counts as no difference.
bool sameGeometry(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace pelk
