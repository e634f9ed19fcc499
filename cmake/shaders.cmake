# GLSL sources in shaders/ are compiled to SPIR-V at build time and embedded in the program.
# (Filled in with the GPU foundation.)
