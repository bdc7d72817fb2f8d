// The video reader converting through the movie exporter: 1080-line ProRes
// (made with ffmpeg's testsrc2 and prores_ks) re-encoded as DNxHD 120 for a
// "1080p 25" project and handed frame by frame to a writer, ten and sixty
// seconds, beside ffmpeg doing the same (`ffmpeg -i in.mov -c:v dnxhd -b:v
// 120M -pix_fmt yuv422p out.mov`: the encoder takes 120 Mb/s of 8-bit
// pictures only, and the ProRes source is 10-bit).
//
// Counters: frames_per_s (source frames per second, the median of the
// repetitions: the temporary movie's encoding and the reading of it),
// ffmpeg_frames_per_s (the median of three ffmpeg runs, process start
// included), ratio (ours over ffmpeg's; the chain is to stay within 1.5x of
// it, a ratio of 0.67 or more) and peak_rss_kib (the peak resident memory of
// the process so far). The writer counts the frames and keeps none, as a
// media writer streams them to its file. Run one case per process
// (--benchmark_filter) to compare the peaks of ten and sixty seconds: they
// are to be equal, the exporter holding a few frames at a time whatever the
// length.
// The input files go to TMPDIR (or /tmp) and are removed at the end; the
// temporary movie goes there too, and the reader removes it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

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
#include "platform/media/QtBytes.h"

namespace {

using benchscratch::path;

// seconds of 1920x1080 ProRes 422 at 25 frames a second, made once.
std::string inputFile(int seconds) {
  return benchscratch::madeOnce("in-" + std::to_string(seconds) + ".mov",
                                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t " +
                                    std::to_string(seconds) + " -c:v prores_ks -profile:v 2");
}

// A media writer that counts what it is given and keeps nothing.
class CountingWriter : public FcpBaseExport {
 public:
  CountingWriter() : FcpBaseExport(nullptr, nullptr, 0) {}
  int32_t OpenVideoMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, int32_t, int32_t,
                         const FcpVideoSourceDesc*) override {
    return 0;
  }
  int32_t WriteVideoSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) override {
    frames += count;
    if (block && block->bytes && block->size) {
      bytes += block->size;
      checksum += block->bytes[block->size / 2];
    }
    return 0;
  }
  int32_t CloseVideoMedia() override { return 0; }
  uint64_t frames = 0, bytes = 0, checksum = 0;
};

// Runs the chain of one job over the whole file; the frames written.
int64_t convertFile(const std::string& file, int seconds) {
  CountingWriter writer;
  writer.sequenceTimebase = 25;
  OpJob job;
  job.path = file.c_str();
  job.frameCount = static_cast<int64_t>(seconds) * 25;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  job.projectName = "1080p 25";
  job.compressionName = "DNxHD 120";
  job.compressionCodec = qtFourCC("AVdn");
  job.projectWidth = 1920;
  job.projectHeight = 1080;
  OpChainRunner runner;
  if (runner.runOpChainByFrames(&writer, 1, &job, nullptr) != 0) return -1;
  benchmark::DoNotOptimize(writer.checksum);
  // DNxHD 120 at 1080 lines: 606,208 bytes a frame.
  if (writer.frames && writer.bytes / writer.frames != 606208) return -1;
  return static_cast<int64_t>(writer.frames);
}

double ffmpegSeconds(const std::string& in) {
  std::string out = path("ffmpeg-out.mov");
  std::string command = "ffmpeg -nostdin -v error -y -i " + in + " -c:v dnxhd -b:v 120M -pix_fmt yuv422p " + out;
  double seconds = benchscratch::medianSeconds(command, 3);
  std::remove(out.c_str());
  return seconds;
}

void BM_ProResToDnxhd120(benchmark::State& state) {
  installMediaReaders();
  const int seconds = static_cast<int>(state.range(0));
  std::string file = inputFile(seconds);
  if (file.empty()) {
    state.SkipWithError("ffmpeg could not make the input file");
    return;
  }
  const int64_t input = 25ll * seconds;
  std::vector<double> rates;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int64_t written = convertFile(file, seconds);
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (written != input) {
      state.SkipWithError("the chain did not write the file's frames");
      return;
    }
    rates.push_back(spent > 0 ? input / spent : 0.0);
  }
  std::sort(rates.begin(), rates.end());
  double ours = rates.empty() ? 0.0 : rates[rates.size() / 2];
  double theirSeconds = ffmpegSeconds(file);
  double theirs = theirSeconds > 0 ? input / theirSeconds : 0.0;
  state.counters["frames_per_s"] = ours;
  state.counters["ffmpeg_frames_per_s"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  state.counters["peak_rss_kib"] = static_cast<double>(self.ru_maxrss);
  state.SetLabel(std::to_string(input) + " frames in");
}

BENCHMARK(BM_ProResToDnxhd120)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
