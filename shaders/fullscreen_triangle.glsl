// The vertex stage of one triangle that covers the target: vertex v = 0, 1, 2 at (u, w) =
// (0, 0), (2, 0), (0, 2), w counted from the top, drawn without vertex input.
layout(location = 0) out vec2 uv;

void main() {
  const uint v = uint(gl_VertexID);
  uv = vec2(float(2u * (v & 1u)), float(v & 2u));
  gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}
