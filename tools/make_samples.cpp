// Writes the sample library of examples/showcase (its projects and "catalog.json"), the furnished
// house examples/maison.pelk, the antenna file examples/analytic-antenna.json and, from the
// samples, the presentation campaign demonstrations/video-presentation-pelk beside the examples
// folder. Every project is built through the model, checked by validateProject and written by the
// project writer, so the shipped files always match the current format.
// Usage: pelk_make_samples <examples folder>; pelk_make_samples --campaign <examples folder>
// writes only the campaign, from the samples already there.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "files/settings_json.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/identifiers.hpp"
#include "presentation_campaign.hpp"
#include "studies/project_validation.hpp"
#include "radio/radio_map_settings.hpp"
#include "radio/radio_map_settings_json.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pelk {
namespace {

// Unscoped, so the names pass straight to the int32_t material parameters below. The numbers end
// up in Wall::material and so in the saved projects: renumbering an entry changes what the written
// walls are made of.
enum Material : int32_t { plaster = 0, brick = 1, concrete = 2, glass = 3, wood = 4 };

// A plan drawn room by room; each call adds one element to the project.
struct Plan {
  // Public on purpose: several samples edit the project directly after a builder has run, for
  // example to move the first router instead of adding another.
  Project project;
  // Counts the calls of router(), not the sources in the project. It decides whether the next
  // router becomes the primary source, and it gives the colour index. After project has been
  // replaced as a whole the count is still 0, so a router() call would then overwrite the primary
  // source that came with it.
  int32_t emitters = 0;
  // The same kind of count for receiver(): 0 means that the next receiver fills currentReceiver.
  int32_t receivers = 0;

  // Both flags are cleared so that a plan has an emitter or a receiver just when router() or
  // receiver() has filled one; a scene that calls neither is saved without them.
  explicit Plan(std::string name) {
    project.name = std::move(name);
    project.hasEmitter = false;
    project.hasReceiver = false;
  }

  // Appends a wall and returns its index in project.walls, which is what opening() takes as host.
  // The index stays good because walls are added at the end and none is removed. Some samples also
  // name a wall by this index in their options ("wall": 4), so adding a wall earlier in a builder
  // shifts the wall that those studies point at.
  int32_t wall(PlanPoint a, PlanPoint b, int32_t material, float thickness = 0.12f,
               float height = 2.7f) {
    Wall w;
    w.id = newUuid();
    w.a = a;
    w.b = b;
    w.material = material;
    w.thickness = thickness;
    w.height = height;
    project.walls.push_back(std::move(w));
    // Taken after the push: the first wall of a plan gets 0.
    return int32_t(project.walls.size()) - 1;
  }

  // Four outer walls, anticlockwise from the low corner; the first one's index.
  int32_t box(PlanPoint low, PlanPoint high, int32_t material, float thickness = 0.25f,
              float height = 2.7f) {
    // The four walls get consecutive indices, so callers write o + 1 to o + 3 for the rest: o is
    // the low-y side, o + 1 the high-x side, o + 2 the high-y side and o + 3 the low-x side. Each
    // starts where the one before ends, so o + 2 runs toward falling x and o + 3 toward falling y,
    // and a position along them counts from that end.
    const int32_t first = wall(low, {high.x, low.y}, material, thickness, height);
    wall({high.x, low.y}, high, material, thickness, height);
    wall(high, {low.x, high.y}, material, thickness, height);
    wall({low.x, high.y}, low, material, thickness, height);
    return first;
  }

  // Center is a fraction of the wall's length measured from its point a, while width is in metres.
  // On a wall from x = 0 to x = 10, center 0.25 with width 0.9 covers x = 2.05 to 2.95.
  void opening(int32_t host, float center, float width, bool window, bool open) {
    Opening o;
    o.id = newUuid();
    // The opening keeps the wall's id, not its index. at() throws on an index that no wall has,
    // which ends the program with an error rather than writing an opening without a host.
    o.wall = project.walls.at(host).id;
    o.center = center;
    o.width = width;
    o.window = window;
    o.open = open;
    // A window runs from 0.9 m to 2.2 m above the floor, a door from the floor to 2.05 m. Walls
    // that carry openings have to be at least that high; the lowest such wall here is 2.3 m and
    // has a door.
    o.bottom = window ? 0.9f : 0.0f;
    o.height = window ? 1.3f : 2.05f;
    project.openings.push_back(std::move(o));
  }
  // The state comes before the width, so a door of another width has to spell out open as well:
  // door(0, 0.5f, true, 1.5f). In window() the third argument is already the width.
  void door(int32_t host, float center, bool open = true, float width = 0.9f) {
    opening(host, center, width, false, open);
  }
  // Windows are stored as closed; none of the builders opens one.
  void window(int32_t host, float center, float width = 1.2f) {
    opening(host, center, width, true, false);
  }

  // A catalogue object centred at c, turned by yaw degrees.
  void item(std::string_view kindName, PlanPoint c, float yaw = 0.0f, std::string name = {}) {
    // Stays -1 when no catalogue entry has this exact, case-sensitive name. The loop does not stop
    // at a match, so the last of two equal names would win.
    int32_t kind = -1;
    for (int32_t k = 0; k < kFurnitureKindCount; ++k)
      if (kindName == kFurnitureKinds[k].name) kind = k;
    // Catches the -1 of a failed search and also refuses the catalogue's entries 0 and 1, which
    // cannot be placed by name. A misspelt name in a builder therefore stops the run instead of
    // leaving the object out.
    if (kind < 2) throw std::runtime_error("Unknown furniture kind " + std::string(kindName));
    FurnitureObject o;
    o.id = newUuid();
    o.name = name.empty() ? std::string(kindName) : std::move(name);
    // The object starts as a 1 x 1 m square, and pos is its low corner, hence the half metre taken
    // off c: for c = (1.8, 6.6) pos is (1.3, 6.1). Size and pos are set before setKind so that it
    // is handed an object already centred on c.
    o.size = {1.0f, 1.0f};
    o.pos = c - glm::vec2(0.5f);
    setKind(o, kind);
    // Set after setKind, so the caller's angle is the one that stays.
    o.yaw = yaw;
    project.furniture.push_back(std::move(o));
  }

  // A plain dielectric block of a square footprint centred at c.
  void block(PlanPoint c, float side, float height, float epsilon, float sigma,
             std::string name) {
    // Goes without setKind: size, height, permittivity and conductivity come from the caller, and
    // the kind stays at the default of FurnitureObject.
    FurnitureObject o;
    o.id = newUuid();
    o.name = std::move(name);
    o.size = {side, side};
    // As in item(), pos is the low corner: a block of side 0.0625 centred at x = 2.5 starts at x =
    // 2.46875.
    o.pos = c - glm::vec2(0.5f * side);
    o.height = height;
    o.epsilon = epsilon;
    o.sigma = sigma;
    project.furniture.push_back(std::move(o));
  }

  void router(PlanPoint p, std::string name, float height = 1.8f, float frequency = 2.4f) {
    // The project keeps one primary source and a list of extra ones. The first call fills the
    // primary and sets hasEmitter, later calls append to the list, so the order of the calls
    // decides which router is the primary.
    Source s;
    s.pos = p;
    s.height = height;
    s.frequency = frequency;
    s.name = std::move(name);
    // Read before the count goes up: the first router gets colour 0, the second 1.
    s.color = emitters;
    if (emitters == 0) {
      // A fixed id, the same in each project built this way; extra sources get a fresh one so that
      // they cannot clash with it or with each other.
      s.id = "primary";
      project.primarySource = std::move(s);
      project.hasEmitter = true;
    } else {
      s.id = newUuid();
      project.extraSources.push_back(std::move(s));
    }
    ++emitters;
  }

  void receiver(PlanPoint p, std::string name, float height = 1.2f) {
    // Mirrors router(): the first call fills currentReceiver under a fixed id and sets
    // hasReceiver, later ones go to extraReceivers with ids of their own. The plan position and
    // the height are joined into one 3D position here, whereas a source keeps them apart.
    Receiver r;
    r.position = {p.x, p.y, height};
    r.name = std::move(name);
    if (receivers == 0) {
      r.id = "receiver";
      project.currentReceiver = std::move(r);
      project.hasReceiver = true;
    } else {
      r.id = newUuid();
      project.extraReceivers.push_back(std::move(r));
    }
    ++receivers;
  }

  void roomName(PlanPoint p, std::string text) {
    PlanNote note;
    note.id = newUuid();
    note.text = std::move(text);
    note.pos = p;
    // Marks the note as the name of a room, as opposed to a free remark on the plan.
    note.room = true;
    project.notes.push_back(std::move(note));
  }
};

// ---- Homes ------------------------------------------------------------------------------------

// A two-bedroom flat of 11 x 8 m: living room, kitchen, two bedrooms, bathroom and hall.
Plan flat(std::string name, int32_t outer, int32_t inner) {
  // The order of the walls is part of what the samples rely on: 0 to 3 are the outer walls, 4 is
  // the hallway partition, then come the bedroom wall, the split and the bathroom wall.
  // "05-partition-uncertainty" studies wall 4.
  Plan p(std::move(name));
  const int32_t o = p.box({0, 0}, {11, 8}, outer);
  p.window(o, 0.25f, 1.6f);
  p.window(o, 0.75f);
  p.window(o + 2, 0.3f, 1.6f);
  p.door(o + 3, 0.3f, false, 1.0f);
  // Runs the full depth of 8 m, so its doors at 0.35 and 0.8 sit at y = 2.8 and y = 6.4, one on
  // each side of the bedroom wall at y = 4.2.
  const int32_t hall = p.wall({4.5f, 0}, {4.5f, 8}, inner);
  p.door(hall, 0.35f);
  p.door(hall, 0.8f);
  // Starts at x = 4.5 and is 6.5 m long: the door at 0.2 is centred at x = 5.8, not at a fifth of
  // the whole flat.
  const int32_t bedrooms = p.wall({4.5f, 4.2f}, {11, 4.2f}, inner);
  p.door(bedrooms, 0.2f);
  const int32_t split = p.wall({8.0f, 0}, {8.0f, 4.2f}, inner);
  p.door(split, 0.7f);
  const int32_t bath = p.wall({8.0f, 4.2f}, {8.0f, 8}, inner);
  p.door(bath, 0.25f);
  p.item("Sofa", {1.8f, 6.6f});
  p.item("Coffee table", {1.8f, 5.5f});
  p.item("Television", {1.8f, 4.1f});
  p.item("Table", {2.4f, 1.8f});
  p.item("Fridge", {0.6f, 0.6f});
  p.item("Kitchen base cabinet", {1.3f, 0.5f});
  p.item("Oven", {1.9f, 0.5f});
  p.item("Bed", {6.2f, 2.0f});
  p.item("Bedside table", {5.1f, 1.2f});
  // Named apart from the other bed, which would otherwise carry the same catalogue name.
  p.item("Bed", {9.5f, 2.0f}, 0.0f, "Guest bed");
  p.item("Desk", {6.2f, 7.3f});
  p.item("Bathtub", {9.2f, 6.7f}, 90.0f);
  p.item("Washbasin", {10.5f, 4.7f});
  p.router({3.9f, 4.2f}, "Router");
  // The three receiver positions are repeated as the targets of "06-router-hallway"; moving one
  // here without the other makes that search serve a spot where no receiver stands.
  p.receiver({6.0f, 3.0f}, "Bedroom phone");
  p.receiver({9.5f, 6.0f}, "Bathroom phone");
  p.receiver({1.8f, 6.0f}, "Living room laptop");
  p.roomName({2.2f, 3.0f}, "Living room");
  p.roomName({6.2f, 3.4f}, "Bedroom");
  p.roomName({9.6f, 3.4f}, "Guest room");
  p.roomName({6.2f, 5.8f}, "Study");
  return p;
}

// A single-storey family house of 14 x 10 m with a garage at one end.
Plan house(std::string name) {
  Plan p(std::move(name));
  // Outer walls 0 to 3. The garage wall that follows is wall 4 and cuts the plan at x = 10.5,
  // leaving a garage 3.5 m wide.
  const int32_t o = p.box({0, 0}, {14, 10}, brick, 0.3f);
  p.window(o, 0.2f, 1.8f);
  p.window(o, 0.55f);
  p.window(o + 2, 0.25f, 1.8f);
  p.window(o + 2, 0.7f);
  p.door(o + 3, 0.5f, false, 1.0f);
  const int32_t garage = p.wall({10.5f, 0}, {10.5f, 10}, concrete, 0.2f);
  // Closed, so between the house and the garage the wall is broken by a shut door and not by a
  // free gap.
  p.door(garage, 0.3f, false);
  const int32_t corridor = p.wall({0, 5.5f}, {10.5f, 5.5f}, plaster);
  // The corridor wall is 10.5 m long and has three rooms of 3.5 m behind it. The doors at 0.15,
  // 0.5 and 0.85 land at about x = 1.6, 5.25 and 8.9, one to each room.
  p.door(corridor, 0.15f);
  p.door(corridor, 0.5f);
  p.door(corridor, 0.85f);
  p.wall({3.5f, 5.5f}, {3.5f, 10}, plaster);
  p.wall({7.0f, 5.5f}, {7.0f, 10}, plaster);
  p.wall({5.0f, 0}, {5.0f, 3.0f}, plaster);
  // Has to stay the first item: run() renames furniture[0] for the French-named house and expects
  // the sofa there.
  p.item("Sofa", {2.0f, 4.2f});
  p.item("Kitchen island", {7.5f, 2.5f});
  p.item("Fridge", {10.0f, 0.6f});
  p.item("Dishwasher", {9.2f, 0.5f});
  p.item("Table", {2.5f, 1.8f});
  p.item("Bed", {1.8f, 8.2f});
  p.item("Bed", {5.2f, 8.2f}, 0.0f, "Child bed");
  p.item("Shower", {9.9f, 9.4f});
  p.item("Toilet", {7.6f, 9.5f});
  p.item("Metal storage rack", {13.2f, 2.0f}, 90.0f);
  p.item("Washing machine", {13.4f, 9.4f});
  p.router({5.2f, 3.2f}, "Router");
  p.receiver({1.8f, 7.4f}, "Main bedroom");
  p.receiver({5.2f, 7.4f}, "Child room");
  // Stands beyond the concrete wall at x = 10.5, while the router is at x = 5.2, so the straight
  // path between them crosses that wall. The garage samples are about this receiver.
  p.receiver({12.5f, 5.0f}, "Garage camera");
  p.roomName({2.0f, 2.0f}, "Living room");
  p.roomName({7.6f, 4.0f}, "Kitchen");
  p.roomName({12.3f, 7.0f}, "Garage");
  return p;
}

// A studio of 7 x 5 m with an alcove and a shower room.
Plan studio(std::string name) {
  Plan p(std::move(name));
  // The single window is centred on the low-y side, at x = 3.5, and is 2 m wide.
  const int32_t o = p.box({0, 0}, {7, 5}, concrete, 0.25f);
  p.window(o, 0.5f, 2.0f);
  p.door(o + 2, 0.15f, false);
  const int32_t shower = p.wall({5.0f, 3.0f}, {7, 3.0f}, plaster, 0.1f);
  p.wall({5.0f, 3.0f}, {5.0f, 5}, plaster, 0.1f);
  // The shower wall is just 2 m long, so the door is narrowed to 0.8 m: centred 0.6 m from the
  // wall's start, it reaches from 0.2 m to 1.0 m along it.
  p.door(shower, 0.3f, true, 0.8f);
  p.item("Bed", {1.2f, 3.7f});
  p.item("Sofa", {3.5f, 1.0f});
  p.item("Kitchen base cabinet", {6.6f, 0.5f});
  p.item("Fridge", {6.6f, 1.3f});
  p.item("Shower", {6.4f, 4.4f});
  // Near the floor, at 0.3 m, unlike the 1.8 m that router() uses by default.
  p.router({0.5f, 0.6f}, "Box", 0.3f);
  p.receiver({3.5f, 2.5f}, "Laptop", 0.8f);
  return p;
}

// ---- Offices and public buildings ------------------------------------------------------------

// An office floor of 20 x 12 m: meeting rooms along one side, an open area, a core.
Plan officeFloor(std::string name, int32_t partitions, int32_t desks) {
  Plan p(std::move(name));
  // The height of 3 m is passed to each wall of this floor, because wall() and box() would
  // otherwise fall back to 2.7 m.
  const int32_t o = p.box({0, 0}, {20, 12}, concrete, 0.3f, 3.0f);
  // Gives five windows, at 0.1, 0.3, 0.5, 0.7 and 0.9. The limit lies between the last value and
  // the next one, 1.1, so the rounding that builds up in the float sum can neither drop the fifth
  // window nor add a sixth.
  for (float f = 0.1f; f < 0.95f; f += 0.2f) p.window(o, f, 2.0f);
  // The same fractions serve the opposite wall although it runs the other way, because the set is
  // symmetric about the middle.
  for (float f = 0.1f; f < 0.95f; f += 0.2f) p.window(o + 2, f, 2.0f);
  const int32_t front = p.wall({0, 4}, {12, 4}, partitions, 0.1f, 3.0f);
  // Three closed doors, at 0.15, 0.48 and 0.81 of 12 m, so at about x = 1.8, 5.8 and 9.7: one for
  // each of the 4 m wide rooms behind this wall.
  for (float f = 0.15f; f < 0.95f; f += 0.33f) p.door(front, f, false);
  p.wall({4, 0}, {4, 4}, partitions, 0.1f, 3.0f);
  p.wall({8, 0}, {8, 4}, partitions, 0.1f, 3.0f);
  p.wall({12, 0}, {12, 4}, partitions, 0.1f, 3.0f);
  // Becomes walls 8 to 11, after the four outer walls, the front and the three room ends.
  // "14-concrete-core" studies wall 9, the core's side at x = 18, so a wall added above this line
  // would move that study to another wall.
  p.box({15, 5}, {18, 8}, concrete, 0.25f, 3.0f);  // lift and stair core
  // Shared by both loops, which stop once the wanted number is reached: 8 desks fill the first row
  // of six and two places of the second. The grid holds 3 x 6, so a request above 18 still gives
  // 18.
  int32_t placed = 0;
  for (int32_t row = 0; row < 3 && placed < desks; ++row)
    for (int32_t col = 0; col < 6 && placed < desks; ++col, ++placed) {
      // Columns run from x = 1.5 to 12.5, short of the core at x = 15, and rows lie at y = 5.5,
      // 7.6 and 9.7, behind the meeting room front at y = 4.
      const PlanPoint c{1.5f + 2.2f * float(col), 5.5f + 2.1f * float(row)};
      p.item("Desk", c);
      p.item("Office chair", c + glm::vec2(0.0f, 0.75f));
    }
  p.item("Table", {2.0f, 2.0f}, 0.0f, "Meeting table");
  p.item("Table", {6.0f, 2.0f}, 0.0f, "Meeting table");
  p.item("Metal filing cabinet", {19.3f, 1.0f});
  p.item("Metal filing cabinet", {19.3f, 2.0f});
  // Hung 0.2 m below the top of the 3 m walls, above the desks and cabinets of the floor.
  p.router({10.0f, 8.0f}, "Ceiling access point", 2.8f);
  // These three positions come back as the first three targets of "12-mesh-extender", so the two
  // have to be changed together.
  p.receiver({2.0f, 2.5f}, "Meeting room A");
  p.receiver({10.0f, 2.0f}, "Meeting room C");
  p.receiver({18.5f, 10.5f}, "Corner desk");
  return p;
}

// The glass-walled office: five glass meeting boxes around a concrete core.
Plan glassOffice(std::string name) {
  Plan p(std::move(name));
  const int32_t o = p.box({0, 0}, {16, 10}, concrete, 0.3f, 3.0f);
  p.window(o, 0.3f, 3.0f);
  p.window(o, 0.7f, 3.0f);
  p.door(o + 3, 0.5f, false, 1.2f);
  // "37-glass-partitions" names this wall by its index, so it has to be the first wall after the
  // outer box.
  const int32_t glassFront = p.wall({0, 4}, {10, 4}, glass, 0.04f, 3.0f);  // index 4
  // The doors at 0.25 and 0.75 of 10 m lie at x = 2.5 and 7.5, in the middle of the two rooms that
  // the wall at x = 5 separates.
  p.door(glassFront, 0.25f, false);
  p.door(glassFront, 0.75f, false);
  p.wall({5, 0}, {5, 4}, glass, 0.04f, 3.0f);
  p.wall({10, 0}, {10, 4}, glass, 0.04f, 3.0f);
  p.box({12, 6}, {15, 9}, concrete, 0.3f, 3.0f);
  for (int32_t i = 0; i < 6; ++i) {
    const PlanPoint c{1.5f + 1.8f * float(i), 7.5f};
    p.item("Desk", c);
    // The chairs stand on the low-y side of the desks, the side that faces the glass front; in
    // officeFloor() they stand on the other one.
    p.item("Office chair", c + glm::vec2(0.0f, -0.75f));
  }
  p.item("Table", {2.5f, 2.0f}, 0.0f, "Meeting table");
  p.item("Table", {7.5f, 2.0f}, 0.0f, "Meeting table");
  p.item("Glass display cabinet", {13.0f, 1.0f});
  p.router({6.0f, 6.0f}, "Access point", 2.8f);
  p.receiver({2.5f, 2.5f}, "Glass room A");
  p.receiver({7.5f, 2.5f}, "Glass room B");
  p.receiver({14.5f, 4.5f}, "Reception desk");
  return p;
}

// A school wing: a corridor with classrooms on both sides.
Plan school(std::string name, int32_t rooms) {
  Plan p(std::move(name));
  // Rooms counts the classrooms on one side of the corridor, each 7 m wide: 3 gives a wing 21 m
  // long with six classrooms. It has to be at least 1, since with 0 the building has no length.
  const float length = 7.0f * float(rooms);
  const int32_t o = p.box({0, 0}, {length, 17}, brick, 0.35f, 3.2f);
  for (int32_t i = 0; i < rooms; ++i) {
    // The middle of classroom i as a fraction of the whole facade: 3.5 / 21 = 0.167 for the first
    // of three.
    const float f = (7.0f * float(i) + 3.5f) / length;
    p.window(o, f, 3.0f);
    // The far wall runs from high x to low x, so the fraction is mirrored. For the first room 1 -
    // 0.167 = 0.833, which is 17.5 m back from x = 21 and so again x = 3.5.
    p.window(o + 2, 1.0f - f, 3.0f);
  }
  const int32_t north = p.wall({0, 7}, {length, 7}, brick, 0.25f, 3.2f);
  const int32_t south = p.wall({0, 10}, {length, 10}, brick, 0.25f, 3.2f);
  for (int32_t i = 0; i < rooms; ++i) {
    // Doors sit 5.5 m into each 7 m room. Both corridor walls run from low to high x, so here one
    // fraction fits both sides without mirroring.
    const float f = (7.0f * float(i) + 5.5f) / length;
    p.door(north, f);
    p.door(south, f);
    // Skipped for the first room, whose left side is already the outer wall; n rooms need n - 1
    // partitions on each side.
    if (i > 0) {
      p.wall({7.0f * float(i), 0}, {7.0f * float(i), 7}, plaster, 0.12f, 3.2f);
      p.wall({7.0f * float(i), 10}, {7.0f * float(i), 17}, plaster, 0.12f, 3.2f);
    }
    // Places a 2 x 2 block of tables: d % 2 picks the column, 1.8 or 5.2 m into the room, and d /
    // 2, an integer division, picks the row, at y = 2.5 or 4.5. The classroom across the corridor
    // gets the same block 10 m further on.
    for (int32_t d = 0; d < 4; ++d) {
      p.item("Table", {7.0f * float(i) + 1.8f + 1.7f * float(d % 2) * 2.0f, 2.5f + 2.0f * float(d / 2)},
             0.0f, "Pupil table");
      p.item("Table", {7.0f * float(i) + 1.8f + 1.7f * float(d % 2) * 2.0f, 12.5f + 2.0f * float(d / 2)},
             0.0f, "Pupil table");
    }
  }
  p.router({length / 2.0f, 8.5f}, "Corridor access point", 3.0f);
  for (int32_t i = 0; i < rooms; ++i) {
    // The low-y side takes the odd numbers and the other side the even ones, so classrooms 1 and 2
    // face each other and a wing of three rooms a side ends with 5 and 6. "45-three-routers" aims
    // at the four end rooms by these coordinates.
    p.receiver({7.0f * float(i) + 3.5f, 3.5f}, "Classroom " + std::to_string(2 * i + 1));
    p.receiver({7.0f * float(i) + 3.5f, 13.5f}, "Classroom " + std::to_string(2 * i + 2));
  }
  return p;
}

// A warehouse of 30 x 18 m with metal racking aisles and an office in a corner.
Plan warehouse(std::string name, int32_t aisles) {
  Plan p(std::move(name));
  // The hall's walls are 8 m high, while those of the office in its corner stop at 3 m, so the
  // hall reaches over the office.
  const int32_t o = p.box({0, 0}, {30, 18}, concrete, 0.3f, 8.0f);
  // Two loading doors 4 m wide, centred at x = 24 and x = 18. They cover 22 to 26 and 16 to 20, so
  // 2 m of wall stays between them.
  p.door(o, 0.8f, true, 4.0f);
  p.door(o, 0.6f, false, 4.0f);
  const int32_t office = p.wall({0, 13}, {6, 13}, plaster, 0.12f, 3.0f);
  p.wall({6, 13}, {6, 18}, plaster, 0.12f, 3.0f);
  p.door(office, 0.7f);
  // Shares the 6 m office wall with the door: the window covers 1.2 to 2.4 m and the door 3.75 to
  // 4.65 m.
  p.window(office, 0.3f);
  // Each pass sets ten racks in a line along y, from 2.0 to 10.55, and moves 2.6 m in x for the
  // next line. The names count both from 1, so the third rack of the second line is "Rack 2.3".
  for (int32_t a = 0; a < aisles; ++a)
    for (int32_t r = 0; r < 10; ++r)
      p.item("Metal storage rack", {9.0f + 2.6f * float(a), 2.0f + 0.95f * float(r)}, 90.0f,
             "Rack " + std::to_string(a + 1) + "." + std::to_string(r + 1));
  p.item("Desk", {2.0f, 15.5f});
  p.item("Metal filing cabinet", {5.3f, 17.3f});
  p.router({3.0f, 14.5f}, "Office router", 2.2f);
  // Follows the number of aisles so that it stays behind the last rack line: with 4 aisles that
  // line is at x = 16.8 and the scanner at 18.1, with 3 aisles they are at 14.2 and 15.5.
  p.receiver({9.0f + 2.6f * float(aisles) - 1.3f, 6.0f}, "Scanner in the last aisle");
  p.receiver({27.0f, 16.0f}, "Loading bay");
  return p;
}

// A hotel or dormitory floor: rooms with en-suite bathrooms along a corridor.
Plan corridorFloor(std::string name, int32_t rooms, std::string roomLabel) {
  Plan p(std::move(name));
  // Rooms counts one side of the corridor, 4 m each: 5 gives a floor 20 m long with ten rooms.
  const float length = 4.0f * float(rooms);
  const int32_t o = p.box({0, 0}, {length, 11}, concrete, 0.3f, 2.7f);
  for (int32_t i = 0; i < rooms; ++i) {
    p.window(o, (4.0f * float(i) + 2.0f) / length);
    // Mirrored for the same reason as in school(): this wall runs toward falling x. For the first
    // of five rooms 1 - 2 / 20 = 0.9, which is x = 2 again.
    p.window(o + 2, 1.0f - (4.0f * float(i) + 2.0f) / length);
  }
  const int32_t north = p.wall({0, 4.5f}, {length, 4.5f}, concrete, 0.2f);
  const int32_t south = p.wall({0, 6.5f}, {length, 6.5f}, concrete, 0.2f);
  for (int32_t i = 0; i < rooms; ++i) {
    // Each door is centred 0.8 m after the room's left edge, so with its 0.9 m it starts 0.35 m
    // clear of the partition.
    const float f = (4.0f * float(i) + 0.8f) / length;
    p.door(north, f, false);
    p.door(south, f, false);
    // The first room has the outer wall on its left and needs no partition there.
    if (i > 0) {
      p.wall({4.0f * float(i), 0}, {4.0f * float(i), 4.5f}, concrete, 0.15f);
      p.wall({4.0f * float(i), 6.5f}, {4.0f * float(i), 11}, concrete, 0.15f);
    }
    p.item("Bed", {4.0f * float(i) + 2.4f, 1.5f});
    p.item("Bed", {4.0f * float(i) + 2.4f, 9.5f});
    p.item("Shower", {4.0f * float(i) + 0.7f, 3.6f});
    p.item("Shower", {4.0f * float(i) + 0.7f, 7.4f});
  }
  p.router({length / 2.0f, 5.5f}, "Corridor access point", 2.5f);
  for (int32_t i = 0; i < rooms; ++i) {
    // One side counts from 101 and the other from 151, so the labels stay distinct for up to 50
    // rooms a side. With 5 they are 101 to 105 and 151 to 155.
    p.receiver({4.0f * float(i) + 2.4f, 2.8f}, roomLabel + " " + std::to_string(101 + i));
    p.receiver({4.0f * float(i) + 2.4f, 8.2f}, roomLabel + " " + std::to_string(151 + i));
  }
  return p;
}

// A shop, cafe or gym: one large hall with a back room.
Plan hall(std::string name, PlanPoint size, int32_t backWall, std::vector<std::string> kinds) {
  Plan p(std::move(name));
  // The hall's furniture, back room and receivers are derived from size, so the caller picks the
  // footprint and the rest follows.
  const int32_t o = p.box({0, 0}, size, brick, 0.3f, 3.2f);
  p.window(o, 0.3f, 3.0f);
  p.window(o, 0.7f, 3.0f);
  p.door(o, 0.5f, false, 1.6f);
  // Wall 4, the one that the uncertainty samples built on this hall point at. It closes off the
  // last 3.5 m over 60 % of the width, and the next wall turns the corner. Both keep the default
  // height of 2.7 m inside outer walls of 3.2 m.
  const int32_t back = p.wall({0, size.y - 3.5f}, {size.x * 0.6f, size.y - 3.5f}, backWall, 0.15f);
  p.wall({size.x * 0.6f, size.y - 3.5f}, {size.x * 0.6f, size.y}, backWall, 0.15f);
  p.door(back, 0.8f);
  // Runs on from row to row and is not reset, so the kinds are dealt out in turn over the whole
  // hall. With two kinds and five places in a row, the next row starts with the other kind. Kinds
  // must not be empty, as the index is taken modulo its size.
  int32_t n = 0;
  // The grid ends 1 m before the back wall, which stands at size.y - 3.5, and 1.5 m before the
  // side wall. A hall of 14 x 10 m gets rows at y = 2.0 and 4.2 with five pieces each; one no
  // deeper than 6.5 m gets none.
  for (float y = 2.0f; y < size.y - 4.5f; y += 2.2f)
    for (float x = 2.0f; x < size.x - 1.5f; x += 2.6f)
      p.item(kinds[size_t(n++) % kinds.size()], {x, y});
  p.item("Fridge", {1.0f, size.y - 1.0f});
  p.item("Shelving", {3.0f, size.y - 0.5f});
  // Inside the back room, so the direct path to the receivers in the hall has to pass its walls.
  // Samples that want the source in the open move primarySource afterwards.
  p.router({1.5f, size.y - 2.0f}, "Router in the back room", 1.6f);
  p.receiver({size.x - 2.0f, 1.5f}, "Window table");
  p.receiver({size.x / 2.0f, size.y / 2.0f - 1.0f}, "Centre of the hall");
  return p;
}

// ---- Teaching scenes ------------------------------------------------------------------------

// An open 10 x 8 m bench around one wall, as the wave lessons use.
Plan bench(std::string name, int32_t material, float thickness) {
  Plan p(std::move(name));
  // The bench has no outer walls, which makes this wall 0. The doorway samples cut their opening
  // with door(0, ...), so it has to stay the first one.
  p.wall({5, 0}, {5, 8}, material, thickness);
  // Emitter and receiver share y = 4 and the height 1.2, so their line meets the wall at its
  // middle, where the doorway samples put the opening.
  p.router({2.0f, 4.0f}, "Emitter 1", 1.2f);
  p.receiver({8.5f, 4.0f}, "Receiver", 1.2f);
  p.project.emitterView = EmitterView::allWaves;
  return p;
}

// ---- The catalogue ---------------------------------------------------------------------------

json points(std::initializer_list<PlanPoint> list) {
  // Started as an array so that an empty list would give [] and not null. Each point becomes an
  // [x, y] pair in the order given, which for a route is the order of the walk. The floats are
  // widened to double: 6.3f is written as 6.300000190734863, unlike the plain literals beside it
  // in the options.
  json out = json::array();
  for (PlanPoint q : list) out.push_back({q.x, q.y});
  return out;
}

// Short names that keep the rows of the sample table readable.
constexpr RadioMapDisplay kFullMap = RadioMapDisplay::fullMap;
constexpr RadioMapDisplay kWeakAreas = RadioMapDisplay::weakAreas;
constexpr RadioMapDisplay kBoundary = RadioMapDisplay::coverageBoundary;

// Starts from the default settings, changes two of them and converts with the settings' own JSON
// function, so the catalogue's options use the same keys as that function does.
json radioMap(int32_t quality, RadioMapDisplay display) {
  RadioMapSettings settings;
  settings.quality = quality;
  settings.display = display;
  return {{"radioMapSettings", radioMapSettingsToJson(settings)}};
}

// Options for a local field study around a fixed point. In the samples that use it, center repeats
// the position and height of the router, so whoever moves one has to move the other.
json volumeAt(glm::vec3 center, float span, int32_t resolution = 96) {
  VolumeStudySettings settings;
  settings.resolution = resolution;
  settings.span = span;
  settings.cpml = true;
  // Set together with center, to mark that point as a chosen one.
  settings.customCenter = true;
  settings.center = center;
  return {{"volume", volumeStudySettingsToJson(settings)}};
}

// One row of the catalogue. The texts, mode and options are copied to catalog.json as they stand,
// while build makes the project that goes into a file of its own.
struct Sample {
  std::string id;  // also the file name without ".pelk"
  std::string title;
  std::string category;
  std::string description;
  std::string hint;
  std::string mode;
  // An object whose keys depend on the mode, such as a wavelength for "wave" or a route for
  // "walk". Nothing here checks that they fit the mode or the plan, so indices and coordinates in
  // it have to be kept in step with the builder by hand.
  json options;
  // A function rather than a finished plan: the projects are made one at a time as run() reaches
  // them, and the table itself stays cheap to create.
  std::function<Plan()> build;
};

// The order of the rows is the order of the catalogue. One row is also patched by its position
// after the table, so a row inserted before it means changing that index too.
std::vector<Sample> samples() {
  // An empty object, so that samples without options write {} and not null.
  const json none = json::object();
  std::vector<Sample> list = {
      {"01-apartment", "Apartment study", "Homes",
       "A furnished two-room apartment with concrete outer walls and plasterboard partitions.",
       "Drag the router and watch the coverage follow it.", "rf", none,
       [] {
         Plan p("Apartment study");
         // Replaces the whole project, the name and the emitter and receiver flags included. The
         // router and receiver are then edited in place: a call of router() would see a count of 0
         // and overwrite the source that came with the apartment.
         p.project = apartmentSample();
         p.project.primarySource.pos = {5.0f, 2.0f};
         p.project.currentReceiver.position = {8.0f, 6.0f, 1.2f};
         p.project.currentReceiver.name = "Bedroom phone";
         return p;
       }},
      {"02-family-house", "Family house", "Homes",
       "A brick house with bedrooms along a corridor and a concrete-walled garage.",
       "Check the garage camera: the concrete wall costs most of its signal.", "rf", none,
       [] { return house("Family house"); }},
      {"03-studio-slice", "Studio at floor level", "Homes",
       "A small studio seen on a horizontal slice close to the floor.",
       "Raise the slice height in the display settings and compare.", "height",
       {{"height", 0.1}}, [] { return studio("Studio at floor level"); }},
      {"04-glass-office", "Glass office", "Comparisons",
       "Meeting rooms behind glass partitions around a concrete core.",
       "Capture A, change the selected glass wall to brick, capture B.", "compare", none,
       [] { return glassOffice("Glass office"); }},
      {"05-partition-uncertainty", "How sure is the partition?", "Comparisons",
       "The flat's hallway partition varied between its plausible materials.",
       "Run the uncertainty study and read the spread in each room.", "uncertainty",
       {{"wall", 4}}, [] { return flat("How sure is the partition?", concrete, plaster); }},
      {"06-router-hallway", "Best place for the router", "Homes",
       "A router search over the flat with three rooms to serve.",
       "Run the search and apply the best position.", "placement",
       {{"targets", points({{6.0f, 3.0f}, {9.5f, 6.0f}, {1.8f, 6.0f}})},
        {"searchLow", {0.5, 0.5}}, {"searchHigh", {10.5, 7.5}}},
       [] { return flat("Best place for the router", brick, plaster); }},
      {"07-walk-the-flat", "Walk through the flat", "Homes",
       "A walk from the entrance to the far bedroom with the signal along the way.",
       "Play the walk and watch the signal drop behind each wall.", "walk",
       {{"route", points({{0.6f, 2.4f}, {3.8f, 2.4f}, {4.0f, 6.3f}, {6.0f, 6.3f}, {6.2f, 3.0f},
                          {9.5f, 2.2f}})}},
       [] { return flat("Walk through the flat", brick, plaster); }},
      {"08-furniture-shadow", "Furniture shadow", "Features",
       "A tall metal cabinet stands between the router and a desk.",
       "Open the reception window and ask why this signal.", "rf", none,
       [] {
         Plan p("Furniture shadow");
         p.project.rfClutter = true;  // the cabinet's shadow is what the reception window explains
         const int32_t o = p.box({0, 0}, {10, 7}, brick);
         p.door(o + 3, 0.5f, false);
         // In the way by design: the line from the router (2, 3.6) to the laptop (8, 3.8) passes x
         // = 5 at y = 3.7, 0.2 m from the cabinet's centre. The line to the window seat passes
         // there at y = 2.4, well to the side.
         p.item("Metal filing cabinet", {5.0f, 3.5f}, 0.0f, "Metal cabinet");
         p.item("Metal storage rack", {5.0f, 4.4f}, 90.0f);
         p.item("Desk", {8.0f, 3.7f});
         p.router({2.0f, 3.6f}, "Router", 1.2f);
         p.receiver({8.0f, 3.8f}, "Desk laptop", 1.0f);
         p.receiver({8.0f, 1.2f}, "Window seat", 1.0f);
         return p;
       }},
      {"09-wave-reflection", "Reflection at a wall", "Waves",
       "A continuous wave meets a brick wall; part returns, part passes.",
       "Change the wall material and compare the reflected fronts.", "wave",
       {{"wavelength", 1.5}}, [] { return bench("Reflection at a wall", brick, 0.3f); }},
      {"10-wave-doorway", "Diffraction through a doorway", "Waves",
       "A wave spreads through an open doorway in a concrete wall.",
       "Close the door and watch the spreading stop.", "wave", {{"wavelength", 1.2}},
       [] {
         Plan p = bench("Diffraction through a doorway", concrete, 0.3f);
         // Wall 0 is the bench's single wall. The middle of its 8 m is y = 4, level with the
         // emitter and the receiver, and the opening is 1.5 m wide for a wavelength of 1.2 m.
         p.door(0, 0.5f, true, 1.5f);
         return p;
       }},
      {"11-two-routers", "Two routers compared", "Comparisons",
       "A family house with a second router in the child room.",
       "Capture A, switch the second router off, capture B.", "compare", none,
       [] {
         Plan p = house("Two routers compared");
         // The house already has its primary router, so this one becomes an extra source with
         // colour 1 and can be switched off on its own.
         p.router({5.2f, 7.0f}, "Second router", 1.8f);
         return p;
       }},
      {"12-mesh-extender", "Where to add a mesh point", "Radio",
       "An office floor served from one corner; a mesh point is to be placed.",
       "Run the router placement over the open area.", "placement",
       {{"targets", points({{2.0f, 2.5f}, {10.0f, 2.0f}, {18.5f, 10.5f}, {14.0f, 9.0f}})},
        {"searchLow", {1.0, 4.5}}, {"searchHigh", {19.0, 11.5}}},
       [] {
         Plan p = officeFloor("Where to add a mesh point", plaster, 12);
         // Moves the existing router to the corner. Calling router() instead would leave the
         // ceiling access point in place and add a second source.
         p.project.primarySource.pos = {1.0f, 11.0f};
         return p;
       }},
      {"13-rooms-of-a-flat", "Rooms of a flat", "Homes",
       "The rooms of a two-bedroom flat and how well each is served.",
       "Read the room report and its weakest room.", "rooms", none,
       [] { return flat("Rooms of a flat", concrete, plaster); }},
      {"14-concrete-core", "A concrete core", "Comparisons",
       "An office whose lift core may be thicker than drawn.",
       "Run the uncertainty study on the core wall.", "uncertainty", {{"wall", 9}},
       [] { return officeFloor("A concrete core", plaster, 10); }},
      {"15-school-wing", "School wing", "Radio",
       "Six classrooms along a corridor with one access point.",
       "Compare the classrooms in the room report.", "rooms", none,
       [] { return school("School wing", 3); }},
      {"16-warehouse-aisles", "Warehouse aisles", "Radio",
       "A walk down the racking aisles of a warehouse served from its office.",
       "Play the walk: metal racks shadow the far aisles.", "walk",
       {{"route", points({{4.0f, 12.0f}, {8.0f, 12.0f}, {8.0f, 1.0f}, {18.0f, 1.0f},
                          {18.0f, 12.0f}, {27.0f, 12.0f}})}},
       [] { return warehouse("Warehouse aisles", 4); }},
      {"17-wave-layered-wall", "Absorption in a layered wall", "Waves",
       "A wall of two masonry leaves around an air gap.",
       "Compare the fronts before and after the air gap.", "wave",
       {{"wavelength", 3.0}, {"electromagnetic", true}},
       [] { return Plan{"Absorption in a layered wall"}; }},
      {"18-wave-interference", "Interference of two emitters", "Waves",
       "Two coherent emitters in an open room.",
       "Move one emitter and watch the bands shift.", "wave", {{"wavelength", 1.0}},
       [] {
         Plan p("Interference of two emitters");
         // The two emitters lie 1.5 m to either side of the receiver's y = 4 and 5 m away in x, so
         // both plan paths are about 5.22 m long and the receiver sits on the line of symmetry of
         // the pattern.
         p.router({3.0f, 2.5f}, "Emitter 1", 1.2f);
         p.router({3.0f, 5.5f}, "Emitter 2", 1.2f);
         p.receiver({8.0f, 4.0f}, "Receiver");
         p.project.emitterView = EmitterView::allWaves;
         return p;
       }},
      {"19-wave-pulse", "A pulse in a corridor", "Waves",
       "A single pulse runs down a corridor and echoes off its end.",
       "Replay the pulse and follow the echo.", "wave",
       {{"wavelength", 1.5}, {"pulse", true}},
       [] {
         Plan p("A pulse in a corridor");
         // A closed box without openings, so the pulse has an end wall to return from. The emitter
         // stands on the middle line, 1 m from one end, and the receiver 2 m from the other.
         p.box({0, 2}, {14, 5}, concrete, 0.25f);
         p.router({1.0f, 3.5f}, "Emitter 1", 1.2f);
         p.receiver({12.0f, 3.5f}, "Receiver");
         return p;
       }},
      {"20-window-or-wall", "Window or wall", "Comparisons",
       "A studio whose only window faces the street.",
       "Capture A, close the window opening in the wall, capture B.", "compare", none,
       [] { return studio("Window or wall"); }},
      {"21-loft-architecture", "Loft in 3D", "Features",
       "An open loft shown with the architectural field in 3D.",
       "Orbit the 3D view and follow the waves through the walls.", "architecture", none,
       [] { return hall("Loft in 3D", {14, 10}, wood, {"Sofa", "Table", "Armchair"}); }},
      {"22-house-architecture", "House in 3D", "Features",
       "The family house with its waves drawn through the 3D rooms.",
       "Raise the architectural detail for finer waves.", "architecture", none,
       [] { return house("House in 3D"); }},
      {"23-cafe", "Cafe with a back room", "Radio",
       "A cafe served from a router in its back room.",
       "Move the router out of the back room and compare the window tables.", "rf", none,
       [] { return hall("Cafe with a back room", {12, 10}, brick, {"Table", "Dining chair"}); }},
      {"24-clinic-corridor", "Clinic corridor", "Radio",
       "A walk along a clinic corridor with consulting rooms on both sides.",
       "Play the walk and note where the signal is weakest.", "walk",
       {{"route", points({{0.5f, 5.5f}, {10.0f, 5.5f}, {10.0f, 2.5f}, {14.0f, 2.5f},
                          {19.5f, 5.5f}})}},
       [] { return corridorFloor("Clinic corridor", 5, "Consulting room"); }},
      {"25-library-stacks", "Library stacks", "Radio",
       "Reading tables between full bookcases; how much do the books matter?",
       "Run the uncertainty study on the reading-room wall.", "uncertainty", {{"wall", 4}},
       [] {
         // This footprint gives three rows of five places. As five is odd, bookcases and tables
         // alternate along the rows and also from one row to the next.
         return hall("Library stacks", {16, 12}, brick, {"Book-filled bookcase", "Table"});
       }},
      {"26-door-open-closed", "Door open or closed", "Comparisons",
       "A bedroom door that is sometimes closed at night.",
       "Capture A, close the bedroom door, capture B.", "compare", none,
       [] { return flat("Door open or closed", brick, wood); }},
      {"27-local-field-router", "Local field around a router", "Features",
       "The physical field close to a router on a shelf, at its true frequency.",
       "Build the local field to begin.", "local-volume",
       volumeAt({2.0f, 2.0f, 1.2f}, 0.4f),
       [] {
         Plan p("Local field around a router");
         p.box({0, 0}, {5, 4}, plaster);
         p.item("Shelving", {2.0f, 1.6f});
         // At the centre given to volumeAt above, height included.
         p.router({2.0f, 2.0f}, "Router on a shelf", 1.2f);
         p.receiver({4.0f, 3.0f}, "Receiver");
         return p;
       }},
      {"28-local-field-desk", "Local field over a desk", "Features",
       "The field of a laptop's access point just above a wooden desk.",
       "Build the local field to begin.", "local-volume",
       volumeAt({3.0f, 2.0f, 1.0f}, 0.5f),
       [] {
         Plan p("Local field over a desk");
         p.box({0, 0}, {6, 4}, brick);
         p.item("Desk", {3.0f, 2.4f});
         // The last argument is the frequency, and the height has to be given to reach it. This is
         // the one sample router that does not use the default of 2.4.
         p.router({3.0f, 2.0f}, "Laptop", 1.0f, 5.0f);
         p.receiver({5.0f, 3.0f}, "Phone");
         return p;
       }},
      {"29-coupled-objects", "Coupled objects study", "Features",
       "A guided local study of the field a router sets up around two small dielectric objects.",
       "Follow the guide to study the area around the two objects.", "guide",
       {{"studyLow", {2.0, 1.5}}, {"studyHigh", {4.0, 3.5}}},
       [] {
         // Small enough for the guide's automatic object cubes: each cube is four wavelengths
         // wide, clear of the walls, of the other cube and of the router.
         Plan p("Coupled objects study");
         p.box({0, 0}, {6, 5}, brick);
         // At 2.4 GHz the wavelength is about 0.125 m, so a block is half a wavelength wide and
         // one tall, and a cube of four wavelengths is 0.5 m wide. Around x = 2.5 and x = 3.5 the
         // cubes cover 2.25 to 2.75 and 3.25 to 3.75: half a metre lies between them, and the
         // router at x = 1.5 stays 0.75 m away.
         p.block({2.5f, 2.5f}, 0.0625f, 0.125f, 3.0f, 0.003f, "Small dielectric object");
         p.block({3.5f, 2.5f}, 0.0625f, 0.125f, 3.0f, 0.003f, "Small dielectric object");
         // Low enough, at 0.1 m, to face the sides of the 0.125 m tall blocks rather than look
         // down on them.
         p.router({1.5f, 2.5f}, "Router", 0.1f);
         p.receiver({5.0f, 4.0f}, "Receiver");
         return p;
       }},
      {"30-kitchen-slice", "Kitchen at floor level", "Homes",
       "The family house kitchen on a slice near the floor, under the island.",
       "Raise the slice above the worktop and compare.", "height", {{"height", 0.1}},
       [] { return house("Kitchen at floor level"); }},
      {"31-metal-cabinet", "Behind a metal cabinet", "Features",
       "An office corner hidden behind a row of metal filing cabinets.",
       "Move the cabinets and watch the shadow move.", "rf", none,
       [] {
         Plan p = officeFloor("Behind a metal cabinet", plaster, 6);
         // Five cabinets from y = 9.0 to 11.48 at x = 16. The line from the access point (10, 8)
         // to the corner desk (18.5, 10.5) crosses x = 16 at about y = 9.8, inside that row.
         for (int32_t i = 0; i < 5; ++i)
           p.item("Metal filing cabinet", {16.0f, 9.0f + 0.62f * float(i)}, 90.0f);
         return p;
       }},
      {"32-garage-signal", "Signal in the garage", "Homes",
       "How much the concrete garage wall takes from a camera.",
       "Select the garage wall and try another material.", "rf", none,
       [] { return house("Signal in the garage"); }},
      {"33-hotel-floor", "Hotel floor", "Radio",
       "Ten hotel rooms along a corridor with one access point.",
       "Read the room report: the end rooms are the weakest.", "rooms", none,
       [] { return corridorFloor("Hotel floor", 5, "Room"); }},
      {"34-busy-office", "Busy office", "Radio",
       "A full open-plan office: eighteen desks, many phones and two access points.",
       "Inspect any desk's reception.", "rf", none,
       [] {
         // Eighteen is the full grid of officeFloor(), three rows of six.
         Plan p = officeFloor("Busy office", glass, 18);
         p.router({4.0f, 10.5f}, "Second access point", 2.8f);
         // Uses the desk grid of officeFloor() with 0.4 added in y, so the phones lie on the chair
         // side of the desks in the first two rows; i % 6 is the column and i / 6 the row. A
         // change of the desk spacing there has to be repeated here.
         for (int32_t i = 0; i < 12; ++i)
           p.receiver({1.5f + 2.2f * float(i % 6), 5.9f + 2.1f * float(i / 6)},
                      "Desk phone " + std::to_string(i + 1), 0.8f);
         return p;
       }},
      {"35-lecture-hall", "Waves in a lecture hall", "Waves",
       "Waves from the lectern fill a long hall.", "Watch the fronts fold around the rows.",
       "wave", {{"wavelength", 2.0}},
       [] {
         Plan p = hall("Waves in a lecture hall", {16, 11}, plaster, {"Table"});
         // Takes the router that hall() puts in the back room and stands it in the open at the
         // front, without adding a source.
         p.project.primarySource.pos = {8.0f, 1.0f};
         return p;
       }},
      {"36-shop-floor", "Shop floor access point", "Radio",
       "A shop with payment terminals at the tills and the back.",
       "Search for a position that serves every terminal.", "placement",
       {{"targets", points({{2.0f, 1.5f}, {12.0f, 1.5f}, {8.0f, 9.0f}})},
        {"searchLow", {0.5, 0.5}}, {"searchHigh", {13.5, 9.5}}},
       [] { return hall("Shop floor access point", {14, 12}, plaster, {"Shelving"}); }},
      {"37-glass-partitions", "How sure is the glass?", "Comparisons",
       "Coated glass can block far more than clear glass.",
       "Run the uncertainty study on the glass front.", "uncertainty", {{"wall", 4}},
       [] { return glassOffice("How sure is the glass?"); }},
      {"38-two-flats", "Neighbouring routers", "Comparisons",
       "A flat whose neighbour's router sits just behind the party wall.",
       "Capture A, switch the neighbour's router off, capture B.", "compare", none,
       [] {
         Plan p = flat("Neighbouring routers", brick, plaster);
         // At x = 11.6, so 0.6 m outside the flat, whose outer wall is at x = 11.
         p.router({11.6f, 6.0f}, "Neighbour's router", 1.5f);
         return p;
       }},
      {"39-long-corridor", "Long corridor walk", "Radio",
       "A dormitory corridor walked from one stair to the other.",
       "Play the walk and watch each door pass.", "walk",
       {{"route", points({{0.5f, 5.5f}, {23.5f, 5.5f}})}},
       [] { return corridorFloor("Long corridor walk", 6, "Room"); }},
      {"40-basement-slice", "Basement workshop", "Homes",
       "A concrete basement seen close to its floor.",
       "Raise the slice to bench height.", "height", {{"height", 0.1}},
       [] {
         Plan p("Basement workshop");
         // The walls are 2.3 m high instead of the usual 2.7, which still clears the 2.05 m of the
         // door and the extender at 2.0 m.
         const int32_t o = p.box({0, 0}, {9, 6}, concrete, 0.35f, 2.3f);
         p.door(o + 2, 0.8f, false);
         p.item("Metal storage rack", {1.0f, 3.0f}, 90.0f);
         p.item("Water heater", {8.3f, 0.7f});
         p.item("Table", {5.0f, 3.0f}, 0.0f, "Workbench");
         p.router({7.0f, 5.3f}, "Extender", 2.0f);
         p.receiver({2.5f, 1.0f}, "Sensor");
         return p;
       }},
      {"41-coworking-map", "Coworking radio map", "New in 1.2",
       "A coworking floor with its reception drawn as a 3D map.",
       "Switch the map to weak areas.", "radio-map", radioMap(1, kFullMap),
       [] { return officeFloor("Coworking radio map", glass, 12); }},
      {"42-house-map", "House radio map", "New in 1.2",
       "The family house with its reception as a progressive 3D map.",
       "Let the map refine, then inspect the garage.", "radio-map", radioMap(1, kWeakAreas),
       [] { return house("House radio map"); }},
      {"43-office-architecture", "Office in 3D", "Features",
       "The office floor with the architectural field in 3D.",
       "Follow the waves through the meeting rooms.", "architecture", none,
       [] { return officeFloor("Office in 3D", plaster, 8); }},
      {"44-wave-screen", "Over a low screen", "Waves",
       "A low metal screen: the wave passes over its top edge.",
       "Lower the screen and compare.", "wave", {{"wavelength", 1.5}},
       [] {
         Plan p("Over a low screen");
         // The screen is 1.2 m high, and the emitter and receiver both stand at 1.0 m, so the
         // straight line between them hits it 0.2 m below its top edge.
         p.wall({5, 1}, {5, 7}, concrete, 0.05f, 1.2f);
         p.router({2.0f, 4.0f}, "Emitter 1", 1.0f);
         p.receiver({8.0f, 4.0f}, "Receiver", 1.0f);
         return p;
       }},
      {"45-three-routers", "Three routers for a school", "Radio",
       "A school wing to be served by a second access point.",
       "Run the search along the corridor.", "placement",
       {{"targets", points({{3.5f, 3.5f}, {17.5f, 3.5f}, {3.5f, 13.5f}, {17.5f, 13.5f}})},
        {"searchLow", {0.5, 7.5}}, {"searchHigh", {20.5, 9.5}}},
       [] { return school("Three routers for a school", 3); }},
      {"46-dorm-rooms", "Student rooms", "Homes",
       "Eight student rooms sharing one corridor access point.",
       "Read the room report and find the weakest room.", "rooms", none,
       [] { return corridorFloor("Student rooms", 4, "Room"); }},
      {"47-gym", "Gym hall", "Radio",
       "A gym full of machines, served from the changing room.",
       "Move the router into the hall.", "rf", none,
       [] {
         return hall("Gym hall", {18, 12}, brick, {"Metal storage rack", "Table"});
       }},
      {"48-local-field-window", "Local field at a window", "New in 1.2",
       "The field of a router close to a window pane.",
       "Build the local field to begin.", "local-volume",
       volumeAt({2.5f, 0.6f, 1.2f}, 0.4f),
       [] {
         Plan p("Local field at a window");
         const int32_t o = p.box({0, 0}, {5, 4}, brick);
         // Centred at x = 2.5 and open in height from 0.9 to 2.2 m. The router stands right before
         // it, 0.6 m from the wall and 1.2 m up.
         p.window(o, 0.5f, 1.6f);
         p.router({2.5f, 0.6f}, "Router", 1.2f);
         p.receiver({2.5f, 3.0f}, "Receiver");
         return p;
       }},
      {"49-wave-wide-opening", "A wide opening", "Waves",
       "A wave through an opening much wider than its wavelength.",
       "Compare with the narrow doorway sample.", "wave", {{"wavelength", 0.8}},
       [] {
         Plan p = bench("A wide opening", brick, 0.3f);
         // An opening of 3 m at a wavelength of 0.8 m is 3.75 wavelengths wide, against 1.25 in
         // the doorway sample that it is compared with.
         p.door(0, 0.5f, true, 3.0f);
         return p;
       }},
      {"50-meeting-rooms", "Meeting room walls", "Comparisons",
       "Plasterboard meeting rooms that could be rebuilt in glass.",
       "Capture A, change a partition to glass, capture B.", "compare", none,
       [] { return officeFloor("Meeting room walls", plaster, 10); }},
      {"51-lab-benches", "Laboratory benches", "Radio",
       "A laboratory whose partition may hide metal studs.",
       "Run the uncertainty study on the partition.", "uncertainty", {{"wall", 4}},
       [] {
         return hall("Laboratory benches", {14, 10}, plaster, {"Table", "Metal filing cabinet"});
       }},
      {"52-reading-room-slice", "Reading room slice", "New in 1.2",
       "A library reading room seen close to the floor.",
       "Raise the slice to table height.", "height", {{"height", 0.1}},
       [] { return hall("Reading room slice", {14, 10}, brick, {"Book-filled bookcase"}); }},
      {"53-warehouse-map", "Warehouse radio map", "New in 1.2",
       "The racking aisles of a warehouse as a 3D radio map.",
       "Switch the map to the coverage boundary.", "radio-map", radioMap(0, kBoundary),
       [] { return warehouse("Warehouse radio map", 3); }},
      {"54-villa-walk", "Garden walk", "Homes",
       "A walk from the house through the garage to the garden door.",
       "Play the walk and watch the garage wall.", "walk",
       {{"route", points({{2.0f, 2.0f}, {8.0f, 4.5f}, {12.5f, 5.0f}, {12.5f, 9.0f}})}},
       [] { return house("Garden walk"); }},
      {"55-terrace-architecture", "Terraced house in 3D", "New in 1.2",
       "A narrow terraced house with the architectural field.",
       "Orbit to follow the waves between the rooms.", "architecture", none,
       [] {
         Plan p("Terraced house in 3D");
         const int32_t o = p.box({0, 0}, {5, 12}, brick, 0.3f);
         p.door(o, 0.5f, false);
         p.window(o + 2, 0.5f, 2.0f);
         // The two cross walls cut the 12 m house into three rooms of 4 m. Their doors at 0.2 and
         // 0.8 of the 5 m width lie at x = 1 and x = 4, so the way through changes sides.
         const int32_t a = p.wall({0, 4}, {5, 4}, brick, 0.2f);
         const int32_t b = p.wall({0, 8}, {5, 8}, plaster, 0.1f);
         p.door(a, 0.2f);
         p.door(b, 0.8f);
         p.item("Sofa", {2.5f, 6.0f});
         p.item("Table", {2.5f, 10.0f});
         p.router({1.0f, 1.0f}, "Router by the door", 1.0f);
         p.receiver({2.5f, 11.0f}, "Kitchen tablet");
         return p;
       }},
      {"56-carte-radio-en-hauteur", "Radio map at height", "New in 1.2",
       "A two-level reading of an office: desks and the ceiling access point.",
       "Let the map refine and look at the upper layers.", "radio-map", radioMap(1, kFullMap),
       [] { return officeFloor("Radio map at height", plaster, 12); }},
      {"57-carte-radio-deux-box", "Radio map with two boxes", "New in 1.2",
       "A flat with two internet boxes and their combined map.",
       "Switch one box off and watch the map rebuild.", "radio-map", radioMap(1, kWeakAreas),
       [] {
         Plan p = flat("Radio map with two boxes", brick, plaster);
         p.router({9.5f, 6.0f}, "Second box", 1.0f);
         p.project.emitterView = EmitterView::all;  // the map of both boxes
         return p;
       }},
      {"58-carte-radio-passages-decales", "Radio map with offset doorways", "New in 1.2",
       "Three rooms in a row whose doorways do not line up.",
       "Follow the map from room to room.", "radio-map", radioMap(1, kFullMap),
       [] {
         Plan p("Radio map with offset doorways");
         p.box({0, 0}, {15, 6}, brick, 0.3f);
         const int32_t a = p.wall({5, 0}, {5, 6}, brick, 0.2f);
         const int32_t b = p.wall({10, 0}, {10, 6}, brick, 0.2f);
         // The doors at 0.15 and 0.85 of 6 m are centred at y = 0.9 and y = 5.1, 4.2 m apart, so
         // no straight line along the row of rooms passes both.
         p.door(a, 0.15f);
         p.door(b, 0.85f);
         p.router({1.0f, 5.0f}, "Router", 1.5f);
         p.receiver({14.0f, 1.0f}, "Far room");
         return p;
       }},
      {"59-local-field-corridor", "Local field in a corridor", "New in 1.2",
       "The field of a corridor access point, solved in a small region around it.",
       "Build the local field to begin.", "local-volume",
       volumeAt({6.0f, 1.5f, 1.5f}, 0.4f, 64),
       [] {
         Plan p("Local field in a corridor");
         const int32_t o = p.box({0, 0}, {12, 3}, brick, 0.25f);
         // Wall o + 1 is the short end of the corridor at x = 12, near the receiver.
         p.door(o + 1, 0.5f);
         p.router({6.0f, 1.5f}, "Corridor access point", 1.5f);
         p.receiver({11.0f, 1.5f}, "End of the corridor");
         return p;
       }},
      {"60-local-field-ceiling", "Local field under a ceiling", "New in 1.2",
       "The field just below a ceiling access point, in the middle of an open room.",
       "Build the local field to begin.", "local-volume",
       volumeAt({4.0f, 3.0f, 2.2f}, 0.4f, 64),
       [] {
         Plan p("Local field under a ceiling");
         p.box({0, 0}, {8, 6}, plaster);
         p.item("Table", {2.0f, 4.5f});
         // The router stands at the study's centre, as in the other local field samples: x, y and
         // height here match the volumeAt call above.
         p.router({4.0f, 3.0f}, "Ceiling access point", 2.2f);
         p.receiver({1.5f, 1.5f}, "Armchair");
         return p;
       }},
  };
  // The layered wall of the lessons, made of two leaves around an air gap.
  list[16].build = [] {
    // Replaces the placeholder builder in the table, which returns an empty plan. The index 16
    // counts from 0 and so means "17-wave-layered-wall". If rows before it are added or removed,
    // this would overwrite another sample's builder and leave the layered wall empty.
    Plan p("Absorption in a layered wall");
    p.project = experimentProject(3);
    // Needed again because the assignment above also replaced the name that the constructor had
    // set.
    p.project.name = "Absorption in a layered wall";
    return p;
  };
  return list;
}

// Takes the project by value so that callers can move theirs in. The check comes before the old
// file is touched: if it throws, the file of the last run is still there. Its result is not used,
// so throwing is the one way in which it can stop the write.
void writeProject(Project project, const fs::path& target) {
  validateProject(project);
  // Not an error when the file does not exist, as on a first run.
  fs::remove(target);  // so that the writer keeps no ".bak" copy
  saveProjectFile(project, target, "");
  // Clears away a backup that is there all the same, for instance from an earlier save of this
  // file.
  fs::remove(target.string() + ".bak");
}

// A half-wave dipole along z on a 12 x 24 grid: E_theta = 60 cos(pi/2 cos t) / sin t (volts, at
// 1 A), as theta and phi components.
json analyticAntenna() {
  // Counts the intervals between the poles, not the rings of samples: 12 intervals of 15 degrees
  // have 13 rings.
  constexpr int polar = 12;
  constexpr int azimuth = 24;
  json rows = json::array();
  // Both poles are included, hence <=, while the azimuth loop stops before 360 degrees, which
  // would repeat 0. That makes 13 x 24 = 312 rows, the polar angle outermost; the counts written
  // to the file below describe this layout and have to change with it.
  for (int i = 0; i <= polar; ++i) {
    const double t = M_PI * double(i) / polar;
    const double s = std::sin(t);
    // At the poles the formula is 0 / 0 and its limit is 0, so the value is set directly. The
    // comparison uses a small bound because sin(M_PI) comes out near 1e-16 and not as 0. At 90
    // degrees e is 60, at 45 degrees about 37.7.
    const double e = s < 1e-9 ? 0.0 : 60.0 * std::cos(M_PI / 2.0 * std::cos(t)) / s;
    // The dipole lies along z, so its field does not depend on the azimuth and one row is repeated
    // for the whole ring. Only the first of the four numbers, the theta part, is not zero.
    for (int j = 0; j < azimuth; ++j) rows.push_back({e, 0.0, 0.0, 0.0});
  }
  return {{"format", "pelk-antenna-pattern/1"},
          {"units", "V"},
          {"coordinates", "theta:+Z;phi:+X-to-+Y"},
          {"phasorConvention", "exp(+i omega t)"},
          {"amplitude", "peak"},
          {"basis", "spherical"},
          {"polarIntervals", polar},
          {"azimuthSamples", azimuth},
          {"frequencyGHz", 2.4},
          {"provenance",
           {{"kind", "analytic"},
            {"label", "Half-wave dipole"},
            {"reference", "Closed-form far field of a thin half-wave dipole at 1 A"}}},
          {"minimumDistanceM", 0.25},
          {"fields", rows}};
}

void writeText(const fs::path& target, const std::string& text) {
  // Binary mode keeps the line ends as a plain \n on each platform; trunc drops what an earlier
  // run wrote.
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  // The JSON dump ends without a newline, so one is added here.
  out << text << '\n';
  // Covers the opening as well: a stream that could not open is already in a failed state, and the
  // output above then does nothing.
  if (!out) throw std::runtime_error("Could not write " + target.string());
}

void writeCampaign(const fs::path& examples) {
  // The path is made canonical first because parent_path works on the text alone: for "examples/"
  // it would give "examples", and for "." nothing. canonical throws if the folder does not exist.
  const fs::path campaign =
      fs::canonical(examples).parent_path() / "demonstrations" / "video-presentation-pelk";
  // Works from the sample files on disk, so the showcase has to be there already, either from an
  // earlier run or from run(), which calls this last.
  writePresentationCampaign(examples / "showcase", campaign);
  std::printf("presentation campaign written to %s\n", campaign.c_str());
}

// Writes the samples first, then the catalogue that lists them, then the two single files and at
// the end the campaign made from the samples. An exception on the way leaves the later outputs as
// they were, so the catalogue is not replaced unless all the samples could be written.
void run(const fs::path& examples) {
  const fs::path showcase = examples / "showcase";
  // Creates the examples folder too if it is missing, which the files written directly into it
  // below depend on.
  fs::create_directories(showcase);
  json entries = json::array();
  for (const Sample& s : samples()) {
    Plan plan = s.build();
    // The title from the table wins over the name that the builder gave, so the project and its
    // catalogue entry agree even if the two texts differ.
    plan.project.name = s.title;
    writeProject(std::move(plan.project), showcase / (s.id + ".pelk"));
    // The file name repeats the one used for writing just above. The keys come out in alphabetical
    // order, because this JSON type sorts them, and not in the order given here.
    entries.push_back({{"id", s.id},
                       {"title", s.title},
                       {"category", s.category},
                       {"description", s.description},
                       {"hint", s.hint},
                       {"mode", s.mode},
                       {"options", s.options},
                       {"file", s.id + ".pelk"}});
  }
  writeText(showcase / "catalog.json", json{{"version", 1}, {"samples", entries}}.dump(2));

  Plan maison = house("Maison");
  // Counts on house() placing the sofa first. The index is not checked, so the builder must place
  // at least one item.
  maison.project.furniture[0].name = "Canapé";
  writeProject(std::move(maison.project), examples / "maison.pelk");
  writeText(examples / "analytic-antenna.json", analyticAntenna().dump(1));
  std::printf("%zu samples written to %s\n", entries.size(), showcase.c_str());
  writeCampaign(examples);
}

}  // namespace
}  // namespace pelk

int main(int argc, char** argv) {
  // Both conditions are needed in this order: argv[1] is compared only once argc has shown that it
  // exists.
  const bool campaignOnly = argc == 3 && std::string_view(argv[1]) == "--campaign";
  if (argc != 2 && !campaignOnly) {
    std::fprintf(stderr, "usage: pelk_make_samples [--campaign] <examples folder>\n");
    // A wrong call ends with 2 and a failed run with 1, so that a build script can tell them
    // apart.
    return 2;
  }
  // One handler for the whole run: an unknown furniture kind, a bad wall index, a filesystem error
  // and a JSON error all derive from std::exception and end up here, with their message on stderr.
  try {
    if (campaignOnly)
      pelk::writeCampaign(argv[2]);
    else
      pelk::run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelk_make_samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
