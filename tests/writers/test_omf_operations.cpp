// The OMF writer's operations one by one on a file of their own, read back
// by the independent reader: track rates, pulldowns, constants, sub-masters,
// attributes and private clip properties; file mobs, summaries,
// resolutions, locators and picture descriptor values.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "model/FcpFileInfo.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "tests/support/Golden.h"
#include "tests/writers/AafEssenceTestSupport.h"
#include "tests/writers/MediaFileTestSupport.h"
#include "tests/writers/OmfWriterTestSupport.h"
#include "writers/MediaBytes.h"

namespace {

using omftest::TestWriter;

// Neither OptAudioMedia nor OptAudioEmbed is in this word, so a writer opened with it refers to
// media that it doesn't make. The rate substitution and the pulldowns tested below depend on that;
// TrackRatesFollowTheMediaTimecode adds both bits to get the opposite case.
const uint32_t kOptions = OptOmf | OptVideo | OptAudio | OptOmfEffects;

class OmfOperations : public aaftest::WriterTest {};

using aaftest::hex;

// Little- and big-endian numbers of a header.
uint32_t le32(const uint8_t* p) { return mediatest::le32(std::string(reinterpret_cast<const char*>(p), 4), 0); }
// Exactly two bytes go into the string, with their count given, so zero bytes in a header don't
// cut it short. The result is widened to 32 bits, which lets it be compared with unsigned
// literals.
uint32_t le16(const uint8_t* p) { return mediatest::le16(std::string(reinterpret_cast<const char*>(p), 2), 0); }
uint32_t be32(const uint8_t* p) { return mediatest::be32(std::string(reinterpret_cast<const char*>(p), 4), 0); }
uint32_t be16(const uint8_t* p) { return mediatest::be16(std::string(reinterpret_cast<const char*>(p), 2), 0); }

// A record as the media-file records give it.
struct Record {
  FcpFileInfo info{"clip", nullptr};
  // The channel count picks the kind of record: 0 makes a picture record with one video channel,
  // any other number a sound record without picture. For a picture record the tests pass 0 for
  // bits, rate and samples as well.
  Record(const char* path, int channels, int bits, float rate, double samples, Rational editRate, double frames) {
    info.setPath(path);
    // Just this one bit is cleared; the other flags that the constructor set stay as they are.
    info.flags &= ~FcpFileInfo::kOffline;
    info.audioChannels = channels;
    info.videoChannels = channels ? 0 : 1;
    info.setSampleSize(bits);
    info.setSampleRate(rate);
    info.sampleCount = samples;
    info.setRatePair(editRate);
    // The frame rate comes from the edit rate pair, and a pair with a zero denominator gives rate
    // 0 instead of a division by zero.
    info.setDuration(frames, editRate.denominator ? editRate.numerator / editRate.denominator : 0);
  }
};

// The "mob ..." line of omfcheck.py for a mob name.
std::string mobLine(const std::string& text, const std::string& name) {
  // The quotes are part of the search text, so 'Cut' doesn't match inside a longer mob name. Lines
  // of other kinds may quote the same name, hence the test that the line begins with "mob "; the
  // first such line wins.
  for (const std::string& l : omftest::linesWith(text, "'" + name + "'")) {
    if (l.rfind("mob ", 0) == 0) return l;
  }
  // An empty string means that no mob has this name, so a later search in the result finds
  // nothing.
  return "";
}

}  // namespace

// Tracks of a nominal 24 fps count at the media timecode's rate taken as
// NTSC on tapes and sources; a composition's own timecode keeps its rate;
// with media made by the export nothing is substituted.
TEST_F(OmfOperations, TrackRatesFollowTheMediaTimecode) {
  prefs().setMediaTcFps(prefs().getFileFormat(), 30);
  // The second pass adds both sound media bits, and everything else in the two passes is the same.
  // Each pass writes a file of its own name, so the second doesn't overwrite the first.
  for (uint32_t options : {kOptions, kOptions | OptAudioMedia | OptAudioEmbed}) {
    bool made = options & OptAudioMedia;
    SCOPED_TRACE(made ? "media made" : "media referenced");
    std::string path = file(made ? "rates-made.omf" : "rates.omf");
    std::string text;
    {
      TestWriter w(path, options);
      uintptr_t tape = 0, comp = 0, seq = 0, fill = 0, tc = 0, tapeTc = 0, slot = 0;
      ASSERT_EQ(w.CreateTapeMob(1, "Reel 1", nullptr, nullptr, &tape), 0);
      ASSERT_EQ(w.CreateCompositionMob("Cut", &comp, true, 0, 0), 0);
      ASSERT_EQ(w.CreateSequence(1, &seq), 0);
      ASSERT_EQ(w.CreateFiller(1, 100, &fill), 0);
      ASSERT_EQ(w.AppendComponent(seq, fill), 0);
      // This is slot 1 of kind 1, which the reader prints as V1. The kind 2 sequence put in slot 3
      // below comes out as A3, and timecode slots carry a T.
      ASSERT_EQ(w.AppendCompositionSlot(tape, {24, 1}, seq, 0, 1, &slot), 0);
      uint32_t id = 2;
      // The slot number goes in by pointer, so the call could change it. Slot 2 is free on the
      // tape, and the number must come back unchanged.
      ASSERT_EQ(w.AddTimecodeSlot(tape, {24, 1}, &id, 86400, false, 30, 100, &tapeTc), 0);
      EXPECT_EQ(id, 2u);
      id = 1;
      // The edit rate is the same 24/1 as on the tape, but this mob is a composition: its track
      // has to read 24/1 in both passes, even where the tape's tracks become 2997/100.
      ASSERT_EQ(w.AddTimecodeSlot(comp, {24, 1}, &id, 86400, false, 24, 100, &tc), 0);
      // Rates other than 24 stay.
      uintptr_t seq25 = 0, fill25 = 0;
      ASSERT_EQ(w.CreateSequence(2, &seq25), 0);
      ASSERT_EQ(w.CreateFiller(2, 100, &fill25), 0);
      ASSERT_EQ(w.AppendComponent(seq25, fill25), 0);
      ASSERT_EQ(w.AppendCompositionSlot(tape, {25, 1}, seq25, 0, 3, &slot), 0);
      // A null mob and a null segment are both refused with an error code. Neither call may leave
      // a slot 4 behind, which the comparison of the tape's whole track list below would show.
      EXPECT_EQ(w.AppendCompositionSlot(0, {25, 1}, seq25, 0, 4, &slot), OM_ERR_NULLOBJECT);
      EXPECT_EQ(w.AppendCompositionSlot(tape, {25, 1}, 0, 0, 4, &slot), OM_ERR_NULLOBJECT);
      // The file has to be closed before omfcheck.py reads it, and a failed close must not pass
      // unnoticed.
      EXPECT_EQ(w.close(), 0);
    }
    int status = -1;
    text = omftest::check("mobs", path, &status);
    ASSERT_EQ(status, 0) << text;
    // The media timecode of 30 taken as NTSC is 2997/100. It replaces 24/1 when media is
    // referenced; when the export makes the media, 24/1 stays.
    const char* tapeRate = made ? "24/1" : "2997/100";
    // The text from "tracks=" to the end of the line is compared as a whole, so a missing, extra
    // or reordered track fails as well as a wrong rate.
    EXPECT_EQ(mobLine(text, "Reel 1").substr(mobLine(text, "Reel 1").find("tracks=")),
              std::string("tracks=V1@") + tapeRate + ",T2@" + tapeRate + ",A3@25/1")
        << text;
    EXPECT_NE(mobLine(text, "Cut").find("tracks=T1@24/1"), std::string::npos) << text;
  }
}

// 48 frames at 24 fps on a timecode of 30: a clip of 60 frames inside a
// "Video Frame Mask" of 48; at 25 fps, or with media made, the plain clip.
TEST_F(OmfOperations, PulldownClipsOf24FpsSources) {
  prefs().setMediaTcFps(prefs().getFileFormat(), 30);
  std::string path = file("pulldown.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    Record video("/media/a.mov", 0, 0, 0.0f, 0, {24, 1}, 48);
    uintptr_t tape = 0, fileMob = 0, plain = 0, slot = 0;
    ASSERT_EQ(w.CreateTapeMob(1, "Reel 1", nullptr, nullptr, &tape), 0);
    // The tape gets a real track in slot 1, the slot that the reference below names. At 12960000
    // frames it is far longer than the reference's start of 1000 plus the clip.
    uintptr_t tapeSequence = 0, tapeFiller = 0, tapeSlot = 0;
    ASSERT_EQ(w.CreateSequence(1, &tapeSequence), 0);
    ASSERT_EQ(w.CreateFiller(1, 12960000, &tapeFiller), 0);
    ASSERT_EQ(w.AppendComponent(tapeSequence, tapeFiller), 0);
    ASSERT_EQ(w.AppendCompositionSlot(tape, {24, 1}, tapeSequence, 0, 1, &tapeSlot), 0);
    ASSERT_EQ(w.CreateFileMob(1, "JPEG", {24, 1}, &video.info, nullptr, &fileMob), 0);
    ASSERT_EQ(w.CreateFileMob(1, "JPEG", {25, 1}, &video.info, nullptr, &plain), 0);
    FcpSourceRef ref;
    ref.slotId = 1;
    ref.start = 1000;
    // A missing reference is refused. The same mob and slot number are used again in the next
    // call, which must succeed, so the refusal may not leave a half-made slot 1.
    EXPECT_EQ(w.CreatePulldownSourceClip(fileMob, tape, 1, 48, nullptr, {24, 1}, 0, 1, &slot), OM_ERR_NULLOBJECT);
    // The clip's length is converted to the timecode's rate: 48 frames at 24 fps last 2 seconds,
    // and 2 seconds at 30 fps are 60 frames. The effect around the clip keeps the 48 frames that
    // the file mob counts.
    ASSERT_EQ(w.CreatePulldownSourceClip(fileMob, tape, 1, 48, &ref, {24, 1}, 0, 1, &slot), 0);
    ASSERT_NE(slot, 0u);
    ASSERT_EQ(w.NameSlot(slot, 1, 1), 0);
    // The same tape, reference and length at 25 fps: the rate alone decides that this clip gets no
    // pulldown.
    ASSERT_EQ(w.CreatePulldownSourceClip(plain, tape, 1, 48, &ref, {25, 1}, 0, 1, &slot), 0);
    text = w.closeAndDump();
  }
  // This counts effect definitions, not uses of the effect. Which clip is wrapped, and with what
  // lengths, is held by the golden dump at the end of the test.
  EXPECT_EQ(omftest::count(text, "OMFI:EDEF:EffectID (omfi:UniqueName) = \"omfi:effect:VideoFrameMask\""), 1);
  EXPECT_NE(text.find("OMFI:EDEF:EffectName (omfi:String) = \"Video Frame Mask\""), std::string::npos);
  EXPECT_NE(text.find("OMFI:EDEF:EffectDescription (omfi:String) = \"30 to 24 fps\""), std::string::npos);
  EXPECT_NE(text.find("OMFI:EDEF:isTimeWarp (omfi:Boolean) = 1"), std::string::npos);
  EXPECT_TRUE(matchesGolden(omftest::stableDump(text), "writers/omf-pulldown.dump.txt"));
}

// The constant values by type; colour floats come as alpha, red, green,
// blue and go as red, green, blue, alpha; colour bytes have no OMF constant.
TEST_F(OmfOperations, ConstantValuesByType) {
  std::string path = file("constants.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    uintptr_t def = 0, effect = 0;
    // The definition comes first because the operation group is made from its handle; both calls
    // name the effect by the same identifier.
    ASSERT_EQ(w.LookupOperationDef("omfi:effect:Test", "Test", "A test", false, 1, nullptr, &def), 0);
    ASSERT_EQ(w.CreateOperationGroup(10, "omfi:effect:Test", 1, def, &effect), 0);
    // Wraps raw bytes in a value record and hands it to the writer as one argument of the effect.
    // The type number tells the writer how to read the bytes, so size must match the type and fit
    // in the record's value buffer.
    auto constant = [&](int type, const void* bytes, size_t size, int argument) {
      FcpValueRecord v;
      v.valueType = type;
      std::memcpy(v.value, bytes, size);
      v.valueSize = int32_t(size);
      EXPECT_EQ(w.CreateConstantValue(effect, &v, 0, argument, 10.7), 0);
    };
    // The four values differ from one another, so a channel written in the wrong place shows up in
    // the bytes checked below.
    const float color[4] = {1.0f, 0.5f, 0.25f, 0.75f};  // alpha, red, green, blue
    constant(10, color, sizeof color, 1);
    const uint8_t bytes[4] = {255, 10, 20, 30};
    // The lambda expects 0 here too: a value that OMF cannot hold is skipped without an error, and
    // the check on ArgID 2 below shows that nothing was written for it.
    constant(9, bytes, sizeof bytes, 2);
    const int32_t number = 42;
    constant(3, &number, sizeof number, 3);
    const double half = 0.5;
    constant(5, &half, sizeof half, 4);
    const float point[2] = {0.25f, -0.5f};
    constant(8, point, sizeof point, 5);
    const char* name = "abc";
    FcpValueRecord s;
    s.valueType = 4;
    // For text the record holds the pointer itself, not the characters, so the address of name is
    // what gets copied. The string must stay alive until the call returns, and valueSize is its
    // length of 3 without the closing zero.
    std::memcpy(s.value, &name, sizeof name);
    s.valueSize = 3;
    EXPECT_EQ(w.CreateConstantValue(effect, &s, 0, 6, 10.0), 0);
    uintptr_t comp = 0, slot = 0;
    ASSERT_EQ(w.CreateCompositionMob("Cut", &comp, true, 0, 0), 0);
    ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, effect, 0, 1, 2, 1, &slot), 0);
    text = w.closeAndDump();
  }
  // Red 5/10, green 25/100, blue 75/100, alpha 1/1, each (numerator,
  // denominator) little-endian.
  EXPECT_NE(text.find("050000000a00000019000000640000004b000000640000000100000001000000"), std::string::npos)
      << text;
  // The newline closes the search text, so an argument number that merely starts with 2, such as
  // 20, would not be counted.
  EXPECT_EQ(omftest::count(text, "OMFI:ESLT:ArgID (omfi:ArgIDType) = 2\n"), 0) << "colour bytes have no value";
  EXPECT_TRUE(matchesGolden(omftest::stableDump(text), "writers/omf-constants.dump.txt"));
}

// A sequence or a nest wrapped as a sub-master: a nest of 2 slots becomes
// one of 4 (a reference, the two slots, the effect) whose effect's
// arguments -1 to -3 refer to slots 3, 2 and 1.
TEST_F(OmfOperations, SubmastersOfSequencesAndNests) {
  std::string path = file("submaster.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    uintptr_t comp = 0, nest = 0, a = 0, b = 0, fa = 0, fb = 0, wrapped = 0, slot = 0;
    ASSERT_EQ(w.CreateCompositionMob("Cut", &comp, true, 0, 0), 0);
    ASSERT_EQ(w.CreateNestedScope(&nest, "Picture", 50, 1), 0);
    // Each pass makes one sequence with a filler as long as the nest, 50, and appends it. The
    // order of the two passes is the order of the nest's slots.
    for (uintptr_t* seq : {&a, &b}) {
      uintptr_t* filler = seq == &a ? &fa : &fb;
      ASSERT_EQ(w.CreateSequence(1, seq), 0);
      ASSERT_EQ(w.CreateFiller(1, 50, filler), 0);
      ASSERT_EQ(w.AppendComponent(*seq, *filler), 0);
      ASSERT_EQ(w.AppendNestedScopeSegment(nest, *seq), 0);
    }
    // The result is a new handle, and from here on that one goes into the composition instead of
    // the nest. In the wrapped nest of 4 slots, an argument of the effect refers to slot 4 plus
    // its own number: -1 gives 3, -2 gives 2 and -3 gives 1, while slot 4 holds the effect itself.
    ASSERT_EQ(w.WrapInSubmaster(nest, &wrapped), 0);
    ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, wrapped, 0, 1, 2, 1, &slot), 0);
    uintptr_t single = 0, filler = 0, wrappedSequence = 0;
    ASSERT_EQ(w.CreateSequence(1, &single), 0);
    ASSERT_EQ(w.CreateFiller(1, 30, &filler), 0);
    ASSERT_EQ(w.AppendComponent(single, filler), 0);
    ASSERT_EQ(w.WrapInSubmaster(single, &wrappedSequence), 0);
    ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, wrappedSequence, 0, 1, 3, 1, &slot), 0);
    text = w.closeAndDump();
  }
  // One effect for the wrapped nest and one for the wrapped sequence.
  EXPECT_EQ(omftest::count(text, "OMFI:EFFE:AvidPrivateEffectID (omfi:String) = \"EFF_SUBMASTER\""), 2);
  EXPECT_TRUE(matchesGolden(omftest::stableDump(text), "writers/omf-submaster.dump.txt"));
}

// Attributes are added once per name, the whole name compared; a clip's
// private properties go with its clone whole; comment integers are an
// Int32Array.
TEST_F(OmfOperations, AttributesAndPrivateClipProperties) {
  std::string path = file("attributes.omf");
  std::string text;
  // Both names are 71 characters long and differ in the last one alone. A comparison that stopped
  // at a shorter prefix would take them for the same attribute and drop the second.
  const std::string longA = std::string(70, 'n') + "A";
  const std::string longB = std::string(70, 'n') + "B";
  // Long enough that a shortened copy would fail the comparison with info1 below.
  const std::string comment(200, 'c');
  {
    TestWriter w(path, kOptions);
    uintptr_t master = 0, comp = 0, clip = 0, clone = 0, seq = 0, slot = 0;
    ASSERT_EQ(w.CreateMasterMob("Clip", nullptr, &master, false), 0);
    ASSERT_EQ(w.CreateCompositionMob("Cut", &comp, true, 0, 0), 0);
    // Five calls, of which two repeat a name. The repeats still return 0, but three attributes are
    // left, and each name is counted once below.
    for (const std::string& name : {std::string("Comments"), std::string("Comments"), longA, longA, longB}) {
      EXPECT_EQ(w.AddAttribute(master, name.c_str(), "text"), 0) << name;
    }
    ASSERT_EQ(w.SetStartEndAttributes(comp, 10, 20), 0);
    FcpSourceRef ref;
    ref.slotId = 1;
    ASSERT_EQ(w.CreateSourceClip(1, 25, &ref, 0, &clip), 0);
    const int32_t info[3] = {1, 2, 3};
    ASSERT_EQ(w.SetClipCommentInfo(clip, comment.c_str(), 12, info), 0);
    const int32_t color[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(w.SetInt32ArrayProperty(clip, FcpOmfExport::PrivateProperty(FcpOmfExport::kWordClipColor), color), 0);
    // The clone is taken after the private properties were set, since it copies what the clip has
    // at that moment. This is why each of those properties is expected twice in the dump, once for
    // either clip.
    ASSERT_EQ(w.CloneSourceClip(clip, 12, &clone), 0);
    ASSERT_EQ(w.CreateSequence(1, &seq), 0);
    ASSERT_EQ(w.AppendComponent(seq, clip), 0);
    ASSERT_EQ(w.AppendComponent(seq, clone), 0);
    ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, seq, 0, 1, 2, 1, &slot), 0);
    ASSERT_EQ(w.SetCompositionStartEnd(comp, 5, 37), 0);
    ASSERT_EQ(w.SetCompositionRaster(comp, 1920, 1080, 1, 1, true), 0);
    // A clone counts as a source clip just like the one it was made from.
    EXPECT_EQ(w.sourceClipCount, 2u);
    text = w.closeAndDump();
  }
  EXPECT_EQ(omftest::count(text, "OMFI:ATTB:Name (omfi:String) = \"Comments\""), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:ATTB:Name (omfi:String) = \"" + longA + "\""), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:ATTB:Name (omfi:String) = \"" + longB + "\""), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:SCLP:info2 (omfi:Int32Array) = [1, 2, 3]"), 2) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:SCLP:info1 (omfi:String) = \"" + comment + "\""), 2) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:SCLP:color (omfi:Int32Array) = [1, 2, 3, 4, 5, 6, 7, 8]"), 2) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:SCLP:slide (omfi:Int32) = 2"), 2) << text;
  EXPECT_TRUE(matchesGolden(omftest::stableDump(text), "writers/omf-attributes.dump.txt"));
}

// The WAVE summary of 16-bit mono at 48000 Hz with 48000 samples, the
// AIFC summary of 24-bit mono at 44100 Hz, byte by byte.
TEST(OmfSummaries, WaveAndAifcHeaders) {
  // The summary is 4096 bytes long and ends with the header of the data chunk; no samples follow
  // in it.
  uint8_t wave[4096];
  FcpOmfExport::WaveSummary(1, 16, 48000, 48000, wave);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave), 4), "RIFF");
  // The RIFF size is the 4096 bytes of the summary less the first 8. The 96000 bytes of sound are
  // not included; the size of the data chunk gives them.
  EXPECT_EQ(le32(wave + 4), 4088u);
  // The format fields: tag 1 (PCM), 1 channel, 48000 samples a second, 48000 * 2 = 96000 bytes a
  // second, 2 bytes a sample frame and 16 bits a sample.
  EXPECT_EQ(le16(wave + 20), 1u);
  EXPECT_EQ(le16(wave + 22), 1u);
  EXPECT_EQ(le32(wave + 24), 48000u);
  EXPECT_EQ(le32(wave + 28), 96000u);
  EXPECT_EQ(le16(wave + 32), 2u);
  EXPECT_EQ(le16(wave + 34), 16u);
  // The chunks must join without a gap. The body of bext starts at 44 and its 602 bytes end at
  // 646, where fill begins; the body of fill starts at 654 and its 3434 bytes end at 4088, where
  // data begins.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave + 36), 4), "bext");
  EXPECT_EQ(le32(wave + 40), 602u);
  for (int i = 44; i < 646; ++i) ASSERT_EQ(wave[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave + 646), 4), "fill");
  EXPECT_EQ(le32(wave + 650), 3434u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave + 4088), 4), "data");
  // 48000 samples of 2 bytes each.
  EXPECT_EQ(le32(wave + 4092), 96000u);

  uint8_t aifc[58];
  FcpOmfExport::AifcSummary(1, 24, 44100, 1000, aifc);
  // The sizes follow from the 58 bytes: 0x32 is 50, all but the first 8, and 0x26 is 38, what is
  // left after the first 20. The literal is split after \x32 because the A of AIFC is a hex digit
  // and would be read as part of the escape. The length 20 is given because the text contains zero
  // bytes.
  EXPECT_EQ(hex(aifc, 20), hex(reinterpret_cast<const uint8_t*>("FORM\0\0\0\x32" "AIFCCOMM\0\0\0\x26"), 20));
  EXPECT_EQ(be16(aifc + 20), 1u);
  EXPECT_EQ(be32(aifc + 22), 1000u);
  EXPECT_EQ(be16(aifc + 26), 24u);
  // The rate is an 80-bit extended float. Its exponent 0x400e is 16383 + 15, and the mantissa
  // begins with 0xac44, which is 44100 with its top bit already set.
  EXPECT_EQ(hex(aifc + 28, 10), "400eac44000000000000");  // 44100.0
  EXPECT_EQ(std::string(reinterpret_cast<char*>(aifc + 38), 4), "NONE");
  // The compression name is a Pascal string: a length byte, then 14 characters up to offset 57.
  // That makes 15 bytes, an odd number, and one more byte brings the summary to 58.
  EXPECT_EQ(aifc[42], 14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(aifc + 43), 14), "Not compressed");
  // One builder for the AAF and OMF descriptors.
  uint8_t aaf[58];
  // The same arguments as for the OMF call above, so any difference between the two writers'
  // summaries fails here.
  FcpAafExport::AifcSummary(1, 24, 44100, 1000, aaf);
  EXPECT_EQ(hex(aaf, 58), hex(aifc, 58));
}

// Sound file mobs: codec, rate (32000 Hz described as 48000 when no media
// is made), length and summary; picture file mobs: the resolution of their
// rate.
TEST_F(OmfOperations, FileMobsDescribeTheirMedia) {
  std::string path = file("filemobs.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    Record sound48("/media/a.wav", 1, 16, 48000.0f, 48000, {25, 1}, 25);
    Record sound32("/media/b.wav", 1, 24, 32000.0f, 32000, {25, 1}, 25);
    Record video25("/media/c.mov", 0, 0, 0.0f, 0, {25, 1}, 250);
    Record video23("/media/d.mov", 0, 0, 0.0f, 0, {23976, 1000}, 240);
    // Kind 2 is sound and kind 1 is picture. The records are held by pointer, so they have to
    // outlive the loop.
    struct Made {
      uint32_t kind;
      Rational rate;
      Record* record;
    } made[] = {{2, {25, 1}, &sound48}, {2, {25, 1}, &sound32}, {1, {25, 1}, &video25}, {1, {23976, 1000}, &video23}};
    for (const Made& m : made) {
      uintptr_t mob = 0, slot = 0;
      ASSERT_EQ(w.CreateFileMob(m.kind, "AIFC", m.rate, &m.record->info, nullptr, &mob), 0);
      FcpSourceRef ref;
      ASSERT_EQ(w.CreatePulldownSourceClip(mob, 0, m.kind, 25, &ref, m.rate, 0, 1, &slot), 0);
    }
    text = w.closeAndDump();
  }
  // Two mobs have this rate: the one recorded at 48000 Hz and the one at 32000 Hz that is
  // described as 48000.
  EXPECT_EQ(omftest::count(text, "OMFI:MDFL:SampleRate (omfi:Rational) = 48000/1"), 2) << text;
  // The length is not converted along with the rate: the 32000 Hz sound keeps its own count of
  // 32000 samples.
  EXPECT_EQ(omftest::count(text, "OMFI:MDFL:Length (omfi:Length32) = 32000"), 1) << text;
  // The two picture records differ in rate and length, and each rate gets a resolution number of
  // its own.
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:DIDResolutionID (omfi:Int32) = 140"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:DIDResolutionID (omfi:Int32) = 143"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:ImageAspectRatio (omfi:Rational) = 4/3"), 2) << text;
  // The 32000 Hz record's summary says 48000 too.
  uint8_t aifc[58];
  // The expected summary is built with the substituted rate and the unchanged sample count, then
  // looked for as hex digits, the form in which the dump prints it.
  FcpOmfExport::AifcSummary(1, 24, 48000, 32000, aifc);
  EXPECT_NE(text.find(hex(aifc, 58)), std::string::npos) << text;
  EXPECT_TRUE(matchesGolden(omftest::stableDump(text), "writers/omf-filemobs.dump.txt"));
}

// A locator names the file's volume, folder and leaf; a file of a media
// kind an OMF reader opens itself (".wav", ".aif", ".omf") is OMF media, any
// other is foreign; a file that is not there is not located.
TEST_F(OmfOperations, MediaLocatorsOfExistingFiles) {
  // This name becomes the volume part of the locators, the "Media:" in the lines expected below.
  setSettingBootVolumeName("Media");
  std::string folder = file("Clips");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The files must exist to be located, but a single byte is enough: a.wav counts as OMF media by
  // its name, not by its content.
  for (const char* name : {"a.wav", "b.mxf"}) std::ofstream(folder + "/" + name) << "x";
  std::string path = file("locators.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    Record sound("/media/a.wav", 1, 16, 48000.0f, 48000, {25, 1}, 25);
    uintptr_t mobs[3] = {};
    for (uintptr_t& mob : mobs) {
      uintptr_t slot = 0;
      FcpSourceRef ref;
      ASSERT_EQ(w.CreateFileMob(2, "AIFC", {25, 1}, &sound.info, nullptr, &mob), 0);
      ASSERT_EQ(w.CreatePulldownSourceClip(mob, 0, 2, 25, &ref, {25, 1}, 0, 1, &slot), 0);
    }
    // A missing file gives -43 and leaves no locator, so the next call starts on a mob without
    // one.
    EXPECT_EQ(w.SetMediaLocator(mobs[0], (folder + "/missing.wav").c_str()), -43);
    EXPECT_EQ(w.SetMediaLocator(mobs[0], (folder + "/a.wav").c_str()), 0);
    EXPECT_EQ(w.SetMediaLocator(mobs[1], (folder + "/b.mxf").c_str()), 0);
    // A locator that is there is rewritten.
    EXPECT_EQ(w.SetMediaLocator(mobs[1], (folder + "/b.mxf").c_str()), 0);
    // A sound file without its OMF container is located as foreign media.
    EXPECT_EQ(w.LocateMedia(mobs[2], (folder + "/a.wav").c_str(), false), 0);
    text = w.closeAndDump();
  }
  int status = -1;
  std::string located = omftest::check("locators", path, &status);
  EXPECT_EQ(status, 0) << located;
  std::vector<std::string> lines = omftest::linesWith(located, "locator ");
  // Five calls leave three locators: the missing file adds none, and the repeated call for b.mxf
  // replaces the one already there.
  ASSERT_EQ(lines.size(), 3u) << located;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The folder is identified by its inode number, cut to 31 bits so that it fits a signed 32-bit
  // value. It differs from run to run and so has to be read from the folder itself.
  std::string dir = std::to_string(st.st_ino & 0x7FFFFFFF);
  // A multiset, because the order of the reader's lines doesn't matter but a locator that appears
  // twice does. The part before the volume name is cut off each line first.
  std::multiset<std::string> seen;
  for (const std::string& l : lines) seen.insert(l.substr(l.find(" Media:")));
  std::multiset<std::string> wanted = {" Media:a.wav dir=" + dir + " omfi=1", " Media:b.mxf dir=" + dir + " omfi=0",
                                       " Media:a.wav dir=" + dir + " omfi=0"};
  EXPECT_EQ(seen, wanted) << located;
}

// Picture descriptor values: display and sampled sizes fall back to the
// stored ones and are left out when both are 0; the getter answers an
// empty record.
TEST_F(OmfOperations, PictureDescriptorValues) {
  std::string path = file("cdci.omf");
  std::string text;
  {
    TestWriter w(path, kOptions);
    Record video("/media/c.mov", 0, 0, 0.0f, 0, {25, 1}, 250);
    uintptr_t full = 0, empty = 0;
    ASSERT_EQ(w.CreateFileMob(1, "JPEG", {25, 1}, &video.info, nullptr, &full), 0);
    ASSERT_EQ(w.CreateFileMob(1, "JPEG", {25, 1}, &video.info, nullptr, &empty), 0);
    FcpCdciSettings s;
    // Five bytes, so that the closing zero is copied along with the four characters.
    std::memcpy(s.compression, "AVdv", 5);
    // Of the display and sampled sizes, displayWidth alone is set. DisplayHeight therefore falls
    // back to the stored 1080, DisplayWidth keeps its 1888, and the sampled size is taken from the
    // stored one.
    s.storedHeight = 1080;
    s.storedWidth = 1920;
    s.displayWidth = 1888;
    s.frameLayout = 2;
    s.videoLineMap[0] = 21;
    s.videoLineMap[1] = 584;
    s.imageAspectNumerator = 16;
    s.imageAspectDenominator = 9;
    s.resolutionId = 1242;
    s.frameSampleSize = 606208;
    s.blackReferenceLevel = 16;
    s.whiteReferenceLevel = 235;
    EXPECT_EQ(w.SetCDCIDescriptorSettings(full, &s), 0);
    FcpCdciSettings none;
    // Settings without any size are accepted and return 0; the sizes are simply left out of this
    // mob's descriptor.
    EXPECT_EQ(w.SetCDCIDescriptorSettings(empty, &none), 0);
    FcpCdciSettings got;
    // A value that cannot be mistaken for an answer: the getter has to overwrite it with 0,
    // although the mob was given a stored height of 1080 just before.
    got.storedHeight = 7;
    EXPECT_EQ(w.GetCDCIDescriptorSettings(full, &got), 0);
    EXPECT_EQ(got.storedHeight, 0);
    text = w.closeAndDump();
  }
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:DisplayHeight (omfi:Int32) = 1080"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:DisplayWidth (omfi:Int32) = 1888"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:SampledHeight (omfi:Int32) = 1080"), 1) << text;
  // The search text has no value, so it would count the property with any value. One match means
  // that the mob with empty settings has no DisplayHeight at all, not even a 0; SampledWidth is
  // checked in the same way.
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:DisplayHeight"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:SampledWidth"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:VideoLineMap (omfi:Int32Array) = [21, 584]"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:ImageAspectRatio (omfi:Rational) = 16/9"), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:DIDD:Compression (omfi:String) = \"AVdv\""), 1) << text;
  EXPECT_EQ(omftest::count(text, "OMFI:CDCI:WhiteReferenceLevel (omfi:UInt32) = 235"), 1) << text;
}
