// The resampler of the media chains on a generated mono WAV file: 44.1 kHz
// to 96 kHz (inexact upsampling) and 96 kHz to 44.1 kHz (inexact
// downsampling with the stretched filter), one and ten minutes, read from
// the file in ten-second 16-bit blocks as the chain's reader hands them
// over, beside ffmpeg resampling the same file
// (`ffmpeg -i in.wav -ar 96000 out.wav`, and `-ar 44100`).
//
// Counters: samples_per_s (input samples per second of one channel, the
// median of the repetitions), realtime_x (that over the input rate),
// ffmpeg_samples_per_s (the median of five ffmpeg runs, process start
// included), ratio (ours over ffmpeg's) and peak_rss_kib (the peak
// resident memory of the process so far). Run one case per process
// (--benchmark_filter) to compare the peaks of one and ten minutes.
// The input files (made with ffmpeg's sine source) go to TMPDIR (or /tmp)
// and are removed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchScratch.h"
#include "media/OpTWResample.h"

namespace {

using benchscratch::path;

// A 16-bit mono WAV of a 997 Hz sine at rate for seconds, made once.
std::string inputFile(int rate, int seconds) {
  static std::map<std::string, std::string> made;
  std::string key = std::to_string(rate) + "-" + std::to_string(seconds);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  std::string file = path("in-" + key + ".wav");
  std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=997:sample_rate=" +
                        std::to_string(rate) + ":duration=" + std::to_string(seconds) +
                        " -ac 1 -c:a pcm_s16le " + file;
  if (std::system(command.c_str()) != 0) return "";
  benchscratch::keep(file);
  made[key] = file;
  return file;
}

// The offset and size of the "data" chunk of a WAV file.
bool findData(FILE* f, long* offset, uint32_t* size) {
  uint8_t header[12];
  if (std::fread(header, 1, 12, f) != 12 || std::memcmp(header, "RIFF", 4) != 0) return false;
  uint8_t chunk[8];
  while (std::fread(chunk, 1, 8, f) == 8) {
    uint32_t n = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
    if (std::memcmp(chunk, "data", 4) == 0) {
      *offset = std::ftell(f);
      *size = n;
      return true;
    }
    std::fseek(f, static_cast<long>(n + (n & 1)), SEEK_CUR);
  }
  return false;
}

// Resamples the whole file once; the input samples read.
int64_t resampleFile(const std::string& file, uint32_t inRate, uint32_t outRate) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return -1;
  long offset = 0;
  uint32_t size = 0;
  if (!findData(f, &offset, &size)) {
    std::fclose(f);
    return -1;
  }
  const size_t block = static_cast<size_t>(inRate) * 10;
  Handle buffer = Handle::allocate(block * 2, false);
  OpTWResample op(outRate, 1, 24, static_cast<int32_t>(size / 2), nullptr);
  int64_t total = 0, samples = size / 2;
  while (total < samples) {
    size_t n = std::fread(buffer.bytes(), 2, static_cast<size_t>(std::min<int64_t>(block, samples - total)), f);
    if (n == 0) break;
    bool first = total == 0;
    total += static_cast<int64_t>(n);
    bool last = total >= samples;
    uint32_t flags = last ? (first ? OpBlockOnly : OpBlockLast) : (first ? OpBlockFirst : OpBlockMiddle);
    OpStack stack;
    stack.push(new OpStackData(inRate, 1, 16, static_cast<int32_t>(n), flags, buffer, false));
    op.execute(&stack);
    benchmark::DoNotOptimize(stack.top()->data.bytes());
  }
  std::fclose(f);
  return total;
}

double ffmpegSeconds(const std::string& in, uint32_t outRate) {
  std::string out = path("ffmpeg-out.wav");
  std::string command = "ffmpeg -nostdin -v error -y -i " + in + " -ar " + std::to_string(outRate) + " " + out;
  double seconds = benchscratch::medianSeconds(command, 5);
  std::remove(out.c_str());
  return seconds;
}

void resample(benchmark::State& state, uint32_t inRate, uint32_t outRate) {
  const int minutes = static_cast<int>(state.range(0));
  std::string file = inputFile(static_cast<int>(inRate), minutes * 60);
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the input file");
    return;
  }
  int64_t samples = 0;
  double spent = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    samples = resampleFile(file, inRate, outRate);
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (samples <= 0) {
      state.SkipWithError("input file unreadable");
      return;
    }
  }
  double ours = spent > 0 ? static_cast<double>(samples) * state.iterations() / spent : 0.0;
  double seconds = ffmpegSeconds(file, outRate);
  double theirs = seconds > 0 ? samples / seconds : 0.0;
  state.counters["samples_per_s"] = ours;
  state.counters["realtime_x"] = ours / inRate;
  state.counters["ffmpeg_samples_per_s"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  state.counters["peak_rss_kib"] = static_cast<double>(self.ru_maxrss);
  state.SetLabel(std::to_string(samples) + " samples");
}

void BM_Resample44k1To96k(benchmark::State& state) { resample(state, 44100, 96000); }
void BM_Resample96kTo44k1(benchmark::State& state) { resample(state, 96000, 44100); }

BENCHMARK(BM_Resample44k1To96k)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample96kTo44k1)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
