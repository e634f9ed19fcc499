#pragma once
// GL entry points for the files of src/platform/gl only. GLVND's libOpenGL exports the core
// functions; the few it lacks are fetched from the context's loader when it is created.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace pelk::gl {

extern PFNGLSPECIALIZESHADERPROC specializeShader;
// GL_ARB_parallel_shader_compile: the driver builds programs on its own threads.
extern bool parallelShaderCompile;

// Fills the pointers above; getProc is eglGetProcAddress or SDL_GL_GetProcAddress.
void loadGlExtensions(void* (*getProc)(const char*));

}  // namespace pelk::gl
