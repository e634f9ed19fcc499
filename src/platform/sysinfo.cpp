/*
 * Reads figures about the machine and the process from /proc, the C library's allocator, the
 * scheduler and the environment. The system and process memory readers share a line walker and a
 * field parser, and leave zero where nothing was found. The growth figures throw instead when
 * their source is unavailable, so a failed reading is not taken for a small one.
 */
#include "platform/sysinfo.hpp"

#include <dirent.h>
#include <malloc.h>
#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelk {
namespace {

// Reads "Key:   123 kB" lines; the kernel reports these figures in KiB.
std::uint64_t kibibyteField(std::string_view line, std::string_view key) {
  // The colon check keeps a key from matching a longer one that begins with it.
  if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ':')
    return 0;
  std::string_view rest = line.substr(key.size() + 1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::uint64_t value = 0;
  // Parsing stops at the first character that is not a digit, so the unit is ignored: "123 kB"
  // gives 123 * 1024 = 125952. Without digits the value stays 0.
  std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return value * 1024;
}

template <typename Fn>
void forEachLine(const char* path, Fn&& fn) {
  // A file that does not open yields no lines, so fn is not called and the caller's defaults
  // stand.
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

std::uint64_t processPrivateBytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  if (!in) throw std::runtime_error("CPU memory query failed");
  std::uint64_t bytes = 0;
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    for (const std::string_view key : {"Private_Clean", "Private_Dirty"}) {
      if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
        bytes += kibibyteField(line, key);
        ++found;
      }
    }
  }
  // Zero is a valid figure for either key, so the lines seen are counted rather than judged by
  // their sum.
  if (found != 2) throw std::runtime_error("CPU memory query failed");
  return bytes;
}

std::uint32_t processOpenDescriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) throw std::runtime_error("Handle query failed");
  std::uint32_t count = 0;
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(folder);
  // The open listing holds a descriptor too: with 0, 1 and 2 open, four entries are counted and 3
  // is returned.
  return count > 0 ? count - 1 : 0;
}

std::uint64_t processLiveHeapBytes() {
  const struct mallinfo2 info = ::mallinfo2();
  const std::uint64_t bytes = std::uint64_t(info.uordblks) + std::uint64_t(info.hblkhd);
  if (bytes == 0) throw std::runtime_error("Live CRT heap measurement unavailable");
  return bytes;
}

bool keepToOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return false;
  // The lowest-numbered allowed processor is taken: from a mask of 2 and 3, the thread is kept on
  // 2.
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
  // A variable set to an empty value still gives a string; only an unset one gives nothing.
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace pelk
