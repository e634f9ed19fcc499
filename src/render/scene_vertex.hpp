#pragma once
#include <array>
#include <cstddef>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

// The vertex of every scene draw: 48 bytes.
struct SceneVertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 4> colour{};
  std::array<float, 2> uv{};
};
static_assert(sizeof(SceneVertex) == 48);
static_assert(offsetof(SceneVertex, normal) == 12);
static_assert(offsetof(SceneVertex, colour) == 24);
static_assert(offsetof(SceneVertex, uv) == 40);

// Attribute locations of the scene shaders: 0 position, 1 normal, 2 colour, 3 texture coordinate.
inline constexpr GlVertexAttribute kSceneVertexAttributes[] = {
    {0, 3, GlAttributeType::float32, offsetof(SceneVertex, position)},
    {1, 3, GlAttributeType::float32, offsetof(SceneVertex, normal)},
    {2, 4, GlAttributeType::float32, offsetof(SceneVertex, colour)},
    {3, 2, GlAttributeType::float32, offsetof(SceneVertex, uv)},
};

}  // namespace pelk
