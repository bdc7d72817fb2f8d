// OMF toolkit benchmarks.
//
// BM_OmfComposition/<clips>: a 2.x composition of that many source clips on 24 tracks, each
// clip through its own master mob, WAVE file mob (descriptor, Mac locator) and track, the
// way the OMF writer builds them, written and closed. Counters: objects, the file's size,
// the process's peak resident memory ("peak_rss_kib"; run one size per process with
// --benchmark_filter for a clean figure) and the growth of resident memory while it runs.
//
// BM_OmfEmbeddedAudio/<MiB>: that many MiB of 16-bit samples streamed into one embedded AIFC
// media and the file closed. Counters: the write rate and the growth of resident memory
// while writing ("rss_growth_MiB", sampled every block; it must not grow with the size).
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_omf && ./bench/bench_omf

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchScratch.h"
#include "sdk/omf/OMF.h"
#include "sdk/omf/OMFCodec.h"

namespace {

using benchscratch::residentBytes;

// The kernel's high-water mark for the whole process: it never falls, so a case run earlier in the
// same process still shows in it. Linux gives it in KiB.
long peakRssKiB() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// mkdtemp overwrites the XXXXXX in place, hence the writable, null-terminated copy of the
// template. Returns an empty string on failure; the caller removes the folder.
std::string tempDir() {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/vantrel-bench-omf-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return "";
  return buf.data();
}

// The caller ends the session with OmfSessionEnd, after closing the file opened in it.
omfSessionHdl_t session() {
  omfProductIdentification_t id{};
  id.companyName = "Tarnwick";
  id.productName = "Tarnwick - Vantrel FCP [ACM]";
  id.productID = 501;
  id.platform = "Mac";
  omfSessionHdl_t s = nullptr;
  OmfSessionBegin(&id, &s);
  omfmInit(s);
  return s;
}

// SkipWithError only marks the run as failed and does not leave the loop, so callers must act on
// the false returned here.
bool ok(benchmark::State& state, omfErr_t rc, const char* what) {
  if (rc == OM_ERR_NONE) return true;
  state.SkipWithError((std::string(what) + ": " + OmfGetErrorString(rc)).c_str());
  return false;
}

void BM_OmfComposition(benchmark::State& state) {
  const int clips = int(state.range(0));
  const int tracks = 24;
  std::string dir = tempDir();
  std::string path = dir + "/composition.omf";
  const uint64_t before = residentBytes();
  uint64_t peak = before;
  for (auto _ : state) {
    omfSessionHdl_t s = session();
    omfProperty_t appCode = 0, clipName = 0;
    // Registration fills in the two property codes, which the writes on the mobs and clips below
    // depend on.
    OmfRegisterClass(s, "GMFL", kOmfClassKindObject, kOmfValid2x, "MDFL");
    OmfRegisterProperty(s, kOmfValid2x, "AppCode", "MOBJ", kOmfType_Int32, true, &appCode);
    OmfRegisterProperty(s, kOmfValid2x, "name", "SCLP", kOmfType_String, true, &clipName);
    omfHdl_t f = nullptr;
    if (!ok(state, OmfFileCreate(path.c_str(), s, kOmfRev2x, &f), "create")) break;
    omfDDefObj_t sound;
    OmfDatakindLookup(f, "omfi:data:Sound", &sound);
    omfMobObj_t comp;
    OmfCompositionMobNew(f, "Sequence", true, &comp);
    OmfWriteInt32(f, comp, appCode, 0);
    // One sequence per track, filled clip by clip and attached to the composition only after the
    // loop.
    std::vector<omfSegObj_t> seqs(tracks);
    for (auto& q : seqs) OmfSequenceNew(f, sound, &q);
    const omfRational_t rate{48000, 1}, edit{25, 1};
    bool failed = false;
    for (int i = 0; i < clips && !failed; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "clip %d", i);
      omfMobObj_t master, file;
      omfSegObj_t fileClip, clip, fill;
      failed |= !ok(state, OmfFileMobNew(f, name, rate, "WAVE", &file), "file mob");
      OmfWriteInt32(f, file, appCode, 0);
      // Ten seconds at 48000 samples per second. The zeroed source reference ends the chain: the
      // file mob points to no further mob.
      OmfSourceClipNew(f, sound, 48000 * 10, omfSourceRef_t{}, &fileClip);
      OmfMobAppendTrack(f, file, rate, fileClip, 0, 1, nullptr, nullptr);
      OmfMobAddMacLocator(f, file, kForeignMedia, "Media", 0, name);
      OmfMasterMobNew(f, name, false, &master);
      OmfWriteInt32(f, master, appCode, 7);
      OmfMasterMobAddTrack(f, master, sound, 1, nullptr, file, 1, nullptr);
      // The composition's clip refers to the master mob by its identity and to track 1, the number
      // given to the master's track above. Its start counts in edit units of 1/25 s: clip 250
      // starts at 50, two seconds in.
      omfSourceRef_t src{};
      OmfMobGetIdentity(f, master, &src.sourceID);
      src.sourceTrackID = 1;
      src.startTime = i % 100;
      OmfSourceClipNew(f, sound, 50, src, &clip);
      OmfWriteString(f, clip, clipName, kOmfType_String, name);
      // Clips are dealt out in turn: clip 25 goes to sequence 1. Of 1000 clips, the first 16
      // tracks get 42 and the other 8 get 41.
      omfSegObj_t seq = seqs[size_t(i % tracks)];
      OmfFillerNew(f, sound, 5, &fill);
      OmfSequenceAppend(f, seq, fill);
      failed |= !ok(state, OmfSequenceAppend(f, seq, clip), "append");
      // Sampled sparsely to keep the measuring out of the timing. With 1000 clips only the first
      // one is sampled here; the reading after the loop sees the full composition.
      if (i % 1000 == 0) peak = std::max(peak, residentBytes());
    }
    for (int t = 0; t < tracks; ++t) OmfMobAppendTrack(f, comp, edit, seqs[size_t(t)], 0, omfTrackID_t(t + 1), nullptr, nullptr);
    peak = std::max(peak, residentBytes());
    if (!failed && !ok(state, OmfFileClose(f), "close")) break;
    OmfSessionEnd(s);
  }
  state.counters["clips"] = clips;
  state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["rss_growth_MiB"] = double(peak - before) / (1 << 20);
  state.counters["peak_rss_kib"] = double(peakRssKiB());
  std::filesystem::remove_all(dir);
}

void BM_OmfEmbeddedAudio(benchmark::State& state) {
  const uint64_t size = uint64_t(state.range(0)) << 20;
  std::string dir = tempDir();
  std::string path = dir + "/audio.omf";
  std::vector<int16_t> block(1 << 19);  // 1 MiB of samples
  // The product wraps in 16 bits: sample 1058 gives 32798, stored as -32738.
  for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(i * 31);
  uint64_t growth = 0;
  for (auto _ : state) {
    omfSessionHdl_t s = session();
    omfHdl_t f = nullptr;
    if (!ok(state, OmfFileCreate(path.c_str(), s, kOmfRev2x, &f), "create")) break;
    omfDDefObj_t sound;
    OmfDatakindLookup(f, "omfi:data:Sound", &sound);
    omfMobObj_t master, file;
    omfSegObj_t clip;
    OmfMasterMobNew(f, "audio", false, &master);
    OmfFileMobNew(f, "audio", omfRational_t{48000, 1}, "AIFC", &file);
    // Two bytes per sample: 64 MiB makes a clip of 33,554,432 samples.
    OmfSourceClipNew(f, sound, int64_t(size / 2), omfSourceRef_t{}, &clip);
    OmfMobAppendTrack(f, file, omfRational_t{48000, 1}, clip, 0, 1, nullptr, nullptr);
    omfMediaHdl_t m;
    if (!ok(state, OmfMediaCreate(f, master, 1, file, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &m),
            "media"))
      break;
    // Taken once the media is open, so the sample block and the setup are not counted as growth.
    const uint64_t before = residentBytes();
    uint64_t peak = before;
    // Sizes are whole MiB and a block is one MiB, so the passes add up exactly to the clip's
    // length.
    for (uint64_t done = 0; done < size; done += block.size() * 2) {
      if (!ok(state, OmfMediaWriteSamples(m, int64_t(block.size()), block.data(), block.size() * 2), "write")) break;
      peak = std::max(peak, residentBytes());
    }
    // Closed from the inside out: the media, then the file holding it, then the session.
    OmfMediaClose(m);
    ok(state, OmfFileClose(f), "close");
    peak = std::max(peak, residentBytes());
    // The peak starts at the baseline, so this unsigned difference cannot wrap.
    growth = std::max(growth, peak - before);
    OmfSessionEnd(s);
  }
  // The rate covers the whole iteration, session setup and file closing included.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.counters["rss_growth_MiB"] = double(growth) / (1 << 20);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_OmfComposition)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The sizes lie sixteenfold apart, so memory growing with the media's length would show between
// them.
BENCHMARK(BM_OmfEmbeddedAudio)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);
