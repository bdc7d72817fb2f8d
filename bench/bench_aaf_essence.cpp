// Embedding essence through the AAF writer's media operations.
//
// BM_EmbedAudio/<media>: 2 GiB of 16-bit 48 kHz sound embedded into a file of
// 4 KiB sectors, split over that many media (one master mob each), in blocks
// of 16384 samples as the media chains hand them over, then saved. Counters:
// the write rate while embedding ("embed_MiB_per_s"), the save's time
// ("save_s"), the most the resident memory grew over what it was before the
// first medium ("rss_growth_MiB": it must not grow with the essence, which
// is spooled to a temporary file and copied into the compound file piece by
// piece; sampled while embedding and after the save) and the process's peak resident memory ("peak_rss_MiB"; run one
// benchmark per process, --benchmark_filter, for the figure of that case
// alone). Needs about 4.5 GiB of free space in the temporary folder (TMPDIR).
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_aaf_essence && ./bench/bench_aaf_essence

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchScratch.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "sdk/aaf/AAFConstants.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace {

using benchscratch::residentBytes;
using benchscratch::peakResidentMiB;

struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/vantrel-bench-essence-XXXXXX";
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

// The AAF writer on a new file of 4 KiB sectors, as the export constructor
// opens it, for the media operations alone.
class EmbeddingWriter : public FcpAafExport {
 public:
  explicit EmbeddingWriter(const std::string& path)
      : FcpAafExport(&FcpExportContext::instance(), nullptr, OptAaf | OptAudio | OptAudioEmbed | OptAudioMedia) {
    LoadAafLibrary();
    AafWideText wide(path.c_str()), text("bench");
    aafProductVersion_t version{};
    aafProductIdentification_t ident{};
    ident.companyName = ident.productName = ident.productVersionString = ident.platform =
        const_cast<aafCharacter*>(text.get());
    ident.productVersion = &version;
    if (AAFFileOpenNewModifyEx(wide, &kAAFFileKind_Aaf4KBinary, 0, &ident, &file) != 0 || !file) return;
    file->GetHeader(&header);
    header->GetDictionary(&dictionary);
  }
  bool ok() const { return file && header && dictionary; }
  AAFRESULT save() { return file->Save(); }
};

void BM_EmbedAudio(benchmark::State& state) {
  const int media = int(state.range(0));
  const uint64_t total = 2ull << 30;
  const uint32_t blockSamples = 16384;
  const uint64_t samplesPerMedium = total / 2 / uint64_t(media);
  std::vector<uint8_t> block(blockSamples * 2);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + (i >> 8));
  for (auto _ : state) {
    WorkFolder folder;
    uint64_t before = residentBytes(), most = before;
    double embedSeconds = 0, saveSeconds = 0;
    AAFRESULT result = 0;
    {
      EmbeddingWriter w(folder.path + "/embedded.aaf");
      if (!w.ok()) {
        state.SkipWithError("the file could not be created");
        return;
      }
      auto start = std::chrono::steady_clock::now();
      for (int m = 0; m < media && result == 0; ++m) {
        uintptr_t master = 0;
        result = w.CreateMasterMob(("clip " + std::to_string(m)).c_str(), nullptr, &master, false);
        if (result == 0) result = w.OpenAudioMedia(master, 0, 0, 1, 1, 25, 1, 48000, 1, 2);
        for (uint64_t done = 0; done < samplesPerMedium && result == 0; done += blockSamples) {
          uint32_t n = uint32_t(std::min<uint64_t>(blockSamples, samplesPerMedium - done));
          FcpMediaBlock b{block.data(), size_t(n) * 2};
          result = w.WriteAudioSamples(master, n, &b);
          if ((done / blockSamples) % 1024 == 0) most = std::max(most, residentBytes());
        }
        if (result == 0) result = w.CloseAudioMedia();
        w.ReleaseObject(&master);
      }
      auto written = std::chrono::steady_clock::now();
      if (result == 0) result = w.save();
      auto saved = std::chrono::steady_clock::now();
      most = std::max(most, residentBytes());
      embedSeconds = std::chrono::duration<double>(written - start).count();
      saveSeconds = std::chrono::duration<double>(saved - written).count();
    }
    if (result != 0) {
      state.SkipWithError(("embedding failed: " + std::to_string(result) + " " + AAFGetLastErrorText()).c_str());
      return;
    }
    state.counters["embed_MiB_per_s"] = double(total) / (1 << 20) / embedSeconds;
    state.counters["save_s"] = saveSeconds;
    state.counters["rss_growth_MiB"] = (double(most) - double(before)) / (1 << 20);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
  }
}
BENCHMARK(BM_EmbedAudio)->Arg(1)->Arg(64)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
