#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelk {

struct App;

// The busy rules a running study counts in, as bits of `StudyRow::rules`.
enum StudyRule : uint32_t {
  kFieldStudyRule = 1u << 0,  // fieldStudyRunning: an animation export waits for it
  kStudyRule = 1u << 1,       // studyRunningBesideBuild, anyStudyRunning
  kCoupledRule = 1u << 2,     // exchangeBusy
  kLocalStudyRule = 1u << 3,  // localVolumeStudyRunning: a rebuild and the other local studies
  kGuideRule = 1u << 4,       // guidedFieldActive
};

// What closing the Local 3D window does to a running study.
enum class StudyOnClose : uint8_t {
  kRunsOn,           // it needs no window of the local volume
  kEndsOnClose,      // cancelled on the frame the window closed
  kEndsWhileClosed,  // cancelled on every frame the window stays closed
};

// One local-volume or 2D study: the per-frame tick, the busy rules, the window's close and the
// export refusal go through these rows. A new study is one row.
struct StudyRow {
  const char* key;
  bool (*running)(const App&);
  void (*tick)(App&);  // once per frame, also when the study is idle
  // Ends a running study whose window went away and says so in its status; null for kRunsOn.
  void (*cancelOnClose)(App&);
  const std::string& (*status)(const App&);
  uint32_t rules;  // StudyRule bits
  StudyOnClose onClose;
  // Ends a running study whose record outlives the local volume's reset when its project is
  // replaced; null where that reset ends it, or for the guide, whose run a replaced workspace
  // cancels.
  void (*endWithProject)(App&) = nullptr;
};

std::span<const StudyRow> studyTable();
// Null when no row has that key.
const StudyRow* findStudyRow(std::string_view key);
// A running study counts in `rule` (a StudyRule).
bool studyRuleHolds(const App& app, uint32_t rule);
// Every row's tick, in the table's order.
void tickStudies(App& app);
// While the Local 3D window is closed: ends the studies that need it; `justClosed` on the frame
// it closed.
void endStudiesOfClosedWindow(App& app, bool justClosed);
// The project is being replaced: the local volume goes with its studies, then every other
// running study of the old project ends without a status.
void endStudiesOfReplacedProject(App& app);

}  // namespace pelk
