#pragma once
// Runs the built pelk as a real process: a private copy in its own folder (so its error file,
// diagnostics and "validation" folder stay apart from other tests), a private runtime folder for
// the single-instance files, and an optional private X display.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.hpp"

extern char** environ;

namespace pelk::testing {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline fs::path makePrivateFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// A started process; killed at destruction when still running.
struct Process {
  pid_t pid = -1;
  std::optional<int> exitCode;  // set once it ended by itself

  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid > 0 && !exitCode) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // The exit code, or nothing when it still runs after `seconds` (or died by a signal: -signal).
  std::optional<int> wait(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exitCode) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode;
  }
};

// Starts argv with the environment changed by `set` (an empty value removes the variable);
// standard output and error go to outputFile; it starts in workingFolder when one is given.
// False when it cannot start.
inline bool startProcess(Process& process, const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& set,
                         const fs::path& outputFile, int extraFd = -1,
                         const fs::path& workingFolder = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!set.count(name)) environment.push_back(entry);
  }
  for (const auto& [name, value] : set)
    if (!value.empty()) environment.push_back(name + "=" + value);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (auto& e : environment) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFd);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  const int result = posix_spawn(&process.pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) process.pid = -1;
  return result == 0;
}

// A private copy of the built program in a fresh folder of the build tree.
struct PelkCopy {
  fs::path folder;
  fs::path program;
  fs::path runtimeFolder;  // XDG_RUNTIME_DIR of its runs
  fs::path dataFolder;     // XDG_DATA_HOME of its runs
  fs::path configFolder;   // XDG_CONFIG_HOME: its preferences
  fs::path stateFolder;    // XDG_STATE_HOME: its recovery copies

  // Empty program when the built pelk cannot be found or copied.
  PelkCopy() {
    const fs::path built = executableFolder().parent_path() / "pelk";
    std::error_code error;
    if (!fs::exists(built, error)) return;
    folder = makePrivateFolder(executableFolder(), "pelk-shell-");
    if (folder.empty()) return;
    program = folder / "pelk";
    fs::create_hard_link(built, program, error);
    if (error && !fs::copy_file(built, program, error)) program.clear();
    runtimeFolder = makePrivateFolder(folder, "runtime-");
    dataFolder = folder / "data";
    configFolder = folder / "config";
    stateFolder = folder / "state";
  }
  ~PelkCopy() {
    std::error_code error;
    if (!folder.empty()) fs::remove_all(folder, error);
  }

  std::map<std::string, std::string> environment(const std::string& display) const {
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_VIDEODRIVER", display.empty() ? "" : "x11"},
            {"XDG_RUNTIME_DIR", runtimeFolder.string()},
            {"XDG_DATA_HOME", dataFolder.string()},
            {"XDG_CONFIG_HOME", configFolder.string()},
            {"XDG_STATE_HOME", stateFolder.string()}};
  }

  // Started in its own folder, or in `workingFolder` when one is given.
  bool start(Process& process, const std::vector<std::string>& arguments,
             const std::string& display, const std::string& outputName,
             const fs::path& workingFolder = {}) const {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return startProcess(process, argv, environment(display), folder / outputName, -1,
                        workingFolder.empty() ? folder : workingFolder);
  }

  fs::path errorFile() const { return folder / "pelk-error.txt"; }
  // The single-instance guard's own folder inside the runtime folder.
  fs::path instanceFolder() const { return runtimeFolder / "PELK-1.2-Instance"; }
  fs::path socketFile() const { return instanceFolder() / "PELK.ActivateExistingInstance.sock"; }
};

// A private X server; `display` stays empty when none can be started here. The display number
// is drawn from a high range and retried, since parallel tests and other servers race for the
// low numbers that Xvfb would pick by itself. With `resetWhenEmpty` the server resets when its
// last client leaves, as a display manager's server does between sessions.
struct PrivateXServer {
  std::optional<Process> server;
  std::string display;
  std::string failure;
  bool resetWhenEmpty = false;

  explicit PrivateXServer(const fs::path& logFile, bool resetWhenEmpty = false)
      : resetWhenEmpty(resetWhenEmpty) {
    const std::string program = "/usr/bin/Xvfb";
    if (!fs::exists(program)) {
      failure = "Xvfb is not installed (scripts/install-deps installs it)";
      return;
    }
    for (int attempt = 0; attempt < 8 && display.empty(); ++attempt) {
      const int number = 200 + int((getpid() * 7919L + attempt * 104729L) % 30000);
      stop();
      server.emplace();
      display = startOn(program, number, logFile);
    }
    if (display.empty()) failure = "Xvfb did not start: " + readText(logFile);
  }

  ~PrivateXServer() { stop(); }

 private:
  void stop() {
    if (server && server->pid > 0 && !server->exitCode) {
      kill(server->pid, SIGTERM);
      if (!server->wait(5)) kill(server->pid, SIGKILL);
    }
    server.reset();
  }

  // ":N" once the server on N accepts clients, else empty.
  std::string startOn(const std::string& program, int number, const fs::path& logFile) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::vector<std::string> argv = {program, ":" + std::to_string(number), "-displayfd",
                                     std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                     "1600x1000x24"};
    if (!resetWhenEmpty) argv.push_back("-noreset");
    const bool started = startProcess(*server, argv, {}, logFile, fds[1]);
    close(fds[1]);
    std::string written;
    pollfd ready{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (started && std::chrono::steady_clock::now() < end && poll(&ready, 1, 200) >= 0) {
      if (!(ready.revents & (POLLIN | POLLHUP))) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      written += c;
    }
    close(fds[0]);
    if (written != std::to_string(number) || server->wait(0)) return {};
    return ":" + written;
  }
};

}  // namespace pelk::testing
