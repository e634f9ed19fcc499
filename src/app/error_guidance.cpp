/*
 * Turns the text of an internal error into advice the user can act on. explainError tries the
 * messages about thin structures first, because their advice depends on the message, then walks a
 * fixed table of prefixes, and at last hands back the text it was given. Matching looks at the
 * beginning of the message only, so the wording where an error is raised and the prefix here must
 * change together. Nothing is stored between calls, and the result is a string of its own that
 * does not depend on the caller's buffer.
 */
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/error_report.hpp"

namespace pelk {
namespace {

// One row of the table below. Both views point at string literals, which live as long as the
// program, so rows can be constexpr and several can share one guidance text without copying it.
struct GuidanceRow {
  // Compared with starts_with, so case, spaces and punctuation count. A short prefix covers more
  // messages, but one placed above a longer prefix that begins with the same text would hide the
  // longer one.
  std::string_view prefix;
  // Replaces the whole message: whatever followed the prefix, such as a file name or a number,
  // does not reach the caller.
  std::string_view guidance;
};

// Shared by the rows for "Radio map " and "Read radio map". The space that ends the first prefix
// belongs to the match. A wrong map quality has its own row, as there the user has to correct a
// setting.
constexpr std::string_view kRadioMapGuidance =
    "The graphics card could not update the 3D radio map. Rebuild the map or choose a lower Map "
    "detail.";
// Shared by six rows about display values: view, architectural field, pulse interval, particle
// size, volumetric display, and camera pan or coverage resolution. An edit of this text changes
// the advice for all six.
constexpr std::string_view kSavedDisplayGuidance =
    "The project contains invalid saved display settings. Open an earlier backup or report the "
    "file for repair.";
// Shared by the rows for the rectangular material grid and the material polygon coverage. It names
// the controls "Region size" and "Grid resolution", so it has to follow any renaming of them in
// the interface.
constexpr std::string_view kLocalGridGuidance =
    "The local field could not be prepared from this plan. Reduce Region size or Grid resolution "
    "and rebuild; if this repeats, report the project and pelk-diagnostics.txt.";
// Shared by the rows for a bad angular grid size and a bad complex field row. The other antenna
// file errors have texts of their own that say which property of the file is wrong.
constexpr std::string_view kAntennaFileGuidance =
    "The antenna file is not in a supported form. Correct the file or choose another antenna "
    "file.";
// Shared by JSON parse errors and by the file system error about a file's size. The JSON library
// writes an error number after "parse_error", as in "[json.exception.parse_error.101]", so the
// prefix stops before the number and covers every parse error.
constexpr std::string_view kUnreadableFileGuidance =
    "The file could not be read because its contents are incomplete or incorrectly formatted. "
    "Choose a valid file or an earlier backup.";
// Shared by the general graphics row and the tensor row. Volumetric operations have a separate
// row, the last of the table, because a lower grid resolution may help there.
constexpr std::string_view kGraphicsOperationGuidance =
    "The graphics card could not finish this operation. Retry it; if it happens again, save the "
    "project and restart PELK.";
// Shared by three spellings of a failed allocation, since standard libraries word the text of
// std::bad_alloc differently. "std::bad_alloc" needs its own row: the match starts at the first
// character, so the prefix "bad_alloc" does not find it.
constexpr std::string_view kOutOfMemoryGuidance =
    "PELK ran out of memory. Reduce Grid resolution or use a smaller study, then rebuild.";

// Tested in this order; the first prefix that begins the message wins.
constexpr GuidanceRow kGuidanceTable[] = {
    {"GPU memory allocation failed.",
     "The graphics card could not reserve enough memory. Close other graphics applications, then "
     "retry. For a map or local study, lower its detail or grid resolution."},
    {"Graphics device interrupted.",
     "The graphics driver stopped responding. Save your project if possible, then restart PELK. "
     "Lower the study size if this happens again."},
    {"Graphics operation failed.", kGraphicsOperationGuidance},
    {"Tensor GPU operation failed", kGraphicsOperationGuidance},
    {"Export destination unavailable.",
     "The video file could not be created. Choose a writable folder and check that the file is "
     "not open in another app."},
    {"Export disk full.",
     "There is not enough disk space to finish the video. Free some space or export to another "
     "drive. The existing destination file was preserved."},
    {"Measurement sample tick mismatch",
     "The field measurement could not be synchronized. Restart the study; if this repeats, report "
     "the project and pelk-diagnostics.txt."},
    {"Radio map ", kRadioMapGuidance},
    {"Read radio map", kRadioMapGuidance},
    {"Invalid radio map quality", "Choose a Map detail between Low and Very high."},
    {"Invalid region expansion factor",
     "The region enlargement is invalid. Choose a smaller enlargement in the local field settings "
     "and rebuild."},
    {"Invalid rectangular material grid", kLocalGridGuidance},
    {"Absorber doubling exceeds",
     "The outer absorbing layer cannot be doubled at this Grid resolution. Keep the current "
     "absorber or start with a lower Grid resolution."},
    {"Invalid local view settings.", kSavedDisplayGuidance},
    {"Invalid architectural field settings", kSavedDisplayGuidance},
    {"Invalid pulse interval", kSavedDisplayGuidance},
    {"Invalid particle size", kSavedDisplayGuidance},
    {"Invalid volumetric display settings", kSavedDisplayGuidance},
    {"Invalid camera pan or coverage resolution", kSavedDisplayGuidance},
    {"Invalid passive volume material",
     "A material of the local field is invalid. Check the permittivity and conductivity of the "
     "object materials, then rebuild."},
    {"Invalid passive Debye susceptibility",
     "A dispersive material has invalid relaxation values. Check the Debye step and relaxation "
     "time of the wall layers and objects."},
    {"Invalid material polygon coverage", kLocalGridGuidance},
    {"Enable a current source within the local volume",
     "No enabled emitter lies inside the local region. Enable an emitter or place the region "
     "around one, then rebuild."},
    {"Initial external source fit is unresolved",
     "The transmitter's wave could not be fitted over an object. Move the transmitter farther "
     "from the objects and away from its antenna's axis, or use smaller objects, then run "
     "again."},
    {"Curved illumination unresolved",
     "An object's solve did not pass its energy checks. Use smaller objects or save finer local "
     "regions in the advanced solver, then run again."},
    {"Nonuniform incoming field fit unresolved",
     "The waves between the objects could not be fitted. Move the objects farther apart or the "
     "transmitter farther from them, or use smaller objects, then run again."},
    {"Invalid volumetric study settings",
     "Check the local field settings: Grid resolution must be 16-512 in Advanced study, and "
     "region size and emitter radius must be positive."},
    {"Invalid volume centre",
     "The local region is not centred on the plan. Place it on the building and rebuild."},
    {"Extended absorber requires at least 96",
     "Extended absorber needs a finer grid. Set Grid resolution to at least 96, or turn off "
     "Extended absorber."},
    {"Boundary clearance needs 32",
     "Enlarging the region adds 32 to Grid resolution, exceeding the maximum of 512. Start with a "
     "resolution of 480 or less."},
    {"Thickening needs 16",
     "Thickening the outer absorbing layer adds 16 to Grid resolution. Start with a resolution of "
     "496 or less (maximum 512)."},
    {"Thickening exceeds 48",
     "The outer absorbing layer cannot be made thicker: its limit is 48 cells, and space must "
     "remain for the field. Keep the current thickness or rebuild a larger region."},
    {"Initial absorber leaves no interior",
     "The absorbing layer leaves no room for the field. Raise Grid resolution or enlarge Region "
     "size, then rebuild."},
    {"Invalid fixed absorber width",
     "The absorbing layer width is invalid. Choose a width that leaves room for the field, then "
     "rebuild."},
    {"Refined crop still contains unresolved structures",
     "Some walls or openings are still too thin for this grid. Reduce Region size and rebuild the "
     "field."},
    {"Local 3D study supports at most eight distinct Debye",
     "The local region holds more than eight different dispersive materials. Reduce Region size "
     "or use fewer dispersive layers, then rebuild."},
    {"Sampled field slice exceeds its",
     "The field slice is too large to sample. Lower Grid resolution or reduce Region size, then "
     "sample again."},
    {"Carrier / pulse bandwidth is unresolved",
     "The grid is too coarse for this frequency or pulse. Raise Grid resolution or reduce Region "
     "size, then rebuild."},
    {"Invalid scalar field grid",
     "The 2D field grid is invalid. Check Study width / m and the field resolution, then restart "
     "the field."},
    {"Invalid source radius or pulse duration",
     "The emitter radius or pulse duration is invalid. Set positive values in the local field "
     "settings."},
    {"Dispersive materials require the electromagnetic solver.",
     "Dispersive wall layers need the electromagnetic field. Switch to the electromagnetic field "
     "or remove the Debye values of the layers."},
    {"Invalid passive antenna/radio impedance",
     "The antenna or radio impedance is invalid. Set resistance to 0.1-10000 ohms and reactance "
     "to -10000-10000 ohms in the antenna settings."},
    {"Frequency outside the selected reference material",
     "The selected reference material does not support this frequency. Choose another material "
     "or a frequency within its documented range."},
    {"Invalid emitter list or display mode",
     "The emitter setup is invalid. PELK supports up to eight emitters; check the enabled "
     "emitters and their settings."},
    {"Invalid emitter count.",
     "This project contains an unsupported number of emitters. PELK supports up to eight."},
    {"Invalid emitter identity or radio settings.",
     "An emitter has invalid settings. Check its name, power, frequency and antenna values."},
    {"Invalid antenna orientation.",
     "An emitter's antenna orientation is invalid. Set its azimuth and elevation within their "
     "ranges."},
    {"Invalid receiver orientation.",
     "A receiver's settings are invalid. Check its azimuth, elevation, efficiency and loss."},
    {"Invalid floor/ceiling footprint or material.",
     "The floor or ceiling settings are invalid. Check the footprint corners, ceiling height and "
     "materials."},
    {"Invalid wall geometry or material.",
     "A wall has an invalid length, thickness, height or material. Undo the last change or "
     "correct the wall in its editor."},
    {"Invalid wall layer.",
     "A wall layer has an invalid thickness or material value. Correct the layer in the wall "
     "editor."},
    {"Wall layers must sum to wall thickness.",
     "The wall layers must add up to the wall thickness. Adjust the layer thicknesses or the wall "
     "thickness."},
    {"Opening must fit inside host wall.",
     "A door or window must fit inside its wall. Make it narrower or move it away from the wall "
     "end."},
    {"Overlapping or stacked openings are not supported yet.",
     "Doors and windows cannot overlap in one wall. Move one of them or make it narrower."},
    {"Invalid opening.",
     "A door or window has invalid dimensions. Check its width, sill and height."},
    {"Invalid furniture.",
     "A furniture object has invalid dimensions or material values. Correct it in the furniture "
     "editor."},
    {"A tensor dielectric cannot also be ideal metal",
     "An object cannot be both a tensor material and ideal metal. Turn off ideal metal or remove "
     "the tensor material."},
    {"Missing or duplicate entity ID.",
     "Two elements share one identity, or one has none. Open an earlier backup or report the file "
     "for repair."},
    {"Invalid annotation identity.",
     "A note or dimension has an invalid identity. Open an earlier backup or report the file for "
     "repair."},
    {"Project exceeds prototype entity limits.",
     "This project contains more objects than PELK supports. Remove unused objects or divide the "
     "plan into smaller projects."},
    {"Cannot write project.",
     "PELK could not save the project. Choose a writable folder and check that there is enough "
     "free disk space."},
    {"Project write failed.",
     "Saving did not finish. Check free disk space and folder permissions, then try Save As in "
     "another folder."},
    {"Cannot back up",
     "PELK could not keep the previous file as its backup (.bak) beside it. Move or rename what "
     "bears that name, or save under another name."},
    {"Could not replace project file",
     "PELK could not replace the saved file; the previous file was preserved. Close any app using "
     "it or choose another filename with Save As."},
    {"Project file is too large.",
     "This project file is too large to open. Open a smaller project or an earlier backup."},
    {"Project file not found.",
     "The project file was not found. It may have been moved, renamed or deleted; choose another "
     "file."},
    {"Project file is a folder.",
     "This is a folder, not a project file. Choose a .pelk file inside it."},
    {"Project file is not a regular file.",
     "This is not a project file but a pipe, a socket or a device. Choose a .pelk file."},
    {"Project file cannot be opened: permission denied.",
     "PELK may not read this project file. Check its permissions, or ask the owner of the file."},
    {"Project file cannot be opened.",
     "The project file could not be opened. Check the path and the disk, then try again."},
    {"Project file cannot be read.",
     "The project file could not be read from the disk. Check the disk, then try again."},
    {"File name too long",
     "The file name is too long: a file name holds at most 255 bytes. Choose a shorter name."},
    {"Unsupported project format/version.",
     "This file is not a supported PELK project. Choose an .pelk file, or update PELK if it was "
     "saved by a newer version."},
    {"Unsupported workspace version",
     "This project was saved in an unsupported PELK version. Update PELK or open a compatible "
     "backup. The current project was not changed."},
    {"Invalid saved view or wave settings.",
     "The project contains invalid saved view or wave settings. Open an earlier backup or report "
     "the file for repair."},
    {"Invalid saved study settings.",
     "The project contains invalid saved study settings. Open an earlier backup or report the "
     "file for repair."},
    {"Invalid local solver setup.",
     "The saved local field setup is invalid. Open an earlier backup or rebuild the local field "
     "with new settings."},
    {"Saved local regions exceed total budget.",
     "The saved local regions require more simulation cells than PELK supports. Open a version "
     "with fewer or smaller saved regions."},
    {"Invalid saved antenna pattern:",
     "An emitter's antenna pattern stored in this project is damaged. Open an earlier backup or "
     "report the file for repair."},
    {"Invalid saved local region grid:",
     "A saved local region's grid is damaged and cannot be used. Open an earlier backup or "
     "rebuild the region."},
    {"Saved region metadata mismatch.",
     "A saved local region does not match its stored field. Open an earlier backup or rebuild the "
     "region."},
    {"Saved region bounds disagree with its grid.",
     "A saved local region does not match its grid. Open an earlier backup or rebuild the "
     "region."},
    {"Saved comparison has no baseline.",
     "A saved before/after comparison has lost its baseline. Open an earlier backup or record the "
     "comparison again."},
    {"Cannot open antenna pattern file",
     "The antenna file could not be opened. Check that it exists and that it may be read."},
    {"Antenna file exceeds 16 MiB or cannot be read",
     "The antenna file is too large or unreadable. Choose a readable antenna file smaller than 16 "
     "MiB."},
    {"Antenna file holds more data than fits in memory.",
     "The antenna file holds more data than PELK can read within its memory limit. Choose an "
     "antenna file that holds only its pattern grid."},
    {"Unsupported antenna format, units or angular coordinates",
     "The antenna file format is not supported. Choose a PELK antenna pattern file with supported "
     "units and angles."},
    {"Antenna phasor convention must be explicit",
     "The antenna file does not state its phasor convention. Correct the file or choose another "
     "antenna file."},
    {"Antenna amplitude must be peak or rms",
     "The antenna file must state whether its amplitudes are peak or rms. Correct the file or "
     "choose another antenna file."},
    {"Antenna basis must be cartesian or spherical",
     "The antenna file must use a cartesian or spherical field basis. Correct the file or choose "
     "another antenna file."},
    {"Invalid integer angular grid size", kAntennaFileGuidance},
    {"Antenna file must cover the full angular grid",
     "The antenna file does not cover every direction of its grid. Choose a complete antenna "
     "file."},
    {"Invalid antenna complex field row", kAntennaFileGuidance},
    {"No antenna pattern to attach",
     "There is no captured antenna pattern yet. Run the radiation measurement first, then attach "
     "the pattern."},
    {"Split export requires a combined field.",
     "The split export needs a combined field. Sample the combined field first, then export."},
    {"Invalid video settings",
     "The export settings are unsupported. Choose 720p or 1080p and a standard frame rate in the "
     "export window."},
    {"Invalid video frame.",
     "A video frame could not be prepared. Retry the export; if it repeats, report "
     "pelk-diagnostics.txt."},
    {"Invalid export timeline.",
     "The export times are invalid. Set an end time after the start time in the export window."},
    {"Export frame size changed.",
     "The frame size changed during the export. Keep the window size unchanged and export "
     "again."},
    {"[json.exception.parse_error", kUnreadableFileGuidance},
    {"[json.exception.type_error",
     "The file contains values in an unsupported format. Choose a compatible file or an earlier "
     "backup."},
    {"[json.exception.out_of_range",
     "The file is missing required data or contains an out-of-range value. Choose a compatible "
     "file or an earlier backup."},
    // What the file system says of a path that names no readable file (missing, a folder, a
    // FIFO, a link loop): the file cannot be read, as when it reads as empty input.
    {"filesystem error: cannot get file size", kUnreadableFileGuidance},
    {"bad allocation", kOutOfMemoryGuidance},
    {"bad_alloc", kOutOfMemoryGuidance},
    {"std::bad_alloc", kOutOfMemoryGuidance},  // the text of this C++ library's bad_alloc
    {"Volumetric GPU operation failed",
     "The graphics card could not complete the local field operation. Try a lower Grid "
     "resolution and rebuild. If it repeats, report pelk-diagnostics.txt."},
};
// Stops the build when a row is added or removed without changing this number, so that a row
// cannot drop out unnoticed. It checks neither the order nor the texts, so replacing one row by
// another passes.
static_assert(std::size(kGuidanceTable) == 107);

// The limit is also written out in texts: in the advice below for structures that are too thin,
// and in table rows, some of which derive from it. Enlarging adds 32, so 480 is the highest start
// (480 + 32 = 512); thickening adds 16, so 496 is (496 + 16 = 512). A new limit means changing
// those texts too.
constexpr uint32_t kMaxGridResolution = 512;

// Builds the advice from the cell count inside the message: "Thin structures require 96" becomes
// advice to set Grid resolution to at least 96. When no usable count is found the message comes
// back unchanged, so the user still sees the original text and not a made-up number.
std::string thinStructureGuidance(std::string_view message) {
  // Takes the first run of digits as the count. The two prefixes that lead here hold no digit, so
  // the run found lies behind them; a message that put another number before the count would give
  // wrong advice.
  const size_t first = message.find_first_of("0123456789");
  // Without a digit there is no resolution to recommend.
  if (first == std::string_view::npos) return std::string(message);
  // The search starts at the first digit and gives the position just after the run. A decimal
  // point or a separator ends it too: "1,024" would be read as 1.
  size_t end = message.find_first_not_of("0123456789", first);
  // A message that ends in its number has no character after the run. In "Thin structures require
  // 96" the digits start at 24 and the size is 26, so the run is two characters long.
  if (end == std::string_view::npos) end = message.size();
  // A view into the caller's message, not a copy. It is used only during this call, and the
  // returned text copies the digits.
  const std::string_view digits = message.substr(first, end - first);
  // from_chars leaves its target untouched when it fails, so the value means something only after
  // the check below.
  uint32_t cells = 0;
  // Needs no terminating null, which a string_view does not promise, and reports failure through
  // `ec` instead of throwing. That suits code that is already handling an error.
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cells);
  // A run of digits can still be too large for 32 bits: 5000000000 exceeds 4294967295 and gives an
  // out-of-range error. The original message is then returned. The pointer comparison demands that
  // the whole run was read.
  if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::string(message);
  // Advice to raise the resolution would be useless beyond the limit, so only a smaller region is
  // offered there. The limit itself is allowed: 512 still gets the advice to set at least 512, and
  // 513 comes here.
  if (cells > kMaxGridResolution)
    return "Some walls or openings are too thin for the maximum Grid resolution of 512. Reduce "
           "Region size and rebuild the field.";
  // Uses the digits as they stand in the message, not the parsed value, which serves only for the
  // comparison with the limit.
  return "Some walls or openings are too thin for this grid. Set Grid resolution to at least " +
         std::string(digits) + ", or reduce Region size and rebuild.";
}

}  // namespace

// The order is special cases, table, original text. Text placed before a known message, such as
// the name of an operation, prevents the match, so callers should pass the message as it was
// raised.
std::string explainError(std::string_view message) {
  // Two wordings of the same trouble, kept out of the table because a row holds fixed text and
  // this advice has to repeat the number. A third wording needs its prefix added here, and its
  // first number must be the cell count.
  if (message.starts_with("Thin structures unresolved: use at least ") ||
      message.starts_with("Thin structures require "))
    return thinStructureGuidance(message);
  // Kept apart from the 3D case: the helper above would take the 2 of "2D" for the cell count. The
  // advice also differs, as it names the controls of the 2D study and repeats no number.
  if (message.starts_with("Thin 2D structures unresolved:"))
    return "Some walls or openings are too thin for this 2D grid. Use Refine thin structures, or "
           "reduce Study width / m.";
  // Walks the rows from the top and stops at the first match. "Project file cannot be opened:
  // permission denied." and "Project file cannot be opened." differ right after "opened", in the
  // colon and the full stop, so neither row catches the other's message. A linear search is enough
  // for a table of this size.
  for (const GuidanceRow& row : kGuidanceTable)
    if (message.starts_with(row.prefix)) return std::string(row.guidance);
  // An unknown message is passed on word for word, so a new error is still shown before it has a
  // row here. A caller cannot tell from the result whether a row matched.
  return std::string(message);
}

}  // namespace pelk
