// The sound reader through a whole media chain: a generated 44.1 kHz 16-bit
// mono WAV file read, converted to 48 kHz and handed over as 24-bit samples
// (the chain a new 48 kHz 24-bit media file of that file runs: the reader
// forced to convert, then the embedding), ten and sixty minutes, beside
// ffmpeg doing the same (`ffmpeg -i in.wav -ar 48000 -c:a pcm_s24le
// out.wav`).
//
// Counters: samples_per_s (input samples per second, the median of the
// repetitions), realtime_x (that over 44100), ffmpeg_samples_per_s (the
// median of three ffmpeg runs, process start included), ratio (ours over
// ffmpeg's; the chain is to stay within 2x of it, a ratio of 0.5 or more)
// and peak_rss_kib (the peak resident memory of the process so far). The
// writer counts the samples and keeps none, as a media writer streams them
// to its file. Run one case per process (--benchmark_filter) to compare the
// peaks of ten and sixty minutes: they are to be equal, the chain holding
// ten seconds of sound at a time whatever the length.
// The input files (made with ffmpeg's sine source) go to TMPDIR (or /tmp)
// and are removed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchScratch.h"
#include "media/MediaReaders.h"
#include "media/OpChainRunner.h"
#include "model/FcpBaseExport.h"
#include "model/OpJob.h"

namespace {

using benchscratch::path;

// A 16-bit mono WAV of a 997 Hz sine at 44.1 kHz for seconds, made once.
std::string inputFile(int seconds) {
  return benchscratch::madeOnce("in-" + std::to_string(seconds) + ".wav",
                                "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=997:sample_rate=44100:duration=" +
                                    std::to_string(seconds) + " -ac 1 -c:a pcm_s16le");
}

// A media writer that counts what it is given and keeps nothing.
class CountingWriter : public FcpBaseExport {
 public:
  CountingWriter() : FcpBaseExport(nullptr, nullptr, 0) {}
  int32_t OpenAudioMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t bytes) override {
    bytesPerSample = bytes;
    return 0;
  }
  int32_t WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) override {
    samples += count;
    if (block && block->bytes && block->size) checksum += block->bytes[block->size / 2];
    return 0;
  }
  int32_t CloseAudioMedia() override { return 0; }
  uint64_t samples = 0;
  uint32_t bytesPerSample = 0;
  uint64_t checksum = 0;
};

// Runs the chain of one job over the whole file; the samples written.
int64_t readFile(const std::string& file, int seconds) {
  CountingWriter writer;
  writer.sequenceTimebase = 25;
  OpJob job;
  job.path = file.c_str();
  job.channels = 1;
  job.channel = 1;
  job.sourceRate[0] = 44100;
  job.sourceRate[1] = 1;
  job.sourceBits = 16;
  job.destRate[0] = 48000;
  job.destRate[1] = 1;
  job.destBits = 24;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  job.sampleCount = static_cast<uint32_t>(44100) * static_cast<uint32_t>(seconds);
  job.frameCount = static_cast<int64_t>(seconds) * 25;
  OpChainRunner runner;
  if (runner.runOpChainBySamples(&writer, 1, &job, nullptr) != 0) return -1;
  benchmark::DoNotOptimize(writer.checksum);
  if (writer.bytesPerSample != 3) return -1;
  return static_cast<int64_t>(writer.samples);
}

double ffmpegSeconds(const std::string& in) {
  std::string out = path("ffmpeg-out.wav");
  std::string command = "ffmpeg -nostdin -v error -y -i " + in + " -ar 48000 -c:a pcm_s24le " + out;
  double seconds = benchscratch::medianSeconds(command, 3);
  std::remove(out.c_str());
  return seconds;
}

void BM_WaveTo48k24Bit(benchmark::State& state) {
  installMediaReaders();
  const int seconds = static_cast<int>(state.range(0)) * 60;
  std::string file = inputFile(seconds);
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the input file");
    return;
  }
  const int64_t input = 44100ll * seconds;
  std::vector<double> rates;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int64_t written = readFile(file, seconds);
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (written != 48000ll * seconds) {
      state.SkipWithError("the chain did not write the file's length");
      return;
    }
    rates.push_back(spent > 0 ? input / spent : 0.0);
  }
  std::sort(rates.begin(), rates.end());
  double ours = rates.empty() ? 0.0 : rates[rates.size() / 2];
  double seconds_ = ffmpegSeconds(file);
  double theirs = seconds_ > 0 ? input / seconds_ : 0.0;
  state.counters["samples_per_s"] = ours;
  state.counters["realtime_x"] = ours / 44100.0;
  state.counters["ffmpeg_samples_per_s"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  state.counters["peak_rss_kib"] = static_cast<double>(self.ru_maxrss);
  state.SetLabel(std::to_string(input) + " samples in");
}

BENCHMARK(BM_WaveTo48k24Bit)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
