#version 450
// The interface: vertices in pixels, projected by the backend's orthographic matrix; colour times
// the texture (the font atlas or an image).
// Bindings: uniform block 0 = projection (64 bytes, row-major), sampler 0 = texture;
// attributes 0 = position, 1 = uv, 2 = colour (unsigned bytes, normalised).

#ifdef ENTRY_VS
layout(std140, binding = 0) uniform Projection {
  layout(row_major) mat4 projection;
};
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outUv;
void main() {
  // Row-vector convention: x * row0 + y * row1 + row3.
  gl_Position = vec4(inPosition, 0.0, 1.0) * projection;
  outColor = inColor;
  outUv = inUv;
}
#endif

#ifdef ENTRY_PS
layout(binding = 0) uniform sampler2D surface;
layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inUv;
layout(location = 0) out vec4 outColor;
void main() { outColor = inColor * texture(surface, inUv); }
#endif
