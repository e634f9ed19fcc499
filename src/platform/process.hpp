#pragma once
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
// most timeoutSeconds and kills it when it runs longer.
ChildResult runChildProcess(const std::vector<std::string>& argv, double timeoutSeconds);

// True while a process with this id exists, including one that is not ours to signal.
bool processAlive(long pid);

}  // namespace pelk
