// A 2.x composition scripted through the toolkit's calls, as the OMF writer makes one:
// it reads back whole with every check of the independent reader passing, its dump is
// golden, and its embedded audio gives ffmpeg and sox exactly the samples written.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "OmfTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

// Reads in binary mode, so the samples compare byte for byte. A file that cannot be opened gives
// an empty string, which then fails the comparison with the tone's bytes instead of throwing.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Samples of a test tone: 16-bit ones in host order, 24-bit ones big-endian; and the bytes
// a reader must get back (big-endian, as AIFC stores them).
struct Tone {
  std::vector<int16_t> s16;
  std::vector<uint8_t> s24;
  std::string be16, be24;
  // Builds the same n samples in the two widths, with what a reader must give back for each.
  // Nothing is random, so every run writes the same audio.
  explicit Tone(int n) {
    for (int i = 0; i < n; ++i) {
      // The sine stays within 0.6 and the added pattern within 0.025, so scaling to 16 or 24 bits
      // cannot overflow. The pattern varies the low bits too. Sample 0 is (0 - 50) / 2000 =
      // -0.025, which gives -819 in 16 bits and -209715 in 24.
      double v = std::sin(i * 0.05) * 0.6 + ((i * 7919) % 101 - 50) / 2000.0;
      int16_t a = static_cast<int16_t>(std::lround(v * 32767));
      int32_t b = static_cast<int32_t>(std::lround(v * 8388607));
      s16.push_back(a);
      // Shifts pick the high byte first whatever the host's order is: sample 0, -819, becomes FC
      // CD.
      be16 += char(uint16_t(a) >> 8);
      be16 += char(uint16_t(a) & 0xFF);
      // Keeps the low 24 bits of the two's complement value, high byte first: -209715 becomes FC
      // CC CD.
      uint8_t c[3] = {uint8_t(uint32_t(b) >> 16), uint8_t(uint32_t(b) >> 8), uint8_t(b)};
      // The 24-bit input is already big-endian, so s24 and be24 hold the same bytes and must pass
      // through the toolkit unchanged, while s16 goes in as native integers and has to come out as
      // be16.
      s24.insert(s24.end(), c, c + 3);
      be24.append(reinterpret_cast<const char*>(c), 3);
    }
  }
};

// The open file with the kinds and property codes that the helpers below write with.
// writeComposition must fill these fields before it calls a helper. Helpers that return a value
// check with EXPECT, since gtest's ASSERT works only in functions returning void.
struct Script {
  omfHdl_t file = nullptr;
  omfDDefObj_t picture = nullptr, sound = nullptr, timecode = nullptr;
  // Codes handed out by OmfRegisterProperty; 0 until the registration has run.
  omfProperty_t appCode = 0, clipName = 0, privateEffect = 0, pathName = 0;

  // Makes a source clip that points to a track of another mob by that mob's identity. With a null
  // mob the zeroed sourceID stays, which ends the chain of sources: the tape's sound and the
  // movie's picture are made so, as nothing lies behind them.
  omfSegObj_t clip(omfDDefObj_t kind, omfLength_t length, omfMobObj_t mob, omfTrackID_t track, omfPosition_t start) {
    omfSourceRef_t src{};
    if (mob) {
      EXPECT_EQ(OM_ERR_NONE, OmfMobGetIdentity(file, mob, &src.sourceID));
    }
    src.sourceTrackID = track;
    src.startTime = start;
    omfSegObj_t c = nullptr;
    EXPECT_EQ(OM_ERR_NONE, OmfSourceClipNew(file, kind, length, src, &c));
    return c;
  }

  // Makes a constant of a kind named by string. The kind is looked up first and defined only if
  // the file lacks it, because defining a kind twice is refused; a later constant of the same kind
  // takes the definition already there. size counts bytes, not elements.
  omfSegObj_t constant(const char* kind, omfLength_t length, const void* bytes, int64_t size) {
    omfDDefObj_t k = nullptr;
    if (OmfDatakindLookup(file, kind, &k) != OM_ERR_NONE) {
      EXPECT_EQ(OM_ERR_NONE, OmfDatakindNew(file, kind, &k));
    }
    omfSegObj_t c = nullptr;
    EXPECT_EQ(OM_ERR_NONE, OmfConstantValueNew(file, k, length, size, bytes, &c));
    return c;
  }

  // Builds the timecode object property by property through the general write calls. start is a
  // frame count, not a time of day: one hour is 90000 at 25 fps, and 107892 in 30 fps drop-frame,
  // which skips 108 frame numbers an hour (108000 - 108).
  omfSegObj_t timecodeClip(omfLength_t length, omfPosition_t start, uint16_t fps, bool drop) {
    omfObject_t tc = nullptr;
    EXPECT_EQ(OM_ERR_NONE, OmfObjectNew(file, "TCCP", &tc));
    EXPECT_EQ(OM_ERR_NONE, OmfWriteObjRef(file, tc, kOmfProp_CPNT_DataKind, timecode));
    EXPECT_EQ(OM_ERR_NONE, OmfWriteLength(file, tc, kOmfProp_CPNT_Length, length));
    EXPECT_EQ(OM_ERR_NONE, OmfWritePosition(file, tc, kOmfProp_TCCP_Start, start));
    EXPECT_EQ(OM_ERR_NONE, OmfWriteUInt16(file, tc, kOmfProp_TCCP_FPS, fps));
    EXPECT_EQ(OM_ERR_NONE, OmfWriteBoolean(file, tc, kOmfProp_TCCP_Drop, drop));
    return tc;
  }

  // Makes a 48 kHz file mob whose only track, number 1, takes 96000 samples from track 2 of the
  // tape. That track has to be there before a master mob can refer to it, since
  // OmfMasterMobAddTrack refuses a file track it cannot find.
  omfMobObj_t audioFileMob(const char* name, const char* codec, omfMobObj_t tape) {
    omfMobObj_t m = nullptr;
    EXPECT_EQ(OM_ERR_NONE, OmfFileMobNew(file, name, omfRational_t{48000, 1}, codec, &m));
    EXPECT_EQ(OM_ERR_NONE, OmfWriteInt32(file, m, appCode, 0));
    EXPECT_EQ(OM_ERR_NONE,
              OmfMobAppendTrack(file, m, omfRational_t{48000, 1}, clip(sound, 96000, tape, 2, 0), 0, 1, nullptr, nullptr));
    return m;
  }

  // Embeds the tone as mono audio for one master track and its file mob, from the create call to
  // the close. A failed ASSERT leaves only this function; the caller goes on.
  void media(omfMobObj_t master, omfTrackID_t track, omfMobObj_t fileMob, int bits, const Tone& tone) {
    omfMediaHdl_t m = nullptr;
    ASSERT_EQ(OM_ERR_NONE, OmfMediaCreate(file, master, track, fileMob, omfRational_t{48000, 1},
                                          kToolkitCompressionDisable, bits, 1, &m));
    const size_t n = tone.s16.size();
    // 48000 samples make four full blocks and a last one of 7972, so the write calls end at uneven
    // places and the samples must still join without a gap.
    for (size_t at = 0; at < n; at += 10007) {  // blocks of an odd size
      size_t count = std::min<size_t>(10007, n - at);
      if (bits == 16) {
        ASSERT_EQ(OM_ERR_NONE, OmfMediaWriteSamples(m, int64_t(count), &tone.s16[at], count * 2));
      } else {
        // s24 is indexed by byte, so sample number at starts at at * 3, whereas s16 above is
        // indexed by sample.
        ASSERT_EQ(OM_ERR_NONE, OmfMediaWriteSamples(m, int64_t(count), &tone.s24[at * 3], count * 3));
      }
    }
    ASSERT_EQ(OM_ERR_NONE, OmfMediaClose(m));
    // Closing must also make the handle unknown to the toolkit.
    EXPECT_FALSE(OmfIsMediaHandle(m));
  }
};

// Registers the private class and properties, creates the file, then builds the mobs from the
// source upwards: tape, file mobs, master, movie and composition. The order matters because a clip
// stores the identity of the mob it refers to, so that mob must already exist. Closing the file at
// the end is what puts it at its path.
void writeComposition(omfSessionHdl_t session, const std::string& path, const Tone& tone) {
  Script s;
  // Registered here because the movie below takes GMFL as the class of its media description.
  OMF_OK(OmfRegisterClass(session, "GMFL", kOmfClassKindObject, kOmfValid2x, "MDFL"));
  OMF_OK(OmfRegisterProperty(session, kOmfValid2x, "AppCode", "MOBJ", kOmfType_Int32, true, &s.appCode));
  OMF_OK(OmfRegisterProperty(session, kOmfValid2x, "name", "SCLP", kOmfType_String, true, &s.clipName));
  OMF_OK(OmfRegisterProperty(session, kOmfValid2x, "AvidPrivateEffectID", "EFFE", kOmfType_String, true,
                             &s.privateEffect));
  OMF_OK(OmfRegisterProperty(session, kOmfValid2x, "PathName", "MACL", kOmfType_String, true, &s.pathName));
  OMF_OK(OmfFileCreate(path.c_str(), session, kOmfRev2x, &s.file));
  omfHdl_t f = s.file;
  // A kind is found by its full name or by the short one, as with Timecode two lines down.
  OMF_OK(OmfDatakindLookup(f, "omfi:data:Picture", &s.picture));
  OMF_OK(OmfDatakindLookup(f, "omfi:data:Sound", &s.sound));
  OMF_OK(OmfDatakindLookup(f, "Timecode", &s.timecode));

  // A tape with timecode, two AIFC file mobs and a WAVE file mob whose tracks come from it.
  omfMobObj_t tape;
  OMF_OK(OmfTapeMobNew(f, "Tape 001", &tape));
  OMF_OK(OmfWriteInt32(f, tape, s.appCode, 0));
  omfTrackID_t tcTrack = 3;
  // The edit rate is 29.97 while the timecode counts 30 frames with drop. The start, 107892, is
  // one hour. The track gets number 3 because the file mobs' clips expect the tape's sound on
  // track 2.
  OMF_OK(OmfMobAppendTrack(f, tape, omfRational_t{2997, 100}, s.timecodeClip(108000, 107892, 30, true), 0, tcTrack,
                           nullptr, nullptr));
  OMF_OK(OmfMobAppendTrack(f, tape, omfRational_t{48000, 1}, s.clip(s.sound, 5760000, nullptr, 0, 0), 0, 2, nullptr,
                           nullptr));
  omfMobObj_t aifc16 = s.audioFileMob("Audio file", "AIFC", tape);
  omfMobObj_t aifc24 = s.audioFileMob("Audio file", "AIFC", tape);
  // The WAVE mob gets no embedded samples, as the toolkit refuses to create media for that codec;
  // it only carries a locator to a file outside.
  omfMobObj_t wave = s.audioFileMob("Audio file", "WAVE", tape);
  omfObject_t desc;
  OMF_OK(OmfMobGetMediaDescription(f, wave, &desc));
  OMF_OK(OmfMobAddMacLocator(f, wave, kForeignMedia, "Media", 0, "a.wav"));

  // A master mob over the three file mobs, embedded 16- and 24-bit audio in the first two.
  omfMobObj_t master;
  OMF_OK(OmfMasterMobNew(f, "Interview", false, &master));
  OMF_OK(OmfWriteInt32(f, master, s.appCode, 7));
  OMF_OK(OmfMasterMobAddTrack(f, master, s.sound, 1, "A1", aifc16, 1, nullptr));
  OMF_OK(OmfMasterMobAddTrack(f, master, s.sound, 2, nullptr, aifc24, 1, nullptr));
  omfTrackObj_t track;
  // Only this track's handle is kept, for the physical number set on the next line.
  OMF_OK(OmfMasterMobAddTrack(f, master, s.sound, 3, nullptr, wave, 1, &track));
  OMF_OK(OmfTrackSetPhysicalNum(f, track, 3));
  // The order of these two calls decides the names of the extracted files: the 16-bit audio is
  // media-1 and the 24-bit audio media-2.
  s.media(master, 1, aifc16, 16, tone);
  s.media(master, 2, aifc24, 24, tone);

  // An imported movie: a GMFL source mob with a Mac locator.
  omfMobObj_t movie;
  OMF_OK(OmfSourceMobNew(f, "clip.mov", "GMFL", kOmfPhysTape, &movie));
  // (A fixed folder id: the one of the test's folder changes from run to run.)
  OMF_OK(OmfMobAddMacLocator(f, movie, kForeignMedia, "Macintosh HD", 1234, "clip.mov"));
  omfObject_t gmfl, loc;
  OMF_OK(OmfMobGetMediaDescription(f, movie, &gmfl));
  // Array elements count from 1, so this fetches the locator just added, to give it the private
  // path name.
  OMF_OK(OmfReadObjRefArray(f, gmfl, kOmfProp_MDES_Locator, 1, &loc));
  OMF_OK(OmfWriteString(f, loc, s.pathName, kOmfType_String, "Path name not specified"));
  // The movie has 250 frames, which covers the furthest use made of it below, frames 100 to 150.
  OMF_OK(OmfMobAppendTrack(f, movie, omfRational_t{25, 1}, s.clip(s.picture, 250, nullptr, 0, 0), 0, 1, nullptr,
                           nullptr));

  // The composition.
  omfMobObj_t comp;
  OMF_OK(OmfCompositionMobNew(f, "Scripted", true, &comp));
  OMF_OK(OmfWriteInt32(f, comp, s.appCode, 0));
  OMF_OK(OmfAddIntAttribute(f, comp, "_START", 0));
  OMF_OK(OmfAddStringAttribute(f, comp, "_COMMENT", "scripted"));

  // V1: clip, a dissolve of 10 with a varying level, clip, filler.
  omfSegObj_t v1;
  OMF_OK(OmfSequenceNew(f, s.picture, &v1));
  omfSegObj_t first = s.clip(s.picture, 50, movie, 1, 10);
  OMF_OK(OmfWriteString(f, first, s.clipName, kOmfType_String, "first"));
  OMF_OK(OmfAddStringAttribute(f, first, "comment", "cut here"));
  OMF_OK(OmfSequenceAppend(f, v1, first));
  omfEDefObj_t dissolveDef;
  // A new file has no such definition yet, so the lookup must fail before the next call makes one.
  EXPECT_EQ(OM_ERR_DEF_NOT_FOUND, OmfEffectDefLookup(f, "omfi:effect:SimpleVideoDissolve", &dissolveDef));
  OMF_OK(OmfEffectDefNew(f, "SimpleVideoDissolve", "Dissolve", "Blend", nullptr, false, &dissolveDef));
  omfDDefObj_t rationalKind;
  OMF_OK(OmfDatakindLookup(f, "Rational", &rationalKind));
  omfSegObj_t level;
  // The level rises in a straight line from 0 to 1, each point's value being equal to its time.
  // The points go in out of time order, at 1, 0 and then 1/2. Each value is a numerator and a
  // denominator of 4 bytes, hence the size 8.
  OMF_OK(OmfVaryingValueNew(f, rationalKind, 10, kLinearInterp, &level));
  int32_t one[2] = {1, 1}, zero[2] = {0, 1}, half[2] = {1, 2};
  OMF_OK(OmfVaryingValueAddPoint(f, level, omfRational_t{1, 1}, kNoEditHint, rationalKind, 8, one));
  OMF_OK(OmfVaryingValueAddPoint(f, level, omfRational_t{0, 1}, kNoEditHint, rationalKind, 8, zero));
  OMF_OK(OmfVaryingValueAddPoint(f, level, omfRational_t{1, 2}, kProportional, rationalKind, 8, half));
  omfDDefObj_t matte;
  OMF_OK(OmfDatakindLookup(f, "PictureWithMatte", &matte));
  omfSegObj_t dissolve;
  OMF_OK(OmfEffectNew(f, matte, 10, dissolveDef, &dissolve));
  // Slots below zero are not numbered parameters: -3 takes the level here, and -1 takes the input
  // segment in the effects further down.
  OMF_OK(OmfEffectAddSlot(f, dissolve, -3, level));
  OMF_OK(OmfWriteString(f, dissolve, s.privateEffect, kOmfType_String, "BLEND_DISSOLVE"));
  omfCpntObj_t transition;
  // The transition is 10 long with its cut point at 5, the middle. It has to follow a segment,
  // since a sequence refuses a transition as its first component.
  OMF_OK(OmfTransitionNew(f, s.picture, 10, 5, dissolve, &transition));
  OMF_OK(OmfSequenceAppend(f, v1, transition));
  OMF_OK(OmfSequenceAppend(f, v1, s.clip(s.picture, 50, movie, 1, 100)));
  omfSegObj_t fill;
  OMF_OK(OmfFillerNew(f, s.picture, 20, &fill));
  OMF_OK(OmfSequenceAppend(f, v1, fill));
  OMF_OK(OmfMobAppendTrack(f, comp, omfRational_t{25, 1}, v1, 0, 1, "V1", nullptr));

  // V2: a clip inside an effect with constants of every kind the writer uses.
  omfEDefObj_t unknownDef;
  OMF_OK(OmfEffectDefNew(f, "omfi:effect:Unknown", "Unknown", "Unknown", nullptr, false, &unknownDef));
  omfSegObj_t fx;
  OMF_OK(OmfEffectNew(f, s.picture, 30, unknownDef, &fx));
  OMF_OK(OmfEffectAddSlot(f, fx, -1, s.clip(s.picture, 30, movie, 1, 0)));
  uint16_t u16 = 7;
  // The sizes passed below follow from these arrays: 2 values make 8 bytes, 6 make 24 and 8 make
  // 32.
  int32_t i32 = -12, rational[2] = {3, 4}, point[6] = {1, 2, -1, 2, 0, 1}, color[8] = {1, 2, 1, 3, 0, 1, 255, 255};
  uint8_t boolean = 1, u8 = 9;
  uint32_t mask = 0xD8000000u;
  const char text[] = "Title";
  const uint8_t blob[6] = {1, 2, 3, 4, 5, 6};
  // Numbers the parameters in the order of the calls, 1 to 11, so moving a line renumbers the
  // slots and changes the golden dump.
  int arg = 1;
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("UInt16", 30, &u16, 2)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("Int32", 30, &i32, 4)));
  // sizeof counts the closing zero, so "Title" is stored as 6 bytes.
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("String", 30, text, sizeof text)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("Rational", 30, rational, 8)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("Boolean", 30, &boolean, 1)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("Point", 30, point, 24)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("Color", 30, color, 32)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("EffectGlobals", 30, blob, 6)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("EffectGlobalsExt", 30, blob, 6)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("UInt32", 30, &mask, 4)));
  OMF_OK(OmfEffectAddSlot(f, fx, arg++, s.constant("UInt8", 30, &u8, 1)));
  OMF_OK(OmfMobAppendTrack(f, comp, omfRational_t{25, 1}, fx, 0, 2, "V2", nullptr));

  // A1: a clip, then a nested scope whose effect takes the clip before it by a scope
  // reference.
  omfSegObj_t a1;
  OMF_OK(OmfSequenceNew(f, s.sound, &a1));
  OMF_OK(OmfSequenceAppend(f, a1, s.clip(s.sound, 25, master, 1, 0)));
  omfSegObj_t nest;
  OMF_OK(OmfNestedScopeNew(f, s.sound, 25, &nest));
  OMF_OK(OmfNestedScopeAppendSlot(f, nest, s.clip(s.sound, 25, master, 2, 25)));
  omfEDefObj_t gainDef;
  OMF_OK(OmfEffectDefNew(f, "MonoAudioGain", "Gain", nullptr, nullptr, false, &gainDef));
  omfSegObj_t gain, ref;
  OMF_OK(OmfEffectNew(f, s.sound, 25, gainDef, &gain));
  // Scope 0 is the nest itself and slot 1 the one just before, so the reference depends on the
  // gain being appended right after the clip.
  OMF_OK(OmfScopeRefNew(f, s.sound, 0, 1, 25, &ref));
  OMF_OK(OmfEffectAddSlot(f, gain, -1, ref));
  OMF_OK(OmfEffectAddSlot(f, gain, 1, s.constant("Rational", 25, half, 8)));
  // A slot must be as long as its nest: 24 is refused against 25. The refused clip must not become
  // a slot, or the gain's reference would find it instead of the intended clip.
  EXPECT_EQ(OM_ERR_NEST_LENGTH, OmfNestedScopeAppendSlot(f, nest, s.clip(s.sound, 24, master, 2, 0)));
  OMF_OK(OmfNestedScopeAppendSlot(f, nest, gain));
  OMF_OK(OmfSequenceAppend(f, a1, nest));
  OMF_OK(OmfMobAppendTrack(f, comp, omfRational_t{25, 1}, a1, 0, 3, "A1", nullptr));

  // Timecode.
  OMF_OK(OmfMobAppendTrack(f, comp, omfRational_t{25, 1}, s.timecodeClip(110, 90000, 25, false), 0, 4, nullptr,
                           nullptr));
  OMF_OK(OmfFileClose(f));
}

}  // namespace

// Writes the composition, lets the independent reader check, dump and extract it, then has two
// other programs decode the extracted audio. The script's names and numbers are part of the golden
// file, so a change in writeComposition needs a new one.
TEST(OmfComposition, ScriptedFileReadsBackWhole) {
  TempHome home;
  std::string path = home.file("scripted.omf");
  const Tone tone(48000);
  {
    // The inner scope ends the session before the reader opens the file.
    OmfSession s(true, "Vantrel Test");
    writeComposition(s.session, path, tone);
  }
  ToolResult r = omfdump(path, "--strict --extract " + shellQuote(home.file("media")));
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_TRUE(matchesGolden(r.out, "sdk_omf/scripted.dump.txt"));
  // The sequence's length counts its transition once: 50 + 50 + 20 - 10.
  EXPECT_NE(std::string::npos, r.out.find("OMFI:CPNT:Length (omfi:Length32) = 110"));

  for (int i : {1, 2}) {
    std::string aif = home.file("media/media-" + std::to_string(i) + ".aif");
    int bits = i == 1 ? 16 : 24;
    const std::string& expected = i == 1 ? tone.be16 : tone.be24;
    ToolResult probe = runCommand("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
                                  "-of default=nw=1 " + shellQuote(aif));
    EXPECT_EQ(0, probe.status) << probe.out;
    // The duration is the number of samples in the tone, not the 96000 of the file mob's track.
    EXPECT_EQ(std::string("codec_name=pcm_s") + std::to_string(bits) + "be\nsample_rate=48000\nchannels=1\n"
                  "duration_ts=48000\n",
              probe.out);
    std::string raw = home.file("ffmpeg.raw");
    // The raw output has the width and byte order of the stored samples, so nothing is converted.
    // The -y lets the second round overwrite the first one's ffmpeg.raw.
    ToolResult dec = runCommand("ffmpeg -v error -y -i " + shellQuote(aif) + " -f s" + std::to_string(bits) + "be " +
                                shellQuote(raw));
    ASSERT_EQ(0, dec.status) << dec.out;
    // Compared inside EXPECT_TRUE, so a failure does not print the binary data.
    EXPECT_TRUE(readAll(raw) == expected) << "ffmpeg's samples of " << aif;
    std::string soxRaw = home.file("sox.raw");
    // -B asks for big-endian output, to match the expected bytes.
    ToolResult sox = runCommand("sox " + shellQuote(aif) + " -t raw -e signed-integer -b " + std::to_string(bits) +
                                " -B " + shellQuote(soxRaw));
    ASSERT_EQ(0, sox.status) << sox.out;
    EXPECT_TRUE(readAll(soxRaw) == expected) << "sox's samples of " << aif;
  }
}
