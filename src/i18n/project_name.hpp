#pragma once
#include <string>

#include "model/project.hpp"

namespace pelk {

// The project's name as shown: the default name in the interface language, any other as typed.
std::string shownProjectName(const Project& project);

}  // namespace pelk
