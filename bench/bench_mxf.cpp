// Writing an MXF OP-Atom file past 4 GiB through the MXF writer's media
// operations.
//
// BM_MxfVideo/0: DV frames of one size (144000 bytes, the constant-size
// index); BM_MxfVideo/1: frames of varying size (190 to 290 kB, as Motion
// JPEG has them: an index entry per frame, in segments of 5957 entries).
// Either way 4.3 GiB of generated frames are written one frame per call, as
// the media chain hands them over, and the writer is destroyed (it saves the
// file: the essence is copied from its spool file into the MXF file, then
// the closed file is scanned for its index table and given its final name).
// Counters: the write rate while the frames go in ("write_MiB_per_s"), the
// finish's time ("finish_s"), how much the resident memory grew over what it
// was before the first frame ("rss_growth_MiB": it must stay flat, the
// essence is never held whole), the process's peak resident memory
// ("peak_rss_MiB"; run one benchmark per process with --benchmark_filter for
// the figure of that case alone), the most disk the run took at once
// ("peak_disk_GiB": the spool and the file during the save), the file's
// size and where its index table was found ("index_at_GiB"). Needs about
// 9 GiB of free space in the temporary folder (TMPDIR).
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_mxf && ./bench/bench_mxf --benchmark_filter=BM_MxfVideo/1

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchScratch.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "share/DFile.h"
#include "writers/FcpMxfExport.h"
#include "writers/MxfKLVData.h"

namespace {

using benchscratch::residentBytes;
using benchscratch::peakResidentMiB;

uint64_t freeBytes(const std::string& path) {
  struct statvfs s {};
  if (::statvfs(path.c_str(), &s) != 0) return 0;
  return uint64_t(s.f_bavail) * s.f_frsize;
}

struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/vantrel-bench-mxf-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path = buf.data();
    ::setenv("VANTREL_HOME", path.c_str(), 1);
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The least free space seen while it runs: the disk the run takes at most.
class DiskWatch {
 public:
  explicit DiskWatch(const std::string& path) : path_(path), start_(freeBytes(path)), least_(start_) {
    thread_ = std::thread([this] {
      while (!stop_) {
        uint64_t now = freeBytes(path_);
        if (now < least_) least_ = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~DiskWatch() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  double peakGiB() const { return double(start_ > least_ ? start_ - least_ : 0) / double(1ull << 30); }

 private:
  std::string path_;
  uint64_t start_;
  std::atomic<uint64_t> least_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

void BM_MxfVideo(benchmark::State& state) {
  const bool varying = state.range(0) == 1;
  const uint64_t total = 4300ull << 20;  // past 4 GiB
  for (auto _ : state) {
    WorkFolder work;
    DiskWatch disk(work.path);
    const size_t largest = varying ? 290000 : 144000;
    std::vector<uint8_t> frame(largest);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 131 + i / 977);
    uint64_t frames = 0, written = 0;
    for (uint64_t at = 0; at < total; ++frames) at += varying ? 190000 + (frames * 7919) % 100001 : largest;

    FcpFileInfo record("bench.mov", double(frames), 25, 0, 25, false, nullptr);
    record.videoChannels = 1;
    FcpFileInfo copy(record, nullptr);
    std::string name = work.path + "/bench_V01TEMP.mxf";
    DFile path(name.c_str(), PathKindPosix);
    uint64_t before = residentBytes(), most = before;
    double writeSeconds = 0, finishSeconds = 0;
    {
      auto* writer = new FcpMxfExport(&FcpExportContext::instance(), &path, &copy, 1, nullptr, nullptr, &record);
      FcpVideoSourceDesc source;
      source.codec = varying ? fourCC("AVDJ") : fourCC("AVdv");
      writer->OpenVideoMedia(copy.masterMob, 0, 0, 1, 25, 1, &source);
      auto start = std::chrono::steady_clock::now();
      for (uint64_t i = 0; i < frames; ++i) {
        size_t size = varying ? 190000 + size_t((i * 7919) % 100001) : largest;
        frame[0] = uint8_t(i);
        FcpMediaBlock block{frame.data(), size};
        if (writer->WriteVideoSamples(copy.masterMob, 1, &block) != 0) {
          state.SkipWithError("a frame was refused");
          break;
        }
        written += size;
        if (i % 1024 == 0) most = std::max(most, residentBytes());
      }
      writer->CloseVideoMedia();
      auto finish = std::chrono::steady_clock::now();
      writeSeconds = std::chrono::duration<double>(finish - start).count();
      delete writer;
      finishSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - finish).count();
      most = std::max(most, residentBytes());
    }
    disk.stop();
    // The file under its final name, and its index table past 4 GiB.
    std::string final;
    for (const auto& entry : std::filesystem::directory_iterator(work.path))
      if (entry.path().extension() == ".mxf") final = entry.path().string();
    if (final.empty()) {
      state.SkipWithError("no file was written");
      break;
    }
    int64_t index = 0;
    bool found = LocateIndexTable(final.c_str(), int64_t(written), &index) == 0;
    state.counters["frames"] = double(frames);
    state.counters["file_GiB"] = double(std::filesystem::file_size(final)) / double(1ull << 30);
    state.counters["write_MiB_per_s"] = double(written) / double(1 << 20) / writeSeconds;
    state.counters["finish_s"] = finishSeconds;
    state.counters["rss_growth_MiB"] = double(most - before) / double(1 << 20);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["peak_disk_GiB"] = disk.peakGiB();
    state.counters["index_at_GiB"] = found ? double(index) / double(1ull << 30) : -1.0;
  }
}
BENCHMARK(BM_MxfVideo)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
