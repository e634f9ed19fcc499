#pragma once
#include "model/project.hpp"

namespace pelk {

// The single statement of what a valid project is. Checks the rules in a fixed order and throws
// std::runtime_error with the first violated rule's sentence (shown to the user after
// translation); the project is not changed.
void validateProject(const Project& project);

}  // namespace pelk
