// OMF 1.x: what the media conversion writes, as a container appended to the WAV file it
// describes, whose media data is the file's own bytes. The container reads back whole;
// the WAV still plays; a failed or abandoned append leaves the WAV as it was.
#include <fstream>
#include <iterator>

#include "OmfTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

// Binary mode keeps the bytes unchanged, so sizes and offsets taken from the string hold for the
// file. A file that cannot be opened gives an empty string and no error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One second of mono 16-bit sound at 48000 Hz: 48000 samples of two bytes, 96000 bytes of data.
// With -bitexact ffmpeg leaves out its own metadata chunk, so the header is the plain 44 bytes
// that the tests cut off as such. The path comes back even if ffmpeg failed; the failure is only
// recorded.
std::string makeWav(const TempHome& home, const std::string& name) {
  std::string path = home.file(name);
  ToolResult r = runCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1:sample_rate=48000 -ac 1 "
                            "-c:a pcm_s16le -bitexact " + shellQuote(path));
  EXPECT_EQ(0, r.status) << r.out;
  return path;
}

// Gives the samples alone, without a header, so the length of the result is the number of samples
// times two.
std::string decoded(const std::string& path) {
  ToolResult r = runCommand("ffmpeg -v error -i " + shellQuote(path) + " -f s16le -");
  EXPECT_EQ(0, r.status);
  return r.out;
}

// The private 1.x properties the conversion registers.
struct Props {
  omfProperty_t firstFrameOffset, black, white, range, componentWidth, resolution, indexOrder, frameSize, rleIndex,
      ameVersion;
  // The ids belong to properties that must be registered in the session before a value can be
  // written under them, so writeConversion builds this first. A failed registration is recorded
  // and the rest still run.
  explicit Props(omfSessionHdl_t s) {
    const omfValidity_t v = kOmfValid1x;
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "FirstFrameOffset", "DIDD", kOmfType_Int32, true, &firstFrameOffset));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "BlackReferenceLevel", "CDCI", kOmfType_UInt32, true, &black));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "WhiteReferenceLevel", "CDCI", kOmfType_UInt32, true, &white));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "ColorRange", "CDCI", kOmfType_UInt32, true, &range));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "ComponentWidth", "CDCI", kOmfType_Int32, true, &componentWidth));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "DIDResolutionID", "DIDD", kOmfType_Int32, true, &resolution));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "FrameIndexByteOrder", "DIDD", kOmfType_Int16, true, &indexOrder));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "FrameSampleSize", "DIDD", kOmfType_Int32, false, &frameSize));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "OffsetToRLEFrameIndexes", "DIDD", kOmfType_Int32, true, &rleIndex));
    EXPECT_EQ(0, OmfRegisterProperty(s, v, "AMEVersion", "DIDD", kOmfType_VarLenBytes, true, &ameVersion));
  }
};

// The conversion's objects in a 1.x file of a WAV of `size` bytes: a tape with timecode,
// file mobs (WAVE for the file, AIFC, a picture one with a CDCI descriptor), a master mob
// over them, the identities of the composition, and the WAVE data object whose Data are
// the WAV's bytes.
void writeConversion(omfSessionHdl_t session, omfHdl_t f, uint64_t size, const std::string& header) {
  Props p(session);
  omfDDefObj_t sound, picture;
  OMF_OK(OmfDatakindLookup(f, "omfi:data:Sound", &sound));
  OMF_OK(OmfDatakindLookup(f, "omfi:data:Picture", &picture));
  const omfRational_t rate{48000, 1}, video{25, 1};

  omfMobObj_t master, tape, wave, aifc, pict;
  OMF_OK(OmfMasterMobNew(f, "clip", false, &master));
  OMF_OK(OmfTapeMobNew(f, "Tape 7", &tape));
  omfObject_t tc;
  OMF_OK(OmfObjectNew(f, "TCCP", &tc));
  OMF_OK(OmfWriteInt(f, tc, kOmfProp_CPNT_TrackKind, kOmfType_TrackType, 3));
  // At 25 frames a second 90000 frames are one hour, and a start of 90000 is 01:00:00:00.
  OMF_OK(OmfWriteInt(f, tc, kOmfProp_CLIP_Length, kOmfType_Long, 90000));
  OMF_OK(OmfWriteInt(f, tc, kOmfProp_TCCP_Flags, kOmfType_Long, 0));
  OMF_OK(OmfWriteInt(f, tc, kOmfProp_TCCP_FPS, kOmfType_Short, 25));
  OMF_OK(OmfWriteInt(f, tc, kOmfProp_TCCP_StartTC, kOmfType_Long, 90000));
  OMF_OK(OmfMobAppendTrack(f, tape, video, tc, 0, 5, nullptr, nullptr));
  omfSegObj_t tapeClip;
  // The sound track covers the same hour as the timecode, counted in samples: 48000 * 3600. Its
  // empty source reference ends the chain, as nothing lies behind the tape.
  OMF_OK(OmfSourceClipNew(f, sound, 48000 * 3600, omfSourceRef_t{}, &tapeClip));
  OMF_OK(OmfMobAppendTrack(f, tape, rate, tapeClip, 0, 2, nullptr, nullptr));

  OMF_OK(OmfFileMobNew(f, "clip", rate, "WAVE", &wave));
  OMF_OK(OmfFileMobNew(f, "clip", rate, "AIFC", &aifc));
  OMF_OK(OmfFileMobNew(f, "clip", video, "JPEG", &pict));
  omfUID_t tapeID;
  // The identity is read back here because the clips of the file mobs below refer to the tape by
  // it, not by its handle.
  OMF_OK(OmfMobGetIdentity(f, tape, &tapeID));
  // Both sound file mobs point at track 2 of the tape, the sound track appended above, from
  // position 0. The clip and the descriptor must give the same length, 48000 samples at 48000 Hz,
  // which is the WAV's one second.
  for (omfMobObj_t m : {wave, aifc}) {
    omfSegObj_t c;
    OMF_OK(OmfSourceClipNew(f, sound, 48000, omfSourceRef_t{tapeID, 2, 0}, &c));
    OMF_OK(OmfMobAppendTrack(f, m, rate, c, 0, 1, nullptr, nullptr));
    omfObject_t d;
    OMF_OK(OmfMobGetMediaDescription(f, m, &d));
    OMF_OK(OmfWriteInt(f, d, kOmfProp_MDFL_Length, kOmfType_Long, 48000));
    OMF_OK(OmfWriteRational(f, d, kOmfProp_MDFL_SampleRate, kOmfType_ExactEditRate, rate));
  }
  omfObject_t wd;
  OMF_OK(OmfMobGetMediaDescription(f, wave, &wd));
  // The length is passed apart from the pointer because a WAV header holds zero bytes, at which a
  // C string would end.
  OMF_OK(OmfWriteDataValue(f, wd, kOmfProp_WAVD_Summary, kOmfType_VarLenBytes, 0, header.data(),
                           int64_t(header.size())));
  omfSegObj_t vc;
  // 25 frames at 25 a second, so the picture lasts as long as the sound.
  OMF_OK(OmfSourceClipNew(f, picture, 25, omfSourceRef_t{}, &vc));
  OMF_OK(OmfMobAppendTrack(f, pict, video, vc, 0, 1, nullptr, nullptr));
  omfObject_t cdci;
  OMF_OK(OmfMobGetMediaDescription(f, pict, &cdci));
  // The file mob was asked for as JPEG, yet its descriptor must also count as a CDCI, since the
  // level and width properties written below are registered for that class.
  EXPECT_TRUE(OmfIsTypeOf(f, cdci, "CDCI", nullptr));
  OMF_OK(OmfWriteInt32(f, cdci, kOmfProp_DIDD_StoredHeight, 576));
  OMF_OK(OmfWriteInt32(f, cdci, kOmfProp_DIDD_StoredWidth, 720));
  OMF_OK(OmfWriteInt(f, cdci, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 2));
  OMF_OK(OmfWriteInt32(f, cdci, p.resolution, 140));
  // 414720 is 720 * 576, the stored width times the stored height.
  OMF_OK(OmfWriteInt32(f, cdci, p.frameSize, 414720));
  // Levels of 8-bit video: black at 16, white at 235, and 225 colour levels, which is 16 to 240
  // with both ends counted.
  OMF_OK(OmfWriteUInt32(f, cdci, p.black, 16));
  OMF_OK(OmfWriteUInt32(f, cdci, p.white, 235));
  OMF_OK(OmfWriteUInt32(f, cdci, p.range, 225));
  OMF_OK(OmfWriteInt32(f, cdci, p.componentWidth, 8));
  OMF_OK(OmfWriteInt32(f, cdci, p.rleIndex, -1));
  const uint8_t ame[6] = {2, 1, 2, 3, 4, 5};
  OMF_OK(OmfWriteDataValue(f, cdci, p.ameVersion, kOmfType_VarLenBytes, 0, ame, 6));

  // The composition's identities, then the master mob's tracks, which name them.
  OMF_OK(OmfMobSetIdentity(f, master, omfUID_t{501, 1690000000, 77}));
  // One identity ties three things together: the WAVE file mob, the MobID of the data object, and
  // the entry in the head's media data index. If one of them differed, the media could not be
  // found from its mob.
  const omfUID_t fileID{501, 1690000000, 78};
  OMF_OK(OmfMobSetIdentity(f, wave, fileID));
  // Each master track, 1 to 3, leads to track 1 of its own file mob, the ID those tracks were
  // appended with.
  OMF_OK(OmfMasterMobAddTrack(f, master, picture, 1, "", pict, 1, nullptr));
  OMF_OK(OmfMasterMobAddTrack(f, master, sound, 2, "", wave, 1, nullptr));
  OMF_OK(OmfMasterMobAddTrack(f, master, sound, 3, "", aifc, 1, nullptr));
  OMF_OK(OmfMobAddMacLocator(f, wave, kOmfiMedia, "Media", 0, "clip.wav"));

  omfObject_t head, data;
  OMF_OK(OmfFileGetHead(f, &head));
  // The data object is built by hand here, without the media calls, so it also has to be entered
  // by hand in the head: in the media data index under its mob's identity, and in the object
  // spine.
  OMF_OK(OmfObjectNew(f, "WAVE", &data));
  OMF_OK(OmfWriteUID(f, data, kOmfProp_WAVE_MobID, fileID));
  OMF_OK(OmfAppendMobIndex(f, head, kOmfProp_MediaData, fileID, data));
  OMF_OK(OmfAppendObjRefArray(f, head, kOmfProp_ObjectSpine, data));
  // No bytes are handed over: the value is declared to be the range of `size` bytes from offset 0
  // of the file itself. The same length from offset 1 would end one byte past the old end of the
  // WAV, which is refused below.
  OMF_OK(OmfDefineValueData(f, data, kOmfProp_WAVE_Data, kOmfType_VarLenBytes, 0, size));
  // The data reads back as the file's first bytes (the conversion takes the WAV header so).
  char back[44];
  int64_t got = 0;
  OMF_OK(OmfReadDataValue(f, data, kOmfProp_WAVE_Data, kOmfType_VarLenBytes, 0, back, 44, &got));
  EXPECT_EQ(44, got);
  EXPECT_EQ(header, std::string(back, 44));
  // Only the bytes the file had before the container can be the data.
  EXPECT_EQ(OM_ERR_BENTO_PROBLEM, OmfDefineValueData(f, data, kOmfProp_WAVE_Data, kOmfType_VarLenBytes, 1, size));
  // Refused in turn: a type that does not fit the property, a property that does not fit the type,
  // a null object and an unknown property id. The value defined above must survive them all, as
  // the media extracted later is compared with the WAV.
  EXPECT_EQ(OM_ERR_PROP_CHECK, OmfDefineValueData(f, data, kOmfProp_WAVE_Data, kOmfType_DataValue, 0, size));
  EXPECT_EQ(OM_ERR_PROP_CHECK, OmfDefineValueData(f, data, kOmfProp_WAVE_MobID, kOmfType_VarLenBytes, 0, size));
  EXPECT_EQ(OM_ERR_NULLOBJECT, OmfDefineValueData(f, nullptr, kOmfProp_WAVE_Data, kOmfType_VarLenBytes, 0, size));
  EXPECT_EQ(OM_ERR_BAD_PROP, OmfDefineValueData(f, data, 9999, kOmfType_VarLenBytes, 0, size));
}

}  // namespace

TEST(OmfLegacy, ContainerAppendedToAWavReadsBack) {
  TempHome home;
  std::string wav = makeWav(home, "clip.wav");
  const std::string before = readAll(wav);
  ASSERT_GT(before.size(), 44u);
  {
    // The inner block ends the session before the WAV is read again, so what is compared is the
    // finished file.
    OmfSession s;
    omfHdl_t f;
    OMF_OK(OmfFileCreateAlt(wav.c_str(), s.session, kOmfRev1x, &f));
    writeConversion(s.session, f, before.size(), before.substr(0, 44));
    OMF_OK(OmfFileClose(f));
  }
  const std::string after = readAll(wav);
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "the WAV's bytes stay as they were";
  // A Bento container is found from its end: the label is the last 24 bytes and opens with these
  // eight.
  EXPECT_EQ(std::string("\xA4\x43\x4D\xA5\x48\x64\x72\xD7", 8), after.substr(after.size() - 24, 8))
      << "the label ends the file";
  // Still 48000 samples of two bytes. Had the player taken the appended container for sound, the
  // result would be longer.
  EXPECT_EQ(decoded(home.file("clip.wav")).size(), 96000u);

  // The dump is made by a separate tool, so an error shared by the toolkit's writer and its own
  // reader would still show.
  ToolResult r = omfdump(wav, "--extract " + shellQuote(home.file("media")));
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("format=1.0d4")) << r.out.substr(0, 200);
  // Neither the time stamps' clock nor the WAV's length change the dump: its size line is
  // left out.
  EXPECT_TRUE(matchesGolden(r.out.substr(r.out.find('\n') + 1), "sdk_omf/conversion.dump.txt"));
  EXPECT_TRUE(readAll(home.file("media/media-1.wav")) == before) << "the media data is the WAV as it was";
}

TEST(OmfLegacy, FailedOrAbandonedAppendLeavesTheWavAsItWas) {
  TempHome home;
  std::string wav = makeWav(home, "clip.wav");
  const std::string before = readAll(wav);
  {
    OmfSession s;
    omfHdl_t f;
    OMF_OK(OmfFileCreateAlt(wav.c_str(), s.session, kOmfRev1x, &f));
    writeConversion(s.session, f, before.size(), before.substr(0, 44));
    // Set only after the objects are made, so it is the close that meets the failing writes. The
    // switch names no session or file, so it is put back with -1 before other files are opened.
    OmfTestFailWritesAfter(100);
    EXPECT_EQ(OM_ERR_WRITE_FAILED, OmfFileClose(f));
    OmfTestFailWritesAfter(-1);
    // A failed close still uses up the handle; it cannot be tried again.
    EXPECT_EQ(OM_ERR_BAD_FHDL, OmfFileClose(f));
  }
  EXPECT_TRUE(readAll(wav) == before);
  {
    OmfSession s;
    omfHdl_t f;
    OMF_OK(OmfFileCreateAlt(wav.c_str(), s.session, kOmfRev1x, &f));
    writeConversion(s.session, f, before.size(), before.substr(0, 44));
    // The session ends with the file open.
  }
  EXPECT_TRUE(readAll(wav) == before);
  {
    OmfSession s;
    omfHdl_t f;
    // An append needs a file that is there: neither a missing path nor an empty one is created, as
    // the last check of this test confirms.
    EXPECT_EQ(OM_ERR_OPEN_FAILED, OmfFileCreateAlt(home.file("missing.wav").c_str(), s.session, kOmfRev1x, &f));
    EXPECT_EQ(OM_ERR_OPEN_FAILED, OmfFileCreateAlt("", s.session, kOmfRev1x, &f));
    EXPECT_EQ(OM_ERR_BAD_REVISION, OmfFileCreateAlt(wav.c_str(), s.session, kOmfRevIMA, &f));
  }
  EXPECT_FALSE(TempHome::exists(home.file("missing.wav")));
}

TEST(OmfLegacy, NewOneXFileWithEmbeddedAifc) {
  TempHome home;
  std::string path = home.file("media.omf");
  OmfSession s;
  omfHdl_t f;
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev1x, &f));
  omfDDefObj_t sound;
  OMF_OK(OmfDatakindLookup(f, "Sound", &sound));
  omfMobObj_t master, aifc;
  OMF_OK(OmfMasterMobNew(f, "tone", false, &master));
  OMF_OK(OmfFileMobNew(f, "tone", omfRational_t{44100, 1}, "AIFC", &aifc));
  omfSegObj_t c;
  // 441 samples at 44100 Hz are ten milliseconds. The clip length must match the number of samples
  // written below.
  OMF_OK(OmfSourceClipNew(f, sound, 441, omfSourceRef_t{}, &c));
  OMF_OK(OmfMobAppendTrack(f, aifc, omfRational_t{44100, 1}, c, 0, 1, nullptr, nullptr));
  OMF_OK(OmfMasterMobAddTrack(f, master, sound, 1, nullptr, aifc, 1, nullptr));
  omfMediaHdl_t m;
  OMF_OK(OmfMediaCreate(f, master, 1, aifc, omfRational_t{44100, 1}, kToolkitCompressionDisable, 16, 1, &m));
  std::vector<int16_t> samples(441);
  // A ramp from -8000 to 440 * 37 - 8000 = 8280, which stays inside 16 bits. No two samples are
  // equal, so lost, shifted or byte-swapped samples show up in the comparison.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 37 - 8000);
  OMF_OK(OmfMediaWriteSamples(m, 441, samples.data(), samples.size() * 2));
  OMF_OK(OmfMediaClose(m));
  // Read back through the codec before the file is written.
  OMF_OK(OmfMediaOpen(f, aifc, &m));
  // Room for more samples than there are: asking for 500 succeeds and `n` tells that 441 came. The
  // unused tail has to be cut off before the vectors can be compared.
  std::vector<int16_t> back(500);
  int64_t n = 0;
  OMF_OK(OmfMediaReadSamples(m, 500, back.data(), back.size() * 2, &n));
  EXPECT_EQ(441, n);
  back.resize(441);
  EXPECT_EQ(samples, back);
  OMF_OK(OmfMediaClose(m));
  OMF_OK(OmfFileClose(f));
  ToolResult r = omfdump(path, "--no-tree --extract " + shellQuote(home.file("media")));
  ASSERT_EQ(0, r.status) << r.out;
  // A program that knows nothing of OMF counts the samples in the extracted AIFC.
  ToolResult sox = runCommand("soxi -s " + shellQuote(home.file("media/media-1.aif")));
  EXPECT_EQ("441\n", sox.out);
}
