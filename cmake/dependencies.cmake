# Every library comes from a Debian 12 package (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(PELK_SYS REQUIRED IMPORTED_TARGET
  sdl2 egl opengl gdk-pixbuf-2.0 poppler-cpp libavcodec libavformat libavutil libswscale
  cairo pangocairo libcrypto polyclipping glm x11)

# Debian ships Dear ImGui 1.86 as a static library that uses the system stb.
add_library(pelk_imgui INTERFACE)
target_include_directories(pelk_imgui SYSTEM INTERFACE /usr/include/imgui)
target_link_libraries(pelk_imgui INTERFACE imgui stb)

# The SDL2 platform backend is compiled from the package's installed example sources.
set(PELK_IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends)
add_library(pelk_imgui_sdl STATIC ${PELK_IMGUI_BACKENDS}/imgui_impl_sdl.cpp)
target_include_directories(pelk_imgui_sdl SYSTEM PUBLIC /usr/include/imgui/backends)
target_link_libraries(pelk_imgui_sdl PUBLIC pelk_imgui PkgConfig::PELK_SYS)
target_compile_options(pelk_imgui_sdl PRIVATE -w)
