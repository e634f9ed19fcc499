/*
 * Turns a fatal exception into an error file, a message for the user and exit code 1. The raw text
 * is written first, before the renderer, the translation or a save is touched. In normal mode a
 * modified project is then saved as a recovery copy, or through the user's own save when that
 * throws, and the outcome is added to the text shown last.
 */
#include "app/top_level_failure.hpp"

#include <cstdio>
#include <fstream>

namespace pelk {
namespace {

bool writeErrorFile(const std::filesystem::path& path, const std::string& message) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << message;
  // The text may still sit in the stream's buffer, so a full disk can show only at the flush.
  return static_cast<bool>(out.flush());
}

// Best effort: a program that is failing must not fail again here.
void leaveErrorFile(const TopLevelFailureServices& services, const std::string& message) {
  if (writeErrorFile(services.errorFile, message) || !services.fallbackErrorFile) return;
  try {
    writeErrorFile(services.fallbackErrorFile(), message);
  } catch (const std::exception&) {
  }
}

}  // namespace

int handleTopLevelFailure(const std::exception& failure, const TopLevelFailureServices& services) {
  const std::string message = failure.what();
  leaveErrorFile(services, message);
  if (services.testMode) std::fprintf(stderr, "%s\n", message.c_str());
  if (services.withdrawRenderer) services.withdrawRenderer();
  // Test mode stops here, with no save and no dialog.
  if (services.testMode) return 1;

  auto tr = [&](const std::string& text) {
    return services.translate ? services.translate(text) : text;
  };
  std::string userText = tr(services.reportError ? services.reportError(message) : message);
  bool saved = false;
  if (services.projectModified && services.projectModified()) {
    try {
      // An unset function throws std::bad_function_call, so it takes the same path as a failed
      // save.
      const std::filesystem::path copy = services.emergencyRecoverySave();
      userText += "\n\n" + tr(kRecoverySavedText) + "\n" + copy.string();
      saved = true;
    } catch (const std::exception&) {
      if (services.askYesNo && services.askYesNo(tr("PELK"), tr(kRecoveryFailedQuestion))) {
        try {
          saved = services.saveAs && services.saveAs();
        } catch (const std::exception&) {
          saved = false;
        }
      }
      if (!saved) userText += "\n\n" + tr(kChangesLostText);
    }
  }
  if (services.showError) services.showError(tr("Pelk error"), userText);
  return 1;
}

}  // namespace pelk
