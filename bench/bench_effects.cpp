// Clip effects walked to AAF: a generated sequence of 10,000 clips (one
// video track, each clip 100 frames of a file of its own) whose every clip
// carries three effects with keyed parameters (a dissolve's level, an SMPTE
// wipe's level beside its wipe number and reverse flag, and a second
// dissolve), 12 keys each in the clip's source frames, normalised to the
// clip as the model does. The export writes the AAF file with the real
// writer, media referenced, in the Avid-compatible effect mode.
//
// BM_EffectsBuild: the effects made and keyed on a model built outside the
// timing (the parameter sets, their keys and their normalisation).
// BM_EffectsToAaf: the model with its effects, then the whole AAF export;
// BM_PlainToAaf the same sequence exported without the effects.
// Counters: the operation groups written and the process's peak resident
// memory (ru_maxrss) after the runs; run one benchmark per process
// (--benchmark_filter) for the figure of that benchmark alone.
//
//   cmake -DVANTREL_BENCH=ON ... && ninja bench_effects && ./bench/bench_effects

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectTranslator.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxXmlDoc.h"
#include "share/DFile.h"
#include "share/TListIterator.h"
#include "share/TarnXmlScope.h"
#include "writers/FcpAafExport.h"

namespace {

const int kClips = 10000;
const int kClipLength = 100;
const int kKeys = 12;
const uint32_t kOptions = OptAaf | OptVideo | OptAafEffects | OptAvidEffects;

std::string generate() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n"
      "<sequence id=\"effects\"><name>effects</name><duration>" +
      std::to_string(kClips * kClipLength) +
      "</duration><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate>"
      "<timecode><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><string>10:00:00:00</string>"
      "<frame>900000</frame><displayformat>NDF</displayformat></timecode><media><video><format>"
      "<samplecharacteristics><width>1920</width><height>1080</height></samplecharacteristics></format><track>";
  for (int i = 0; i < kClips; ++i) {
    std::string n = std::to_string(i);
    out += "<clipitem id=\"c" + n + "\"><name>clip " + n + "</name><duration>200</duration><rate><ntsc>FALSE"
           "</ntsc><timebase>25</timebase></rate><in>50</in><out>150</out><start>" +
           std::to_string(i * kClipLength) + "</start><end>" + std::to_string((i + 1) * kClipLength) +
           "</end><file id=\"f" + n + "\"><name>clip" + n + ".mov</name><pathurl>file://localhost/Volumes/Media/clip" +
           n + ".mov</pathurl><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><duration>200</duration>"
           "<timecode><rate><ntsc>FALSE</ntsc><timebase>25</timebase></rate><string>01:00:00:00</string>"
           "<frame>90000</frame><displayformat>NDF</displayformat><reel><name>R" + std::to_string(i % 40) +
           "</name></reel></timecode><media><video><duration>200</duration><samplecharacteristics><width>1920"
           "</width><height>1080</height></samplecharacteristics></video></media></file></clipitem>";
  }
  return out + "</track></video><audio/></media></sequence>\n</xmeml>\n";
}

long peakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A folder of its own for the run, removed when the program ends.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    char tmpl[] = "/tmp/vantrel-bench-effects-XXXXXX";
    if (const char* made = mkdtemp(tmpl)) path = made;
    if (!path.empty()) setenv("VANTREL_HOME", path.c_str(), 1);
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

const std::string& workFolder() {
  static WorkFolder folder;
  return folder.path;
}

// The parsed and preprocessed document, its sequence and the model.
struct Model {
  TarnXmlScope scope;
  std::unique_ptr<FcpxXmlDoc> doc;
  std::unique_ptr<FcpSequence> sequence;

  explicit Model(const std::string& xml) {
    FcpExportContext& context = FcpExportContext::instance();
    context.options = kOptions;
    context.log = nullptr;
    resetFileInfoCounters();
    doc.reset(new FcpxXmlDoc(xml.data(), xml.size()));
    TarnNode* node = nullptr;
    GetXmlValue(doc->root(), &node, XmlTypeNode, "sequence");
    PreprocessXml(node);
    sequence.reset(new FcpSequence(node, true, nullptr));
  }
  ~Model() {
    sequence.reset();
    FcpExportContext::instance().flush();
  }
  FcpClipList* videoList() const {
    FcpMedia* media = sequence->media();
    FcpTrack* track = media && media->video() ? media->video()->track() : nullptr;
    return track ? track->clipLists().getAt(0) : nullptr;
  }
};

// Three keyed effects on every clip of the list, keys in source frames over
// the clip's source range, normalised as the model normalises them.
int keyEffects(FcpClipList* list) {
  int made = 0;
  for (TListIterator<FcpBaseClip> it(list->clips()); FcpBaseClip* item = it.getCurrent(); it.getNext()) {
    FcpBaseFileClip* clip = dynamic_cast<FcpBaseFileClip*>(item);
    if (!clip) continue;
    const int kinds[3] = {31, 40, 31};
    for (int kind : kinds) {
      FcpEffect* effect = new FcpEffect(kind, "keyed", clip);
      effect->removeParameter(-3);
      if (kind == 40) {
        // Without a host wipe to read, the wipe's handler falls back to a
        // dissolve: the kind is put back.
        effect->setKind(40);
        effect->putIntOrFloatNamed(1, 1, "SMPTEWipeNumber", true);
        effect->putBoolNamed(0, 2, "Reverse");
      }
      for (int k = 0; k < kKeys; ++k) {
        effect->addDoubleKeyNamed(-3, clip->in + k * (kClipLength / (kKeys - 1.0)), k / (kKeys - 1.0), "Level");
      }
      effect->normaliseKeys(clip->in, clip->out);
      clip->addEffect(effect);
      ++made;
    }
  }
  return made;
}

void BM_EffectsBuild(benchmark::State& state) {
  FcpEffectTranslator::installUnlessInstalled();
  std::string xml = generate();
  int made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Model model(xml);
      state.ResumeTiming();
      made = keyEffects(model.videoList());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["effects"] = made;
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}
BENCHMARK(BM_EffectsBuild)->Unit(benchmark::kMillisecond);

void exportToAaf(benchmark::State& state, bool withEffects) {
  FcpEffectTranslator::installUnlessInstalled();
  if (workFolder().empty()) {
    state.SkipWithError("no work folder");
    return;
  }
  std::string xml = generate();
  std::string output = workFolder() + "/effects.aaf";
  int made = 0;
  for (auto _ : state) {
    Model model(xml);
    made = withEffects ? keyEffects(model.videoList()) : 0;
    DFile out(output.c_str(), PathKindPosix);
    std::remove(output.c_str());
    {
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence.get(), kOptions);
    }
    const FcpErrorRecord& record = FcpExportContext::instance().record;
    if (record.firstError || record.firstOsError) state.SkipWithError("export failed");
    FcpExportContext::instance().record.clear();
  }
  struct stat st;
  if (stat(output.c_str(), &st) != 0) {
    state.SkipWithError("no file written");
    return;
  }
  state.counters["aaf_bytes"] = static_cast<double>(st.st_size);
  state.counters["effects"] = made;
  state.counters["peak_KiB"] = static_cast<double>(peakKiB());
}

void BM_EffectsToAaf(benchmark::State& state) { exportToAaf(state, true); }
BENCHMARK(BM_EffectsToAaf)->Unit(benchmark::kMillisecond);

// The same export without the effects, for what they add.
void BM_PlainToAaf(benchmark::State& state) { exportToAaf(state, false); }
BENCHMARK(BM_PlainToAaf)->Unit(benchmark::kMillisecond);

}  // namespace
