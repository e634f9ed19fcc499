/*
 * Runs child programs under a time limit, identifies processes and caps this process's own
 * resources. A child is spawned, then polled until it ends or the deadline passes, and the result
 * flags tell how far it got. Identity rests on the id together with the start time read from
 * /proc, since ids are reused.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace pelk {

ChildResult runChildProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                            const std::string& output) {
  ChildResult result;
  if (argv.empty()) return result;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer.
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return result;
  pid_t pid = 0;
  // If the redirection cannot be set up, nothing is spawned, so output never lands in our own
  // stream by mistake.
  const bool redirected =
      output.empty() || posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                                         O_WRONLY | O_CREAT | O_TRUNC,
                                                         0600) == 0;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  const bool spawned =
      redirected && posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return result;
  result.started = true;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    // Checked after waitpid, so a child already found finished is not reported as timed out.
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The killed child still has to be reaped, or it would stay as a zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.timedOut = true;
      return result;
    }
    std::this_thread::sleep_for(pause);
    // Pauses run 1, 2, 4, 8, 16, then 20 ms: short children are noticed quickly, long ones cost
    // little polling.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  // After death by a signal, exited stays false and exitCode stays -1.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

bool processAlive(long pid) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only tests the id; EPERM means the process exists but belongs to
  // someone else.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::uint64_t> processStartTime(long pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The command name may hold blanks and parentheses: the fields after it start at its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The first field after the name is number 3, the state; number 22 is the start time.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index != 22) continue;
    std::uint64_t ticks = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return ticks;
  }
  return std::nullopt;
}

std::uint64_t currentProcessId() { return std::uint64_t(::getpid()); }

bool processRunning(long pid, std::optional<std::uint64_t> startTime) {
  if (!processAlive(pid)) return false;
  if (!startTime) return true;
  // A process whose start cannot be read (another user's, a hidden /proc) counts as running.
  const auto started = processStartTime(pid);
  // A differing start time means the id now belongs to another process.
  return !started || *started == *startTime;
}

void limitProcessResources(std::uint64_t addressSpaceBytes, int cpuSeconds) {
  const rlimit memory{rlim_t(addressSpaceBytes), rlim_t(addressSpaceBytes)};
  setrlimit(RLIMIT_AS, &memory);
  const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
  setrlimit(RLIMIT_CPU, &cpu);
}

}  // namespace pelk
