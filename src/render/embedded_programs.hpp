#pragma once
// Programs of embedded shaders that the frames first need late (a radio map, a field, the local
// field's sprites): linked, and on a software device first drawn, ahead on the GL context's
// build worker, taken when the frames first draw them.
#include <string_view>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct GlContext;
struct ProgramFirstDraw;  // render/program_first_draws.hpp

// A vertex and a pixel entry point of one shader file ("vs_5_0" and "ps_5_0"), or, with no pixel
// entry, one compute entry ("cs_5_0"); and how a software device's pass first draws it, which
// the build worker draws ahead, if it does.
struct EmbeddedProgram {
  std::string_view file;
  std::string_view first;
  std::string_view pixel;
  const ProgramFirstDraw* firstDraw = nullptr;
};

// As the 3D radio map's layer is marched and blended over the scene, the 2D field's surface
// drawn and the local field's sprites placed on a software device (embedded_programs.cpp).
extern const ProgramFirstDraw kRadioMapLayerFirstDraw;
extern const ProgramFirstDraw kRadioMapUpsampleFirstDraw;
extern const ProgramFirstDraw kFieldSurfaceFirstDraw;
extern const ProgramFirstDraw kVolumeSpriteListFirstDraw;

// The programs linked ahead when the window starts.
inline constexpr EmbeddedProgram kRadioMapViewProgram{"shaders/radio_map_view.glsl", "VS", "PS"};
inline constexpr EmbeddedProgram kRadioMapLayerProgram{"shaders/radio_map_view.glsl", "MarchLayer",
                                                       "", &kRadioMapLayerFirstDraw};
inline constexpr EmbeddedProgram kRadioMapUpsampleProgram{"shaders/radio_map_view.glsl", "VS",
                                                          "Upsample", &kRadioMapUpsampleFirstDraw};
inline constexpr EmbeddedProgram kFieldSurfaceProgram{"shaders/field_surface.glsl", "VS", "PS",
                                                      &kFieldSurfaceFirstDraw};
inline constexpr EmbeddedProgram kFlatFieldSurfaceProgram{"shaders/field_surface.glsl", "FlatVS",
                                                          "PS", &kFieldSurfaceFirstDraw};
inline constexpr EmbeddedProgram kVolumeViewProgram{"shaders/volume_view.glsl", "VS", "PS"};
inline constexpr EmbeddedProgram kVolumeViewportProgram{"shaders/volume_viewport.glsl", "VS", "PS"};
inline constexpr EmbeddedProgram kVolumeSpriteListProgram{"shaders/volume_viewport.glsl", "ListVS",
                                                          "ListPS", &kVolumeSpriteListFirstDraw};
// In the worker's order: the quick first draws before the radio map's long march, then the
// programs that are only linked.
inline constexpr EmbeddedProgram kLateScenePrograms[] = {
    kFlatFieldSurfaceProgram, kFieldSurfaceProgram, kVolumeSpriteListProgram,
    kRadioMapUpsampleProgram, kRadioMapLayerProgram, kRadioMapViewProgram,
    kVolumeViewProgram,       kVolumeViewportProgram};

// Hands every program of kLateScenePrograms to the context's build worker.
void startLateScenePrograms(GlContext& context);

void startEmbeddedProgramBuild(GlContext& context, const EmbeddedProgram& program);
// The worker's build when one was started (waiting for it if it still runs), else built at once;
// without a context (nullptr) always at once.
GlProgram takeEmbeddedProgram(GlContext* context, const EmbeddedProgram& program);

}  // namespace pelk
