/*
 * Asks for a file name by running a desktop helper as a child process and reading its answer from
 * a pipe. desktopFileDialog looks for zenity first and kdialog second, builds that helper's
 * arguments, and hands a successful answer to chosenPath for checking. The calling thread is
 * blocked until the helper has closed its output and ended.
 */
#include "platform/dialog.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/utf8.hpp"

extern char** environ;

namespace pelk {

ChildOutput runChildForOutput(const std::vector<std::string>& argv) {
  ChildOutput result;
  if (argv.empty()) return result;
  int pipeEnds[2];
  // Close-on-exec keeps both original pipe ends out of the child; the duplicate made on its
  // standard output does not carry the flag and stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which outlive the spawn call. The list must end with
  // a null pointer.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the read loop: while it stayed open, read
  // would never report end of file.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return result;
  }
  result.started = true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    // A signal can interrupt read without any loss of data, so it is retried; 0 means that every
    // write end is closed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The helper's output is untrusted: keep a bounded amount, drain the rest.
    const std::size_t room = kMaxChildOutputBytes - result.output.size();
    // With 65000 bytes kept and 4096 just read, room is 536 and only those are appended. At the
    // limit room is 0, yet reading goes on, since a child facing a full pipe would block and never
    // end.
    result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  close(pipeEnds[0]);
  int status = 0;
  // Reaps the child once its output is drained; waiting first could deadlock with a child stuck on
  // a full pipe.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After death by a signal, `exited` stays false and exitCode stays -1.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

// Returns the first match in PATH order. For "/usr/bin::/bin" it tries /usr/bin, skips the empty
// entry and then tries /bin.
std::filesystem::path findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;  // the working directory is never searched
    std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

namespace {

// Filters are written "*.png;*.jpg"; both desktop dialogs separate patterns with blanks.
std::string blankSeparated(std::string pattern) {
  std::replace(pattern.begin(), pattern.end(), ';', ' ');
  return pattern;
}

// Each option travels with its value as one argument, and no shell splits it, so blanks in titles
// and paths need no quoting. A filter labelled Images with "*.png;*.jpg" becomes
// "--file-filter=Images | *.png *.jpg".
std::vector<std::string> zenityArguments(const std::filesystem::path& zenity,
                                         const FileDialogRequest& request) {
  std::vector<std::string> argv = {zenity.string(), "--file-selection"};
  if (!request.title.empty()) argv.push_back("--title=" + request.title);
  if (request.save) {
    argv.push_back("--save");
    argv.push_back("--confirm-overwrite");
  }
  if (!request.proposed.empty()) argv.push_back("--filename=" + request.proposed.string());
  for (const FileDialogFilter& f : request.filters)
    argv.push_back("--file-filter=" + f.label + " | " + blankSeparated(f.pattern));
  return argv;
}

std::vector<std::string> kdialogArguments(const std::filesystem::path& kdialog,
                                          const FileDialogRequest& request) {
  std::string filters;
  for (const FileDialogFilter& f : request.filters) {
    // Here the patterns come before the label, and a newline separates the filters: "*.png
    // *.jpg|Images".
    if (!filters.empty()) filters += '\n';
    filters += blankSeparated(f.pattern) + "|" + f.label;
  }
  // The start path and the filters are recognised by position, so "." fills the first place when
  // nothing is proposed.
  std::string start = request.proposed.empty() ? std::string(".") : request.proposed.string();
  std::vector<std::string> argv = {
      kdialog.string(), request.save ? "--getsavefilename" : "--getopenfilename", start, filters};
  if (!request.title.empty()) argv.insert(argv.end(), {"--title", request.title});
  return argv;
}

// One absolute path on one line, valid UTF-8; anything else counts as no answer.
std::filesystem::path chosenPath(std::string text, const FileDialogRequest& request) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty() || text.find('\n') != std::string::npos ||
      text.find('\0') != std::string::npos || !isValidUtf8(text))
    return {};
  std::filesystem::path path(text);
  if (!path.is_absolute()) return {};
  // With default extension "pelk", a saved "/home/plan" becomes "/home/plan.pelk", while
  // "/home/plan.txt" keeps its own extension.
  if (request.save && !request.defaultExtension.empty() && !path.has_extension())
    path += "." + request.defaultExtension;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> desktopFileDialog(const FileDialogRequest& request) {
  std::vector<std::string> argv;
  if (const auto zenity = findOnPath("zenity"); !zenity.empty())
    argv = zenityArguments(zenity, request);
  else if (const auto kdialog = findOnPath("kdialog"); !kdialog.empty())
    argv = kdialogArguments(kdialog, request);
  else
    return std::nullopt;
  const ChildOutput answer = runChildForOutput(argv);
  // Both helpers answer 0 with a choice and 1 when the user cancelled; anything else (no
  // display, a crash) means the dialog never worked, and the caller asks in its own way.
  if (!answer.started || !answer.exited) return std::nullopt;
  if (answer.exitCode == 1) return std::filesystem::path();
  if (answer.exitCode != 0) return std::nullopt;
  return chosenPath(answer.output, request);
}

}  // namespace pelk
