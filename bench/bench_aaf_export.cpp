// Whole AAF exports as the command line runs them, and the same as OMF
// exports: the largest real sequence (651 clips) and a generated sequence of
// 10,000 clips (one video and two audio tracks, every clip of a file of its
// own), media referenced.
// Reports the output's size and the process's peak resident memory so far
// ("peak_rss_kib"; run one benchmark per process, --benchmark_filter, for
// the figure of that export alone). VANTREL_SAMPLES_DIR in the environment
// names another samples folder; VANTREL_BENCH_KEEP=FILE also writes the
// generated sequence to FILE (to time `vantrel export` on it by itself).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"

namespace {

std::string samples() {
  const char* env = std::getenv("VANTREL_SAMPLES_DIR");
  return std::string(env && *env ? env : VANTREL_SAMPLES) + "/xmeml/";
}

// A folder of its own for the run, as the exporter's home; removed with
// everything in it when the program ends.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    char tmpl[] = "/tmp/vantrel-bench-XXXXXX";
    if (const char* made = mkdtemp(tmpl)) path = made;
    setenv("VANTREL_HOME", path.c_str(), 1);
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

std::string workFolder() {
  static WorkFolder folder;
  return folder.path;
}

// An xmeml sequence of `clips` clips of 50 frames on one video and two audio
// tracks, each clip the whole of a file of its own.
std::string generated(int clips) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n"
      "<sequence id=\"generated\"><name>generated</name><duration>" +
      std::to_string(clips * 50) +
      "</duration><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate>"
      "<timecode><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><string>10:00:00:00</string>"
      "<frame>900000</frame><displayformat>NDF</displayformat></timecode><media>";
  auto track = [&](bool video, int channel) {
    std::string t = "<track>";
    for (int i = 0; i < clips; ++i) {
      std::string n = std::to_string(i);
      std::string start = std::to_string(i * 50), end = std::to_string(i * 50 + 50);
      t += "<clipitem id=\"" + std::string(video ? "v" : "a") + std::to_string(channel) + "-" + n + "\"><name>clip " +
           n + "</name><duration>50</duration><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate>"
           "<in>0</in><out>50</out><start>" + start + "</start><end>" + end + "</end><enabled>TRUE</enabled>";
      if (video) {
        t += "<file id=\"f" + n + "\"><name>clip" + n + ".mov</name><pathurl>file://localhost/Volumes/Media/clip" + n +
             ".mov</pathurl><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><duration>50</duration>"
             "<timecode><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><string>01:00:00:00</string>"
             "<frame>90000</frame><displayformat>NDF</displayformat><reel><name>R" + std::to_string(i % 40) +
             "</name></reel></timecode><media><video><duration>50</duration><samplecharacteristics><width>1920"
             "</width><height>1080</height></samplecharacteristics></video><audio><samplecharacteristics>"
             "<samplerate>48000</samplerate><depth>16</depth></samplecharacteristics><channelcount>2"
             "</channelcount></audio></media></file>";
      } else {
        t += "<file id=\"f" + n + "\"/>";
      }
      if (!video) t += "<sourcetrack><mediatype>audio</mediatype><trackindex>" + std::to_string(channel) +
                       "</trackindex></sourcetrack>";
      t += "</clipitem>";
    }
    return t + "</track>";
  };
  out += "<video>" + track(true, 1) + "</video><audio>" + track(false, 1) + track(false, 2) + "</audio>";
  return out + "</media></sequence>\n</xmeml>\n";
}

long peakRssKiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// format: "aaf" or "omf" (the OMF composition alone, as the OMF defaults
// write it).
void exportFile(benchmark::State& state, const std::string& input, const std::string& format = "aaf") {
  struct stat st;
  if (workFolder().empty() || stat(input.c_str(), &st) != 0) {
    state.SkipWithError("no input");
    return;
  }
  std::string output = workFolder() + "/out." + format;
  std::vector<std::string> args = {"export", input, "-o", output, "--quiet", "--overwrite", "--format", format};
  for (auto _ : state) {
    int status = vantrelMain(args);
    if (status != 0 && status != 1) state.SkipWithError("export failed");
  }
  if (stat(output.c_str(), &st) == 0) state.counters[format + "_bytes"] = double(st.st_size);
  state.counters["peak_rss_kib"] = double(peakRssKiB());
}

std::string generatedFile() {
  std::string input = workFolder() + "/generated-10000.xml";
  struct stat st;
  if (stat(input.c_str(), &st) == 0) return input;
  std::string text = generated(10000);
  {
    std::ofstream out(input);
    out << text;
  }
  if (const char* keep = std::getenv("VANTREL_BENCH_KEEP")) {
    if (*keep) std::ofstream(keep) << text;
  }
  return input;
}

void BM_ExportLargestSample(benchmark::State& state) {
  exportFile(state, samples() + "fcp7-v5_helt-program_25.xml");
}
BENCHMARK(BM_ExportLargestSample)->Unit(benchmark::kMillisecond);

void BM_ExportGeneratedTenThousandClips(benchmark::State& state) { exportFile(state, generatedFile()); }
BENCHMARK(BM_ExportGeneratedTenThousandClips)->Unit(benchmark::kMillisecond);

void BM_ExportLargestSampleOmf(benchmark::State& state) {
  exportFile(state, samples() + "fcp7-v5_helt-program_25.xml", "omf");
}
BENCHMARK(BM_ExportLargestSampleOmf)->Unit(benchmark::kMillisecond);

void BM_ExportGeneratedTenThousandClipsOmf(benchmark::State& state) {
  exportFile(state, generatedFile(), "omf");
}
BENCHMARK(BM_ExportGeneratedTenThousandClipsOmf)->Unit(benchmark::kMillisecond);

}  // namespace
