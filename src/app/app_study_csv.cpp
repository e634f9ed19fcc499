#include <stdexcept>

#include "app/app.hpp"
#include "files/study_csv.hpp"

namespace pelk {

// The accuracy study and the radiation measurement of the local volume are not part of this
// build, so no comparison and no measurement can be complete: both refuse and write nothing.
void App::saveGridComparisonCsv(const std::filesystem::path&) {
  throw std::runtime_error("Complete a two-grid comparison before saving it");
}

void App::saveFarFieldCsv(const std::filesystem::path&) {
  throw std::runtime_error("Complete the radiation measurement before exporting far-field cuts");
}

}  // namespace pelk
