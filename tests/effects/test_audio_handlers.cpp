// The audio gain and pan of clips as each target takes them (ids, values,
// statuses), the pan's neutral value, flip and setting, and the gain of a
// disabled clip.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "effects/FcpEffect.h"
#include "model/FcpBaseFileClip.h"
#include "share/Settings.h"
#include "tests/effects/handler_test_support.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestLog.h"

using namespace cliptest;
using effecttest::XmlText;
using handlertest::runKind;
using handlertest::Target;
using handlertest::TargetScope;

namespace {

std::string levels(const std::string& level) {
  return "<filter><effect><name>Audio Levels</name><effectid>audiolevels</effectid><effectcategory>audiolevels"
         "</effectcategory><effecttype>audiolevels</effecttype><mediatype>audio</mediatype><parameter>"
         "<parameterid>level</parameterid><name>Level</name>" +
         level + "</parameter></effect></filter>";
}

std::string pan(const std::string& value) {
  return "<filter><effect><name>Audio Pan</name><effectid>audiopan</effectid><effectcategory>audiopan"
         "</effectcategory><effecttype>audiopan</effecttype><mediatype>audio</mediatype><parameter>"
         "<parameterid>pan</parameterid><name>Pan</name>" +
         value + "</parameter></effect></filter>";
}

std::string value(const std::string& v) { return "<value>" + v + "</value>"; }

std::string keys(const std::string& a, const std::string& b) {
  return "<keyframe><when>0</when><value>" + a + "</value></keyframe><keyframe><when>20</when><value>" + b +
         "</value></keyframe>";
}

// The gain of a clip item, by target: AAF modes 0, 1 and 2 (alike), 3, OMF.
TEST(AudioHandlers, GainByTarget) {
  struct Case {
    const char* what;
    std::string filters;
    const char* mode0;
    const char* protocol;
    const char* avid;
    const char* omf;
  } cases[] = {
      {"level 0.5", levels(value("0.5")), "2 | ", "0 | id=1 <double> 0.50", "0 | id=1 <double> 0.50",
       "0 | id=1 <double> 0.50"},
      // Keys: id 2 in the Avid-compatible mode.
      {"keyed level", levels(keys("0", "1")), "2 | ", "0 | id=1 [0/1 0.00, 20/1 1.00]",
       "0 | id=2 [0/1 0.00, 20/1 1.00]", "0 | id=1 [0/1 0.00, 20/1 1.00]"},
      // A level of exactly 1 without keys is not written.
      {"level 1", levels(value("1")), "2 | ", "2 default | ", "2 default | ", "2 default | "},
      // A level that is not a number is not written either; the log says so.
      {"level nan", levels(value("nan")), "2 | ", "2 default | ", "2 default | ", "2 default | "},
      {"no levels", "", "3 | ", "3 | ", "3 | ", "3 | "},
  };
  TestLog log;
  for (const Case& c : cases) {
    XmlText xml("<clipitem>" + c.filters + "</clipitem>");
    handlertest::expectByTarget(29, xml.root(), {c.mode0, c.protocol, c.avid, c.omf}, c.what);
  }
  EXPECT_EQ(log.count("** effect 'MonoAudioGain': a value is not a number; not written\n"), 4);
}

// The host version the export answers to, for the life of the object.
class HostVersion {
 public:
  explicit HostVersion(const char* version) : saved_(FcpExportContext::instance().hostVersion) {
    FcpExportContext::instance().hostVersion = version;
  }
  ~HostVersion() { FcpExportContext::instance().hostVersion = saved_; }

 private:
  CStr saved_;
};

// The pan of the first audio clip: the parameters of its pan effect, or
// "none" when the clip has none.
std::string panOf(const Target& target, uint32_t moreOptions, int channels, int channel, const std::string& filters,
                  int* events = nullptr) {
  FileSpec file;
  file.audioChannels = channels;
  ClipSpec spec;
  spec.file = fileXml(file);
  spec.audioTrack = channel;
  spec.extra = filters;
  overrideEffectModeForTesting(target.mode);
  ModelHarness model(sequenceXml({}, {clipXml(spec)}), target.options | moreOptions, true);
  overrideEffectModeForTesting(kNoEffectModeOverride);
  if (events) *events = model.eventCount(311);
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 2, 0, 0);
  if (!clip) return "no clip";
  FcpEffect* effect = dynamic_cast<FcpEffect*>(clip->findEffect(30));
  return effect ? effecttest::parameters(effect) : "none";
}

TEST(AudioHandlers, PanNeutralValueFlipAndTargets) {
  const uint32_t kMedia = OptAudioMedia | OptAudioCreate;
  struct Case {
    const char* what;
    const Target* target;
    uint32_t more;
    const char* host;
    int channels, channel;
    std::string filters;
    const char* expected;
  } cases[] = {
      {"pan 1 on the second of two channels", &handlertest::kMode2, 0, "7.0", 2, 2, pan(value("1")),
       "id=1 <double> 1.00"},
      // Hosts before 6 mirror the second channel of a stereo file.
      {"the same from host version 5", &handlertest::kMode2, 0, "5.1.4", 2, 2, pan(value("1")),
       "id=1 <double> 0.00"},
      {"the same from host version 6", &handlertest::kMode2, 0, "6.0", 2, 2, pan(value("1")), "id=1 <double> 1.00"},
      // -1 is neutral for a file of two channels (tested before the flip).
      {"pan -1 on the first channel", &handlertest::kMode2, 0, "7.0", 2, 1, pan(value("-1")), "none"},
      {"pan -1 from host version 5", &handlertest::kMode2, 0, "5.0", 2, 2, pan(value("-1")), "none"},
      {"pan -1 with processed media", &handlertest::kMode2, kMedia, "7.0", 2, 1, pan(value("-1")),
       "id=1 <double> 0.00"},
      // 0 is neutral for a mono file; with processed media every pan is written.
      {"pan 0 of a mono file", &handlertest::kMode2, 0, "7.0", 1, 1, pan(value("0")), "none"},
      {"pan 0 of a mono file, media processed", &handlertest::kMode2, kMedia, "7.0", 1, 1, pan(value("0")),
       "id=1 <double> 0.50"},
      {"pan 0.5", &handlertest::kMode1, 0, "7.0", 2, 1, pan(value("0.5")), "id=1 <double> 0.75"},
      {"OMF", &handlertest::kOmf, 0, "7.0", 2, 1, pan(value("0.5")), "id=1 <double> 0.75"},
      {"AAF mode 3 has no pan", &handlertest::kMode3, 0, "7.0", 2, 1, pan(value("0.5")), "none"},
      {"AAF mode 0 has no pan", &handlertest::kMode0, 0, "7.0", 2, 1, pan(value("0.5")), "none"},
      // Keys are not read: a pan without a value is dropped silently.
      {"keyed pan", &handlertest::kMode2, 0, "7.0", 2, 1, pan(keys("-0.5", "0.5")), "none"},
      {"a pan that is not a number", &handlertest::kMode2, 0, "7.0", 2, 1, pan(value("nan")), "none"},
  };
  TestLog log;
  for (const Case& c : cases) {
    HostVersion host(c.host);
    int events = -1;
    EXPECT_EQ(panOf(*c.target, c.more, c.channels, c.channel, c.filters, &events), c.expected) << c.what;
    EXPECT_EQ(events, 0) << c.what << ": a pan the target has not is dropped without an event";
  }
}

TEST(AudioHandlers, PanSettingAndOwner) {
  TestLog log;
  {
    bool saved = setSettingAudioPanEnable(false);
    EXPECT_EQ(panOf(handlertest::kMode2, 0, 2, 1, pan(value("0.5"))), "none");
    setSettingAudioPanEnable(saved);
  }
  // Without a clip there is no channel to read the pan against: nothing
  // is translated (and nothing written).
  TargetScope scope(handlertest::kMode2);
  XmlText xml("<clipitem>" + pan(value("0.5")) + "</clipitem>");
  EXPECT_EQ(runKind(30, xml.root()), "2 | ");
}

// A disabled clip is muted wherever clip gain is written: its own gain
// takes minus infinity on the id it carries (a keyed gain of the
// Avid-compatible mode on id 2), and the writer gets silence.
TEST(AudioHandlers, DisabledClipsAreMutedOnTheIdOfTheirGain) {
  struct Case {
    const char* what;
    const Target* target;
    std::string filters;
    int32_t id;
  } cases[] = {
      {"constant gain", &handlertest::kMode3, levels(value("0.5")), 1},
      {"keyed gain", &handlertest::kMode3, levels(keys("0", "1")), 2},
      {"keyed gain, edit protocol", &handlertest::kMode2, levels(keys("0", "1")), 1},
      {"no gain of its own", &handlertest::kMode3, "", 1},
      {"OMF", &handlertest::kOmf, levels(keys("0", "1")), 1},
  };
  TestLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.audioTrack = 1;
    spec.extra = "<enabled>FALSE</enabled>" + c.filters;
    overrideEffectModeForTesting(c.target->mode);
    ModelHarness model(sequenceXml({}, {clipXml(spec)}), c.target->options, true);
    overrideEffectModeForTesting(kNoEffectModeOverride);
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 2, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(model.eventCount(333), 1);
    FcpEffect* gain = dynamic_cast<FcpEffect*>(clip->findEffect(29));
    ASSERT_NE(gain, nullptr);
    double time = 0, level = 0;
    ASSERT_TRUE(gain->getValueAt(c.id, 0, &time, &level)) << effecttest::parameters(gain);
    EXPECT_EQ(level, -std::numeric_limits<double>::infinity()) << effecttest::parameters(gain);
    if (gain->parameterPointCount(c.id) > 1) {
      EXPECT_TRUE(gain->getValueAt(c.id, 1, &time, &level));
      EXPECT_EQ(level, -std::numeric_limits<double>::infinity());
    }
    std::string calls = model.walk(c.target == &handlertest::kOmf ? RecordingExport::Format::Omf
                                                                  : RecordingExport::Format::Aaf);
    EXPECT_NE(calls.find("effect='omfi:effect:MonoAudioGain'"), std::string::npos) << calls;
    EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
  }
}

}  // namespace
