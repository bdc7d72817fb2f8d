// The sound-file probes and sound descriptions: WAV and AIFF headers made
// by ffmpeg and sox and by hand (odd chunks, extensible formats, rates that
// decode to nothing, headers cut at every byte), the check of referenced
// sound files in the mob phase, and the sound formats of movie tracks.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaSoundFileProbe.h"
#include "media/MovieSource.h"
#include "media/SoundDescriptions.h"
#include "media/SoundFileProbes.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpSoundFileProbe.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtMovie.h"
#include "share/DFile.h"
#include "tests/model/test_phases_support.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::Tone;

// Writes the lowest byte first by shifting, so the headers built from these helpers have the same
// bytes on any host.
std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string le16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}
std::string be16(uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
// The id must have at least four characters, hence the space in "fmt ". The size field counts the
// payload alone.
std::string chunk(const char* id, const std::string& payload, bool bigEndian = false) {
  std::string c = std::string(id, 4) + (bigEndian ? be32(static_cast<uint32_t>(payload.size())) : le32(static_cast<uint32_t>(payload.size()))) + payload;
  // Chunks start at even offsets, so an odd payload gets a zero byte that its size leaves out:
  // "abc" has size 3 but takes 8 + 3 + 1 = 12 bytes.
  if (payload.size() % 2) c += '\0';
  return c;
}
std::string fmtChunk(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, const std::string& extension = "") {
  // Bytes per frame, with the sample size rounded up: 2 channels of 16 bits give 4, and 1 channel
  // of 4 bits gives 1. No channels or no bits give 0, the cases in which a reader has nothing to
  // divide the data's length by.
  uint32_t align = channels * ((bits + 7) / 8);
  return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits) + extension);
}
// The size counts the four bytes of "WAVE" and the body, but not the eight bytes before them.
std::string riff(const std::string& body) { return "RIFF" + le32(static_cast<uint32_t>(4 + body.size())) + "WAVE" + body; }

// A COMM chunk's 80-bit rate: 48000 big-endian, and the same bytes reversed.
const std::string kRate48k = std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);
// Turns 40 0E BB 80 and six zeros into six zeros and 80 BB 0E 40, which gives the AIFF-C case a
// rate stored in the other byte order.
std::string reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }
std::string commChunk(uint32_t channels, uint32_t frames, uint32_t bits, const std::string& rate, bool aifc) {
  std::string payload = be16(channels) + be32(frames) + be16(bits) + rate;
  // The compression name is a length byte of 14, its 14 characters and a zero, 16 bytes in all.
  // The payload grows from 18 to 38 bytes and stays even, so no pad byte follows.
  if (aifc) payload += std::string("NONE") + std::string("\x0Enot compressed\0", 16);
  return chunk("COMM", payload, true);
}
std::string form(const char* type, const std::string& body) {
  return "FORM" + be32(static_cast<uint32_t>(4 + body.size())) + type + body;
}

// Gives each test its own temporary directory. A name written twice is the same file with new
// contents, which the loops over header cases rely on.
class SoundProbes : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = home.file(name);
    TempHome::writeFile(p, bytes);
    return p;
  }
  struct Wave {
    int32_t result, rate, bits, frames;
  };
  Wave waveInfo(const std::string& path, FILE* log = nullptr) {
    DFile file(path.c_str(), PathKindPosix);
    // Outputs start at -1, so a value the reader leaves unset shows up in the checks, also when
    // the call fails.
    Wave w{0, -1, -1, -1};
    w.result = DFile::readWaveInfo(&file, &w.rate, &w.bits, &w.frames, log);
    return w;
  }

  TempHome home;
  // Built from the path of home, so it must stay declared after it: members are initialized in the
  // order of their declaration.
  MediaFixtures fixtures{home.path()};
};

TEST_F(SoundProbes, WaveHeaders) {
  TestLog log;
  std::string ext = fixtures.ffmpeg("ext.wav", 48000, 1.5, {{1000, 0.5}, {500, 0.5}}, "-c:a pcm_s24le");
  ASSERT_FALSE(ext.empty());
  std::string bytes = TempHome::readFile(ext);
  // Offset 16 holds the length of the format chunk, after the 12 bytes of the RIFF header and the
  // chunk's id. Plain PCM has 16 there; 40 means the extensible form. Both this and the LIST chunk
  // are checked first because the first case and a log count below depend on them.
  ASSERT_EQ(qtLe32(reinterpret_cast<const uint8_t*>(bytes.data() + 16)), 40u) << "an extensible format chunk";
  ASSERT_NE(bytes.find("LIST"), std::string::npos);
  std::string data = chunk("data", std::string(4800, '\x11'));
  // Frames are the data's bytes divided by the bytes per frame: 4800 / 4 = 1200 for 16-bit stereo
  // and 4800 / 2 = 2400 for mono. Data that claims 1000000 bytes counts only the 960 present,
  // giving 480. A compressed format gives 0 although it has data, and a file that is not RIFF
  // still succeeds, with 44100 Hz, 16 bits and no frames.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t rate, bits, frames;
  } cases[] = {
      {"0xFFFE with a LIST chunk", bytes, 48000, 24, 72000},
      {"an odd chunk and its pad byte", riff(chunk("junk", "abc") + fmtChunk(1, 2, 44100, 16) + data), 44100, 16, 1200},
      {"an extension whose length is wrong", riff(fmtChunk(1, 1, 32000, 16, le16(0x7777)) + data), 32000, 16, 2400},
      {"no channels", riff(fmtChunk(1, 0, 48000, 16) + data), 48000, 16, 0},
      {"no bits", riff(fmtChunk(1, 1, 48000, 0) + data), 48000, 0, 0},
      {"no data chunk", riff(fmtChunk(1, 1, 22050, 8)), 22050, 8, 0},
      {"a compressed format", riff(fmtChunk(2, 1, 22050, 4) + data), 22050, 4, 0},
      {"data past the end", riff(fmtChunk(1, 1, 48000, 16) + "data" + le32(1000000) + std::string(960, '\0')), 48000, 16,
       480},
      {"not RIFF", "RIFX" + le32(4) + "WAVE", 44100, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wave w = waveInfo(write("case.wav", c.bytes), log.file());
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.bits, c.bits);
    EXPECT_EQ(w.frames, c.frames);
  }
  // One log serves the whole loop, so each count of 1 also shows that no other case logged that
  // line. The calls further down pass no log.
  EXPECT_EQ(log.count("** invalid RIFF header 'RIFX'['WAVE']"), 1);
  EXPECT_EQ(log.count("** unsupported RIFF chunk 'junk' (3)"), 1);
  EXPECT_EQ(log.count("** unsupported RIFF chunk 'LIST'"), 1);

  // Without ".wav", unreadable, or too short for a header: -50, and still
  // every output set.
  Wave other = waveInfo(write("case.aif", bytes));
  EXPECT_EQ(other.result, -50);
  EXPECT_EQ(other.frames, 0);
  EXPECT_EQ(waveInfo(home.file("gone.wav")).result, -50);
  EXPECT_EQ(waveInfo(write("tiny.wav", "RIFF")).result, -50);

  // Cut at every byte: an answer and no read past the file.
  for (size_t n = 0; n <= bytes.size() && n < 200; ++n) {
    Wave w = waveInfo(write("cut.wav", bytes.substr(0, n)));
    // Either result is right, depending on where the cut falls. The frame count must have been
    // set, though, since it starts at -1.
    EXPECT_TRUE(w.result == 0 || w.result == -50);
    EXPECT_GE(w.frames, 0);
  }
}

TEST_F(SoundProbes, WaveAndAiffAreToldByTheirHeaders) {
  std::string wav = fixtures.sox("take.wav", 48000, 1.0, {{1000, 0.5}}, "-b 16");
  std::string aif = fixtures.sox("take.aif", 44100, 1.0, {{1000, 0.5}}, "-t aiff -b 24");
  ASSERT_FALSE(wav.empty() || aif.empty());
  std::string aiffNamedWav = write("aiff.wav", TempHome::readFile(aif));
  std::string wavNamedAif = write("wav.aif", TempHome::readFile(wav));
  std::string aiffNamedAiff = write("long.aiff", TempHome::readFile(aif));
  // The name decides first and the header second. A wrong extension gives -50 with both flags
  // false; a matching extension with foreign contents succeeds, but sets the "not" flag. For the
  // missing file isWave returns -43, while probeAiff returns -50 because the name does not end in
  // ".aif".
  struct Case {
    std::string path;
    int32_t aiffResult;
    bool isAiff, notIff;
    int32_t waveResult;
    bool isWave, notRiff;
  } cases[] = {
      {wav, -50, false, false, 0, true, false},
      {aif, 0, true, false, -50, false, false},
      {aiffNamedWav, -50, false, false, 0, false, true},
      {wavNamedAif, 0, false, true, -50, false, false},
      {aiffNamedAiff, -50, false, false, -50, false, false},  // only ".aif" is looked at
      {home.file("gone.wav"), -50, false, false, -43, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DFile file(c.path.c_str(), PathKindPosix);
    bool yes = true, no = true;
    EXPECT_EQ(probeAiff(&file, &yes, &no), c.aiffResult);
    EXPECT_EQ(yes, c.isAiff);
    EXPECT_EQ(no, c.notIff);
    // Both flags are set to true again before the second probe, so an expected false proves that
    // the probe cleared it.
    yes = no = true;
    EXPECT_EQ(DFile::isWave(&file, &yes, &no), c.waveResult);
    EXPECT_EQ(yes, c.isWave);
    EXPECT_EQ(no, c.notRiff);
  }
  DFile file(aif.c_str(), PathKindPosix);
  int32_t rate = 0, bits = 0, frames = 0;
  EXPECT_EQ(readAiffFormat(&file, &rate, &bits, &frames), 0);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(bits, 24);
  EXPECT_EQ(frames, 44100);
}

TEST_F(SoundProbes, AiffChunks) {
  TestLog log;
  // The payload is two 32-bit zeros, the offset and block size, and then eight bytes of sound.
  // Frame counts expected below come from COMM and need not match these eight bytes.
  std::string ssnd = chunk("SSND", be32(0) + be32(0) + std::string(8, '\0'), true);
  // The position is where the sound itself starts. For AIFF it is 12 for the form, 26 for COMM, 8
  // for the SSND header and 8 for its two fields, 54 in all; the AIFF-C COMM is 20 bytes longer,
  // giving 74, and the 12-byte junk chunk gives 66. Without SSND it is 0. A rate that cannot be
  // decoded becomes 48000 in AIFF-C but stays 0 in AIFF.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t rate, frames, channels, bits, position;
  } cases[] = {
      {"AIFF", form("AIFF", commChunk(2, 1000, 16, kRate48k, false) + ssnd), 48000, 1000, 2, 16, 54},
      {"AIFF-C, its rate reversed", form("AIFC", commChunk(1, 10, 24, reversed(kRate48k), true) + ssnd), 48000, 10, 1,
       24, 74},
      {"AIFF-C, no rate either way", form("AIFC", commChunk(1, 10, 24, std::string(10, '\0'), true) + ssnd), 48000,
       10, 1, 24, 74},
      {"AIFF, no rate", form("AIFF", commChunk(1, 10, 8, std::string(10, '\0'), false)), 0, 10, 1, 8, 0},
      {"an odd chunk first", form("AIFF", chunk("junk", "abc", true) + commChunk(1, 7, 16, kRate48k, false) + ssnd),
       48000, 7, 1, 16, 66},
      {"another form", form("8SVX", commChunk(1, 7, 16, kRate48k, false)), 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t rate = -1, frames = -1, channels = -1, bits = -1, block = -1, position = -1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(parseAiffChunks(p, c.bytes.size(), &rate, &frames, &channels, &bits, &block, &position, log.file()), 0);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(position, c.position);
    // Cut at every byte: the walk keeps inside the buffer.
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      // A copy of exactly n bytes puts the end of the buffer at the cut, so a memory checker can
      // notice a read past it. Inside the full string such a read would go unseen.
      std::vector<uint8_t> cut(p, p + n);
      parseAiffChunks(cut.data(), cut.size(), &rate, &frames, &channels, &bits, &block, &position, nullptr);
      EXPECT_GE(frames, 0);
    }
  }
  EXPECT_EQ(log.count("** unsupported AIFF chunk 'junk' (3)"), 1);
  EXPECT_EQ(log.count("** unsupported AIFF/C type '8SVX'"), 1);
}

TEST_F(SoundProbes, ReferencedSoundFilesGiveTheirOwnCountInTheMobPhase) {
  std::string root = home.file("roots");
  ASSERT_EQ(system(("mkdir -p '" + root + "'").c_str()), 0);
  MediaFixtures inRoot(root);
  ASSERT_FALSE(inRoot.sox("voice.wav", 48000, 1.5, {{1000, 0.5}}, "-b 16").empty());
  ASSERT_FALSE(inRoot.sox("voice.aif", 48000, 2.5, {{1000, 0.5}}, "-t aiff -b 16").empty());
  MediaSoundFileProbe probe;
  // The installed pointer refers to a local object, so the previous probe has to be put back
  // before the test ends. Up to that point the checks are EXPECTs, as a failing ASSERT would
  // return too early.
  FcpSoundFileProbe* previous = FcpSoundFileProbe::install(&probe);
  struct Case {
    const char* name;
    double samples;
    const char* line;
  } cases[] = {
      {"voice.wav", 72000, "++ WAV file overriding numSamples 1920000 -> 72000"},
      {"voice.aif", 120000, "++ AIF file overriding numSamples 1920000 -> 120000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clip gives only a file name, so the root must be registered before the walk. It is
    // cleared after each case, so the next one starts without roots.
    addMediaRoot(root.c_str());
    phasestest::FileSpec f{"f", c.name};
    f.video = false;
    f.audioChannels = 1;
    phasestest::ClipSpec a{"Voice", 0, 100, 0, 100, phasestest::fileElement(f)};
    a.channel = 1;
    ModelHarness model(phasestest::sequenceXml({}, {phasestest::clipItem(a)}), 0x1003032, true);
    model.walk(RecordingExport::Format::Aaf);
    clearMediaRoots();
    FcpFileInfo* record = phasestest::audioClip(model.sequence(), 0)->getFileInfo(false);
    // The count comes from the file's length, 1.5 s * 48000 = 72000 and 2.5 s * 48000 = 120000, in
    // place of the 1920000 the sequence led to.
    EXPECT_DOUBLE_EQ(record->sampleCount, c.samples);
    EXPECT_EQ(model.logCount(c.line), 1) << model.log();
  }
  FcpSoundFileProbe::install(previous);
}

// The sound format of the first track of a movie ffmpeg made, with its
// description changed by patch (at an offset from the description's
// format code).
SoundFormat formatOf(const std::string& path, const char* code, int at = -1, uint32_t value = 0) {
  if (at >= 0) {
    std::string bytes = TempHome::readFile(path);
    size_t entry = bytes.find(code);
    EXPECT_NE(entry, std::string::npos);
    // The offset counts from the size field, four bytes before the format code, so 60 lands 56
    // bytes past the code. The file itself is changed, and later calls on the same path see the
    // new value.
    qtPutBe32(reinterpret_cast<uint8_t*>(&bytes[entry - 4 + at]), value);
    TempHome::writeFile(path, bytes);
  }
  std::unique_ptr<QtMovie> movie;
  SoundFormat format;
  EXPECT_EQ(QtMovie::open(path.c_str(), &movie), 0);
  // A function that returns a value cannot use ASSERT, so a movie that failed to open ends here
  // with a default format.
  if (!movie) return format;
  Handle wave;
  EXPECT_EQ(readSoundFormat(&movie->track(1)->media(), &wave, &format), 0);
  return format;
}

TEST_F(SoundProbes, SoundFormatsOfMovieTracks) {
  Tone t{1000, 0.5};
  std::string s32 = fixtures.ffmpeg("s32.mov", 96000, 0.1, {t}, "-c:a pcm_s32le");
  std::string f32 = fixtures.ffmpeg("f32.mov", 96000, 0.1, {t}, "-c:a pcm_f32le");
  std::string in24le = fixtures.ffmpeg("in24le.mov", 48000, 0.1, {t}, "-c:a pcm_s24le");
  std::string in24 = fixtures.ffmpeg("in24.mov", 48000, 0.1, {t}, "-c:a pcm_s24be");
  std::string in32 = fixtures.ffmpeg("in32.mov", 48000, 0.1, {t}, "-c:a pcm_s32be");
  std::string sowt = fixtures.ffmpeg("sowt.mov", 44100, 0.1, {t, t}, "-c:a pcm_s16le");
  std::string wav = fixtures.ffmpeg("f32.wav", 44100, 0.1, {t}, "-c:a pcm_f32le");
  ASSERT_FALSE(s32.empty() || f32.empty() || in24le.empty() || in24.empty() || in32.empty() || sowt.empty() ||
               wav.empty());

  // Version 2, 32 bits packed, then with only the aligned-high flag: 24
  // bits in use.
  SoundFormat f = formatOf(s32, "lpcm");
  EXPECT_EQ(f.version, 2);
  EXPECT_EQ(f.sampleSize, 32);
  EXPECT_EQ(f.bitsInUse, 32);
  EXPECT_EQ(f.sampleRate[0], 96000u);
  EXPECT_EQ(f.sampleRate[1], 1u);
  EXPECT_EQ(f.needsSwap, 0);
  // In a version 2 description, offset 60 holds the format flags. 0x10 is aligned high and 0x4
  // signed integer; without 0x8, packed, the 32-bit samples count as 24 bits in use. This must
  // follow the checks of the unpatched file.
  f = formatOf(s32, "lpcm", 60, 0x10 | 0x4);
  EXPECT_EQ(f.bitsInUse, 24);
  // Float 'lpcm' keeps its flags: its 32-bit samples are floats.
  f = formatOf(f32, "lpcm");
  EXPECT_EQ(f.formatFlags & 0x1, 0x1u);
  EXPECT_TRUE(soundFormatIsFloat(f));
  // Byte order from 'enda', else from the format's code.
  EXPECT_EQ(formatOf(in24le, "in24").needsSwap, 0);
  // Big-endian samples need a swap, while the little-endian file above, with the same format code,
  // does not.
  EXPECT_EQ(formatOf(in24, "in24").needsSwap, 1);
  EXPECT_EQ(formatOf(in32, "in32").needsSwap, 1);
  f = formatOf(sowt, "sowt");
  EXPECT_EQ(f.needsSwap, 0);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleSize, 16);
  EXPECT_EQ(f.sampleRate[0], 44100u);
  // A WAV file opens as a movie too. "RIFF" is not searched for here, since no patch offset is
  // given. Its float samples are reported as 'fl32', but need no swap because WAV stores them
  // little-endian.
  f = formatOf(wav, "RIFF");
  EXPECT_EQ(f.format, fourCharCode("fl32"));
  EXPECT_EQ(f.needsSwap, 0);
  EXPECT_TRUE(soundFormatIsFloat(f));
}

}  // namespace
