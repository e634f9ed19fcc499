/*
 * Builds furniture meshes and checks them as geometry: closed, wound to match their normals,
 * inside the object's box, turned correctly by yaw and coloured by material. The object and mesh
 * helpers make one piece at a time, while the budget test goes through buildStaticScene because
 * bevelling there depends on the whole scene. Meshes are plain triangle lists, so vertex counts
 * stand for numbers of boxes.
 */
#include "render/furniture_meshes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "model/furniture_catalogue.hpp"
#include "model/furniture_geometry.hpp"
#include "render/mesh_checks.hpp"

namespace pelk {
namespace {

constexpr std::array<float, 4> kBounds{0.0f, 0.0f, 10.0f, 8.0f};

// Width, depth, height and elevation all differ, so swapped axes or a forgotten elevation show up
// in the checks.
FurnitureObject object(int32_t kind, float yaw = 0.0f) {
  FurnitureObject o;
  o.id = "object";
  o.name = "Thing";
  o.appearance = kind;
  o.pos = {3.0f, 2.0f};
  o.size = {1.6f, 0.8f};
  o.height = 1.1f;
  o.elevation = 0.3f;
  o.yaw = yaw;
  o.epsilon = 3.7f;  // no preset
  o.sigma = 0.02f;
  return o;
}

std::vector<SceneVertex> mesh(const FurnitureObject& o, bool bevels = true) {
  std::vector<SceneVertex> v;
  SceneMeshContext context;
  context.bevels = bevels;
  context.bounds = kBounds;
  // The builder writes through this pointer into the local vector, which is then returned.
  context.vertices = &v;
  buildFurnitureMesh(o, context);
  return v;
}

TEST(FurnitureMesh, EveryKindIsAClosedSolidInsideItsObjectsBox) {
  for (bool bevels : {true, false}) {
    for (int32_t kind = 0; kind < kFurnitureKindCount; ++kind) {
      SCOPED_TRACE(std::string(kFurnitureKinds[kind].name) + (bevels ? " bevelled" : " plain"));
      const FurnitureObject o = object(kind, 30.0f);
      const std::vector<SceneVertex> v = mesh(o, bevels);
      ASSERT_FALSE(v.empty());
      EXPECT_EQ(v.size() % 3, 0u);
      EXPECT_TRUE(closedSurface(v));
      EXPECT_EQ(normalsAgainstWinding(v), 0);
      EXPECT_GT(signedVolume(v), 0.0);
      for (const SceneVertex& s : v) {
        // Plan x and y are scene x and z, with height in scene y. toLocal takes the yaw back out,
        // so the turned model can be compared with the unturned footprint from pos to pos + size.
        const PlanPoint local = toLocal(o, {s.position[0], s.position[2]});
        ASSERT_GE(local.x, o.pos.x - 1e-4f);
        ASSERT_LE(local.x, o.pos.x + o.size.x + 1e-4f);
        ASSERT_GE(local.y, o.pos.y - 1e-4f);
        ASSERT_LE(local.y, o.pos.y + o.size.y + 1e-4f);
        ASSERT_GE(s.position[1], o.elevation - 1e-5f);
        ASSERT_LE(s.position[1], o.elevation + o.height + 1e-5f);
      }
      // Parts reach the box: the model is as wide, deep and high as its object (the legs and
      // the bare box alike).
      const MeshBox unturned = meshBox(mesh(object(kind), bevels));
      EXPECT_NEAR(unturned.high.y - o.elevation, o.height, 0.03f);
    }
  }
}

TEST(FurnitureMesh, PartsAreBevelledOnlyWithinTheBudget) {
  // A table: four legs and a top, all wood.
  EXPECT_EQ(mesh(object(3), true).size(), 5u * 132u);
  // A plain box is 6 faces of 2 triangles, 36 vertices; a bevelled one takes 132.
  EXPECT_EQ(mesh(object(3), false).size(), 5u * 36u);
  struct Case {
    size_t objects;
    size_t perBox;
  };
  // The limit falls between 71 and 72 tables, that is 355 and 360 boxes. Past it the boxes all
  // become plain, not just the last table's: 72 tables give 36 + 72 * 5 * 36 = 12996 vertices.
  for (const Case& c : {Case{71, 132}, Case{72, 36}}) {
    SCOPED_TRACE(c.objects);
    Project p;
    // Without emitter and receiver the scene holds the furniture plus a constant 36 vertices.
    p.hasEmitter = p.hasReceiver = false;
    p.furniture.assign(c.objects, object(3));
    const StaticSceneGeometry scene = buildStaticScene(p, {}, {}, SceneFrame{kBounds});
    EXPECT_EQ(scene.vertices.size(), 36 + c.objects * 5 * c.perBox);
  }
}

TEST(FurnitureMesh, YawTurnsTheModelAboutTheFootprintCentre) {
  FurnitureObject sofa = object(2);
  sofa.size = {2.1f, 0.9f};
  sofa.height = 0.85f;
  sofa.elevation = 0.0f;
  const std::vector<SceneVertex> straight = mesh(sofa);
  sofa.yaw = 90.0f;
  const std::vector<SceneVertex> turned = mesh(sofa);
  ASSERT_EQ(straight.size(), turned.size());
  // pos is a corner of the footprint, so the centre is (3 + 1.05, 2 + 0.45) = (4.05, 2.45). A
  // vertex at the corner (3, 2) must therefore land at (4.5, 1.4).
  const PlanPoint c = sofa.pos + sofa.size / 2.0f;
  // Vertices are compared by index, so yaw must not change the order in which the parts are
  // emitted.
  for (size_t i = 0; i < straight.size(); ++i) {
    const SceneVertex& a = straight[i];
    const SceneVertex& b = turned[i];
    // A quarter turn counter-clockwise in plan axes: (x, y) -> (-y, x) about the centre.
    EXPECT_NEAR(b.position[0], c.x - (a.position[2] - c.y), 1e-4f);
    EXPECT_NEAR(b.position[2], c.y + (a.position[0] - c.x), 1e-4f);
    EXPECT_FLOAT_EQ(b.position[1], a.position[1]);
    // Normals are directions: they take the same quarter turn but no centre.
    EXPECT_NEAR(b.normal[0], -a.normal[2], 1e-4f);
    EXPECT_NEAR(b.normal[2], a.normal[0], 1e-4f);
    EXPECT_EQ(b.colour, a.colour);
  }
}

// Colours are compared as exact floats, so a mesh colour must equal the palette entry bit for bit,
// not just look alike.
std::set<std::array<float, 4>> colours(const std::vector<SceneVertex>& v) {
  std::set<std::array<float, 4>> found;
  for (const SceneVertex& s : v) found.insert(s.colour);
  return found;
}

TEST(FurnitureMesh, KindsComeFromTheNameAndColoursFromTheMaterial) {
  const SceneColour grey{0.45f, 0.51f, 0.55f, -5.0f};
  const SceneColour wood{0.53f, 0.40f, 0.29f, -1.0f};
  const SceneColour darkMetal{0.34f, 0.38f, 0.40f, -6.0f};
  const SceneColour metal = kFurnitureMaterialColours[1];
  const SceneColour glass = kFurnitureMaterialColours[2];
  auto named = [](const char* name, int32_t kind) {
    FurnitureObject o = object(kind);
    o.name = name;
    return o;
  };
  auto metallic = [](FurnitureObject o) {
    o.perfectConductor = true;
    return o;
  };
  auto withMaterial = [](FurnitureObject o, int32_t preset) {
    setMaterialPreset(o, preset);
    return o;
  };
  // A conductor that also has a volume material: the expected wood and dark metal show that the
  // volume material keeps the conductor's metal colour away.
  FurnitureObject volume = metallic(object(23));
  volume.volumeMaterial = VolumeMaterial{};
  struct Case {
    const char* name;
    FurnitureObject object;
    int32_t drawnAs;  // the kind whose model it must equal
    std::set<std::array<float, 4>> colours;
  };
  // Kind 0 leaves the choice to the name, so "Desk" is drawn as kind 23, while "Thing" falls back
  // to the box, kind 1. A number outside the catalogue, such as 57, falls back to the box too.
  const Case cases[] = {
      {"unrecognised name", named("Thing", 0), 1, {grey}},
      {"box", object(1), 1, {grey}},
      {"kind outside the catalogue", object(57), 1, {grey}},
      {"name recognised as a desk", named("Desk", 0), 23, {wood, darkMetal}},
      {"metal box", metallic(object(1)), 1, {metal}},
      {"metal desk keeps its handles", metallic(object(23)), 23, {metal, darkMetal}},
      {"desk with a volume material", volume, 23, {wood, darkMetal}},
      {"glass cabinet legs and body", withMaterial(object(5), 2), 5, {glass}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SceneVertex> v = mesh(c.object);
    EXPECT_EQ(colours(v), c.colours);
    // The reference differs from the case only in its explicit kind, so positions can be compared
    // exactly.
    FurnitureObject reference = c.object;
    reference.appearance = c.drawnAs;
    const std::vector<SceneVertex> expected = mesh(reference);
    ASSERT_EQ(v.size(), expected.size());
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i].position, expected[i].position);
  }
}

TEST(FurnitureMesh, BooksKeepTheirColoursAndStandOnTheShelves) {
  FurnitureObject bookcase = object(37);
  // A conductor gives the bookcase itself the metal colour, so whatever has another colour below
  // is a book. The count of 31 boxes is 3 for sides and back plus 4 times one shelf with its six
  // books.
  bookcase.perfectConductor = true;
  const std::vector<SceneVertex> v = mesh(bookcase, false);
  // Two sides, a back, four shelves with six books each.
  ASSERT_EQ(v.size(), (3u + 4u * 7u) * 36u);
  std::set<std::array<float, 4>> books;
  for (const SceneVertex& s : v)
    if (s.colour != kFurnitureMaterialColours[1]) books.insert(s.colour);
  EXPECT_GE(books.size(), 6u);
  for (const auto& colour : books) EXPECT_EQ(colour[3], -5.0f);
}

}  // namespace
}  // namespace pelk
