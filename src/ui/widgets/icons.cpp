/*
 * Turns an integer icon code into strokes on an ImGui draw list, and a button's English label into
 * such a code. drawIcon puts the draw list, the icon's box, the colour and the stroke width into a
 * Pen; drawShape then picks the strokes by code and issues them in fractions of the box, so one
 * set of numbers serves any size. Separately, actionIcon lowers a label's case and searches an
 * ordered keyword table, and iconAccent maps a code to an accent index. Nothing is kept between
 * calls, and the table is constant.
 */
#include "ui/widgets/icons.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace pelk {
namespace {

// Draws in fractions of the icon's box: (0, 0) top-left, (1, 1) bottom-right.
struct Pen {
  // Borrowed, not owned; it has to stay valid for the one drawShape call the Pen is made for.
  ImDrawList* list;
  ImVec2 origin;
  float size;
  ImU32 colour;
  // In pixels, unlike the coordinates and radii, which are fractions of the box.
  float thickness;

  // With origin (100, 50) and size 20, at(0.5, 0.25) is the pixel (110, 55). Nothing is clamped,
  // so a fraction outside 0 to 1 lands outside the box.
  ImVec2 at(float u, float v) const { return ImVec2(origin.x + u * size, origin.y + v * size); }
  void line(float u0, float v0, float u1, float v1) const {
    list->AddLine(at(u0, v0), at(u1, v1), colour, thickness);
  }
  // Takes two opposite corners, not a corner and a size. The 1.5 px corner rounding does not scale
  // with the icon.
  void rect(float u0, float v0, float u1, float v1) const {
    list->AddRect(at(u0, v0), at(u1, v1), colour, 1.5f, 0, thickness);
  }
  void circle(float u, float v, float r, int segments) const {
    list->AddCircle(at(u, v), r * size, colour, segments, thickness);
  }
  void dot(float u, float v, float r) const { list->AddCircleFilled(at(u, v), r * size, colour); }
  // Angles are in radians and run clockwise from the right, because y grows downwards. PathArcTo
  // only collects points in the draw list's path; PathStroke draws them as an open line and
  // empties the path, so the next arc starts afresh.
  void arc(float u, float v, float r, float from, float to, int segments) const {
    list->PathArcTo(at(u, v), r * size, from, to, segments);
    list->PathStroke(colour, 0, thickness);
  }
  // Give the corners clockwise as seen on screen; the draw list relies on that winding to put the
  // smooth edge of a filled shape on its outside.
  void triangle(float u0, float v0, float u1, float v1, float u2, float v2) const {
    list->AddTriangleFilled(at(u0, v0), at(u1, v1), at(u2, v2), colour);
  }
};

// The last two strokes are the arrowhead, which meets the shaft at (0.2, 0.35). Icon::Redo spells
// out the same arrow with each u replaced by 1 - u, so a change here needs the mirrored change
// there.
void hookedArrowLeft(const Pen& p) {
  p.line(0.2f, 0.35f, 0.7f, 0.35f);
  p.line(0.7f, 0.35f, 0.85f, 0.5f);
  p.line(0.85f, 0.5f, 0.85f, 0.75f);
  p.line(0.85f, 0.75f, 0.45f, 0.75f);
  p.line(0.2f, 0.35f, 0.4f, 0.15f);
  p.line(0.2f, 0.35f, 0.4f, 0.55f);
}

// Takes a plain int, so a code without a case reaches the default and draws nothing. Strokes are
// painted in the order written, later ones over earlier ones.
void drawShape(int icon, const Pen& p) {
  switch (icon) {
    case Icon::Pointer:
      p.line(0.15f, 0.1f, 0.3f, 0.9f);
      p.line(0.15f, 0.1f, 0.85f, 0.6f);
      p.line(0.85f, 0.6f, 0.52f, 0.62f);
      p.line(0.52f, 0.62f, 0.3f, 0.9f);
      break;
    case Icon::Wall:
      p.rect(0.1f, 0.2f, 0.9f, 0.8f);
      p.line(0.1f, 0.5f, 0.9f, 0.5f);
      // The upper joint stands at 0.4 and the lower one at 0.65, offset like courses of brick.
      p.line(0.4f, 0.2f, 0.4f, 0.5f);
      p.line(0.65f, 0.5f, 0.65f, 0.8f);
      break;
    case Icon::Door:
      p.line(0.15f, 0.85f, 0.15f, 0.15f);
      p.line(0.15f, 0.15f, 0.8f, 0.15f);
      p.line(0.8f, 0.15f, 0.8f, 0.85f);
      // The leaf is slanted and drawn without its hinge side; its free edge reaches 0.95, lower
      // than the frame's posts at 0.85.
      p.line(0.2f, 0.2f, 0.62f, 0.35f);
      p.line(0.62f, 0.35f, 0.62f, 0.95f);
      p.line(0.62f, 0.95f, 0.2f, 0.8f);
      break;
    case Icon::Window:
      p.rect(0.15f, 0.15f, 0.85f, 0.85f);
      p.line(0.5f, 0.15f, 0.5f, 0.85f);
      p.line(0.15f, 0.5f, 0.85f, 0.5f);
      break;
    case Icon::Emitter:
      p.dot(0.5f, 0.8f, 0.09f);
      // From 3.75 to 5.68 radians is about 215 to 325 degrees, centred on straight up (270
      // degrees), so both arcs open above the dot. At its top the outer one reaches v = 0.8 - 0.52
      // = 0.28.
      p.arc(0.5f, 0.8f, 0.3f, 3.75f, 5.68f, 16);
      p.arc(0.5f, 0.8f, 0.52f, 3.75f, 5.68f, 16);
      break;
    case Icon::Receiver:
      p.rect(0.15f, 0.5f, 0.85f, 0.85f);
      p.line(0.3f, 0.5f, 0.3f, 0.15f);
      p.line(0.7f, 0.5f, 0.7f, 0.15f);
      p.line(0.3f, 0.7f, 0.42f, 0.7f);
      break;
    case Icon::Inspect:
      p.circle(0.4f, 0.4f, 0.28f, 20);
      p.line(0.6f, 0.6f, 0.9f, 0.9f);
      break;
    case Icon::Add:
      p.rect(0.2f, 0.1f, 0.8f, 0.9f);
      p.line(0.35f, 0.5f, 0.65f, 0.5f);
      p.line(0.5f, 0.35f, 0.5f, 0.65f);
      break;
    case Icon::Open:
      p.line(0.1f, 0.3f, 0.1f, 0.85f);
      p.line(0.1f, 0.3f, 0.4f, 0.3f);
      p.line(0.4f, 0.3f, 0.5f, 0.43f);
      p.line(0.5f, 0.43f, 0.9f, 0.43f);
      p.line(0.1f, 0.85f, 0.82f, 0.85f);
      p.line(0.82f, 0.85f, 0.95f, 0.5f);
      p.line(0.1f, 0.85f, 0.23f, 0.5f);
      p.line(0.23f, 0.5f, 0.95f, 0.5f);
      break;
    case Icon::Save:
      p.rect(0.15f, 0.1f, 0.85f, 0.9f);
      p.rect(0.3f, 0.1f, 0.65f, 0.4f);
      p.rect(0.3f, 0.6f, 0.7f, 0.9f);
      break;
    case Icon::More:
      for (const float u : {0.2f, 0.5f, 0.8f}) p.dot(u, 0.5f, 0.075f);
      break;
    case Icon::Explore:
      p.circle(0.5f, 0.5f, 0.4f, 24);
      p.line(0.65f, 0.25f, 0.3f, 0.65f);
      p.line(0.3f, 0.65f, 0.55f, 0.55f);
      p.line(0.55f, 0.55f, 0.65f, 0.25f);
      break;
    case Icon::Tiles:
      // Four squares from 0.1 to 0.4 and from 0.6 to 0.9 on both axes, with a gap of 0.2 between
      // them.
      for (const float u : {0.1f, 0.6f})
        for (const float v : {0.1f, 0.6f}) p.rect(u, v, u + 0.3f, v + 0.3f);
      break;
    case Icon::Info:
      p.circle(0.5f, 0.5f, 0.4f, 24);
      p.line(0.5f, 0.45f, 0.5f, 0.75f);
      p.dot(0.5f, 0.28f, 0.045f);
      break;
    case Icon::Plan:
      p.rect(0.1f, 0.1f, 0.9f, 0.9f);
      p.line(0.1f, 0.5f, 0.6f, 0.5f);
      p.line(0.6f, 0.5f, 0.6f, 0.9f);
      p.line(0.6f, 0.1f, 0.6f, 0.3f);
      break;
    case Icon::Cube:
      p.line(0.5f, 0.05f, 0.9f, 0.3f);
      p.line(0.9f, 0.3f, 0.9f, 0.75f);
      p.line(0.9f, 0.75f, 0.5f, 0.98f);
      p.line(0.5f, 0.98f, 0.1f, 0.75f);
      p.line(0.1f, 0.75f, 0.1f, 0.3f);
      p.line(0.1f, 0.3f, 0.5f, 0.05f);
      // The six strokes before this close a hexagon; these three edges meet at (0.5, 0.55) and
      // make it read as a solid.
      p.line(0.1f, 0.3f, 0.5f, 0.55f);
      p.line(0.5f, 0.55f, 0.9f, 0.3f);
      p.line(0.5f, 0.55f, 0.5f, 0.98f);
      break;
    case Icon::Panels:
      p.rect(0.1f, 0.15f, 0.9f, 0.85f);
      p.line(0.5f, 0.15f, 0.5f, 0.85f);
      break;
    case Icon::Undo:
    case Icon::Restart:
      hookedArrowLeft(p);
      break;
    case Icon::Redo:
      p.line(0.8f, 0.35f, 0.3f, 0.35f);
      p.line(0.3f, 0.35f, 0.15f, 0.5f);
      p.line(0.15f, 0.5f, 0.15f, 0.75f);
      p.line(0.15f, 0.75f, 0.55f, 0.75f);
      p.line(0.8f, 0.35f, 0.6f, 0.15f);
      p.line(0.8f, 0.35f, 0.6f, 0.55f);
      break;
    case Icon::Play:
      // The one filled triangle among the shapes; its corners go top left, right, bottom left,
      // which is clockwise.
      p.triangle(0.25f, 0.12f, 0.85f, 0.5f, 0.25f, 0.88f);
      break;
    case Icon::Pause:
      p.rect(0.2f, 0.15f, 0.38f, 0.85f);
      p.rect(0.62f, 0.15f, 0.8f, 0.85f);
      break;
    case Icon::Fit:
      p.line(0.1f, 0.4f, 0.1f, 0.1f);
      p.line(0.1f, 0.1f, 0.4f, 0.1f);
      p.line(0.6f, 0.1f, 0.9f, 0.1f);
      p.line(0.9f, 0.1f, 0.9f, 0.4f);
      p.line(0.1f, 0.6f, 0.1f, 0.9f);
      p.line(0.1f, 0.9f, 0.4f, 0.9f);
      p.line(0.6f, 0.9f, 0.9f, 0.9f);
      p.line(0.9f, 0.9f, 0.9f, 0.6f);
      break;
    case Icon::Cancel:
      p.line(0.2f, 0.2f, 0.8f, 0.8f);
      p.line(0.8f, 0.2f, 0.2f, 0.8f);
      break;
    case Icon::Delete:
      p.line(0.2f, 0.28f, 0.8f, 0.28f);
      p.line(0.4f, 0.13f, 0.6f, 0.13f);
      p.rect(0.28f, 0.32f, 0.72f, 0.9f);
      p.line(0.43f, 0.43f, 0.43f, 0.78f);
      p.line(0.57f, 0.43f, 0.57f, 0.78f);
      break;
    case Icon::Settings:
      // Three slider tracks; each knob below is centred on its track, as 0.12 to 0.32 is on 0.22.
      // Move a track and its knob together. The knobs are outlines, so the track shows through
      // them.
      for (const float v : {0.22f, 0.5f, 0.78f}) p.line(0.1f, v, 0.9f, v);
      p.rect(0.27f, 0.12f, 0.4f, 0.32f);
      p.rect(0.6f, 0.4f, 0.73f, 0.6f);
      p.rect(0.35f, 0.68f, 0.48f, 0.88f);
      break;
    case Icon::Grid:
      p.rect(0.1f, 0.1f, 0.9f, 0.9f);
      for (const float v : {0.37f, 0.63f}) {
        p.line(v, 0.1f, v, 0.9f);
        p.line(0.1f, v, 0.9f, v);
      }
      break;
    case Icon::Measure:
      p.rect(0.08f, 0.28f, 0.92f, 0.72f);
      // The ticks are 0.18 apart and hang from the ruler's top edge at 0.28, so they must follow
      // that edge if the rectangle moves.
      for (const float u : {0.25f, 0.43f, 0.61f, 0.79f}) p.line(u, 0.49f, u, 0.28f);
      break;
    case Icon::Text:
      p.line(0.15f, 0.2f, 0.85f, 0.2f);
      p.line(0.5f, 0.2f, 0.5f, 0.85f);
      p.line(0.35f, 0.85f, 0.65f, 0.85f);
      break;
    case Icon::Room:
      p.rect(0.12f, 0.12f, 0.88f, 0.88f);
      p.line(0.35f, 0.65f, 0.65f, 0.65f);
      p.line(0.5f, 0.5f, 0.5f, 0.8f);
      break;
    case Icon::Furniture:
      p.rect(0.15f, 0.3f, 0.85f, 0.75f);
      p.line(0.08f, 0.48f, 0.08f, 0.85f);
      p.line(0.92f, 0.48f, 0.92f, 0.85f);
      p.line(0.08f, 0.6f, 0.92f, 0.6f);
      break;
    case Icon::Layers:
      // Each sheet is a rhombus 0.26 high, while the sheets are 0.22 apart, so neighbours overlap
      // by 0.04. The lowest ends at 0.59 + 0.26 = 0.85.
      for (const float y : {0.15f, 0.37f, 0.59f}) {
        p.line(0.12f, y + 0.13f, 0.5f, y);
        p.line(0.5f, y, 0.88f, y + 0.13f);
        p.line(0.12f, y + 0.13f, 0.5f, y + 0.26f);
        p.line(0.5f, y + 0.26f, 0.88f, y + 0.13f);
      }
      break;
    case Icon::Chart:
      p.line(0.12f, 0.15f, 0.12f, 0.85f);
      p.line(0.12f, 0.85f, 0.9f, 0.85f);
      p.line(0.2f, 0.7f, 0.4f, 0.42f);
      p.line(0.4f, 0.42f, 0.63f, 0.58f);
      p.line(0.63f, 0.58f, 0.86f, 0.22f);
      break;
    case Icon::Route:
      p.circle(0.18f, 0.78f, 0.09f, 12);
      p.line(0.27f, 0.78f, 0.7f, 0.78f);
      p.line(0.7f, 0.78f, 0.4f, 0.22f);
      p.line(0.4f, 0.22f, 0.8f, 0.22f);
      p.circle(0.85f, 0.22f, 0.07f, 12);
      break;
    case Icon::View:
      p.line(0.08f, 0.5f, 0.32f, 0.25f);
      p.line(0.32f, 0.25f, 0.68f, 0.25f);
      p.line(0.68f, 0.25f, 0.92f, 0.5f);
      p.line(0.92f, 0.5f, 0.68f, 0.75f);
      p.line(0.68f, 0.75f, 0.32f, 0.75f);
      p.line(0.32f, 0.75f, 0.08f, 0.5f);
      p.circle(0.5f, 0.5f, 0.13f, 16);
      break;
    case Icon::Export:
      p.line(0.5f, 0.1f, 0.5f, 0.62f);
      p.line(0.3f, 0.43f, 0.5f, 0.63f);
      p.line(0.5f, 0.63f, 0.7f, 0.43f);
      p.line(0.15f, 0.6f, 0.15f, 0.87f);
      p.line(0.15f, 0.87f, 0.85f, 0.87f);
      p.line(0.85f, 0.87f, 0.85f, 0.6f);
      break;
    case Icon::Time:
      p.circle(0.5f, 0.5f, 0.39f, 24);
      p.line(0.5f, 0.2f, 0.5f, 0.5f);
      p.line(0.5f, 0.5f, 0.72f, 0.63f);
      break;
    case Icon::Palette:
      p.circle(0.25f, 0.35f, 0.18f, 16);
      p.circle(0.5f, 0.65f, 0.18f, 16);
      p.circle(0.75f, 0.35f, 0.18f, 16);
      break;
    case Icon::Confirm:
      p.line(0.13f, 0.5f, 0.4f, 0.77f);
      p.line(0.4f, 0.77f, 0.9f, 0.2f);
      break;
    default:
      break;
  }
}

// One row of the label lookup. The views point at string literals, which live as long as the
// program. Keywords must be lower case, since the label is lowered before the search, and a row
// holds at most six. A keyword may contain a space: "use " matches "use plan" but not "used".
struct KeywordRow {
  std::string_view keywords[6];  // unused places stay empty
  int icon;
};

// Tested in this order; the first row with a keyword anywhere in the lower-case label wins.
const KeywordRow kKeywordRows[] = {
    {{"delete", "remove", "clear"}, Icon::Delete},
    {{"cancel", "close"}, Icon::Cancel},
    {{"pause", "stop"}, Icon::Pause},
    {{"restart", "reset"}, Icon::Restart},
    {{"export", "download"}, Icon::Export},
    {{"save", "capture"}, Icon::Save},
    {{"load", "open", "import"}, Icon::Open},
    {{"why", "inspect", "audit", "check"}, Icon::Inspect},
    {{"walk", "route"}, Icon::Route},
    {{"play", "run", "start", "build", "sample", "solve"}, Icon::Play},
    {{"dashboard", "graph", "coverage", "compare", "spectrum"}, Icon::Chart},
    {{"emitter", "source", "transmit", "wave", "field", "pulse"}, Icon::Emitter},
    {{"receiver", "reception", "probe"}, Icon::Receiver},
    {{"furniture", "obstacle", "box"}, Icon::Furniture},
    {{"grid"}, Icon::Grid},
    {{"measure", "dimension", "length"}, Icon::Measure},
    {{"note", "text", "label"}, Icon::Text},
    {{"room"}, Icon::Room},
    {{"layer", "scene selector"}, Icon::Layers},
    {{"structure", "wall"}, Icon::Wall},
    {{"visible", "show", "reveal", "view", "ambient", "cutaway"}, Icon::View},
    {{"color", "palette"}, Icon::Palette},
    {{"time", "repeat"}, Icon::Time},
    {{"fit", "camera"}, Icon::Fit},
    {{"apply", "done", "accept", "use "}, Icon::Confirm},
    {{"add", "new"}, Icon::Add},
};

}  // namespace

void drawIcon(ImDrawList* drawList, int icon, ImVec2 topLeft, float size, ImU32 colour) {
  // The stroke is 8% of the size but at least 1.3 px: 24 px gives 1.92, while 16 px would give
  // 1.28 and is raised to 1.3.
  drawShape(icon, Pen{drawList, topLeft, size, colour, std::max(0.08f * size, 1.3f)});
}

void drawIcon(int icon, ImVec2 topLeft, float size, ImU32 colour) {
  drawIcon(ImGui::GetWindowDrawList(), icon, topLeft, size, colour);
}

// Codes without a case of their own, unknown ones included, share accent 0.
int iconAccent(int icon) {
  switch (icon) {
    case Icon::Emitter:
      return 2;
    case Icon::Receiver:
    case Icon::Chart:
      return 3;
    case Icon::Furniture:
      return 1;
    default:
      return 0;
  }
}

// Matches substrings of the whole label, including an identifier after "##", so "Go##reset" gives
// Icon::Restart. A null label, or one that matches nothing, gives Icon::Settings.
int actionIcon(const char* label) {
  if (!label) return Icon::Settings;
  std::string lower(label);
  // tolower is undefined for negative values other than EOF, which bytes of non-ASCII text can be
  // where char is signed; hence the unsigned char parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // An exact comparison, as for "+" below: a label with more text around the sign goes by its
  // keywords instead.
  if (lower == "-") return Icon::Delete;
  // Row order settles labels that match several rows. "Download" contains "load", but the export
  // row comes first; "Restart" contains "start", but its row precedes the play row; "Add wall"
  // gives Icon::Wall because the add row is last. Put a new keyword ahead of any row whose shorter
  // keyword it contains.
  for (const KeywordRow& row : kKeywordRows) {
    for (const std::string_view keyword : row.keywords)
      if (!keyword.empty() && lower.find(keyword) != std::string::npos) return row.icon;
  }
  if (lower == "+") return Icon::Add;
  return Icon::Settings;
}

}  // namespace pelk
