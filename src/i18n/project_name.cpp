/*
 * Translates the name only when it equals kUntitledProjectName and copies other names unchanged.
 */
#include "i18n/project_name.hpp"

#include "i18n/translation.hpp"

namespace pelk {

std::string shownProjectName(const Project& project) {
  if (project.name == kUntitledProjectName) return translate(kUntitledProjectName);
  return project.name;
}

}  // namespace pelk
