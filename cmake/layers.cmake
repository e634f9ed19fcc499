# One library per layer, each linking only the layers below it. Sources are found by folder, so a
# new topic file needs no edit here. In the core folders, files named *_gpu.cpp hold the GPU parts
# and belong to pelk_gpu. Within the core the document model stands below the engines, which may
# include one another.
set(PELK_MODEL_FOLDERS model)
set(PELK_ENGINE_FOLDERS profiling materials radio files i18n volume field2d studies export)
set(PELK_CORE_FOLDERS ${PELK_MODEL_FOLDERS} ${PELK_ENGINE_FOLDERS})
set(PELK_GPU_FOLDERS render solver)
# The interface layer from the bottom up: the interface library's context, skin and remembered
# sections that the widgets use, the application's state and commands, the panels, the validation
# runs. The process shell (entry, main loop, interface set-up) sits above them all.
set(PELK_UI_FOLDERS interface app ui validation)
set(PELK_SHELL_FOLDERS shell)

function(pelk_sources out)
  set(files)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A layer library with no sources yet still links, through an empty translation unit.
function(pelk_layer name)
  set(sources ${ARGN})
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

pelk_sources(platform_sources platform)
pelk_sources(core_all ${PELK_CORE_FOLDERS})
set(core_sources ${core_all})
list(FILTER core_sources EXCLUDE REGEX "_gpu\\.cpp$")
set(core_gpu_sources ${core_all})
list(FILTER core_gpu_sources INCLUDE REGEX "_gpu\\.cpp$")
pelk_sources(gpu_sources ${PELK_GPU_FOLDERS})
pelk_sources(ui_sources ${PELK_UI_FOLDERS})
pelk_sources(shell_sources ${PELK_SHELL_FOLDERS})
list(FILTER shell_sources EXCLUDE REGEX "src/shell/main\\.cpp$")

pelk_layer(pelk_platform ${platform_sources} ${PELK_ICON_SOURCE})
target_link_libraries(pelk_platform PUBLIC PkgConfig::PELK_SYS nlohmann_json::nlohmann_json
  fmt::fmt Threads::Threads pelk_imgui_sdl)

pelk_layer(pelk_core ${core_sources})
# The CPU field steppers are the reference of the GPU kernels and the engine without a GPU:
# vectorised (-O3), never with contracted multiply-adds whatever the target flags, and with
# selects instead of branches (-fno-trapping-math only drops floating-point exception flags; the
# values stay bit for bit those of the written order).
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/src/field2d/scalar_update.cpp
  ${CMAKE_SOURCE_DIR}/src/field2d/electromagnetic_update.cpp
  ${CMAKE_SOURCE_DIR}/src/volume/tensor_operator_3d.cpp
  ${CMAKE_SOURCE_DIR}/src/solver/volume_cpu_update.cpp
  ${CMAKE_SOURCE_DIR}/src/solver/volume_cpu_engine.cpp
  ${CMAKE_SOURCE_DIR}/src/solver/volume_cpu_tensor.cpp
  ${CMAKE_SOURCE_DIR}/src/solver/volume_cpu_reference.cpp
  ${CMAKE_SOURCE_DIR}/src/solver/volume_source_record.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off;-fno-trapping-math")
# The ray model tests walls in lanes of four, or eight in its AVX2 versions, with the operations of
# its scalar tests, and takes logarithms, complex roots and quotients in the runtime's own
# operations: never with contracted multiply-adds, so that every lane and every inlined operation
# keeps the scalar result. The eight-lane helpers are always inlined, so the ABI note on AVX
# vectors does not apply.
# The antenna patterns that the project holds are sampled by the ray model with the same rules.
file(GLOB radio_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/radio/*.cpp)
set_source_files_properties(${radio_sources} ${CMAKE_SOURCE_DIR}/src/model/antenna_pattern.cpp
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-Wno-psabi")
# The least-squares solve of the wavefront fits runs up to 34 times a fit: vectorised, in the
# written order.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/studies/wavefront_basis.cpp PROPERTIES
  COMPILE_OPTIONS "-O3;-ffp-contract=off;-fno-trapping-math")
target_link_libraries(pelk_core PUBLIC pelk_platform)

pelk_layer(pelk_gpu ${gpu_sources} ${core_gpu_sources})
target_link_libraries(pelk_gpu PUBLIC pelk_core pelk_imgui)
if(TARGET pelk_shader_table)
  target_link_libraries(pelk_gpu PUBLIC pelk_shader_table)
endif()

pelk_layer(pelk_ui ${ui_sources})
# The brochure capture writes into the source tree's brochure folder.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ui/brochure_capture.cpp PROPERTIES
  COMPILE_DEFINITIONS PELK_BROCHURE_FOLDER="${CMAKE_SOURCE_DIR}/docs/brochure-1.1-fr")
target_link_libraries(pelk_ui PUBLIC pelk_gpu)

pelk_layer(pelk_shell ${shell_sources})
target_link_libraries(pelk_shell PUBLIC pelk_ui)

add_executable(pelk ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
target_link_libraries(pelk PRIVATE pelk_shell)
# PELK runs from its build folder, beside its samples and help documents.
set_target_properties(pelk PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The help window reads its documents from docs/ beside the program.
add_custom_target(pelk_docs ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs ${CMAKE_BINARY_DIR}/docs)
