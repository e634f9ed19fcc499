#version 450
// Check kernel of the GPU foundation: y[i] = (scale * x[i] + offset) * x[i] for i < count.
// Bindings: uniform block 0 = CheckConstants (16 bytes), storage 0 = x, storage 1 = y.

#ifdef ENTRY_Check
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(std140, binding = 0) uniform CheckConstants {
  float scale;
  float offset;
  uint count;
  uint padding;
};
layout(std430, binding = 0) readonly buffer Inputs { float x[]; };
layout(std430, binding = 1) writeonly buffer Outputs { float y[]; };

void main() {
  const uint i = gl_GlobalInvocationID.x;
  if (i >= count) return;
  precise float scaled = scale * x[i];
  precise float shifted = scaled + offset;
  precise float result = shifted * x[i];
  y[i] = result;
}
#endif
