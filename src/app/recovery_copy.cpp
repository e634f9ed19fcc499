/*
 * Writes a recovery copy from a snapshot unless its content matches the last copy. The project and
 * the workspace pieces become text, and their joined digests form the fingerprint that decides.
 * The caller gets one of three outcomes: failed, unchanged (no path), or a path with its time and
 * label. Exceptions become the failed outcome, so none of the standard kind reaches the future.
 */
#include "app/recovery_copy.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <exception>

#include "app/app_workspace.hpp"
#include "app/local_records.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "model/validation.hpp"
#include "platform/crypto.hpp"
#include "platform/utf8.hpp"

namespace pelk {

std::string recoveryLabelText(std::string_view name, std::filesystem::file_time_type written) {
  // The file clock's epoch is the library's own choice, so the time goes through the system clock
  // before it can be a calendar time.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  // A copy may come from anywhere; no name the program writes is longer.
  return fmt::format("{} | {:%Y-%m-%d %H:%M:%S}", cutUtf8(name, kMaxProjectNameBytes),
                     fmt::localtime(seconds));
}

RecoveryCopyResult writeRecoverySnapshot(const RecoverySnapshot& s, const RecoveryCopyPlace& place,
                                         const std::string& lastFingerprint) {
  RecoveryCopyResult result;
  try {
    const WorkspaceText workspace =
        workspaceText(s.view, s.explore, s.volumeSettings, s.tracing,
                      guideSection(s.guide, s.guideSettings), withoutFrozenGrids(s.local));
    // The texts' digests stand for the texts: the kept members are not copied to compare them.
    result.fingerprint = sha256Hex(projectToJson(s.project));
    // The order of the pieces counts: the same texts in another order give another fingerprint.
    for (const auto& piece : workspace.pieces) result.fingerprint += sha256Hex(*piece);
    if (result.fingerprint == lastFingerprint) return result;
    result.copy = writeRecoveryCopy(place, s.project, workspace);
    // The copy already exists here, so an unreadable time does not fail it. The current time
    // stands in, and a list refresh that finds another time reads the label again.
    std::error_code error;
    result.written = std::filesystem::last_write_time(*result.copy, error);
    if (error) result.written = std::filesystem::file_time_type::clock::now();
    result.label = recoveryLabelText(s.project.name, result.written);
  } catch (const std::exception&) {
    result.failed = true;
    // A step after the write can still throw; a failed result then carries no path.
    result.copy.reset();
  }
  return result;
}

}  // namespace pelk
