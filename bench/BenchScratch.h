#pragma once

// Scratch files of the benchmarks (named in TMPDIR, or /tmp, after the
// process, and removed when the process ends) and timings of other tools.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace benchscratch {

// The process's resident memory now, in bytes.
inline uint64_t residentBytes() {
  std::ifstream f("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  f >> size >> resident;
  return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

// The process's peak resident memory so far, in MiB.
inline double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

inline std::string path(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/vantrel-bench-" + std::to_string(getpid()) + "-" + name;
}

inline std::vector<std::string>& madeFiles() {
  static std::vector<std::string> files;
  return files;
}

inline void removeFiles() {
  for (const std::string& f : madeFiles()) std::remove(f.c_str());
}

// Removes the file at the end of the process.
inline void keep(const std::string& file) {
  if (madeFiles().empty()) std::atexit(removeFiles);
  madeFiles().push_back(file);
}

// A scratch file of the name made once in the process by a shell command
// given the file's path as its last word: the path, or "" when the command
// fails.
inline std::string madeOnce(const std::string& name, const std::string& command) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  std::string file = path(name);
  if (std::system((command + " " + file).c_str()) != 0) return "";
  keep(file);
  made[name] = file;
  return file;
}

// The median wall time of a shell command run the given number of times;
// 0.0 when it fails.
inline double medianSeconds(const std::string& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0.0;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times.empty() ? 0.0 : times[times.size() / 2];
}

}  // namespace benchscratch
