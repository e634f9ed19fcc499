# GLSL sources in shaders/ are compiled to SPIR-V at build time and embedded in the program as the
# shader table. shaders/shader_table.txt lists the rows in table order: file, entry, profile. Each
# row compiles its file once, with ENTRY_<entry> defined, for the stage its profile names. A GLSL
# error fails the build; nothing is compiled at run time.
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)

set(PELK_SHADER_DIR ${CMAKE_SOURCE_DIR}/shaders)
set(PELK_SHADER_MANIFEST ${PELK_SHADER_DIR}/shader_table.txt)
set(PELK_SHADER_OUT ${CMAKE_BINARY_DIR}/shaders)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELK_SHADER_MANIFEST})

file(STRINGS ${PELK_SHADER_MANIFEST} pelk_shader_lines)
set(pelk_shader_headers)
set(pelk_shader_includes "")
set(pelk_shader_rows "")
set(row 0)
foreach(line ${pelk_shader_lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "shader_table.txt: expected 'file entry profile' in: ${line}")
  endif()
  list(GET fields 0 file)
  list(GET fields 1 entry)
  list(GET fields 2 profile)
  if(profile MATCHES "^cs_")
    set(stage comp)
  elseif(profile MATCHES "^vs_")
    set(stage vert)
  elseif(profile MATCHES "^ps_")
    set(stage frag)
  elseif(profile MATCHES "^gs_")
    set(stage geom)
  else()
    message(FATAL_ERROR "shader_table.txt: unknown profile ${profile}")
  endif()
  if(NOT EXISTS ${PELK_SHADER_DIR}/${file})
    message(FATAL_ERROR "shader_table.txt: no shaders/${file}")
  endif()
  set(header ${PELK_SHADER_OUT}/row_${row}.h)
  add_custom_command(
    OUTPUT ${header}
    # The validator names every file it reads on stdout; that is shown only when it fails.
    COMMAND sh -c "\"$0\" \"$@\" > \"${header}.log\" || { cat \"${header}.log\"; exit 1; }"
            ${GLSLANG_VALIDATOR} -G -S ${stage} -DENTRY_${entry}=1 -I${PELK_SHADER_DIR}
            --vn pelk_spirv_row_${row} --depfile ${header}.d -o ${header} ${PELK_SHADER_DIR}/${file}
    DEPENDS ${PELK_SHADER_DIR}/${file}
    DEPFILE ${header}.d
    COMMENT "SPIR-V ${file} ${entry} ${profile}"
    VERBATIM)
  list(APPEND pelk_shader_headers ${header})
  string(APPEND pelk_shader_includes "#include \"row_${row}.h\"\n")
  string(APPEND pelk_shader_rows
    "  {\"${file}\", \"${entry}\", \"${profile}\", reinterpret_cast<const std::uint8_t*>(pelk_spirv_row_${row}), sizeof(pelk_spirv_row_${row})},\n")
  math(EXPR row "${row} + 1")
endforeach()

set(pelk_table_source ${PELK_SHADER_OUT}/shader_table.cpp)
file(CONFIGURE OUTPUT ${pelk_table_source} CONTENT
"// Generated from shaders/shader_table.txt; do not edit.
#include <cstdint>
#include \"render/embedded_shaders.hpp\"

${pelk_shader_includes}
namespace pelk {

const EmbeddedShader kEmbeddedShaders[] = {
${pelk_shader_rows}};
const std::size_t kEmbeddedShaderCount = sizeof(kEmbeddedShaders) / sizeof(kEmbeddedShaders[0]);

}  // namespace pelk
")

add_library(pelk_shader_table STATIC ${pelk_table_source} ${pelk_shader_headers})
target_include_directories(pelk_shader_table PRIVATE ${CMAKE_SOURCE_DIR}/src ${PELK_SHADER_OUT})
