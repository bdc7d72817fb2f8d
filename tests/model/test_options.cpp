/*
 * These tests drive FcpPreferences, which keeps one block of export options for each file format:
 * 0 is AAF, 1 is OMF and 2 is XML. They follow the options from the setters into the option word
 * and log line that exportOptions produces, then through save and load, and into the summary and
 * dump texts. Ordinary options live in a plist file, while media-server passwords live in a
 * credential store and must not show up in the file, the log or the dump. Global settings can
 * override stored choices, so several tests set them before calling the preferences. Most tests
 * create a fresh object, change a few options and compare the result with literal values or a
 * golden file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpPreferences.h"
#include "share/Settings.h"
#include "tests/model/test_options_support.h"
#include "tests/support/Golden.h"

namespace {

using optionstest::OptionsHome;
using optionstest::plistcheck;

// Adds nothing to OptionsHome; it only gives the tests in this file their suite name.
class ExportOptions : public OptionsHome {};

// ---------------------------------------------------------------------------
// The option word

TEST_F(ExportOptions, OptionWordTable) {
  // set changes a fresh object from its defaults, and the other two fields are what exportOptions
  // must then return and write to its handle output. In handleFrames, 0 means no handles and -1
  // means the whole clip; a positive number is the handle length in frames.
  struct Case {
    const char* what;
    std::function<void(FcpPreferences&)> set;
    uint32_t word;
    int32_t handleFrames;
  } cases[] = {
      {"defaults (AAF)", [](FcpPreferences&) {}, 0x1003032, 0},
      {"OMF for audio workstations, embedded audio, 30 handle frames",
       [](FcpPreferences& p) {
         // Handle type 3 takes its length from the handle size, so 30 frames come out. The block
         // number in each setter has to match the file format chosen here, because the export
         // reads the block of the current format.
         p.setFileFormat(1);
         p.setOmfMode(1, 2);
         p.setAudioMedia(1, 2);
         p.setHandleType(1, 3);
         p.setHandleSize(1, 30);
       },
       0x2050221, 30},
      {"OMF for audio workstations, created audio files, no handles",
       [](FcpPreferences& p) {
         // The handle type is left at its default of 2, which means no handles and gives 0 frames.
         p.setFileFormat(1);
         p.setOmfMode(1, 2);
         p.setAudioMedia(1, 1);
       },
       OptOmf | 0x40220 | OptAudioCreate | OptNoHandles, 0},
      {"OMF for audio workstations on a media server: neither embed nor create",
       [](FcpPreferences& p) {
         // The audio choice is left at the OMF default of 2, embedded, but the media server flag
         // keeps both the embed and the create bit out of the word. Handle type 1 asks for entire
         // clips and so gives -1.
         p.setFileFormat(1);
         p.setOmfMode(1, 2);
         p.setEditShareMedia(1, true);
         p.setHandleType(1, 1);
       },
       OptOmf | 0x40220, -1},
      {"OMF for Avid: no handle bits whatever the handles",
       [](FcpPreferences& p) {
         // The 30 frames are still reported through the handle output, although the word is the
         // same one that the default handle type gives in the next test.
         p.setFileFormat(1);
         p.setHandleType(1, 3);
         p.setHandleSize(1, 30);
       },
       OptOmf | 0x230, 30},
      {"AAF on a media server",
       [](FcpPreferences& p) {
         // The video and audio choices are moved off linking on purpose, to show that the media
         // server flag decides the result and not these two values.
         p.setEditShareMedia(0, true);
         p.setVideoMedia(0, 1);
         p.setAudioMedia(0, 2);
       },
       OptAaf | 0x880030 | 0x3000 | OptNoHandles, 0},
      {"AAF created media, edit protocol, entire clips",
       [](FcpPreferences& p) {
         p.setVideoMedia(0, 1);
         p.setAudioMedia(0, 1);
         p.setEffectMode(0, 2);
         p.setHandleType(0, 1);
       },
       OptAaf | 0x600010 | 0x60020 | 0xD000, -1},
      {"AAF embedded media, no effects, 12 handle frames",
       [](FcpPreferences& p) {
         // Effect mode 0 switches effects off, and handle type 3 with a size above zero sets
         // OptHandles in place of OptNoHandles.
         p.setVideoMedia(0, 2);
         p.setAudioMedia(0, 2);
         p.setEffectMode(0, 0);
         p.setHandleType(0, 3);
         p.setHandleSize(0, 12);
       },
       OptAaf | 0x500010 | 0x50020 | OptAafEffects | OptHandles, 12},
      {"AAF edit protocol mode 1, zero handle frames count as none",
       [](FcpPreferences& p) {
         // Type 3 with a size of 0 ends up the same as having no handles: OptNoHandles is set and
         // 0 frames are reported.
         p.setEffectMode(0, 1);
         p.setHandleType(0, 3);
         p.setHandleSize(0, 0);
       },
       OptAaf | 0x30 | 0xD000 | OptNoHandles, 0},
      // The XML block holds zeros: handle type 0 means whole media.
      {"XML", [](FcpPreferences& p) { p.setFileFormat(2); }, OptXml, -1},
  };
  // Each row gets its own object, so one row's options cannot leak into the next.
  for (const Case& c : cases) {
    std::unique_ptr<FcpPreferences> p = make();
    c.set(*p);
    Rational rate{0, 0};
    int32_t size = 0;
    // No row expects 99, so an export that left this output alone would fail the comparison.
    int32_t handles = 99;
    EXPECT_EQ(p->exportOptions(&rate, &size, &handles, nullptr), c.word) << c.what;
    EXPECT_EQ(handles, c.handleFrames) << c.what;
    // The XML block holds zeros, so its sample rate and sample size come out as 0. The other two
    // formats give the defaults of 48000 and 16.
    const bool xml = c.word == OptXml;
    EXPECT_EQ(rate, (Rational{xml ? 0 : 48000, 1})) << c.what;
    EXPECT_EQ(size, xml ? 0 : 16) << c.what;
  }
}

// Five exports run in this test. The setting is checked after the first two, and the log lines of
// all five are compared together at the end, in the order the exports ran.
TEST_F(ExportOptions, OmfForcesItsEffectModeAndTheAmaLinkReachesTheSettings) {
  std::unique_ptr<FcpPreferences> p = make();
  p->setFileFormat(1);
  p->setAmaLink(1, true);
  // The setting starts out true so that the OMF export has something to clear, even though the OMF
  // block's own AMA link is on.
  setSettingIgnoreReelNameEnable(true);
  EXPECT_EQ(p->exportOptions(nullptr, nullptr, nullptr, log), uint32_t(OptOmf | 0x230));
  // The OMF block reports effect mode 4 although nothing in this test set it.
  EXPECT_EQ(p->getEffectMode(1), 4);
  // Only the AAF block's AMA link sets the setting; any other export clears it.
  EXPECT_FALSE(getSettingIgnoreReelNameEnable());
  p->setFileFormat(0);
  p->setAmaLink(0, true);
  p->exportOptions(nullptr, nullptr, nullptr, log);
  EXPECT_TRUE(getSettingIgnoreReelNameEnable());
  p->setFileFormat(1);
  // OMF mode 2 with the default audio choice of 2 logs the embedded audio line. Changing the
  // choice to 1 below makes the next export log the external one.
  p->setOmfMode(1, 2);
  p->exportOptions(nullptr, nullptr, nullptr, log);
  p->setAudioMedia(1, 1);
  p->exportOptions(nullptr, nullptr, nullptr, log);
  p->setFileFormat(0);
  // Audio choice 1 together with audio format 1 gives the "audioCreate WAVE" text, while video
  // stays linked as in the earlier AAF export.
  p->setAudioMedia(0, 1);
  p->setAudioFormat(0, 1);
  p->setEditShareMedia(0, false);
  p->exportOptions(nullptr, nullptr, nullptr, log);
  // All output parameters were null in these exports, which exportOptions accepts; only the log
  // shows which branch each one took.
  EXPECT_EQ(takeLog(),
            "\n>> OMF/Avid compatibility mode...\n"
            "\n>> AAF videoLink to existing 1, audioLink to existing ...\n"
            "\n>> OMF embedded audio mode...\n"
            "\n>> OMF external audio mode...\n"
            "\n>> AAF videoLink to existing 1, audioCreate WAVE media ...\n");
}

// ---------------------------------------------------------------------------
// Setters

TEST_F(ExportOptions, SettersClampAndAnswerThePreviousValue) {
  // call runs one setter and answer is what it returns, the value held before the call. read then
  // fetches the value that was kept. The sample size and rate setters take an index but return the
  // actual value: index 2 for the rate answers 48000 and stores 44100. Effect mode and handle type
  // pull an out-of-range value to the nearest end, so handle type 9 becomes 4, while the other
  // rows with a bad index or format change nothing. For the OMF and XML effect modes the options
  // become dirty although the value read back stays the same.
  struct Case {
    const char* what;
    std::function<int(FcpPreferences&)> call;
    int answer;
    std::function<int(FcpPreferences&)> read;
    int stored;
    bool dirty;
  } cases[] = {
      {"AAF effect mode below range", [](FcpPreferences& p) { return p.setEffectMode(0, -1); }, 3,
       [](FcpPreferences& p) { return p.getEffectMode(0); }, 0, true},
      {"AAF effect mode above range", [](FcpPreferences& p) { return p.setEffectMode(0, 7); }, 3,
       [](FcpPreferences& p) { return p.getEffectMode(0); }, 3, true},
      {"OMF effect mode is always 4", [](FcpPreferences& p) { return p.setEffectMode(1, 2); }, 4,
       [](FcpPreferences& p) { return p.getEffectMode(1); }, 4, true},
      {"XML effect mode is always 0", [](FcpPreferences& p) { return p.setEffectMode(2, 3); }, 0,
       [](FcpPreferences& p) { return p.getEffectMode(2); }, 0, true},
      {"same effect mode is no change", [](FcpPreferences& p) { return p.setEffectMode(0, 3); }, 3,
       [](FcpPreferences& p) { return p.getEffectMode(0); }, 3, false},
      {"handle type above range", [](FcpPreferences& p) { return p.setHandleType(0, 9); }, 2,
       [](FcpPreferences& p) { return p.getHandleType(0); }, 4, true},
      {"handle type below range", [](FcpPreferences& p) { return p.setHandleType(0, -2); }, 2,
       [](FcpPreferences& p) { return p.getHandleType(0); }, 0, true},
      {"media timecode rate 29 becomes 30", [](FcpPreferences& p) { return p.setMediaTcFps(0, 29); }, 30,
       [](FcpPreferences& p) { return p.getMediaTcFps(0); }, 30, false},
      {"media timecode rate 24", [](FcpPreferences& p) { return p.setMediaTcFps(0, 24); }, 30,
       [](FcpPreferences& p) { return p.getMediaTcFps(0); }, 24, true},
      {"sample size index 3 changes nothing", [](FcpPreferences& p) { return p.setSampleSizeIndex(0, 3); }, 16,
       [](FcpPreferences& p) { return p.getSampleSize(0); }, 16, false},
      {"sample size index 2", [](FcpPreferences& p) { return p.setSampleSizeIndex(0, 2); }, 16,
       [](FcpPreferences& p) { return p.getSampleSizeIndex(0); }, 2, true},
      {"sample rate index 2", [](FcpPreferences& p) { return p.setSampleRateIndex(1, 2); }, 48000,
       [](FcpPreferences& p) { return p.getSampleRate(1); }, 44100, true},
      {"sample rate index 5 changes nothing", [](FcpPreferences& p) { return p.setSampleRateIndex(0, 5); }, 48000,
       [](FcpPreferences& p) { return p.getSampleRateIndex(0); }, 3, false},
      {"audio format 4 changes nothing", [](FcpPreferences& p) { return p.setAudioFormat(0, 4); }, 2,
       [](FcpPreferences& p) { return p.getAudioFormat(0); }, 2, false},
      {"audio format 3", [](FcpPreferences& p) { return p.setAudioFormat(0, 3); }, 2,
       [](FcpPreferences& p) { return p.getAudioFormat(0); }, 3, true},
      // PCM is written as MXF files, which an OMF composition cannot describe.
      {"OMF audio format 3 changes nothing", [](FcpPreferences& p) { return p.setAudioFormat(1, 3); }, 2,
       [](FcpPreferences& p) { return p.getAudioFormat(1); }, 2, false},
      {"OMF audio format 1", [](FcpPreferences& p) { return p.setAudioFormat(1, 1); }, 2,
       [](FcpPreferences& p) { return p.getAudioFormat(1); }, 1, true},
      {"file format 3 changes nothing", [](FcpPreferences& p) { return p.setFileFormat(3); }, 0,
       [](FcpPreferences& p) { return p.getFileFormat(); }, 0, false},
      {"file format OMF", [](FcpPreferences& p) { return p.setFileFormat(1); }, 0,
       [](FcpPreferences& p) { return p.getFileFormat(); }, 1, true},
      {"video media create", [](FcpPreferences& p) { return p.setVideoMedia(0, 1); }, 0,
       [](FcpPreferences& p) { return p.getVideoMedia(0, false); }, 1, true},
      {"a format that does not exist", [](FcpPreferences& p) { return p.setHandleSize(3, 10); }, 0,
       [](FcpPreferences& p) { return p.getHandleSize(3); }, 0, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FcpPreferences> p = make();
    // The dirty column only means something if the object starts out unchanged. An ASSERT failure
    // here ends the whole test, not just this row.
    ASSERT_FALSE(p->isDirty());
    EXPECT_EQ(c.call(*p), c.answer) << c.what;
    EXPECT_EQ(c.read(*p), c.stored) << c.what;
    EXPECT_EQ(p->isDirty(), c.dirty) << c.what;
  }
}

// Two overrides with different reach: the forced embed setting changes what the video getter
// returns, while the media server flag counts only when the getter's second argument is true.
TEST_F(ExportOptions, ForcedVideoEmbedAndMediaServerHonouring) {
  std::unique_ptr<FcpPreferences> p = make();
  setSettingForceVideoEmbedEnable(true);
  // The setter answers the old value 0. Asking for 1, created media, then reads back as 2,
  // embedded, because of the setting above.
  EXPECT_EQ(p->setVideoMedia(0, 1), 0);
  EXPECT_EQ(p->getVideoMedia(0, false), 2);
  p->setAudioMedia(0, 2);
  p->setEditShareMedia(0, true);
  // With the flag honoured both getters answer 0, linked media. The call with false shows that the
  // audio choice of 2 is still kept underneath.
  EXPECT_EQ(p->getVideoMedia(0, true), 0);
  EXPECT_EQ(p->getAudioMedia(0, true), 0);
  EXPECT_EQ(p->getAudioMedia(0, false), 2);
}

TEST_F(ExportOptions, TextsAreCutTo39BytesWithoutSplittingACharacter) {
  std::unique_ptr<FcpPreferences> p = make();
  const std::string fifty(50, 's');
  // The setter returns the text as it was kept, so the cut shows in the return value as well as in
  // the getter.
  EXPECT_STREQ(p->setEditShareServer(0, fifty.c_str()), std::string(39, 's').c_str());
  EXPECT_TRUE(p->isDirty());
  EXPECT_EQ(std::strlen(p->getEditShareServer(0)), 39u);
  // Saving clears the dirty mark, so the check after the second call can tell whether that call
  // set it again. The new text has to be compared after cutting, since 50 letters never equal the
  // stored 39.
  EXPECT_TRUE(p->save() == 0);
  // The same long text again is no change.
  p->setEditShareServer(0, fifty.c_str());
  EXPECT_FALSE(p->isDirty());
  // 38 letters and a two-byte character: the character does not fit.
  std::string accented = std::string(38, 'u') + "\xC3\xA9" + "x";
  // Bytes 39 and 40 would hold the character, which is one too many. The "x" after it would fit in
  // byte 39, but the text ends at the cut and does not skip ahead.
  EXPECT_STREQ(p->setEditShareUser(1, accented.c_str()), std::string(38, 'u').c_str());
  // A null text is kept as an empty one.
  EXPECT_STREQ(p->setEditShareUser(1, nullptr), "");
}

// ---------------------------------------------------------------------------
// Save and load

TEST_F(ExportOptions, SaveWritesEveryKeyAndLoadReadsThemBack) {
  {
    // The inner block destroys this object before the file is read, so the second object below
    // depends only on what was saved.
    std::unique_ptr<FcpPreferences> p = make();
    p->setFileFormat(1);
    p->setEffectMode(0, 1);
    p->setPrune(2, true);
    p->setProjectSelector(0, 3);
    p->setCompressionSelector(0, 2);
    p->setVideoMedia(0, 1);
    p->setAudioMedia(0, 1);
    p->setAudioFormat(0, 1);
    p->setOmfMode(1, 2);
    p->setHandleType(1, 3);
    p->setHandleSize(1, 45);
    // Index 4 stands for 96000 and, on the next line, index 2 for 24 bits. The checks after
    // loading compare these actual values.
    p->setSampleRateIndex(1, 4);
    p->setSampleSizeIndex(1, 2);
    p->setMediaTcFps(0, 24);
    p->setEditShareMedia(0, true);
    p->setEditShareServer(0, "media.example");
    // The ampersand here and the angle brackets in the password are special in XML, so they show
    // that such text survives the trip through the plist and the credential store.
    p->setEditShareUser(0, "editor & co");
    p->setEditSharePasswd(0, "pa<ss>word");
    p->setAmaLink(0, true);
    ASSERT_EQ(p->save(), 0);
    EXPECT_FALSE(p->isDirty());
  }
  // The whole file as another program reads it; no password in it.
  EXPECT_TRUE(matchesGolden(plistcheck(home.file("prefs.plist")), "model/options-saved.plist.txt"));
  std::string found;
  // The password is stored under the same key style as the plist entries. Only the AAF block was
  // given one, and the count of 1 shows that the empty passwords of the other formats create no
  // items.
  ASSERT_TRUE(credentials.find("Tarnwick:Vantrel:AAF:edit share passwd", &found));
  EXPECT_EQ(found, "pa<ss>word");
  EXPECT_EQ(credentials.labelOf("Tarnwick:Vantrel:AAF:edit share passwd"), "Vantrel media-server password (AAF)");
  EXPECT_EQ(credentials.count(), 1u);

  // This object has to load explicitly; until then it holds the defaults.
  std::unique_ptr<FcpPreferences> q = make();
  EXPECT_EQ(q->load(log), 0);
  // Taking values from the file does not count as a change, so a loaded object starts clean.
  EXPECT_FALSE(q->isDirty());
  EXPECT_EQ(q->getFileFormat(), 1);
  EXPECT_EQ(q->getEffectMode(0), 1);
  EXPECT_TRUE(q->getPrune(2));
  EXPECT_EQ(q->getProjectSelector(0), 3);
  EXPECT_EQ(q->getCompressionSelector(0), 2);
  // The media server flag was saved as on. Passing true here would answer 0 instead of the stored
  // choice.
  EXPECT_EQ(q->getVideoMedia(0, false), 1);
  EXPECT_EQ(q->getAudioMedia(0, false), 1);
  EXPECT_EQ(q->getAudioFormat(0), 1);
  EXPECT_EQ(q->getOmfMode(1), 2);
  EXPECT_EQ(q->getHandleType(1), 3);
  EXPECT_EQ(q->getHandleSize(1), 45);
  EXPECT_EQ(q->getSampleRate(1), 96000);
  EXPECT_EQ(q->getSampleSize(1), 24);
  EXPECT_EQ(q->getMediaTcFps(0), 24);
  EXPECT_TRUE(q->getEditShareMedia(0));
  EXPECT_STREQ(q->getEditShareServer(0), "media.example");
  EXPECT_STREQ(q->getEditShareUser(0), "editor & co");
  EXPECT_STREQ(q->getEditSharePasswd(0), "pa<ss>word");
  EXPECT_TRUE(q->getAmaLink(0));
  // The compression list follows the AAF block's project type (the third
  // enabled one).
  EXPECT_STREQ(q->projectInfo(0)->name, "23.976p NTSC");
  EXPECT_STREQ(q->compressions().getAt(0)->name, "DV25 411");
  EXPECT_EQ(takeLog(), "");

  // A changed password replaces the stored item; an emptied one deletes it.
  q->setEditSharePasswd(0, "second");
  ASSERT_EQ(q->save(), 0);
  ASSERT_TRUE(credentials.find("Tarnwick:Vantrel:AAF:edit share passwd", &found));
  EXPECT_EQ(found, "second");
  q->setEditSharePasswd(0, "");
  ASSERT_EQ(q->save(), 0);
  EXPECT_FALSE(credentials.find("Tarnwick:Vantrel:AAF:edit share passwd", &found));
}

// The forced embed setting changes the value in use but must not overwrite the user's own choice
// in the file. Here 1 is stored, the getter answers 2, and after saving the file still holds 1.
TEST_F(ExportOptions, ForcedEmbedLoadsAsEmbeddedAndSavesTheChoice) {
  storeRaw(FcpPreferences::blockKey(0, "video media").getString(), "1");
  setSettingForceVideoEmbedEnable(true);
  std::unique_ptr<FcpPreferences> p = make();
  p->load(log);
  EXPECT_EQ(p->getVideoMedia(0, false), 2);
  p->save();
  std::string v;
  // Done before the direct read so that the check sees what save wrote and not a value held from
  // earlier.
  store->invalidate();
  ASSERT_TRUE(store->copyValue("Tarnwick:Vantrel:AAF:video media", &v));
  EXPECT_EQ(v, "1");
}

TEST_F(ExportOptions, DestructorSavesDirtyOptionsAndAFailedSaveStaysDirty) {
  {
    // No save is called here. Leaving the block destroys the object, and its destructor must write
    // the changed handle size.
    std::unique_ptr<FcpPreferences> p = make();
    p->setHandleSize(0, 77);
  }
  store->invalidate();
  std::string v;
  ASSERT_TRUE(store->copyValue("Tarnwick:Vantrel:AAF:handle size", &v));
  EXPECT_EQ(v, "77");

  // "blocker" is an ordinary file, so a path that uses it as a directory cannot be created and the
  // save has to fail.
  TempHome::writeFile(home.file("blocker"), "x");
  // The preferences get a bare pointer to this store and use it again in their destructor.
  // Declaring the store first means it is destroyed last.
  std::unique_ptr<PreferencesStore> blocked(PreferencesStore::onFile(home.file("blocker/prefs.plist")));
  FcpPreferences p(optionstest::resources().c_str(), blocked.get(), &credentials);
  p.setHandleSize(0, 5);
  // The error comes back as the return value, and the options stay dirty so that a later save can
  // try again.
  EXPECT_EQ(p.save(), -36);
  EXPECT_TRUE(p.isDirty());
  p.setHandleSize(0, 30);  // back to the default so that the destructor's save has nothing new
}

TEST_F(ExportOptions, StoredGarbageIsIgnoredOnLoad) {
  // Each row stores one raw text under key and names in kept the value that must still be there
  // after loading, which is the default of that block. The rows cover numbers out of range, words,
  // trailing characters as in "2x", and a number too large for 32 bits. Load is stricter than the
  // setters: setMediaTcFps turns 29 into 30 and setHandleType limits 9 to 4, while a stored value
  // outside the range is dropped and logged.
  struct Case {
    const char* key;
    const char* stored;
    std::function<int(FcpPreferences&)> read;
    int kept;
  } cases[] = {
      {"Tarnwick:Vantrel:file format", "7", [](FcpPreferences& p) { return p.getFileFormat(); }, 0},
      {"Tarnwick:Vantrel:file format", "-1", [](FcpPreferences& p) { return p.getFileFormat(); }, 0},
      {"Tarnwick:Vantrel:file format", "one", [](FcpPreferences& p) { return p.getFileFormat(); }, 0},
      {"Tarnwick:Vantrel:AAF:effect mode", "9", [](FcpPreferences& p) { return p.getEffectMode(0); }, 3},
      {"Tarnwick:Vantrel:OMF:effect mode", "1", [](FcpPreferences& p) { return p.getEffectMode(1); }, 4},
      {"Tarnwick:Vantrel:AAF:video media", "3", [](FcpPreferences& p) { return p.getVideoMedia(0, false); }, 0},
      {"Tarnwick:Vantrel:OMF:audio media", "-2", [](FcpPreferences& p) { return p.getAudioMedia(1, false); }, 2},
      {"Tarnwick:Vantrel:AAF:audio format", "0", [](FcpPreferences& p) { return p.getAudioFormat(0); }, 2},
      {"Tarnwick:Vantrel:AAF:audio format", "12", [](FcpPreferences& p) { return p.getAudioFormat(0); }, 2},
      {"Tarnwick:Vantrel:OMF:audio format", "3", [](FcpPreferences& p) { return p.getAudioFormat(1); }, 2},
      {"Tarnwick:Vantrel:OMF:omf mode", "3", [](FcpPreferences& p) { return p.getOmfMode(1); }, 1},
      {"Tarnwick:Vantrel:AAF:handle type", "4", [](FcpPreferences& p) { return p.getHandleType(0); }, 2},
      {"Tarnwick:Vantrel:AAF:handle size", "-30", [](FcpPreferences& p) { return p.getHandleSize(0); }, 30},
      {"Tarnwick:Vantrel:AAF:handle size", "99999999999", [](FcpPreferences& p) { return p.getHandleSize(0); }, 30},
      {"Tarnwick:Vantrel:AAF:sample rate", "22050", [](FcpPreferences& p) { return p.getSampleRate(0); }, 48000},
      {"Tarnwick:Vantrel:AAF:sample size", "8", [](FcpPreferences& p) { return p.getSampleSize(0); }, 16},
      {"Tarnwick:Vantrel:AAF:media tc fps", "29", [](FcpPreferences& p) { return p.getMediaTcFps(0); }, 30},
      {"Tarnwick:Vantrel:AAF:project selector", "0", [](FcpPreferences& p) { return p.getProjectSelector(0); }, 2},
      {"Tarnwick:Vantrel:AAF:compression selector", "2x",
       [](FcpPreferences& p) { return p.getCompressionSelector(0); }, 1},
      {"Tarnwick:Vantrel:AAF:prune", "yes", [](FcpPreferences& p) { return p.getPrune(0) ? 1 : 0; }, 0},
  };
  for (const Case& c : cases) {
    // The file is emptied for each row, so the only thing load can complain about is the key
    // stored next.
    TempHome::writeFile(home.file("prefs.plist"), "");
    storeRaw(c.key, c.stored);
    std::unique_ptr<FcpPreferences> p = make();
    p->load(log);
    EXPECT_EQ(c.read(*p), c.kept) << c.key << " = " << c.stored;
    // Ignoring a bad value is not a change, so the object has nothing to write back over the file.
    EXPECT_FALSE(p->isDirty()) << c.key;
    std::string logged = takeLog();
    EXPECT_EQ(logged.compare(0, 3, "?? "), 0) << c.key << ": " << logged;
    // The export still works with what was kept.
    EXPECT_NE(p->exportOptions(nullptr, nullptr, nullptr, nullptr), 0u) << c.key;
  }
  // Values inside the ranges are taken, booleans as non-zero.
  TempHome::writeFile(home.file("prefs.plist"), "");
  storeRaw("Tarnwick:Vantrel:XML:prune", "5");
  // Spaces around a number are accepted, unlike the trailing letter in "2x" above.
  storeRaw("Tarnwick:Vantrel:file format", " 2 ");
  storeRaw("Tarnwick:Vantrel:AAF:audio format", "3");
  std::unique_ptr<FcpPreferences> p = make();
  p->load(log);
  EXPECT_TRUE(p->getPrune(2));
  EXPECT_EQ(p->getAudioFormat(0), 3);
  EXPECT_EQ(p->getFileFormat(), 2);
  EXPECT_EQ(takeLog(), "");
}

// ---------------------------------------------------------------------------
// The password of earlier versions

TEST_F(ExportOptions, LegacyPasswordFormRoundTripsAndUsesTheSettingKey) {
  // Both directions are checked with the same row, since XOR with the same key undoes itself. For
  // "a\tb" the reversed bytes are 62 09 61; with the key 0xA5 the letters become C7 and C4, and
  // the tab stays 09, giving C709C4. With the key 0x0F, "ab" reverses to 62 61 and becomes 6D 6E.
  struct Case {
    const char* plain;
    int key;
    const char* hex;
  } cases[] = {
      // Reversed, then each byte XOR 0xA5 ("s3cret" -> "terc3s").
      {"s3cret", 0xA5, "D1C0D7C696D6"},
      // Tab, line feed and carriage return are not combined.
      {"a\tb", 0xA5, "C709C4"},
      {"ab", 0x0F, "6D6E"},
      {"", 0xA5, ""},
  };
  for (const Case& c : cases) {
    setSettingLegacyPasswdScrambleKey(c.key);
    EXPECT_STREQ(FcpPreferences::encodeLegacyPassword(c.plain), c.hex) << c.plain;
    EXPECT_STREQ(FcpPreferences::decodeLegacyPassword(c.hex), c.plain) << c.hex;
  }
  // Sets the key again because the rows change it, so the checks below do not depend on which row
  // comes last.
  setSettingLegacyPasswdScrambleKey(0xA5);
  // Lower-case digits are read too; an odd last digit and what follows a
  // bad digit are not.
  EXPECT_STREQ(FcpPreferences::decodeLegacyPassword("d1c0d7c696d6"), "s3cret");
  // D1 and C0 decode to "t" and "e", and reversing gives "et". The single D at the end is half a
  // byte and is dropped.
  EXPECT_STREQ(FcpPreferences::decodeLegacyPassword("D1C0D"), "et");
  EXPECT_STREQ(FcpPreferences::decodeLegacyPassword("D1ZZC0"), "t");
  // At most 79 digits: 39 bytes.
  std::string longHex;
  // Builds 100 digits. Only 79 are read, which makes 39 pairs and one odd digit that is dropped,
  // the same 39 bytes the text options are cut to.
  for (int i = 0; i < 50; ++i) longHex += "C4";  // 'a' ^ 0xA5
  EXPECT_EQ(FcpPreferences::decodeLegacyPassword(longHex.c_str()).getLength(), 39);
  EXPECT_EQ(getSettingLegacyPasswdScrambleKey(), 0xA5);  // the built-in value is the setting's default
}

TEST_F(ExportOptions, LegacyPasswordMovesIntoTheCredentialStore) {
  // This is "s3cret" in the old form under the default key 0xA5, placed in the plist where the old
  // password was kept.
  storeRaw("Tarnwick:Vantrel:OMF:edit share passwd", "D1C0D7C696D6");
  storeRaw("Tarnwick:Vantrel:OMF:edit share user", "ed");
  std::unique_ptr<FcpPreferences> p = make();
  p->load(log);
  EXPECT_STREQ(p->getEditSharePasswd(1), "s3cret");
  std::string found;
  // The move happens during load itself; save has not been called yet.
  ASSERT_TRUE(credentials.find("Tarnwick:Vantrel:OMF:edit share passwd", &found));
  EXPECT_EQ(found, "s3cret");
  // The old key is gone from the file at once; the rest is untouched.
  EXPECT_EQ(plistcheck(home.file("prefs.plist")), "Tarnwick:Vantrel:OMF:edit share user\tstring:ed\n");
  // The object is clean although load has rewritten the file, so the move does not depend on a
  // later save.
  EXPECT_FALSE(p->isDirty());
  std::string logged = takeLog();
  EXPECT_EQ(logged, "++ prefs: OMF media-server password moved to the memory credential store\n");
  // The log may name the format and the kind of store, but the password itself must not appear.
  EXPECT_EQ(logged.find("s3cret"), std::string::npos);

  // Saving never writes it back.
  p->setHandleSize(1, 10);
  // The changed handle size makes the options dirty, so this save really writes the file and would
  // show a password that slipped back in.
  ASSERT_EQ(p->save(), 0);
  EXPECT_EQ(plistcheck(home.file("prefs.plist")).find("passwd"), std::string::npos);
  // The next load finds it in the credential store.
  std::unique_ptr<FcpPreferences> q = make();
  q->load(log);
  EXPECT_STREQ(q->getEditSharePasswd(1), "s3cret");
}

TEST_F(ExportOptions, StoredCredentialWinsOverALegacyValueWhichIsDeleted) {
  // Both places hold a password before the load: "current" in the credential store, and the old
  // form of "s3cret" in the plist. The stored credential is kept and the plist value is removed
  // without being used.
  credentials.store("Tarnwick:Vantrel:AAF:edit share passwd", "label", "current");
  storeRaw("Tarnwick:Vantrel:AAF:edit share passwd", "D1C0D7C696D6");
  std::unique_ptr<FcpPreferences> p = make();
  p->load(log);
  EXPECT_STREQ(p->getEditSharePasswd(0), "current");
  // The old key was the only entry, so nothing is left to list.
  EXPECT_EQ(plistcheck(home.file("prefs.plist")), "");
  std::string found;
  ASSERT_TRUE(credentials.find("Tarnwick:Vantrel:AAF:edit share passwd", &found));
  EXPECT_EQ(found, "current");
}

// ---------------------------------------------------------------------------
// Summary and dump

TEST_F(ExportOptions, SummaryText) {
  // text is the summary expected after set has changed a fresh object. The handles line is missing
  // for the default handle type 2, and the effect mode line appears only for AAF.
  struct Case {
    const char* what;
    std::function<void(FcpPreferences&)> set;
    const char* text;
  } cases[] = {
      {"defaults", [](FcpPreferences&) {},
       "Project: 25i PAL, Compression: DV25 411\n"
       "Video: Link to existing, Audio: Link to existing\n"
       "Effect mode: Avid Compatible\n"},
      {"created media in a 23.976 project",
       [](FcpPreferences& p) {
         // Project selector 3 picks the 23.976p type. The media timecode rate is still at its
         // default of 30, which adds the last line about converting 24 fps timecode.
         p.setProjectSelector(0, 3);
         p.setVideoMedia(0, 1);
         p.setAudioMedia(0, 1);
         p.setAudioFormat(0, 3);
         p.setHandleType(0, 3);
         p.setEffectMode(0, 1);
       },
       "Project: 23.976p NTSC, Compression: DV25 411\n"
       "Video: Create MXF media, Audio: Create PCM media\n"
       "Effect mode: AAF Edit Protocol\n"
       "Handles: 48000Hz, 16bits, frames: (30)\n"
       "24fps TC converted to 30fps\n"},
      {"24 fps timecode kept",
       [](FcpPreferences& p) {
         p.setProjectSelector(0, 3);
         // With the rate set to 24 nothing is converted, so the timecode line goes away.
         p.setMediaTcFps(0, 24);
       },
       "Project: 23.976p NTSC, Compression: DV25 411\n"
       "Video: Link to existing, Audio: Link to existing\n"
       "Effect mode: Avid Compatible\n"},
      {"media server",
       [](FcpPreferences& p) {
         // Created video and embedded audio are chosen, yet the summary shows both as linked
         // because it honours the media server flag set below.
         p.setVideoMedia(0, 1);
         p.setAudioMedia(0, 2);
         p.setEditShareMedia(0, true);
       },
       "Project: 25i PAL, Compression: DV25 411\n"
       "Video: Link to existing, Audio: Link to existing\n"
       "Effect mode: Avid Compatible\n"},
      {"OMF for audio workstations",
       [](FcpPreferences& p) {
         p.setFileFormat(1);
         p.setOmfMode(1, 2);
         // Type 1 prints "Entire clip", and the number in brackets is still the stored handle
         // size, here the default of 30.
         p.setHandleType(1, 1);
       },
       "Project: 25i PAL, Compression: DV25 411\n"
       "Video: Link to existing, Audio: Embedded media\n"
       "Handles: 48000Hz, 16bits, Entire clip (30)\n"},
      {"XML", [](FcpPreferences& p) { p.setFileFormat(2); },
       "Project: , Compression: DV25 411\n"
       "Video: Link to existing, Audio: Link to existing\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FcpPreferences> p = make();
    c.set(*p);
    // summaryText appends to the string it is given. The leading line would be lost if it started
    // over.
    CStr text("before\n");
    p->summaryText(text);
    EXPECT_STREQ(text, (std::string("before\n") + c.text).c_str()) << c.what;
  }
}

// Each format's block is dumped once into the same log, and the whole text is compared with one
// golden file.
TEST_F(ExportOptions, DumpOfEveryFormat) {
  std::unique_ptr<FcpPreferences> p = make();
  p->setVideoMedia(0, 1);
  p->setCompressionSelector(0, 3);
  p->setAmaLink(0, true);
  p->setEditShareMedia(1, true);
  // A password is set so that its absence from the dump, checked at the end, means something.
  p->setEditSharePasswd(1, "hidden-word");
  setSettingMxf4MacEnable(true);
  // The file format is still the default, AAF. The OMF and XML blocks are therefore asked for by
  // number in the next two calls.
  p->dump(log);
  p->dumpFormat(1, log);
  p->dumpFormat(2, log);
  std::string text = takeLog();
  EXPECT_TRUE(matchesGolden(text, "model/options-dump.log"));
  // Kept apart from the golden comparison, so a golden file regenerated with the password in it
  // would still fail the test.
  EXPECT_EQ(text.find("hidden-word"), std::string::npos);
}

}  // namespace
