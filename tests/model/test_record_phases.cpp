// What media clips and their media-file records do in the export phases:
// the tracks of source and master mobs and their limits, the sound-file
// check, the names of import mobs, the effect chain, media jobs and media
// files, re-linking of media-server media, and the release of every writer
// object also when the walk ends early.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/EffectChainRecord.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpEditShare.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaFileName.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpSequence.h"
#include "platform/progress/Progress2Bars.h"
#include "share/Settings.h"
#include "tests/model/test_phases_support.h"
#include "tests/support/FakeMedia.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/StandInEffects.h"
#include "tests/support/TranslatedEffects.h"

using namespace phasestest;

namespace {

const uint32_t kAafLinked = 0x1003032;  // the AAF defaults
const uint32_t kOmfLinked = ModelHarness::kOmfOptions;

// The fakes are fixture members, so each test starts with fresh ones, while a test that loops over
// cases keeps the same two for all its rounds and must reset what they gather.
class RecordPhases : public PhasesTest {
 protected:
  // Sets the writer of the coming walk as the sink of both fakes, so that media jobs and media
  // files are logged in order among the writer's own calls. The assignment replaces a hook the
  // model already has. A test that needs its own beforeWalk must therefore call model.walk itself,
  // as the early-end test does.
  std::string walk(ModelHarness& model, RecordingExport::Format format = RecordingExport::Format::Aaf) {
    model.beforeWalk = [this](RecordingExport* w) {
      runner.setSink(w);
      factory.setSink(w);
    };
    return model.walk(format);
  }
  // Both lists are needed: a leaked handle shows as outstanding, while a double release or a use
  // after release shows only as a violation. In an OMF walk releases have no effect and nothing
  // stays outstanding, so there the violations carry the check.
  void expectBalanced(ModelHarness& model) {
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
  }
  // One video clip of a file, and its audio channels each as a clip.
  std::string avSequence(const FileSpec& f, int audioClips, const std::string& extra = "") {
    // The first pair of numbers is the place in the sequence, the second the range of the source.
    // The file is written out in full here, and the audio clips below refer to it by id, so all
    // clips share one file.
    ClipSpec v{"Take", 0, 100, 0, 100, fileElement(f)};
    v.extra = extra;
    std::vector<std::string> audio;
    // Channels count from 1, and each channel becomes a track of its own in the audio list.
    for (int c = 1; c <= audioClips; ++c) {
      ClipSpec a{"Take", 0, 100, 0, 100, fileRef(f.id)};
      a.channel = c;
      audio.push_back(clipItem(a));
    }
    return sequenceXml({clipItem(v)}, audio);
  }
  FakeMediaRunner runner;
  FakeMediaWriterFactory factory;
};

}  // namespace

// --- source mobs ------------------------------------------------------------

TEST_F(RecordPhases, SourceTracksAreOneHundredTwentyHoursOfTheTimecode) {
  // 120 hours are 432000 seconds: 25 frames a second give 10800000 and 30 give 12960000. Drop
  // frame skips 108 numbers an hour, 12960 in all, which leaves 12947040. The 24 and 2398 rows
  // expect the same count as 30, where 24 frames a second would give 10368000. The other
  // constructor arguments are the same for each row, so the result varies with the rate code and
  // the drop flag alone.
  struct Case {
    int rateCode;
    bool drop;
    int64_t frames;
  } cases[] = {{25, false, 10800000}, {2997, true, 12947040}, {2997, false, 12960000},
               {30, false, 12960000}, {24, false, 12960000}, {2398, false, 12960000}};
  for (const Case& c : cases) {
    FcpFileInfo record("gen", 100, 30, 0, c.rateCode, c.drop, nullptr);
    EXPECT_EQ(record.sourceTrackLength(), c.frames) << c.rateCode << (c.drop ? " DF" : "");
  }
}

// Two limits apply. The setting cuts first and only logs what it discards: 30 channels at a limit
// of 8 leave 8. What passes the setting is then held to 24, and this cut also raises the warning:
// 26 channels under a limit of 32 leave 24. In the last row nothing is cut, and A2 lands in slot 3
// because the video has slot 1 and A1 slot 2.
TEST_F(RecordPhases, AudioChannelsStopAtTheLimitsOfTheMasterMob) {
  struct Case {
    int channels;
    int limit;
    int masterSlots;        // audio slots of the master mob
    int sourceTracks;       // audio tracks of the source mob
    const char* logLine;    // what the limit leaves in the log
    bool warning326;
  } cases[] = {
      {30, 8, 8, 8, "** discarding audio tracks 9..30", false},
      {26, 32, 24, 24, "** too many chans 26 'take.mov' 26, 25", true},
      {30, 30, 24, 24, "** too many chans 30 'take.mov' 26, 25", true},
      {2, 8, 2, 2, "add mmob track 'Take' 3: A2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    setSettingMaxAudioChannelCount(c.limit);
    FileSpec f{"f", "take.mov"};
    f.audioChannels = c.channels;
    // A single audio clip is enough for every row: the master mob gets its audio slots from the
    // channels of the file, not from the channels that clips use.
    ModelHarness model(avSequence(f, 1), kOmfLinked, true);
    std::string calls = walk(model, RecordingExport::Format::Omf);
    // The log is cut down to phase 7, the audio phase, so that slots added in other phases do not
    // count. Kind 2 is audio here, kind 1 is video.
    EXPECT_EQ(linesWith(phaseCalls(calls, 7, 8), "AddMasterMobSlot mob=mob#1 kind=2").size(),
              static_cast<size_t>(c.masterSlots));
    EXPECT_EQ(model.logCount("   exporting audio track 'take.mov'"), c.sourceTracks);
    EXPECT_EQ(model.logCount(c.logLine), 1) << model.log();
    // The warnings are bits in a record shared by the whole process, and this loop does not clear
    // it. The last row follows two that warn, so it passes only when the bits start from zero
    // again with a new model or walk.
    bool warned = (FcpExportContext::instance().record.warnings & 0x8000000) != 0;
    EXPECT_EQ(warned, c.warning326);
    EXPECT_EQ(model.eventCount(326), c.warning326 ? 1 : 0);
    expectBalanced(model);
  }
}

TEST_F(RecordPhases, TheSourceMobOfAReelIsSharedAndAnOtherReelGetsItsOwn) {
  FileSpec a{"a", "a.mov"};
  FileSpec b{"b", "b.mov"};
  FileSpec c{"c", "c.mov"};
  c.reel = "R2";
  // The three items are joined into one string, which makes them one track with three clips end to
  // end. Separated by commas they would be three tracks.
  std::vector<std::string> video = {clipItem({"A", 0, 100, 0, 100, fileElement(a)}) +
                                    clipItem({"B", 100, 200, 0, 100, fileElement(b)}) +
                                    clipItem({"C", 200, 300, 0, 100, fileElement(c)})};
  ModelHarness model(sequenceXml(video, {}), kAafLinked, true);
  std::string calls = walk(model);
  EXPECT_EQ(linesWith(calls, "CreateTapeMob kind=1 name='R1'").size(), 1u);
  EXPECT_EQ(linesWith(calls, "CreateTapeMob kind=1 name='R2'").size(), 1u);
  // Clip A makes the mob of R1, B finds it and reuses it, and C makes that of R2, so exactly one
  // reuse is logged for three files.
  EXPECT_EQ(model.logCount("   exporting tape mob 'R1' (reusing) NDF"), 1);
  expectBalanced(model);
}

// Each record of a reel may give the reel's one source mob a timecode slot
// where it has a free slot id: the slots take physical track numbers 1, 2,
// ..., never one number twice.
TEST_F(RecordPhases, TimecodeSlotsOfASharedSourceMobTakeTheirOwnNumbers) {
  RecordingExport w(RecordingExport::Format::Aaf, &FcpExportContext::instance(), nullptr, kAafLinked);
  uintptr_t tape = 0;
  ASSERT_EQ(w.CreateTapeMob(1, "R1", nullptr, nullptr, &tape), 0);
  FcpFileInfo first("one", 100, 25, 0, 25, false, nullptr);
  FcpFileInfo second("two", 100, 25, 0, 25, false, nullptr);
  first.sourceMob = second.sourceMob = tape;
  // The two records start at different slot ids, 2 and 4, so both find a free one. The expected
  // numbers are still 1 and 2, which shows that the physical track number does not come from the
  // slot id.
  first.nextTrack = 2;
  second.nextTrack = 4;
  EXPECT_EQ(first.exportTimecodeTrack(&w, nullptr, 100, 1000), 0);
  EXPECT_EQ(second.exportTimecodeTrack(&w, nullptr, 100, 1000), 0);
  std::vector<std::string> names = linesWith(w.text(), "NameSlot ");
  ASSERT_EQ(names.size(), 2u) << w.text();
  EXPECT_NE(names[0].find(" kind=4 number=1"), std::string::npos) << names[0];
  EXPECT_NE(names[1].find(" kind=4 number=2"), std::string::npos) << names[1];
  // The records only borrow the mob made by this test. They are cleared first so that neither
  // still holds the handle once it is released below.
  first.sourceMob = second.sourceMob = 0;
  w.ReleaseObject(&tape);
}

// In the transform row the name is cut at the match and the replacement takes the place of the
// whole rest, extension included: replacing just "_proxy" would give shot_full.mov.mov. The red
// rows drop "_P" or "_H" together with the extension, in either case, and add ".R3D". Had the
// transform run in the last row, the name would start with B.
TEST_F(RecordPhases, ImportMobNamesTakeTheRewriteAndFilesKeepTheirPath) {
  struct Case {
    const char* what;
    const char* file;
    const char* red;
    const char* match;
    const char* replace;
    const char* mobName;
  } cases[] = {
      {"no rewrite", "shot_proxy.mov", "", "", "", "/Volumes/Media/shot_proxy.mov"},
      {"transform", "shot_proxy.mov", "", "_proxy", "_full.mov", "/Volumes/Media/shot_full.mov"},
      {"transform without a match", "shot.mov", "", "_proxy", "_full.mov", "/Volumes/Media/shot.mov"},
      {"red proxy", "A001_C002_P.mov", ".R3D", "", "", "/Volumes/Media/A001_C002.R3D"},
      {"red proxy wins over the transform", "A001_C002_H.MOV", ".R3D", "A001", "B", "/Volumes/Media/A001_C002.R3D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row sets every setting it depends on from a known start, so no rewrite of an earlier
    // row can leak into the next.
    resetSettingsToDefaults();
    // With reel names ignored the file gets an import mob, kind 3, named after its path. Otherwise
    // its reel would give it a tape mob, kind 1, and there would be no file name to rewrite.
    setSettingIgnoreReelNameEnable(true);
    setSettingRedProxySubstitutionEnable(c.red);
    setSettingMediaFileTransformMatch(c.match);
    setSettingMediaFileTransformReplace(c.replace);
    FileSpec f{"f", c.file};
    f.audioChannels = 0;
    ModelHarness model(sequenceXml({clipItem({"Shot", 0, 100, 0, 100, fileElement(f)})}, {}), kAafLinked, true);
    std::string calls = walk(model);
    // The name carries the rewrite but the path must still end in the file's own name, since that
    // is where the media lies.
    std::string expected = std::string("CreateTapeMob kind=3 name='") + c.mobName + "' path='/Volumes/Media/" +
                           c.file + "'";
    EXPECT_EQ(linesWith(calls, expected).size(), 1u) << calls;
    expectBalanced(model);
  }
}

// The same transform that changes the name of an import mob must not reach media made by the
// export: the new file is shot_proxy_V01TEMP.mxf, not shot_full_V01TEMP.mxf. Comparing the whole
// list also shows that just one file was asked for.
TEST_F(RecordPhases, NewMediaFilesAreNamedAfterTheFileNotTheRewrite) {
  setSettingIgnoreReelNameEnable(true);
  setSettingMediaFileTransformMatch("_proxy");
  setSettingMediaFileTransformReplace("_full");
  FileSpec f{"f", "shot_proxy.mov"};
  f.audioChannels = 0;
  ModelHarness model(sequenceXml({clipItem({"Shot", 0, 100, 0, 100, fileElement(f)})}, {}),
                     OptAaf | OptVideo | OptAafEffects | OptVideoMedia | OptVideoCreate, true);
  walk(model);
  EXPECT_EQ(factory.names, "shot_proxy_V01TEMP.mxf");
  expectBalanced(model);
}

// --- the check of referenced sound files -----------------------------------

TEST_F(RecordPhases, AReferencedSoundFileCorrectsTheSampleCountOnlyWithSoundData) {
  struct Case {
    const char* what;
    FakeSoundProbe::Kind kind;
    int32_t frames;
    double samples;
    const char* logLine;
  } cases[] = {
      {"the XML's count", FakeSoundProbe::None, 0, 1920000, "++ file type? '"},
      {"a WAV file without a data chunk", FakeSoundProbe::Wave, 0, 1920000, "++ chkg file type '"},
      {"a WAV file", FakeSoundProbe::Wave, 1919000, 1919000, "++ WAV file overriding numSamples 1920000 -> 1919000"},
      {"an AIFF file", FakeSoundProbe::Aiff, 1921000, 1921000, "++ AIF file overriding numSamples 1920000 -> 1921000"},
  };
  std::string root = home.file("roots");
  ASSERT_EQ(system(("mkdir -p '" + root + "'").c_str()), 0);
  // The file has to exist to be found under the media root, but its content does not matter,
  // because the fake probe supplies type and frame count. This is also why the AIFF row can use a
  // name that ends in .wav.
  TempHome::writeFile(root + "/voice.wav", "RIFF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No call is handed the probe: constructing it puts it in place, so it must be made before the
    // walk and outlive it.
    FakeSoundProbe probe(c.kind, c.frames);
    // Added anew in each round and cleared after the walk, so that roots do not pile up over the
    // cases.
    addMediaRoot(root.c_str());
    FileSpec f{"f", "voice.wav"};
    f.video = false;
    f.audioChannels = 1;
    ClipSpec a{"Voice", 0, 100, 0, 100, fileElement(f)};
    a.channel = 1;
    ModelHarness model(sequenceXml({}, {clipItem(a)}), kAafLinked, true);
    walk(model);
    clearMediaRoots();
    FcpFileInfo* record = audioClip(model.sequence(), 0)->getFileInfo(false);
    EXPECT_DOUBLE_EQ(record->sampleCount, c.samples);
    EXPECT_EQ(model.logCount(c.logLine), 1) << model.log();
    EXPECT_EQ(probe.probes, 1);
    EXPECT_EQ(FcpExportContext::instance().record.warnings & 0x10, 0u) << "the file is there";
  }
}

// No media root is added, so gone.mov cannot be found. An offline file is a matter for a warning
// only when media is to be made from it; with linked media it passes without one, and it is not
// reported as missing either.
TEST_F(RecordPhases, MissingAndOfflineMediaAreWarnings) {
  struct Case {
    const char* what;
    bool online;
    bool video;
    uint32_t options;
    uint32_t bit;
  } cases[] = {
      {"missing video", true, true, kAafLinked, 0x2},
      {"missing audio", true, false, kAafLinked, 0x10},
      {"offline, media linked", false, true, kAafLinked, 0},
      {"offline, media made", false, true, kAafLinked | OptVideoMedia | OptVideoCreate, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bits would otherwise add up over the rows, and the third row, which expects none, would
    // see those of the first two.
    FcpExportContext::instance().record.clear();
    FileSpec f{"f", "gone.mov"};
    f.online = c.online;
    f.video = c.video;
    f.audioChannels = c.video ? 0 : 1;
    ClipSpec clip{"Gone", 0, 100, 0, 100, fileElement(f)};
    clip.channel = c.video ? 0 : 1;
    ModelHarness model(c.video ? sequenceXml({clipItem(clip)}, {}) : sequenceXml({}, {clipItem(clip)}), c.options,
                       true);
    walk(model);
    // The mask 0x212 joins the three bits of the table, 0x2, 0x10 and 0x200. Comparing the masked
    // value proves that the expected bit is set and that the other two are not.
    EXPECT_EQ(FcpExportContext::instance().record.warnings & 0x212, c.bit);
    expectBalanced(model);
  }
}

// --- composition -------------------------------------------------------------

TEST_F(RecordPhases, EffectsThatWriteNothingLeaveTheClipsSegmentInPlace) {
  // The clip's effects are handed the chain; when no operation comes back
  // the sequence receives the clip's own source clip (AAF appends what the
  // chain leaves as its second result, which is then nothing).
  std::string flop =
      "<filter><effect><name>Flop</name><effectid>Flop</effectid><effectcategory>Perspective</effectcategory>"
      "<effecttype>filter</effecttype><mediatype>video</mediatype></effect></filter>";
  struct Case {
    uint32_t options;
    RecordingExport::Format format;
  } cases[] = {{kAafLinked, RecordingExport::Format::Aaf},
               {ModelHarness::kAafOptions, RecordingExport::Format::Aaf}};
  for (const Case& c : cases) {
    FileSpec f{"f", "take.mov"};
    f.audioChannels = 0;
    ClipSpec v{"Take", 0, 100, 0, 100, fileElement(f)};
    v.extra = flop;
    ModelHarness model(sequenceXml({clipItem(v)}, {}), c.options, true);
    // Makes sure the filter really became an effect. With an empty effect list the clip would
    // write its segment anyway and the test would prove nothing.
    ASSERT_EQ(videoClip(model.sequence(), 0)->effects().count(), 1);
    std::string calls = phaseCalls(walk(model, c.format), 11, 12);
    std::vector<std::string> sourceClips = linesWith(calls, "CreateSourceClip kind=1 length=100");
    ASSERT_EQ(sourceClips.size(), 1u);
    // The line ends with the handle it returned, so the last "seg#" is the new segment and not an
    // argument of the call.
    std::string segment = sourceClips[0].substr(sourceClips[0].rfind("seg#"));
    EXPECT_EQ(linesWith(calls, "component=" + segment).size(), 1u) << calls;
    // A component of 0 would mean that the empty result of the chain was appended.
    EXPECT_EQ(linesWith(calls, "component=0").size(), 0u);
    expectBalanced(model);
  }
}

// An effect that leaves in the chain record what a writing effect leaves
// there: an operation group on the clip's segment as its first or second
// result, or one group in each.
class OperationEffect : public StandInEffect {
 public:
  enum Leaves { First, Second, Both };
  OperationEffect(FcpPlugin* owner, Leaves leaves) : StandInEffect(nullptr, 23, "Crop", owner), leaves_(leaves) {}
  int exportPhase(FcpBaseExport* w, int phase, void* argument, double length) override {
    if (phase != 11 || !argument) return StandInEffect::exportPhase(w, phase, argument, length);
    EffectChainRecord* chain = static_cast<EffectChainRecord*>(argument);
    uintptr_t group = 0;
    w->CreateOperationGroup(100, "crop", chain->dataKind, 0, &group);
    w->AddOperationInput(group, chain->segment, -1);
    // The group made first goes into the second result and the one made second into the first. The
    // order of creation thus tells which result the sequence took: AAF appends the first group
    // made, OMF the second. Only the first group has the clip's segment as input.
    if (leaves_ == Both) {
      uintptr_t other = 0;
      w->CreateOperationGroup(100, "crop", chain->dataKind, 0, &other);
      chain->result1 = other;
      chain->result2 = group;
    } else if (leaves_ == First) {
      chain->result1 = group;
    } else {
      chain->result2 = group;
    }
    return 0;
  }

 private:
  Leaves leaves_;
};

TEST_F(RecordPhases, TheSequenceTakesTheChainsOperationOrElseTheSegment) {
  // AAF appends the second result, the other formats the first; a result
  // the format does not take leaves the clip's segment in place. Whatever
  // the sequence takes, the clip lets go of the segment and both results.
  struct Case {
    const char* what;
    RecordingExport::Format format;
    OperationEffect::Leaves leaves;
    int appended;  // 0 the segment, 1 the first group made, 2 the second
  } cases[] = {
      {"AAF, second result", RecordingExport::Format::Aaf, OperationEffect::Second, 1},
      {"AAF, first result only", RecordingExport::Format::Aaf, OperationEffect::First, 0},
      {"AAF, both results", RecordingExport::Format::Aaf, OperationEffect::Both, 1},
      {"OMF, first result", RecordingExport::Format::Omf, OperationEffect::First, 1},
      {"OMF, second result only", RecordingExport::Format::Omf, OperationEffect::Second, 0},
      {"OMF, both results", RecordingExport::Format::Omf, OperationEffect::Both, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool aaf = c.format == RecordingExport::Format::Aaf;
    FileSpec f{"f", "take.mov"};
    f.audioChannels = 0;
    ModelHarness model(sequenceXml({clipItem({"Take", 0, 100, 0, 100, fileElement(f)})}, {}),
                       aaf ? kAafLinked : kOmfLinked, true);
    FcpBaseFileClip* clip = videoClip(model.sequence(), 0);
    // The effect is added by hand after the sequence is read and before the walk, so it is the
    // only one on the clip and the chain holds nothing but what it leaves.
    clip->effects().addTail(new OperationEffect(clip, c.leaves));
    std::string calls = phaseCalls(walk(model, c.format), 11, 12);
    std::vector<std::string> sourceClips = linesWith(calls, "CreateSourceClip kind=1 length=100");
    ASSERT_EQ(sourceClips.size(), 1u) << calls;
    // Index 0 is the segment, and the groups follow in the order they were made, which is how the
    // appended column counts.
    std::vector<std::string> made{sourceClips[0].substr(sourceClips[0].rfind("seg#"))};
    for (const std::string& line : linesWith(calls, "CreateOperationGroup")) {
      made.push_back(line.substr(line.rfind("group#")));
    }
    ASSERT_EQ(made.size(), c.leaves == OperationEffect::Both ? 3u : 2u) << calls;
    // Exactly one of the objects may be appended, and each is released once within the phase,
    // appended or not. The OMF rows ask for the release as well: the call is logged there even
    // though it has no effect.
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(linesWith(calls, "component=" + made[i]).size(), i == static_cast<size_t>(c.appended) ? 1u : 0u)
          << made[i] << "\n" << calls;
      EXPECT_EQ(linesWith(calls, "ReleaseObject " + made[i]).size(), 1u) << made[i] << "\n" << calls;
    }
    expectBalanced(model);
  }
}

TEST_F(RecordPhases, ASubClipRangeOutsideAafIsAMasterSlotOfItsCompositionMob) {
  FileSpec f{"f", "take.mov"};
  f.audioChannels = 0;
  ClipSpec v{"Take", 0, 100, 100, 200, fileElement(f)};
  // The end offset counts back from the end of the file: of 1000 frames, 60 are cut off, so the
  // range ends at 940. The start offset of 30 is taken as it is.
  v.extra = "<subclipinfo><startoffset>30</startoffset><endoffset>60</endoffset></subclipinfo>";
  ModelHarness model(sequenceXml({clipItem(v)}, {}), kOmfLinked, true);
  std::string calls = walk(model, RecordingExport::Format::Omf);
  EXPECT_EQ(linesWith(calls, "CreateCompositionMob name='Take' primary=1 usage=2 length=1000").size(), 1u);
  EXPECT_EQ(linesWith(calls, "SetStartEndAttributes object=mob#1 start=30 end=940").size(), 1u);
  // The slot has the length of the clip, 100, while the composition mob above spans the whole file
  // of 1000. The composition mob is made first and so is mob#1; the file mob it refers to is
  // mob#2.
  EXPECT_EQ(linesWith(calls, "AddMasterMobSlot mob=mob#1 kind=1 rate=25/1 slot=1 fileslot=1 name='' length=100 "
                             "filemob=mob#2").size(),
            1u)
      << calls;
  expectBalanced(model);
}

// --- media -----------------------------------------------------------------

TEST_F(RecordPhases, AudioMediaIsMadePerChannelInUse) {
  // A job is made for each channel that a clip uses, up to the limit, not for each channel of the
  // file. The media number follows the channel instead of the count of jobs: one clip on channel 2
  // gives one job but number 2. The audio format decides the extension: 1 gives wav, 2 aif and 3
  // mxf.
  struct Case {
    const char* what;
    int fileChannels;
    std::vector<int> clipChannels;  // one audio clip per entry
    int limit;
    int format;                     // the options' audio format
    bool convert;                   // "mediaconvertomfenable"
    const char* files;              // the media files asked for
    int jobs;
    int mediaNumber;
  } cases[] = {
      {"twelve channels, eight at most", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, 2, false,
       "take_A01TEMP.aif take_A02TEMP.aif take_A03TEMP.aif take_A04TEMP.aif take_A05TEMP.aif take_A06TEMP.aif "
       "take_A07TEMP.aif take_A08TEMP.aif",
       8, 8},
      {"one clip on channel 2 of four", 4, {2}, 8, 2, false, "take_A02TEMP.aif", 1, 2},
      {"WAVE with the OMF container", 2, {1, 2}, 8, 1, true, "take_A01TEMP.wav take_A02TEMP.wav", 2, 2},
      {"PCM in MXF", 2, {1, 2}, 8, 3, false, "take_A01TEMP.mxf take_A02TEMP.mxf", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setSettingMaxAudioChannelCount(c.limit);
    setSettingMediaConvertOmfEnable(c.convert);
    prefs->setAudioFormat(0, c.format);
    FileSpec f{"f", "take.mov"};
    f.video = false;
    f.audioChannels = c.fileChannels;
    std::vector<std::string> audio;
    for (size_t i = 0; i < c.clipChannels.size(); ++i) {
      // Only the first clip writes the file out; the rest refer to it by id, so all channels
      // belong to one file record.
      ClipSpec a{"Take", 0, 100, 0, 100, i == 0 ? fileElement(f) : fileRef("f")};
      a.channel = c.clipChannels[i];
      audio.push_back(clipItem(a));
    }
    // The fakes live as long as the test, so names and job count would otherwise carry over from
    // the previous row.
    factory.names.clear();
    runner.jobs = 0;
    ModelHarness model(sequenceXml({}, audio), OptAaf | OptAudio | OptAafEffects | OptAudioMedia | OptAudioCreate,
                       true);
    std::string calls = walk(model);
    EXPECT_EQ(factory.names, c.files);
    EXPECT_EQ(runner.jobs, c.jobs);
    EXPECT_EQ(model.writer()->mediaNumber, c.mediaNumber);
    // With the conversion on, each clip's channel also gets a line for the OMF container; with it
    // off there is none.
    EXPECT_EQ(linesWith(calls, "omf '").size(), c.convert ? c.clipChannels.size() : 0u);
    expectBalanced(model);
  }
}

// The speed of a time remap moves into processed audio media: the job
// carries it as a rational of record frames over source frames, so a clip
// played at 50 % asks for twice as many samples as it reads.
TEST_F(RecordPhases, FootageSpeedReachesTheJobAsRecordOverSource) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  // At 50 % the ratio is 100 over 50, thus 2/1, and at 20 % it is 5/1. The 200 % row expects 5/10,
  // not reduced to 1/2, because the comparison is by text. The space at the end of each string
  // matters: without it "speed=5/1" would also be found in "speed=5/10".
  struct Case {
    double percent;
    const char* speed;
  } cases[] = {
      {50, "speedchange=1 speed=2/1 "},
      {20, "speedchange=1 speed=5/1 "},
      {200, "speedchange=1 speed=5/10 "},
      {100, "speedchange=0 speed=1/1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    FileSpec f{"f", "take.mov"};
    f.video = false;
    ClipSpec a{"Take", 0, 100, 0, 100, fileElement(f)};
    a.channel = 1;
    a.extra = speedFilter(c.percent);
    ModelHarness model(sequenceXml({}, {clipItem(a)}),
                       OptAaf | OptAudio | OptAafEffects | OptAudioMedia | OptAudioCreate, true);
    std::string calls = walk(model);
    std::vector<std::string> jobs = linesWith(calls, "job audio");
    ASSERT_EQ(jobs.size(), 1u) << calls;
    EXPECT_NE(jobs[0].find(c.speed), std::string::npos) << jobs[0];
    expectBalanced(model);
  }
}

TEST_F(RecordPhases, AFailedVideoJobMarksItsFileFailed) {
  // The failure comes from the job, not from opening the file. The file must therefore still be
  // ended, marked as failed, and still be synced once, with every handle released.
  runner.videoResult = -43;
  FileSpec f{"f", "take.mov"};
  f.audioChannels = 0;
  ModelHarness model(sequenceXml({clipItem({"Take", 0, 100, 0, 100, fileElement(f)})}, {}),
                     OptAaf | OptVideo | OptAafEffects | OptVideoMedia | OptVideoCreate, true);
  std::string calls = walk(model);
  EXPECT_EQ(linesWith(calls, "end MXF 'take_V01TEMP.mxf' failed").size(), 1u) << calls;
  EXPECT_EQ(linesWith(calls, "sync MXF 'take_V01TEMP.mxf'").size(), 1u);
  expectBalanced(model);
}

// Slashes, backslashes and colons become dashes, and control characters are dropped. Dots may
// stay, since without a separator they cannot climb out of a folder, except when the name is
// nothing but "." or "..". Those two, and a name with nothing left, become "media".
TEST_F(RecordPhases, MediaFileNamesStayInTheMediaFolder) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {
      {"take_V01TEMP", "take_V01TEMP"},
      {"../../etc/passwd", "..-..-etc-passwd"},
      {"a/b\\c:d", "a-b-c-d"},
      {"line\nfeed\x01\x7f", "linefeed"},
      {"..", "media"},
      {".", "media"},
      {"", "media"},
      {"\x02\x03", "media"},
  };
  for (const Case& c : cases) EXPECT_EQ(FcpMediaFileName::sanitize(c.name), c.safe) << c.name;
  DFile folder(home.file("media").c_str(), PathKindPosix);
  DFile file = FcpMediaFileName::inFolder(folder, "../x", ".mxf");
  EXPECT_EQ(std::string(file.posixPath()), home.file("media") + "/..-x.mxf");
  // Without a folder the file must still get a usable place. A path built from an empty folder
  // would be /x.wav.
  DFile none = FcpMediaFileName::inFolder(DFile(), "x", ".wav");
  std::string temp = none.posixPath();
  EXPECT_NE(temp.find("/x.wav"), std::string::npos);
  EXPECT_NE(temp, "/x.wav") << "never the root";
}

// --- edit rates --------------------------------------------------------------

TEST_F(RecordPhases, AFileOfAnotherRateIsJammedToTheClips) {
  // Times in seconds stay the same while frame counts are rescaled by 30/25: the 1000 frames of
  // the file become 1200, and the start timecode of 250 frames, ten seconds, becomes 300. The
  // record itself is changed, including its rate and its timebase.
  FileSpec f{"f", "pal.mov"};
  f.timebase = 25;
  f.tcFrame = 250;
  f.audioChannels = 0;
  ClipSpec v{"Pal", 0, 100, 0, 100, fileElement(f)};
  v.timebase = 30;
  ModelHarness model(sequenceXml({clipItem(v)}, {}, 600, 30), kAafLinked, true);
  walk(model);
  FcpFileInfo* record = videoClip(model.sequence(), 0)->getFileInfo(false);
  EXPECT_NE(record->flags & FcpFileInfo::kRateJammed, 0u);
  EXPECT_EQ(record->rate.numerator, 30000);
  EXPECT_EQ(record->rate.denominator, 1000);
  EXPECT_EQ(record->durationTimebase, 30);
  EXPECT_DOUBLE_EQ(record->durationFrames, 1200);
  EXPECT_DOUBLE_EQ(record->getTimecode()->startFrame, 300);
  EXPECT_EQ(model.logCount("** jamming editRate 'pal.mov' fm 25000/1000 to 30000/1000"), 1) << model.log();
  EXPECT_NE(FcpExportContext::instance().record.warnings & 0x10000, 0u);
  EXPECT_EQ(model.eventCount(314), 1);
}

// --- media-server media ------------------------------------------------------

TEST_F(RecordPhases, SyncingRelinksEveryTrackOfARecordOnce) {
  // The fake reports A11 as differing. It must be logged once for the file, not once for each
  // track that is synced.
  factory.missingTracks = "A11";
  FileSpec f{"f", "take.mov"};
  ModelHarness model(avSequence(f, 2), OptAaf | OptVideo | OptAudio | OptAafEffects | OptVideoSync | OptAudioSync,
                     true);
  std::string calls = phaseCalls(walk(model), 10, 11);
  EXPECT_EQ(linesWith(calls, "mxf inspect 'take.mov'").size(), 1u) << calls;
  // One video and two audio tracks give slots 1, 2 and 3. The file is inspected just once, before
  // its three syncs, although three clips refer to it.
  std::vector<std::string> syncs = linesWith(calls, "mxf sync 'take.mov'");
  ASSERT_EQ(syncs.size(), 3u) << calls;
  EXPECT_NE(syncs[0].find("slot=1 what=75"), std::string::npos);
  EXPECT_NE(syncs[1].find("slot=2 what=75"), std::string::npos);
  EXPECT_NE(syncs[2].find("slot=3 what=75"), std::string::npos);
  EXPECT_EQ(model.logCount("   slot diffs 'A11'"), 1);
  expectBalanced(model);
}

// --- early ends --------------------------------------------------------------

TEST_F(RecordPhases, AWalkThatEndsEarlyStillReleasesEverything) {
  // The two kinds of early end are told apart in the context: an unreachable server leaves an
  // error and no abort, while a cancel sets the abort flag and leaves no error.
  struct Case {
    const char* what;
    bool mediaServer;  // the media server is asked and cannot be reached
    int cancelIn;      // the user cancels in this phase (-1: never)
    int32_t error;
  } cases[] = {
      {"the media server is not there", true, -1, 125},
      {"cancelled in the audio phase", false, 7, 0},
      {"cancelled in the video phase", false, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.record.clear();
    ctx.aborted = 0;
    setSettingEditShareEnable(c.mediaServer);
    FcpxEditShare client("", nullptr);
    ctx.editShare = c.mediaServer ? &client : nullptr;
    Progress2Bars progress("", FcpExportContext::kStageWeights, 15);
    progress.open("test", false);
    ctx.progress = &progress;
    FileSpec f{"f", "take.mov"};
    ModelHarness model(avSequence(f, 2), kAafLinked, true);
    // The writer's own observer is kept and called first, so that the phase marks the checks below
    // look for are still logged. It is copied into the new observer because the local variable is
    // gone by the time the phases run. The progress object is held by reference and lives until
    // the end of the round.
    model.beforeWalk = [&](RecordingExport* w) {
      std::function<void(int)> note = w->phaseObserver;
      w->phaseObserver = [&progress, note, c](int phase) {
        note(phase);
        if (phase == c.cancelIn) progress.setCancelled(true);
      };
    };
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    EXPECT_EQ(ctx.record.firstError, c.error);
    EXPECT_EQ(ctx.aborted != 0, c.cancelIn >= 0);
    // Phase 11 writes the composition and must not be reached. Phase 12 releases the handles, so
    // it has to run however the walk ends.
    EXPECT_EQ(calls.find("-- phase 11"), std::string::npos) << "the walk ended early";
    EXPECT_NE(calls.find("-- phase 12"), std::string::npos) << "and still released";
    // Without any handle made, the balance check would pass for an empty walk.
    EXPECT_GT(model.writer()->handlesMade(), 0);
    expectBalanced(model);
    // The context outlives this round, but the progress object and the client do not, so its
    // pointers must not be left on them.
    ctx.progress = nullptr;
    ctx.editShare = nullptr;
    ctx.aborted = 0;
  }
}
