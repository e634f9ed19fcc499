#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk {

struct ChildResult {
  bool started = false;
  bool timedOut = false;  // ran past the limit and was killed
  bool exited = false;    // ended by itself (not by a signal)
  int exitCode = -1;
};

// Starts program with the argument vector (argv[0] included; never through a shell), waits at
// most timeoutSeconds and kills it when it runs longer. With `output`, the child's standard
// output goes to that file (created or emptied, mode 0600) instead of ours.
ChildResult runChildProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                            const std::string& output = {});

// True while a process with this id exists, including one that is not ours to signal.
bool processAlive(long pid);

// When the process started, in clock ticks since boot; nothing when it cannot be read. With
// the id, it names one process: an id taken again by a later process has another start.
std::optional<std::uint64_t> processStartTime(long pid);
std::uint64_t currentProcessId();
// processAlive, and when a start time is given, the living process is the one that started then.
bool processRunning(long pid, std::optional<std::uint64_t> startTime);

// Bounds this process's address space (bytes) and processor time (s), hard and soft alike.
void limitProcessResources(std::uint64_t addressSpaceBytes, int cpuSeconds);

}  // namespace pelk
