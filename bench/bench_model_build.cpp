// Edit-model build benchmarks over a generated sequence of 10,000 clip items
// on 24 tracks (12 video, 12 audio; 600 media files, each written out once
// and referenced after; a transition after every tenth clip), laid out and
// indented as the editors write it.
//
// BM_ParseOnly: the host's document from memory (scrub and libxml2 parse).
// BM_ParseAndBuild: the same, then the preprocessing and the edit model of
// the sequence (an AAF export in the host-effect mode), destroyed again.
// BM_BuildOnly: the preprocessing and the model on a document parsed outside
// the timing; BM_PreprocessOnly and BM_ModelOnly its two parts. Counters:
// the media records made and the process's peak resident memory (ru_maxrss)
// after the runs.
//
// The generated file is written to $TMPDIR/vantrel-bench-10000.xml, so that
// its parse can be timed with `xmllint --noout` beside these figures.
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_model_build && ./bench/bench_model_build

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/FcpEffectTranslator.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpSequence.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxXmlDoc.h"
#include "share/TarnXmlScope.h"

namespace {

const int kClipItems = 10000;

// With --benchmark_repetitions=N the fastest run is reported beside the mean
// and median: on a shared machine it is the figure closest to the work itself.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }
const int kVideoTracks = 12;
const int kAudioTracks = 12;
const int kFiles = 600;

void rate(std::ostringstream& s, const char* indent) {
  s << indent << "<rate>\n" << indent << "\t<timebase>25</timebase>\n" << indent << "\t<ntsc>FALSE</ntsc>\n"
    << indent << "</rate>\n";
}

std::string generate() {
  std::ostringstream s;
  const int tracks = kVideoTracks + kAudioTracks;
  const int perTrack = kClipItems / tracks + 1;
  const int clipLength = 100;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n";
  s << "\t<sequence id=\"bench\">\n\t\t<name>Benchmark</name>\n\t\t<duration>" << perTrack * clipLength
    << "</duration>\n";
  rate(s, "\t\t");
  s << "\t\t<in>-1</in>\n\t\t<out>-1</out>\n\t\t<timecode>\n";
  rate(s, "\t\t\t");
  s << "\t\t\t<string>10:00:00:00</string>\n\t\t\t<frame>900000</frame>\n\t\t\t<displayformat>NDF</displayformat>\n"
    << "\t\t</timecode>\n\t\t<media>\n";
  std::vector<bool> written(kFiles, false);
  int made = 0;
  for (int kind = 0; kind < 2; ++kind) {
    bool video = kind == 0;
    s << (video ? "\t\t\t<video>\n\t\t\t\t<format>\n\t\t\t\t\t<samplecharacteristics>\n"
                  "\t\t\t\t\t\t<width>1920</width>\n\t\t\t\t\t\t<height>1080</height>\n"
                  "\t\t\t\t\t</samplecharacteristics>\n\t\t\t\t</format>\n"
                : "\t\t\t<audio>\n");
    int count = video ? kVideoTracks : kAudioTracks;
    for (int t = 0; t < count; ++t) {
      s << "\t\t\t\t<track>\n";
      for (int i = 0; i < perTrack && made < kClipItems; ++i, ++made) {
        int file = (made * 7) % kFiles;
        bool beforeTransition = i % 10 == 9 && i + 1 < perTrack;
        bool afterTransition = i % 10 == 0 && i > 0;
        int start = i * clipLength, end = start + clipLength;
        s << "\t\t\t\t\t<clipitem id=\"clip-" << made << "\">\n"
          << "\t\t\t\t\t\t<name>Clip " << made << "</name>\n"
          << "\t\t\t\t\t\t<enabled>TRUE</enabled>\n\t\t\t\t\t\t<duration>2000</duration>\n";
        rate(s, "\t\t\t\t\t\t");
        s << "\t\t\t\t\t\t<start>" << (afterTransition ? -1 : start) << "</start>\n"
          << "\t\t\t\t\t\t<end>" << (beforeTransition ? -1 : end) << "</end>\n"
          << "\t\t\t\t\t\t<in>" << 100 + i << "</in>\n\t\t\t\t\t\t<out>" << 100 + i + clipLength << "</out>\n";
        if (written[file]) {
          s << "\t\t\t\t\t\t<file id=\"file-" << file << "\"/>\n";
        } else {
          written[file] = true;
          s << "\t\t\t\t\t\t<file id=\"file-" << file << "\">\n"
            << "\t\t\t\t\t\t\t<name>shot-" << file << ".mov</name>\n"
            << "\t\t\t\t\t\t\t<pathurl>file://localhost/Volumes/Media/Project/shot-" << file << ".mov</pathurl>\n";
          rate(s, "\t\t\t\t\t\t\t");
          s << "\t\t\t\t\t\t\t<duration>2000</duration>\n\t\t\t\t\t\t\t<timecode>\n";
          rate(s, "\t\t\t\t\t\t\t\t");
          s << "\t\t\t\t\t\t\t\t<frame>" << 90000 + file * 2000 << "</frame>\n"
            << "\t\t\t\t\t\t\t\t<displayformat>NDF</displayformat>\n"
            << "\t\t\t\t\t\t\t\t<reel>\n\t\t\t\t\t\t\t\t\t<name>R" << file % 20 << "</name>\n"
            << "\t\t\t\t\t\t\t\t</reel>\n\t\t\t\t\t\t\t</timecode>\n\t\t\t\t\t\t\t<media>\n"
            << "\t\t\t\t\t\t\t\t<video>\n\t\t\t\t\t\t\t\t\t<samplecharacteristics>\n"
            << "\t\t\t\t\t\t\t\t\t\t<width>1920</width>\n\t\t\t\t\t\t\t\t\t\t<height>1080</height>\n"
            << "\t\t\t\t\t\t\t\t\t</samplecharacteristics>\n\t\t\t\t\t\t\t\t</video>\n"
            << "\t\t\t\t\t\t\t\t<audio>\n\t\t\t\t\t\t\t\t\t<samplecharacteristics>\n"
            << "\t\t\t\t\t\t\t\t\t\t<depth>16</depth>\n\t\t\t\t\t\t\t\t\t\t<samplerate>48000</samplerate>\n"
            << "\t\t\t\t\t\t\t\t\t</samplecharacteristics>\n\t\t\t\t\t\t\t\t\t<channelcount>2</channelcount>\n"
            << "\t\t\t\t\t\t\t\t</audio>\n\t\t\t\t\t\t\t</media>\n\t\t\t\t\t\t</file>\n";
        }
        if (!video) {
          s << "\t\t\t\t\t\t<sourcetrack>\n\t\t\t\t\t\t\t<mediatype>audio</mediatype>\n"
            << "\t\t\t\t\t\t\t<trackindex>" << 1 + t % 2 << "</trackindex>\n\t\t\t\t\t\t</sourcetrack>\n";
        }
        s << "\t\t\t\t\t\t<link>\n\t\t\t\t\t\t\t<linkclipref>clip-" << made << "</linkclipref>\n"
          << "\t\t\t\t\t\t\t<mediatype>" << (video ? "video" : "audio") << "</mediatype>\n"
          << "\t\t\t\t\t\t</link>\n"
          << "\t\t\t\t\t\t<logginginfo>\n\t\t\t\t\t\t\t<lognote></lognote>\n\t\t\t\t\t\t</logginginfo>\n"
          << "\t\t\t\t\t</clipitem>\n";
        if (beforeTransition) {
          s << "\t\t\t\t\t<transitionitem>\n";
          rate(s, "\t\t\t\t\t\t");
          s << "\t\t\t\t\t\t<start>" << end - 10 << "</start>\n\t\t\t\t\t\t<end>" << end + 10 << "</end>\n"
            << "\t\t\t\t\t\t<alignment>center</alignment>\n\t\t\t\t\t\t<effect>\n"
            << (video ? "\t\t\t\t\t\t\t<name>Cross Dissolve</name>\n\t\t\t\t\t\t\t<effectid>Cross Dissolve</effectid>\n"
                        "\t\t\t\t\t\t\t<effectcategory>Dissolve</effectcategory>\n"
                      : "\t\t\t\t\t\t\t<name>Cross Fade (+3dB)</name>\n"
                        "\t\t\t\t\t\t\t<effectid>Cross Fade (+3dB)</effectid>\n")
            << "\t\t\t\t\t\t\t<effecttype>transition</effecttype>\n\t\t\t\t\t\t\t<mediatype>"
            << (video ? "video" : "audio") << "</mediatype>\n\t\t\t\t\t\t</effect>\n\t\t\t\t\t</transitionitem>\n";
        }
      }
      s << "\t\t\t\t\t<enabled>TRUE</enabled>\n\t\t\t\t\t<locked>FALSE</locked>\n\t\t\t\t</track>\n";
    }
    s << (video ? "\t\t\t</video>\n" : "\t\t\t</audio>\n");
  }
  s << "\t\t</media>\n\t</sequence>\n</xmeml>\n";
  return s.str();
}

const std::string& document() {
  static const std::string text = [] {
    std::string xml = generate();
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-bench-10000.xml";
    std::ofstream(path, std::ios::binary) << xml;
    return xml;
  }();
  return text;
}

long peakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TarnNode* sequenceOf(FcpxXmlDoc& doc) {
  TarnNode* sequenceNode = nullptr;
  GetXmlValue(doc.root(), &sequenceNode, XmlTypeNode, "sequence");
  return sequenceNode;
}

// Builds (and destroys) the model of a preprocessed document; returns the
// media records made (the context's lists are emptied afterwards).
int modelOnly(TarnNode* sequenceNode) {
  FcpExportContext& context = FcpExportContext::instance();
  resetFileInfoCounters();
  int items = 0;
  {
    FcpSequence sequence(sequenceNode, true, nullptr);
    items = context.fileInfos ? context.fileInfos->count() : 0;
  }
  context.flush();
  return items;
}

// Preprocesses and builds the model of a parsed document.
int buildModel(FcpxXmlDoc& doc) {
  TarnNode* sequenceNode = sequenceOf(doc);
  PreprocessXml(sequenceNode);
  return modelOnly(sequenceNode);
}

void setUp() {
  // The effects of the model translated, as the export driver has them.
  FcpEffectTranslator::installUnlessInstalled();
  FcpExportContext& context = FcpExportContext::instance();
  context.options = OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText;
  context.log = nullptr;
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string& xml = document();
  TarnXmlScope scope;
  for (auto _ : state) {
    FcpxXmlDoc doc(xml.data(), xml.size());
    benchmark::DoNotOptimize(doc.root());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_ParseAndBuild(benchmark::State& state) {
  setUp();
  const std::string& xml = document();
  TarnXmlScope scope;
  int records = 0;
  for (auto _ : state) {
    FcpxXmlDoc doc(xml.data(), xml.size());
    records = buildModel(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["media_records"] = records;
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_BuildOnly(benchmark::State& state) {
  setUp();
  const std::string& xml = document();
  TarnXmlScope scope;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<FcpxXmlDoc> doc(new FcpxXmlDoc(xml.data(), xml.size()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(buildModel(*doc));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The two parts of the build apart: the preprocessing (the copies of the
// file elements into their references) and the model itself.
void BM_PreprocessOnly(benchmark::State& state) {
  setUp();
  const std::string& xml = document();
  TarnXmlScope scope;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<FcpxXmlDoc> doc(new FcpxXmlDoc(xml.data(), xml.size()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(PreprocessXml(sequenceOf(*doc)));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreprocessOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_ModelOnly(benchmark::State& state) {
  setUp();
  const std::string& xml = document();
  TarnXmlScope scope;
  FcpxXmlDoc doc(xml.data(), xml.size());
  TarnNode* sequenceNode = sequenceOf(doc);
  PreprocessXml(sequenceNode);
  for (auto _ : state) benchmark::DoNotOptimize(modelOnly(sequenceNode));
}
BENCHMARK(BM_ModelOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
