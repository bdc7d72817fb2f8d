// New audio media files: an hour (and, for comparison, a minute) of 48 kHz
// 24-bit mono sound written as Broadcast WAV and as AIFC through the
// writers' media operations, in one-second blocks as the media chain hands
// them over, beside sox making the same file from nothing
// (`sox -n -r 48000 -b 24 -c 1 FILE synth SECONDS sine 1000`).
//
// Reports the file's size and the peak resident memory so far
// ("peak_rss_kib"; sox's own in "child_peak_rss_kib"). Run one benchmark
// per process (--benchmark_filter) for the figure of that case alone: the
// writers' peak does not grow with the length of the sound. Files go to
// TMPDIR (or /tmp) and are removed after each run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/FcpMediaBlock.h"
#include "share/DFile.h"
#include "writers/FcpAiffExport.h"
#include "writers/FcpWaveExport.h"

namespace {

const uint32_t kRate = 48000;
const uint32_t kBytes = 3;

std::string scratch(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/vantrel-bench-" + std::to_string(getpid()) + "-" + name;
}

// One second of a 1 kHz sine at half scale, 24-bit little-endian.
std::vector<uint8_t> secondOfSine() {
  std::vector<uint8_t> out(size_t(kRate) * kBytes);
  for (uint32_t i = 0; i < kRate; ++i) {
    int32_t v = int32_t(std::lround(0.5 * 8388607.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate)));
    for (uint32_t b = 0; b < kBytes; ++b) out[size_t(i) * kBytes + b] = uint8_t(uint32_t(v) >> (8 * b));
  }
  return out;
}

void report(benchmark::State& state, const std::string& file) {
  struct stat st;
  state.counters["file_bytes"] = stat(file.c_str(), &st) == 0 ? double(st.st_size) : 0.0;
  struct rusage self, children;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["peak_rss_kib"] = double(self.ru_maxrss);
  state.counters["child_peak_rss_kib"] = double(children.ru_maxrss);
}

template <class Writer>
void writeFile(benchmark::State& state, const char* name) {
  const int64_t seconds = state.range(0);
  const std::vector<uint8_t> sine = secondOfSine();
  std::vector<uint8_t> block(sine.size());
  std::string file = scratch(name);
  for (auto _ : state) {
    DFile path(file.c_str(), PathKindPosix);
    Writer writer(nullptr, &path, nullptr, 0, 0x10000);
    if (writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, int32_t(kRate), 1, kBytes) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    for (int64_t s = 0; s < seconds; ++s) {
      // A fresh block each time, as the chain makes one (the AIFC writer
      // swaps the bytes it is given).
      std::memcpy(block.data(), sine.data(), sine.size());
      FcpMediaBlock media{block.data(), block.size()};
      if (writer.WriteAudioSamples(0, kRate, &media) != 0) {
        state.SkipWithError("write failed");
        break;
      }
    }
    if (writer.CloseAudioMedia() != 0) state.SkipWithError("close failed");
    state.PauseTiming();
    report(state, file);
    std::remove(file.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * seconds * kRate * kBytes);
}

void BM_WaveFile(benchmark::State& state) { writeFile<FcpWaveExport>(state, "tone.wav"); }
void BM_AifcFile(benchmark::State& state) { writeFile<FcpAiffExport>(state, "tone.aif"); }

void soxFile(benchmark::State& state, const char* name) {
  const int64_t seconds = state.range(0);
  std::string file = scratch(name);
  std::string command = "sox -n -r 48000 -b 24 -c 1 '" + file + "' synth " + std::to_string(seconds) +
                        " sine 1000 vol 0.5";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sox failed (is it installed?)");
      break;
    }
    state.PauseTiming();
    report(state, file);
    std::remove(file.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * seconds * kRate * kBytes);
}

void BM_SoxWave(benchmark::State& state) { soxFile(state, "sox.wav"); }
void BM_SoxAifc(benchmark::State& state) { soxFile(state, "sox.aif"); }

}  // namespace

BENCHMARK(BM_WaveFile)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AifcFile)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoxWave)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoxAifc)->Arg(60)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
