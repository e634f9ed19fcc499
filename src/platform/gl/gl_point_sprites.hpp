#pragma once
// Points whose size the vertex stage writes (gl_PointSize), drawn from no vertex buffer: one
// vertex stage run and one rasterized square per point (gl_objects.cpp).

namespace pelk {

void drawGlPointSprites(int first, int count);

}  // namespace pelk
