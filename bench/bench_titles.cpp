// Titles and promotion in the Avid-compatible effect mode.
//
// BM_CreditsTitle: the 75-line "Scrolling Text" of a real program (829
// bytes of UTF-8, from the shared samples; a text of the same lines when
// they are not there) translated into its title record, as the text clip
// does it: the generator's parameters read, the text converted to MacRoman,
// the 2334-byte record built, kept as the effect's parameter and dumped to
// a diagnostic log file. BM_CreditsRecord: the record alone, no log.
//
// BM_PromotedClips: a generated sequence of 10,000 clips (one video track,
// 100 frames each) whose every clip has a basic motion (scale, centre and,
// on every other clip, a rotation, with 12 keys each), a crop with an edge
// feather and a keyed opacity, built into the model as the export does: the
// motion handlers, then the promotion of each clip's five effects into one
// Picture-In-Picture or 3D Warp. BM_PlainClips: the same sequence without
// the filters; BM_HostEffectClips: the filters in the edit-protocol mode,
// every effect kept as the handlers make it. BM_PromotionPass: the
// promotion pass alone over 10,000 clips whose effects are made outside the
// timing. Counters: the promoted effects made and the process's peak
// resident memory (ru_maxrss); run one benchmark per process
// (--benchmark_filter) for the figure of that benchmark alone.
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_titles && ./bench/bench_titles

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchScratch.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectTranslator.h"
#include "effects/TitleRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileClip.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxXmlDoc.h"
#include "share/Plog.h"
#include "share/TListIterator.h"
#include "share/TarnNode.h"
#include "share/TarnXmlScope.h"
#include "share/str/CStr.h"

namespace {

const uint32_t kOptions = OptAaf | OptVideo | OptAafEffects | OptAvidEffects;
const int kClips = 10000;
const int kClipLength = 100;
const int kKeys = 12;

long peakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The credits' generator element: the sample's, else one of the same shape.
std::string creditsXml() {
  std::string text;
  if (FILE* f = std::fopen(VANTREL_SAMPLES "/xmeml/fcp7-v5_helt-program_25.xml", "rb")) {
    std::string all;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
    std::fclose(f);
    size_t at = all.find("<effectid>Scrolling Text</effectid>");
    size_t from = at == std::string::npos ? at : all.rfind("<effect>", at);
    size_t to = at == std::string::npos ? at : all.find("</effect>", at);
    if (from != std::string::npos && to != std::string::npos) return all.substr(from, to + 9 - from);
  }
  for (int i = 0; i < 75; ++i) text += (i ? "&#13;" : "") + std::string(i % 3 == 2 ? "" : "Bj\xC3\xB8rn Kr\xC3\xA5ka");
  return "<effect><name>Scrolling Text</name><effectid>Scrolling Text</effectid><effectcategory>Text"
         "</effectcategory><parameter><parameterid>s</parameterid><value>" + text +
         "</value></parameter><parameter><parameterid>size</parameterid><value>18</value></parameter></effect>";
}

void BM_CreditsTitle(benchmark::State& state) {
  FcpExportContext& context = FcpExportContext::instance();
  context.options = kOptions;
  std::string logPath = benchscratch::path("titles.log");
  benchscratch::keep(logPath);
  FILE* log = openPlogStream(logPath.c_str(), "w", false);
  FILE* savedLog = context.log;
  context.log = log;
  TarnXmlScope scope;
  std::string xml = creditsXml();
  FcpxXmlDoc doc(xml.data(), xml.size());
  size_t bytes = 0;
  for (auto _ : state) {
    FcpEffect effect(doc.root(), true, false, nullptr);
    if (!(effect.flags & FcpEffect::kTranslated)) state.SkipWithError("not translated");
    benchmark::DoNotOptimize(effect.keyframes());
  }
  {
    FcpEffect effect(doc.root(), true, false, nullptr);
    double unused = 0.0;
    bytes = effect.getValue(5, &unused) ? 1 : 0;
  }
  context.log = savedLog;
  closePlog(log);
  state.counters["records"] = static_cast<double>(bytes);
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_CreditsTitle)->Unit(benchmark::kMicrosecond);

void BM_CreditsRecord(benchmark::State& state) {
  TarnXmlScope scope;
  std::string xml = creditsXml();
  FcpxXmlDoc doc(xml.data(), xml.size());
  TarnNode* value = nullptr;
  GetXmlValue(doc.root(), &value, XmlTypeNode, "parameter[parameterid='s']/value");
  std::string text = value ? value->getText() : "";
  size_t size = 0;
  for (auto _ : state) {
    CStr converted(text.c_str());
    std::vector<uint8_t> record;
    buildTitleRecord(converted, "Neo Sans Pro", 18, 1, 2, 1.0f, 1.0f, 0.588f, 0.0f, &record, nullptr);
    size = record.size();
    benchmark::DoNotOptimize(record.data());
  }
  state.counters["record_bytes"] = static_cast<double>(size);
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CreditsRecord)->Unit(benchmark::kMicrosecond);

std::string keyed(const std::string& id, const std::string& first, const std::string& last, int from) {
  std::string out = "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name>";
  for (int k = 0; k < kKeys; ++k) {
    out += "<keyframe><when>" + std::to_string(from + k * kClipLength / (kKeys - 1)) + "</when><value>" +
           (k % 2 ? last : first) + "</value></keyframe>";
  }
  return out + "</parameter>";
}

std::string parameter(const std::string& id, const std::string& value) {
  return "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name><value>" + value +
         "</value></parameter>";
}

std::string generate(bool withFilters) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n"
      "<sequence id=\"titles\"><name>titles</name><duration>" +
      std::to_string(kClips * kClipLength) +
      "</duration><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><media><video><format>"
      "<samplecharacteristics><width>1920</width><height>1080</height></samplecharacteristics></format><track>";
  for (int i = 0; i < kClips; ++i) {
    std::string n = std::to_string(i);
    std::string filters;
    if (withFilters) {
      std::string motion = keyed("scale", "100", "125", 50) +
                           keyed("center", "<horiz>0</horiz><vert>0</vert>", "<horiz>0.1</horiz><vert>-0.2</vert>",
                                 50) +
                           (i % 2 ? keyed("rotation", "0", "-2", 50) : std::string());
      filters = "<filter><effect><name>Basic Motion</name><effectid>basic</effectid><effectcategory>motion"
                "</effectcategory><effecttype>motion</effecttype>" + motion + "</effect></filter>"
                "<filter><effect><name>Crop</name><effectid>crop</effectid><effectcategory>motion</effectcategory>"
                "<effecttype>motion</effecttype>" + parameter("left", "10") + parameter("right", "5") +
                parameter("top", "0") + parameter("bottom", "0") + parameter("edgefeather", "4") +
                "</effect></filter><filter><effect><name>Opacity</name><effectid>opacity</effectid><effectcategory>"
                "motion</effectcategory><effecttype>motion</effecttype>" + keyed("opacity", "100", "40", 50) +
                "</effect></filter>";
    }
    out += "<clipitem id=\"c" + n + "\"><name>clip " + n + "</name><duration>200</duration><rate><ntsc>FALSE"
           "</ntsc><timebase>25</timebase></rate><in>50</in><out>150</out><start>" +
           std::to_string(i * kClipLength) + "</start><end>" + std::to_string((i + 1) * kClipLength) +
           "</end><file id=\"f" + n + "\"><name>clip" + n + ".mov</name><pathurl>file://localhost/Volumes/Media/clip" +
           n + ".mov</pathurl><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><duration>200</duration>"
           "<media><video><duration>200</duration><samplecharacteristics><width>1920</width><height>1080"
           "</height></samplecharacteristics></video></media></file>" + filters + "</clipitem>";
  }
  return out + "</track></video><audio/></media></sequence>\n</xmeml>\n";
}

struct Model {
  TarnXmlScope scope;
  std::unique_ptr<FcpxXmlDoc> doc;
  std::unique_ptr<FcpSequence> sequence;

  Model(const std::string& xml, benchmark::State& state, uint32_t options) {
    FcpExportContext& context = FcpExportContext::instance();
    context.options = options;
    context.log = nullptr;
    resetFileInfoCounters();
    state.PauseTiming();
    doc.reset(new FcpxXmlDoc(xml.data(), xml.size()));
    TarnNode* node = nullptr;
    GetXmlValue(doc->root(), &node, XmlTypeNode, "sequence");
    PreprocessXml(node);
    state.ResumeTiming();
    sequence.reset(new FcpSequence(node, true, nullptr));
  }
  ~Model() {
    sequence.reset();
    FcpExportContext::instance().flush();
  }
  int promoted() const {
    FcpMedia* media = sequence->media();
    FcpTrack* track = media && media->video() ? media->video()->track() : nullptr;
    FcpClipList* list = track ? track->clipLists().getAt(0) : nullptr;
    int count = 0;
    if (!list) return 0;
    for (TListIterator<FcpBaseClip> it(list->clips()); FcpBaseClip* item = it.getCurrent(); it.getNext()) {
      FcpBaseFileClip* clip = dynamic_cast<FcpBaseFileClip*>(item);
      if (!clip || clip->effects().count() != 1) continue;
      int32_t kind = clip->effects().getAt(0)->getKind();
      if (kind == 47 || kind == 48) ++count;
    }
    return count;
  }
};

void buildClips(benchmark::State& state, bool withFilters, uint32_t options = kOptions) {
  FcpEffectTranslator::installUnlessInstalled();
  std::string xml = generate(withFilters);
  int promoted = 0;
  for (auto _ : state) {
    Model model(xml, state, options);
    state.PauseTiming();
    promoted = model.promoted();
    state.ResumeTiming();
  }
  if (withFilters && options == kOptions && promoted != kClips) state.SkipWithError("not every clip was promoted");
  state.counters["promoted"] = promoted;
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}

void BM_PromotedClips(benchmark::State& state) { buildClips(state, true); }
BENCHMARK(BM_PromotedClips)->Unit(benchmark::kMillisecond);

void BM_PlainClips(benchmark::State& state) { buildClips(state, false); }
BENCHMARK(BM_PlainClips)->Unit(benchmark::kMillisecond);

// The same filters in the edit-protocol mode: the same handlers, each
// effect kept as it is, nothing promoted.
void BM_HostEffectClips(benchmark::State& state) {
  buildClips(state, true, OptAaf | OptVideo | OptAafEffects | OptFcpEffects | OptFcpText);
}
BENCHMARK(BM_HostEffectClips)->Unit(benchmark::kMillisecond);

class PromotingClip : public FcpFileClip {
 public:
  using FcpBaseFileClip::promoteEffects;
};

// The promotion pass alone over 10,000 clips, each with the five effects
// the mode's handlers leave (scale, position, rotation on every other clip,
// crop with its feather, opacity; 12 keys on each keyed value), made
// outside the timing.
void BM_PromotionPass(benchmark::State& state) {
  FcpEffectTranslator::installUnlessInstalled();
  FcpExportContext& context = FcpExportContext::instance();
  context.options = kOptions;
  context.log = nullptr;
  int promoted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<PromotingClip>> clips;
    clips.reserve(kClips);
    for (int i = 0; i < kClips; ++i) {
      PromotingClip* clip = new PromotingClip;
      clips.emplace_back(clip);
      FcpEffect* scale = new FcpEffect(16, "Scale", clip);
      FcpEffect* position = new FcpEffect(18, "Position", clip);
      FcpEffect* opacity = new FcpEffect(20, "Opacity", clip);
      for (int k = 0; k < kKeys; ++k) {
        double t = 50.0 + k * kClipLength / (kKeys - 1.0);
        scale->addDoubleKey(100, t, 100.0 + k);
        scale->addDoubleKey(101, t, 100.0 + k);
        position->addDoubleKey(102, t, 0.01 * k);
        position->addDoubleKey(103, t, -0.01 * k);
        opacity->addDoubleKey(171, t, 100.0 - k);
      }
      FcpEffect* crop = new FcpEffect(23, "Crop", clip);
      for (int32_t id : {159, 160, 161, 162, 164}) crop->setDouble(id, 5.0);
      clip->addEffect(scale);
      clip->addEffect(position);
      clip->addEffect(crop);
      clip->addEffect(opacity);
      if (i % 2) {
        FcpEffect* rotation = new FcpEffect(17, "Rotation", clip);
        rotation->setDouble(112, -2.0);
        clip->addEffect(rotation);
      }
    }
    state.ResumeTiming();
    for (auto& clip : clips) clip->promoteEffects();
    state.PauseTiming();
    promoted = 0;
    for (auto& clip : clips) promoted += clip->effects().count() == 1 ? 1 : 0;
    clips.clear();
    state.ResumeTiming();
  }
  if (promoted != kClips) state.SkipWithError("not every clip was promoted");
  state.counters["promoted"] = promoted;
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_PromotionPass)->Unit(benchmark::kMillisecond);

}  // namespace
