#pragma once
#include <nlohmann/json_fwd.hpp>

namespace pelk {

// Equality of two entries of `elementGeometryMap`: JSON equality, except that a comparison
// involving a NaN counts as no difference.
bool sameGeometry(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace pelk
