# The window icons: PNG files in icons/ (drawn by tools/make_icons.cpp), embedded in the port layer
# as bytes and decoded at start-up.
set(PELK_ICON_DIR ${CMAKE_SOURCE_DIR}/icons)
set(PELK_ICON_SOURCE ${CMAKE_BINARY_DIR}/icons/application_icons.cpp)
set(pelk_icon_arrays "")
foreach(icon large small)
  set(file ${PELK_ICON_DIR}/application-${icon}.png)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "no icons/application-${icon}.png: run pelk_make_icons")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND pelk_icon_arrays "const std::uint8_t k_${icon}[] = {${bytes}};\n")
endforeach()
file(CONFIGURE OUTPUT ${PELK_ICON_SOURCE} CONTENT
"// Generated from icons/*.png; do not edit.
#include \"platform/window/application_icons.hpp\"

namespace pelk {
namespace {
${pelk_icon_arrays}}  // namespace

const std::span<const std::uint8_t> kEmbeddedLargeIcon(k_large);
const std::span<const std::uint8_t> kEmbeddedSmallIcon(k_small);

}  // namespace pelk
")
