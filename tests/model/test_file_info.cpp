// Media-file records: sharing and counts, offline names, reels and the
// drop-frame check, channels, names and container formats, copies, and the
// lists of footage variants and clips that only refer to their members.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpFileClip.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpPreferences.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempHome.h"

using namespace cliptest;

namespace {

// Joins clip elements in the order given into the content of one track, so the position of a clip
// in the list is the index mediaClipAt later finds it under. An empty list gives an empty track.
std::string oneTrack(const std::vector<std::string>& clips) {
  std::string track;
  for (const std::string& c : clips) track += c;
  return track;
}

// Two file elements resolve to one record only when both path and duration agree. Clips 0 and 1
// name the same file with the same duration and share the first record, with two references. Clip
// 2 names the same path with a duration of 2000 and gets a second record with a reference count of
// 1.
TEST(FileInfo, ClipsShareARecordOfOnePathAndDuration) {
  FileSpec a;
  // The copy keeps the path, so the duration, and not the location of the media, is what sets the
  // two records apart.
  FileSpec longer = a;
  longer.id = "f2";
  longer.duration = 2000;
  ClipSpec c1, c2, c3;
  c1.file = fileXml(a);
  c2.start = 100, c2.end = 200, c2.file = fileXml(a);
  c3.start = 200, c3.end = 300, c3.file = fileXml(longer);
  ModelHarness model(sequenceXml({oneTrack({clipXml(c1), clipXml(c2), clipXml(c3)})}, {}), ModelHarness::kAafOptions,
                     true);
  std::vector<FcpFileInfo*> all = records();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->refCount, 2);
  EXPECT_EQ(all[1]->refCount, 1);
  EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false), all[0]);
  EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 1)->getFileInfo(false), all[0]);
  EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 2)->getFileInfo(false), all[1]);
  // The line appears once because only the second clip finds a record to join; the first and the
  // third each make one.
  EXPECT_EQ(model.logCount("   re-using '/Volumes/Media/take.mov' AUX 2\n"), 1);
}

// A shared record whose first clip (its parent, the clip that made it) goes
// first stays with the other clip and no longer asks the clip that went.
TEST(FileInfo, ARecordOutlivesTheClipThatMadeIt) {
  ClipSpec first, second;
  first.file = fileXml(FileSpec());
  second.start = 100, second.end = 200, second.file = fileXml(FileSpec());
  ModelHarness model(sequenceXml({clipXml(first) + clipXml(second)}, {}), ModelHarness::kAafOptions, true);
  FcpBaseFileClip* maker = mediaClipAt(model.sequence(), 1, 0, 0);
  FcpFileInfo* record = maker->getFileInfo(false);
  // These two preconditions stop the test early: if the clip were not the parent, or the record
  // were not shared, deleting the clip would prove nothing.
  ASSERT_EQ(record->parent(), maker);
  ASSERT_EQ(record->refCount, 2);
  FcpClipList* list = model.sequence()->media()->video()->track()->clipLists().getAt(0);
  // Taking the clip out of the list only unlinks it, so the delete that follows is needed. The
  // order matters as well, because the list would otherwise hold a pointer to a deleted clip.
  list->clips().remove(maker);
  delete maker;
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(record->parent(), nullptr);
  // Index 0 now means the clip that stood at index 1 before the removal.
  EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false), record);
  // Queries that go to the parent find none (the sanitizer build sees any
  // access to the clip that went).
  int width = 0, height = 0;
  EXPECT_FALSE(record->frameSize(&width, &height));
}

TEST(FileInfo, ReleasingTheLastClipDeletesTheRecord) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  // Each call with the same arguments takes a reference of its own, the first by making the record
  // and the second by finding it. Two calls therefore need two releases.
  FcpFileInfo* record = findOrCreateAuxFileInfo("gen", 100, 25, 0, 25, false, false, nullptr);
  FcpFileInfo* again = findOrCreateAuxFileInfo("gen", 100, 25, 0, 25, false, false, nullptr);
  ASSERT_EQ(record, again);
  EXPECT_EQ(record->refCount, 2);
  releaseFileInfo(record);
  EXPECT_EQ(records().size(), 1u);
  // This release takes the count from 1 to 0, which removes the record from the list and frees it.
  // Both pointers dangle from here on, so only the list is looked at.
  releaseFileInfo(record);
  EXPECT_TRUE(records().empty());
  // A record of no list is only logged.
  FcpFileInfo stray("stray", nullptr);
  // The record lives on the stack, so a release that went on to delete it would corrupt memory.
  // The log line shows that it stopped before that.
  releaseFileInfo(&stray);
  EXPECT_EQ(model.logCount("** what are we deleting? 'stray'"), 1);
}

TEST(FileInfo, OfflineNamesLoseTheirQuotes) {
  // Without a path URL the file's name becomes the path, less one enclosing pair of quotes. Only
  // the outer pair goes: a closing quote inside the name stays, and an opening quote without its
  // partner is left alone. Some literals are split because a hex escape takes in every hex digit
  // after it, so an "a" or "b" straight after the quote's bytes would become part of the escape.
  struct Case {
    const char* name;
    bool online;
    const char* path;
  } cases[] = {
      {"\xE2\x80\x9CTake 1\xE2\x80\x9D", false, "Take 1"},
      {"'Take 2'", false, "Take 2"},
      {"\xE2\x80\x9C" "a\xE2\x80\x9D" "b\xE2\x80\x9D", false, "a\xE2\x80\x9D" "b"},
      {"\xE2\x80\x9CNo close", false, "\xE2\x80\x9CNo close"},
      {"plain", false, "plain"},
      {"'online'", true, "/Volumes/Media/take.mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSpec f;
    f.name = c.name;
    // A missing path URL is what makes the record offline. The online case keeps its URL, so its
    // quoted name has no effect on the path.
    if (!c.online) f.pathurl.clear();
    ClipSpec clip;
    clip.file = fileXml(f);
    ModelHarness model(sequenceXml({clipXml(clip)}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* record = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getPath(), c.path);
    EXPECT_EQ((record->flags & FcpFileInfo::kOffline) != 0, !c.online);
  }
}

// Each case leaves out or spoils one part of the file element and states the value that takes its
// place, together with the log line that reports it. A null log line means that none is checked.
TEST(FileInfo, ValuesMissingFromTheFileElement) {
  struct Case {
    const char* what;
    FileSpec file;
    float sampleRate;
    int sampleSize;
    double duration;
    const char* path;
    const char* logLine;
  };
  FileSpec noMedia;
  noMedia.video = false, noMedia.audioChannels = 0;
  // Here an audio element exists but carries only a channel count. The rate is then defaulted to
  // 48000 while the sample size stays 0, unlike a file with no media at all, where both are filled
  // in.
  FileSpec noRate;
  noRate.video = false, noRate.audioChannels = 0;
  noRate.extraMedia = "<audio><channelcount>2</channelcount></audio>";
  // A duration of 0 counts as missing, and the record takes the duration of the clip that refers
  // to it.
  FileSpec noDuration;
  noDuration.duration = 0;
  // For a path that leads into an application bundle, the record uses the file's name as its path
  // instead.
  FileSpec bundled;
  bundled.name = "Slug";
  bundled.pathurl = "file://localhost/Applications/Final%20Cut%20Pro.app/Contents/MacOS/Slug";
  FileSpec negative;
  negative.tcFrame = -25;
  Case cases[] = {
      {"no media", noMedia, 48000, 16, 1000, "/Volumes/Media/take.mov",
       "** audio 48000Hz [16] defaulted '/Volumes/Media/take.mov'\n"},
      {"audio without a rate", noRate, 48000, 0, 1000, "/Volumes/Media/take.mov", "** audio 48000Hz defaulted\n"},
      {"no duration", noDuration, 48000, 16, 500, "/Volumes/Media/take.mov", "   new duration 500[25]\n"},
      {"inside an application", bundled, 48000, 16, 1000, "Slug", nullptr},
      {"negative timecode", negative, 48000, 16, 1000, "/Volumes/Media/take.mov", "** bad timecode detected "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec clip;
    // The clip's 500 frames differ from the 1000 expected of files with a duration of their own,
    // so the result tells which of the two was used.
    clip.duration = 500, clip.file = fileXml(c.file);
    ModelHarness model(sequenceXml({clipXml(clip)}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* record = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
    EXPECT_EQ(record->getSampleRate(), c.sampleRate);
    EXPECT_EQ(record->getSampleSize(), c.sampleSize);
    EXPECT_EQ(record->getDuration(-1), c.duration);
    EXPECT_STREQ(record->getPath(), c.path);
    // Checked in every case, though it matters for the file that starts at frame -25: a negative
    // start must not reach the record.
    EXPECT_GE(record->getTimecode()->startFrame, 0);
    if (c.logLine) {
      EXPECT_EQ(model.logCount(c.logLine), 1) << model.log();
    }
  }
}

// A path of the host's XML that does not exist here is looked for under
// the media roots.
TEST(FileInfo, MediaPathsUnderAMediaRoot) {
  TempHome home;
  ASSERT_EQ(system(("mkdir -p '" + home.file("Project") + "'").c_str()), 0);
  // The file has to exist before the model is built, since the lookup accepts a path under a root
  // only when something is there. The trailing part "Project/take.mov" is common to the XML path
  // and the root, and that is how the two are matched.
  TempHome::writeFile(home.file("Project/take.mov"), "x");
  // The root is registered before the harness reads the XML, because paths are resolved while the
  // records are made.
  addMediaRoot(home.path().c_str());
  FileSpec f;
  f.pathurl = "file://localhost/Volumes/Media/Project/take.mov";
  ClipSpec clip;
  clip.file = fileXml(f);
  {
    ModelHarness model(sequenceXml({clipXml(clip)}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* record = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
    EXPECT_EQ(std::string(record->getPath()), home.file("Project/take.mov"));
  }
  // Roots are kept outside the model and outlive it. Left in place, this one would still point
  // into the temporary home when later tests resolve their paths.
  clearMediaRoots();
}

TEST(FileInfo, AuxiliaryReels) {
  // A reel is auxiliary when it begins with "AUX" in capitals, whatever follows, so "AUXILIARY"
  // counts and "aux7" does not. An empty reel is replaced by plain "AUX" and counts too.
  struct Case {
    const char* reel;
    bool aux;
  } cases[] = {{"AUX7", true}, {"", true}, {"AUXILIARY", true}, {"TAPE7", false}, {"aux7", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reel);
    FileSpec f;
    f.reel = c.reel;
    ClipSpec clip;
    clip.file = fileXml(f);
    ModelHarness model(sequenceXml({clipXml(clip)}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* record = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
    EXPECT_STREQ(record->getReel(), c.reel[0] ? c.reel : "AUX");
    EXPECT_EQ((record->flags & FcpFileInfo::kAuxReel) != 0, c.aux);
  }
  // Every synthetic record is auxiliary and offline, on a reel of its own.
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  // The two names differ, so two records are made and numbered in order of creation. The colon in
  // the name becomes a slash in the path.
  FcpFileInfo* first = findOrCreateAuxFileInfo("Gen:One", 100, 25, 0, 25, false, false, nullptr);
  FcpFileInfo* second = findOrCreateAuxFileInfo("Gen:Two", 100, 25, 0, 25, false, false, nullptr);
  EXPECT_STREQ(first->getReel(), "AUX1");
  EXPECT_STREQ(second->getReel(), "AUX2");
  EXPECT_STREQ(first->getPath(), "Gen/One");
  EXPECT_EQ(first->flags & (FcpFileInfo::kAuxReel | FcpFileInfo::kOffline),
            FcpFileInfo::kAuxReel | FcpFileInfo::kOffline);
}

// Files of one tape share its timecode kind; files without a tape (the
// default reel "AUX") are not one tape.
TEST(FileInfo, DropFrameConflictOfOneReel) {
  // When two files of one real tape disagree, the record made first decides. With DF then NDF on
  // TAPE1, the second record changes to DF, the log says "NDF -> DF" and the event says "TAPE1
  // using DF". In the cases without a conflict each record keeps its own kind.
  struct Case {
    const char* what;
    const char* reel1;
    bool drop1;
    const char* reel2;
    bool drop2;
    bool conflict;
  } cases[] = {
      {"same tape, DF and NDF", "TAPE1", true, "TAPE1", false, true},
      {"same tape, NDF and DF", "TAPE1", false, "TAPE1", true, true},
      {"same tape, both DF", "TAPE1", true, "TAPE1", true, false},
      {"two tapes", "TAPE1", true, "TAPE2", false, false},
      {"no tapes", "", true, "", false, false},
      {"auxiliary tapes", "AUX3", true, "AUX3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec f1, f2;
    // Drop-frame counting belongs to the 30 frame NTSC rate, so both files get that rate and
    // differ only in the flag.
    f1.reel = c.reel1, f1.dropFrame = c.drop1, f1.timebase = 30, f1.ntsc = true;
    f2 = f1;
    // A new id, name and path make this a second record. With the path and duration of the first
    // file, the clips would share one record and there would be nothing to compare.
    f2.id = "f2", f2.name = "other.mov", f2.pathurl = "file://localhost/Volumes/Media/other.mov";
    f2.reel = c.reel2, f2.dropFrame = c.drop2;
    ClipSpec a, b;
    a.file = fileXml(f1);
    b.start = 100, b.end = 200, b.file = fileXml(f2);
    ModelHarness model(sequenceXml({clipXml(a) + clipXml(b)}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* second = mediaClipAt(model.sequence(), 1, 0, 1)->getFileInfo(false);
    EXPECT_EQ(second->getTimecode()->dropFrame != 0, c.conflict ? c.drop1 : c.drop2);
    EXPECT_EQ(model.eventCount(324), c.conflict ? 1 : 0);
    // The warning bit has to be clear in the cases without a conflict too, so a bit carried over
    // from the case before would show up here.
    EXPECT_EQ((FcpExportContext::instance().record.warnings & 0x2000000) != 0, c.conflict);
    if (c.conflict) {
      EXPECT_EQ(model.logCount(std::string("** tc drop conflict '/Volumes/Media/other.mov' reel:TAPE1 ") +
                               (c.drop2 ? "DF -> NDF" : "NDF -> DF")),
                1);
      EXPECT_NE(model.events().find(std::string("'TAPE1 using ") + (c.drop1 ? "DF'" : "NDF'")), std::string::npos);
    }
  }
}

TEST(FileInfo, ChannelBitsStayWithinTheMask) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  FcpFileInfo record("r", nullptr);
  // The steps run on one record and build on each other, so their order matters. Channel n is bit
  // n and bit 0 stays clear: two channels give 0x6, four give 0x1E, and marking channel 7 adds
  // 0x80 for 0x9E. The channel count then becomes 7, the highest channel, although only five bits
  // are set. Channels 0, 31 and 40 leave mask and count as they were, and forty channels fill bits
  // 1 to 30.
  struct Step {
    const char* what;
    int count;      // setAudioChannels, or -1
    int channel;    // markChannelUsed, or -1
    bool reset;
    uint32_t mask;
    int channels;
  } steps[] = {
      {"one channel", 1, -1, false, 0x2, 1},
      {"two replace the mask", 2, -1, false, 0x6, 2},
      {"four are added", 4, -1, false, 0x1E, 4},
      {"channel 7", -1, 7, false, 0x9E, 7},
      {"channel 0 changes nothing", -1, 0, false, 0x9E, 7},
      {"channel 31 is beyond the mask", -1, 31, false, 0x9E, 7},
      {"channel 40", -1, 40, false, 0x9E, 7},
      {"reset to channel 3", -1, 3, true, 0x8, 1},
      {"forty channels", 40, -1, false, 0x7FFFFFFE, 30},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // A value of -1 skips the call, while 0 is passed on, which lets the table try channel 0.
    if (s.count >= 0) record.setAudioChannels(s.count);
    if (s.channel >= 0) record.markChannelUsed(s.channel, s.reset);
    EXPECT_EQ(record.channelMask, s.mask);
    EXPECT_EQ(record.audioChannels, s.channels);
  }
  EXPECT_FALSE(record.isChannelUsed(0));
  // Shifting a 32-bit value by 32 is undefined in C++, so the range has to be checked before the
  // mask is. All thirty bits are set at this point, so a false result comes from the range and not
  // from an empty mask.
  EXPECT_FALSE(record.isChannelUsed(32));
  EXPECT_TRUE(record.isChannelUsed(30));
  // A footage-speed record counts the channels in use.
  FcpFileInfo speed("s", nullptr);
  speed.flags |= FcpFileInfo::kFootageSpeed;
  speed.markChannelUsed(2, false);
  speed.markChannelUsed(5, false);
  // Channels 2 and 5 count as two here, whereas the record above reported its highest channel.
  EXPECT_EQ(speed.audioChannels, 2);
}

TEST(FileInfo, AudioChannelsFromTheSourceTracksOfClips) {
  // An audio clip on source track 40 of a file of 40 channels.
  FileSpec f;
  f.audioChannels = 40;
  ClipSpec clip;
  clip.file = fileXml(f);
  clip.audioTrack = 40;
  ModelHarness model(sequenceXml({}, {clipXml(clip)}), ModelHarness::kAafOptions, true);
  // Kind 2 selects the audio tracks, which come from the second list given to sequenceXml; clips
  // on video tracks are read with kind 1.
  FcpFileInfo* record = mediaClipAt(model.sequence(), 2, 0, 0)->getFileInfo(false);
  // The count stated in the XML is kept whole, while the usable count stops at the mask's 30
  // channels. Source track 40 itself gets no bit.
  EXPECT_EQ(record->xmlChannels, 40);
  EXPECT_EQ(record->audioChannels, 30);
  EXPECT_EQ(record->channelMask, 0x7FFFFFFEu);
}

// Version 1 interchange files count a file's audio channels in
// "trackcount", later versions in "channelcount".
TEST(FileInfo, ChannelCountByDocumentVersion) {
  struct Case {
    int version;
    int channels;
  } cases[] = {{1, 4}, {4, 2}, {5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    FileSpec f;
    // The generated channel count is switched off in favour of a handwritten audio element that
    // holds both counts. They differ, 4 against 2, so the result shows which one was read.
    f.audioChannels = 0;
    f.extraMedia = "<audio><trackcount>4</trackcount><channelcount>2</channelcount></audio>";
    ClipSpec clip;
    clip.file = fileXml(f);
    ModelHarness model(sequenceXml({clipXml(clip)}, {}, 600, 25, c.version), ModelHarness::kAafOptions, true);
    EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false)->xmlChannels, c.channels);
  }
}

TEST(FileInfo, TempMediaName) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  // The name is the last path component, after a slash or a colon, without its extension and
  // leading spaces. It is cut to 23 bytes before the suffix of "A" or "V", a two-digit channel and
  // "TEMP" is added. Twenty-six letters are cut after "w". With 22 letters and a two-byte
  // character the limit falls inside that character, so the whole of it goes and 22 bytes remain.
  struct Case {
    const char* path;
    int channel;
    bool video;
    const char* name;
  } cases[] = {
      {"Vol:Clip:Take.mov", 3, false, "Take_A03TEMP"},
      {"/Volumes/Media/Take.wav", 1, true, "Take_V01TEMP"},
      {"/m/Interview.aif", 12, false, "Interview_A12TEMP"},
      {"/m/abcdefghijklmnopqrstuvwxyz.mov", 2, false, "abcdefghijklmnopqrstuvw_A02TEMP"},
      // 22 letters and a two-byte letter: the cut keeps whole characters.
      {"/m/abcdefghijklmnopqrstuv\xC3\xA6" "x.mov", 1, false, "abcdefghijklmnopqrstuv_A01TEMP"},
      {"/m/ spaced ", 1, false, "spaced _A01TEMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FcpFileInfo record("r", nullptr);
    record.setPath(c.path);
    EXPECT_STREQ(record.tempMediaName(c.channel, c.video), c.name);
  }
}

TEST(FileInfo, ChannelIdsOfMobTracksOneToTwentyFive) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  FcpFileInfo record("r", nullptr);
  // Every slot gets a different value, so a returned id tells exactly which slot was read.
  for (int i = 0; i < FcpFileInfo::kTrackMobCount; ++i) record.trackMobs[i] = 100 + i;
  EXPECT_EQ(record.getChannelId(0, nullptr), 0u);
  EXPECT_EQ(record.getChannelId(1, nullptr), 101u);
  EXPECT_EQ(record.getChannelId(25, nullptr), 125u);
  // A channel outside 1 to 25 yields 0, meaning no id, even though slot 0 holds 100 here.
  EXPECT_EQ(record.getChannelId(26, nullptr), 0u);
  EXPECT_EQ(record.getChannelId(-1, nullptr), 0u);
}

TEST(FileInfo, ContainerFormatNames) {
  // The audio name depends on the extension alone, in either case of letters, and falls back to
  // AIFC. The video name follows an aaf, omf or mxf extension. Without one it is "External" for
  // referenced media, MXF when the export makes video media, and AAF when that media is embedded.
  struct Case {
    const char* path;
    uint32_t options;
    const char* audio;
    const char* video;
  } cases[] = {
      {"/m/a.wav", 0, "WAVE", "External"},
      {"/m/a.WAV", 0, "WAVE", "External"},
      {"/m/a.avi", 0, "PCM", "External"},
      {"/m/a.mov", 0, "AIFC", "External"},
      {"/m/a.aif", 0, "AIFC", "External"},
      {"/m/a", 0, "AIFC", "External"},
      {"/m/a.aaf", 0, "AIFC", "AAF"},
      {"/m/a.omf", 0, "AIFC", "OMF"},
      {"/m/a.mxf", 0, "AIFC", "MXF"},
      {"/m/a", OptVideoMedia, "AIFC", "MXF"},
      {"/m/a", OptVideoMedia | OptVideoEmbed, "AIFC", "AAF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The options belong to the export and not to the record, so the model that sets them must be
    // in place before the names are asked for.
    ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions | c.options, true);
    FcpFileInfo record("r", nullptr);
    record.setPath(c.path);
    EXPECT_STREQ(record.audioFormatName(), c.audio);
    EXPECT_STREQ(record.videoFormatName(), c.video);
  }
}

// OMF exports that create WAVE or AIFC files (and no video files) number
// the mob tracks of audio from 1; every other export from 2.
TEST(FileInfo, MobTrackOfAnAudioChannel) {
  TempHome home;
  // The preferences are kept in a file of the temporary home, so the formats set below stay out of
  // the user's own settings.
  std::unique_ptr<PreferencesStore> store(PreferencesStore::onFile(home.file("prefs.plist")));
  CredentialStoreMemory credentials;
  FcpPreferences prefs(VANTREL_RESOURCE_DIR, store.get(), &credentials);
  FcpExportContext& context = FcpExportContext::instance();
  // The context is shared by the whole process and would be left pointing at a destroyed local
  // object if the earlier pointer were not put back at the end.
  FcpPreferences* saved = context.preferences;
  context.preferences = &prefs;
  const uint32_t created = OptAudioMedia | OptAudioCreate;
  struct Case {
    const char* what;
    uint32_t options;
    int format;
    int track0, track3;
  } cases[] = {
      {"AAF", ModelHarness::kAafOptions | created, 1, 2, 4},
      {"OMF referenced", ModelHarness::kOmfOptions, 1, 2, 4},
      {"OMF WAVE files", ModelHarness::kOmfOptions | created, 1, 1, 3},
      {"OMF AIFC files", ModelHarness::kOmfOptions | created, 2, 1, 3},
      // The OMF options take no PCM (MXF) files: the AIFC files stay.
      {"OMF refusing PCM in MXF", ModelHarness::kOmfOptions | created, 3, 1, 3},
      {"OMF with video files", ModelHarness::kOmfOptions | created | OptVideoMedia | OptVideoCreate, 1, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs.setAudioFormat(1, c.format);
    ModelHarness model(sequenceXml({}, {}), c.options, true);
    // Channel 0 is treated like channel 1 and lands on the first audio track. Channel 3 then gives
    // 3 where numbering starts at 1, and 4 where it starts at 2.
    EXPECT_EQ(mobTrackForChannel(nullptr, 0), c.track0);
    EXPECT_EQ(mobTrackForChannel(nullptr, 3), c.track3);
  }
  context.preferences = saved;
}

TEST(FileInfo, CopyStartsWithoutMobsAndPhaseMarks) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  FcpFileInfo record("Vol:Gen", 100, 25, 10, 25, false, nullptr);
  record.flags |= FcpFileInfo::kMobsDone | FcpFileInfo::kSizeEstimated | FcpFileInfo::kGenerated;
  // The mob fields and the track counter get values other than their starting ones, so that a copy
  // which merely took them over would be noticed.
  record.masterMob = 7;
  record.sourceMob = 8;
  record.trackMobs[3] = 9;
  record.nextTrack = 4;
  record.markChannelUsed(2, false);
  FcpFileInfo copy(record, nullptr);
  EXPECT_TRUE(copy.isCopy());
  EXPECT_FALSE(record.isCopy());
  // The comparison is exact: the marks for finished mobs and an estimated size are dropped, the
  // generated mark is carried over, and the auxiliary and offline marks come from the way the
  // original was constructed. Being a copy is therefore not recorded in these flags.
  EXPECT_EQ(copy.flags, FcpFileInfo::kGenerated | FcpFileInfo::kAuxReel | FcpFileInfo::kOffline);
  EXPECT_EQ(copy.masterMob, 0u);
  EXPECT_EQ(copy.sourceMob, 0u);
  EXPECT_EQ(copy.trackMobs[3], 0u);
  // Track numbering starts again at 1, not at 0 and not at the original's 4.
  EXPECT_EQ(copy.nextTrack, 1);
  EXPECT_STREQ(copy.getPath(), "Vol/Gen");
  EXPECT_STREQ(copy.getReel(), record.getReel());
  EXPECT_EQ(copy.channelMask, record.channelMask);
  EXPECT_EQ(copy.getTimecode()->startFrame, 10);
}

// The footage and clips lists refer to their members: variants and clips
// go away in any order, and nothing is deleted twice (the sanitizer build
// sees every access).
TEST(FileInfo, VariantsLeaveTheirSourceAndSourcesLeaveTheirVariants) {
  // The first pass releases a variant before its source, the second the source before its
  // variants. Each side must drop its pointer to the other, whichever goes first.
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
    FcpFileInfo* source = findOrCreateAuxFileInfo("src", 100, 25, 0, 25, false, false, nullptr);
    FcpFileInfo* first = findOrCreateAuxFileInfo("v1", 100, 25, 0, 25, false, true, nullptr);
    FcpFileInfo* second = findOrCreateAuxFileInfo("v2", 100, 25, 0, 25, false, true, nullptr);
    source->addFootage(first);
    source->addFootage(second);
    first->flags |= FcpFileInfo::kIsFootage;
    // The clip is declared after the model and so is destroyed before it. A variant that still
    // listed the clip by then would hold a dangling pointer.
    FcpFileClip clip;
    first->addClip(&clip);
    EXPECT_EQ(source->footageFor(&clip), first);
    EXPECT_EQ(first->footageSource(), source);
    if (order == 0) {
      // The variant has a single reference, so this deletes it. It has to take itself out of the
      // source's footage list, which leaves only the second variant and no answer for the clip.
      releaseFileInfo(first);
      EXPECT_EQ(source->footage().count(), 1);
      EXPECT_EQ(source->footageFor(&clip), nullptr);
    } else {
      releaseFileInfo(source);
      EXPECT_EQ(first->footageSource(), nullptr);
      EXPECT_EQ(second->footageSource(), nullptr);
      // The clip's membership survives the loss of the source, and removing it here leaves the
      // variant with no pointer to the clip when the clip goes out of scope.
      EXPECT_TRUE(first->removeClip(&clip));
    }
    // The rest goes with the context's flush.
  }
}

TEST(FileInfo, DumpShowsPathReelUsesRateAndTimecode) {
  FileSpec f;
  f.reel = "TAPE9";
  // The start frame is exactly one hour of drop-frame time: 30 x 3600 is 108000 frame numbers,
  // less 2 for each of the 54 minutes that are not a multiple of ten, which gives 107892. The dump
  // must therefore print 01;00;00;00.
  f.timebase = 30, f.ntsc = true, f.dropFrame = true, f.tcFrame = 107892;
  ClipSpec clip;
  clip.file = fileXml(f);
  clip.timebase = 30;
  ModelHarness model(sequenceXml({clipXml(clip)}, {}, 600, 30, 5, 1920, 1080, true), ModelHarness::kAafOptions,
                     true);
  std::string dump = model.dump();
  EXPECT_NE(dump.find("filename: '/Volumes/Media/take.mov'\n"), std::string::npos) << dump;
  // The flags are 0 because the file has a path and a reel that does not begin with "AUX", so it
  // is neither offline nor auxiliary.
  EXPECT_NE(dump.find("reel: 'TAPE9' uses: 1 flags: 0x00000000\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("rate: 30000/1001 timecode: [2997] 01;00;00;00\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Audio (2)\n"), std::string::npos) << dump;
  // Mask 0x6 is bits 1 and 2, the two audio channels the file declares.
  EXPECT_NE(dump.find("channels: 0x00000006 of 2\n"), std::string::npos) << dump;
}

}  // namespace
