#include "platform/sysinfo.hpp"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace pelk {
namespace {

// Reads "Key:   123 kB" lines; the kernel reports these figures in KiB.
std::uint64_t kibibyteField(std::string_view line, std::string_view key) {
  if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ':')
    return 0;
  std::string_view rest = line.substr(key.size() + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::uint64_t value = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return value * 1024;
}

template <typename Fn>
void forEachLine(const char* path, Fn&& fn) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) fn(std::string_view(line));
}

}  // namespace

SystemMemory systemMemory() {
  SystemMemory memory;
  forEachLine("/proc/meminfo", [&](std::string_view line) {
    if (auto v = kibibyteField(line, "MemTotal")) memory.totalBytes = v;
    if (auto v = kibibyteField(line, "MemAvailable")) memory.availableBytes = v;
  });
  return memory;
}

ProcessMemory processMemory() {
  ProcessMemory memory;
  forEachLine("/proc/self/status", [&](std::string_view line) {
    if (auto v = kibibyteField(line, "VmRSS")) memory.residentBytes = v;
    if (auto v = kibibyteField(line, "VmHWM")) memory.peakResidentBytes = v;
  });
  return memory;
}

bool keepToOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return false;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  return false;
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace pelk
