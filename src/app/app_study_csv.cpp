#include <stdexcept>

#include "app/app.hpp"
#include "files/study_csv.hpp"

namespace pelk {

// The accuracy study of the local volume is not part of this build, so no comparison can be
// complete: the save refuses and writes nothing.
void App::saveGridComparisonCsv(const std::filesystem::path&) {
  throw std::runtime_error("Complete a two-grid comparison before saving it");
}

}  // namespace pelk
