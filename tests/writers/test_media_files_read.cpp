// Broadcast WAV and AIFC files made by the test job feeder through the
// writers are read back by programs that share nothing with them: the
// chunk walker in tests/tools, ffprobe and ffmpeg, sox and mediainfo. Each
// must see the format, rate and length written, and decode exactly the
// samples that went in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/OpJob.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "tests/writers/MediaFileTestSupport.h"
#include "writers/FcpAiffExport.h"
#include "writers/FcpWaveExport.h"

using namespace mediatest;
using aaftest::quote;
using aaftest::run;

namespace {

// The programs the checks run; a missing one fails the test.
bool haveTool(const char* name) {
  int status = -1;
  run(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

void requireTools() {
  for (const char* name : {"ffprobe", "ffmpeg", "sox", "mediainfo"}) {
    ASSERT_TRUE(haveTool(name)) << name << " is needed (Debian package listed in .ci/apt-packages)";
  }
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// One value of ffprobe's flat output ("streams.stream.0.codec_name").
std::string probe(const std::string& text, const std::string& key) {
  std::string needle = key + "=";
  // The key has to start a line, so it is sought together with the newline before it. The first
  // line has no newline in front and is tried separately at position 0.
  size_t at = text.find("\n" + needle);
  if (at == std::string::npos) at = text.rfind(needle, 0) == 0 ? 0 : std::string::npos;
  else ++at;
  if (at == std::string::npos) return "?";
  size_t end = text.find('\n', at);
  // On a last line without a newline `end` is npos; the count is then far too large and substr
  // cuts it at the end of the text.
  std::string value = text.substr(at + needle.size(), end - at - needle.size());
  // Only the outer quotes go. Escapes stay as ffprobe prints them, so a line break in a tag reads
  // as backslash letters, and the expected comment in the test below is spelled that way.
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

struct Case {
  const char* name;
  bool wave;
  int32_t bits;
  uint32_t rate;
  uint32_t samples;
  bool omfRoom;         // WAV: "mediaconvertomfenable"
  size_t container;     // bytes appended after the close (an OMF container)
  bool patched;         // WAV: PatchAfterEmbeddedOmf after the container
};

// Odd byte counts matter here: 1001 samples of 24 bits make 3003 bytes and 2729 make 8187, so the
// chunk needs a pad byte, while 16-bit mono data is even whatever the count. Both WAV rows with a
// container are also patched; the AIFC row with one is not, and the chunk test expects trailing
// bytes there alone.
const Case kCases[] = {
    {"wav16-48k-even", true, 16, 48000, 1000, false, 0, false},
    {"wav24-44k-odd", true, 24, 44100, 1001, false, 0, false},
    {"wav16-44k-omf-room", true, 16, 44100, 999, true, 0, false},
    {"wav24-48k-omf-short", true, 24, 48000, 2729, true, 0, false},
    {"wav16-48k-patched-odd", true, 16, 48000, 48001, true, 777, true},
    {"wav24-44k-patched", true, 24, 44100, 44100, true, 1000, true},
    {"aif16-48k-even", false, 16, 48000, 1000, false, 0, false},
    {"aif24-44k-odd", false, 24, 44100, 1001, false, 0, false},
    {"aif16-44k", false, 16, 44100, 48001, false, 0, false},
    {"aif24-48k-container", false, 24, 48000, 2000, false, 1001, false},
};

// The samples the feeder makes for channel 1 of a job.
std::string expectedSamples(const Case& c) {
  // Packed samples, three bytes each at 24 bits, low byte first for AIFC too: both decoders are
  // told to output little-endian, so one expectation serves both formats.
  std::vector<uint8_t> out(size_t(c.samples) * (c.bits / 8));
  MediaJobFeeder::sineSamples(1, c.rate, 1, c.bits, 0, c.samples, out.data());
  return std::string(out.begin(), out.end());
}

std::string makeFile(TempHome& home, const Case& c) {
  setSettingMediaConvertOmfEnable(c.omfRoom);
  std::string name = home.file(std::string(c.name) + (c.wave ? ".wav" : ".aif"));
  DFile path(name.c_str(), PathKindPosix);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/" + std::string(c.name) + ".mov", 90000.0, 25);
  std::unique_ptr<FcpBaseExport> writer;
  if (c.wave) {
    writer.reset(new FcpWaveExport(nullptr, &path, r.get(), 0, 0x10000));
  } else {
    writer.reset(new FcpAiffExport(nullptr, &path, r.get(), 0, 0x10000));
  }
  // Constructing the feeder installs it as the media job runner, so it has to exist before
  // runOpChainBySamples and stay alive until the run is over.
  MediaJobFeeder feeder;
  feeder.blockSamples = 4000;
  OpJob job;
  job.path = "/Volumes/Media/tone.mov";
  job.sampleCount = c.samples;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  job.channels = 1;
  job.channel = 1;
  job.sourceRate[0] = job.destRate[0] = c.rate;
  job.sourceRate[1] = job.destRate[1] = 1;
  job.sourceBits = job.destBits = c.bits;
  runOpChainBySamples(writer.get(), 2, &job, nullptr);
  EXPECT_EQ(feeder.jobs.at(0).closeResult, 0) << c.name;
  if (c.container) {
    // The writer has closed the file by now, so the container lands behind everything it wrote.
    // fclose flushes these bytes to the file before the patch below works on it.
    FILE* f = std::fopen(name.c_str(), "ab");
    std::string bytes(c.container, '\xA5');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  if (c.patched) {
    EXPECT_EQ(static_cast<FcpWaveExport*>(writer.get())->PatchAfterEmbeddedOmf(&path), 0) << c.name;
  }
  return name;
}

}  // namespace

TEST(MediaFilesRead, ChunksHoldTogetherForEveryKindOfFile) {
  MediaContext context;
  TempHome home;
  for (const Case& c : kCases) {
    std::string file = makeFile(home, c);
    int status = -1;
    std::string text = run(aaftest::tool("chunkcheck.py") + " " + quote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << c.name << "\n" << text;
    if (c.wave) {
      // The 8-byte chunk header at 4088 puts the first sample at 4096. The size is that of the
      // samples alone: 3003 for the 1001-sample 24-bit case, without its pad byte.
      EXPECT_NE(text.find("chunk 'data' offset=4088 size=" + std::to_string(c.samples * (c.bits / 8)) +
                          " data=4096"),
                std::string::npos)
          << c.name << "\n" << text;
      EXPECT_NE(text.find("  frames=" + std::to_string(c.samples)), std::string::npos) << text;
      // The product needs 64 bits: 90000 * 48000 is 4,320,000,000, past the 32-bit limit, before
      // the division brings it down to 172,800,000.
      EXPECT_NE(text.find("  time_reference=" + std::to_string(uint64_t(90000) * c.rate / 25)), std::string::npos)
          << text;
      // This holds for the patched rows too: the 777 or 1000 bytes appended after the close must
      // end up inside the RIFF size.
      EXPECT_EQ(text.find("trailing"), std::string::npos) << c.name << "\n" << text;
      if (c.omfRoom) {
        EXPECT_NE(text.find("chunk 'omfi'"), std::string::npos) << text;
        size_t omfi = text.find("chunk 'omfi' offset=");
        // 20 is the length of the text searched for, so atol starts at the first digit of the
        // offset and stops at the first character that is no digit.
        long offset = std::atol(text.c_str() + omfi + 20);
        EXPECT_EQ(offset % 4096, 0) << text;
      }
    } else {
      EXPECT_NE(text.find("  channels=1 frames=" + std::to_string(c.samples) + " bits=" + std::to_string(c.bits) +
                          " rate=" + std::to_string(c.rate) + " compression='NONE' name='Not Compressed'"),
                std::string::npos)
          << c.name << "\n" << text;
      EXPECT_NE(text.find("first_sample=4096"), std::string::npos) << text;
      // The AIFC row's container is never patched in and stays outside the FORM; the walker has to
      // report it as trailing and still exit with 0.
      EXPECT_EQ(text.find("trailing") != std::string::npos, c.container != 0) << c.name << "\n" << text;
    }
  }
}

TEST(MediaFilesRead, FfprobeAndFfmpegSeeTheFormatAndDecodeTheSamplesWritten) {
  requireTools();
  MediaContext context;
  TempHome home;
  for (const Case& c : kCases) {
    std::string file = makeFile(home, c);
    int status = -1;
    std::string text =
        run("ffprobe -v error -show_streams -show_format -of flat " + quote(file) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << c.name << "\n" << text;
    std::string codec = std::string("pcm_s") + std::to_string(c.bits) + (c.wave ? "le" : "be");
    EXPECT_EQ(probe(text, "streams.stream.0.codec_name"), codec) << c.name;
    EXPECT_EQ(probe(text, "streams.stream.0.sample_rate"), std::to_string(c.rate)) << c.name;
    EXPECT_EQ(probe(text, "streams.stream.0.channels"), "1") << c.name;
    EXPECT_EQ(probe(text, "streams.stream.0.duration_ts"), std::to_string(c.samples)) << c.name << "\n" << text;
    if (c.wave) {
      EXPECT_EQ(probe(text, "format.tags.comment"), "sFILENAME=" + std::string(c.name) + ".mov\\r\\nsSWVER=2.1.4\\r\\n")
          << text;
      EXPECT_EQ(probe(text, "format.tags.encoded_by"), "FCP7.0.3 TW VTFCP") << text;
      EXPECT_EQ(probe(text, "format.tags.date"), "2011-1-5") << text;
      EXPECT_EQ(probe(text, "format.tags.creation_time"), " 9:5:3") << text;
      EXPECT_EQ(probe(text, "format.tags.time_reference"), std::to_string(uint64_t(90000) * c.rate / 25)) << text;
    }
    std::string raw = std::string("s") + std::to_string(c.bits) + "le";
    // Unlike in the probe above, stderr is kept out of the captured text, as a message mixed in
    // would count as sample bytes. One name serves as raw format and as codec suffix: s24le and
    // pcm_s24le.
    std::string decoded = run("ffmpeg -v error -i " + quote(file) + " -f " + raw + " -c:a pcm_" + raw + " -", &status);
    EXPECT_EQ(status, 0) << c.name;
    // Compared inside EXPECT_TRUE so that a mismatch prints a byte count rather than two binary
    // strings of up to 132,300 bytes each.
    EXPECT_TRUE(decoded == expectedSamples(c)) << c.name << ": decoded " << decoded.size() << " bytes";
  }
}

TEST(MediaFilesRead, SoxReadsTheRateSizeAndCountAndDecodesTheSamplesWritten) {
  requireTools();
  MediaContext context;
  TempHome home;
  for (const Case& c : kCases) {
    std::string file = makeFile(home, c);
    int status = -1;
    EXPECT_EQ(trim(run("sox --i -r " + quote(file) + " 2>/dev/null", &status)), std::to_string(c.rate)) << c.name;
    EXPECT_EQ(trim(run("sox --i -b " + quote(file) + " 2>/dev/null", &status)), std::to_string(c.bits)) << c.name;
    EXPECT_EQ(trim(run("sox --i -s " + quote(file) + " 2>/dev/null", &status)), std::to_string(c.samples)) << c.name;
    EXPECT_EQ(trim(run("sox --i -e " + quote(file) + " 2>/dev/null", &status)), "Signed Integer PCM") << c.name;
    // The output keeps the file's own bit depth, so sox has no reason to round or dither and the
    // bytes can be compared exactly; -L asks for little-endian, also from the big-endian AIFC.
    std::string decoded = run("sox -V1 " + quote(file) + " -t raw -e signed -b " + std::to_string(c.bits) +
                                  " -L - 2>/dev/null",
                              &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_TRUE(decoded == expectedSamples(c)) << c.name << ": decoded " << decoded.size() << " bytes";
  }
}

TEST(MediaFilesRead, MediainfoNamesTheFormatRateAndDuration) {
  requireTools();
  MediaContext context;
  TempHome home;
  for (const Case& c : kCases) {
    std::string file = makeFile(home, c);
    int status = -1;
    std::string text = trim(
        run("mediainfo '--Inform=Audio;%Format%|%SamplingRate%|%Duration%|%BitDepth%' " + quote(file), &status));
    EXPECT_EQ(status, 0) << c.name;
    std::vector<std::string> parts;
    // An empty field still adds a part, so a value mediainfo leaves blank does not shift the
    // others, and three bars always give four parts.
    for (size_t from = 0;;) {
      size_t to = text.find('|', from);
      parts.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
      if (to == std::string::npos) break;
      from = to + 1;
    }
    ASSERT_EQ(parts.size(), 4u) << text;
    EXPECT_EQ(parts[0], "PCM") << c.name;
    EXPECT_EQ(parts[1], std::to_string(c.rate)) << c.name;
    double ms = 1000.0 * c.samples / c.rate;
    // The tolerance covers a duration given in whole milliseconds: 1000 samples at 48000 Hz last
    // 20.83 ms.
    EXPECT_NEAR(std::atof(parts[2].c_str()), ms, 1.0) << c.name << ": " << text;
    EXPECT_EQ(parts[3], std::to_string(c.bits)) << c.name;
    std::string format = trim(run("mediainfo '--Inform=General;%Format%' " + quote(file), &status));
    EXPECT_EQ(format, c.wave ? "Wave" : "AIFF") << c.name;
  }
}

// The chunk walker is no rubber stamp: files broken in one place each are
// refused with the place named.
TEST(MediaFilesRead, ChunkcheckFindsBrokenFiles) {
  MediaContext context;
  TempHome home;
  const Case wave = {"broken", true, 24, 48000, 1001, false, 0, false};
  const Case aiff = {"broken", false, 16, 48000, 1000, false, 0, false};
  std::string good[2] = {TempHome::readFile(makeFile(home, wave)), TempHome::readFile(makeFile(home, aiff))};
  auto put32 = [](std::string& b, size_t at, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(big ? v >> (24 - 8 * i) : v >> (8 * i));
  };
  // The offsets follow from the layout of the two good files. In the WAV the data size stands at
  // 4092, and 3002 is no multiple of the 3-byte frame; 4096 + 3003 is the pad byte; cutting at
  // 4088 needs the RIFF size set to 4080, so that the missing chunk is the problem found. In the
  // AIFC, 2000 sample bytes from 4096 reach 6096, so a FORM size of 6000 ends too early.
  struct Broken {
    int file;  // 0 WAV, 1 AIFC
    std::function<void(std::string&)> change;
    const char* problem;
  } cases[] = {
      {0, [&](std::string& b) { put32(b, 4, le32(b, 4) + 2, false); }, "RIFF size"},
      {0, [&](std::string& b) { put32(b, 4092, 3002, false); }, "not whole frames"},
      {0, [&](std::string& b) { b[32] = 4; }, "block align 4"},
      {0, [&](std::string& b) { b[44 + 10] = '\xC3'; }, "description is not valid UTF-8"},
      {0, [&](std::string& b) { b[4096 + 3003] = 1; }, "pad byte at 7099 is not zero"},
      {0, [&](std::string& b) { b.erase(4088); put32(b, 4, 4080, false); }, "no 'data' chunk"},
      {1, [&](std::string& b) { put32(b, 634, 1001, true); }, "COMM counts 1001 frames"},
      {1, [&](std::string& b) { put32(b, 678, 3000, true); }, "SSND holds"},
      {1, [&](std::string& b) { put32(b, 4, 6000, true); }, "past its container"},
      {1, [&](std::string& b) { b[0] = 'X'; }, "neither RIFF nor FORM"},
  };
  for (const Broken& c : cases) {
    std::string bytes = good[c.file];
    c.change(bytes);
    std::string file = home.file("broken.bin");
    TempHome::writeFile(file, bytes);
    int status = -1;
    std::string text = run(aaftest::tool("chunkcheck.py") + " " + quote(file) + " 2>&1", &status);
    // Python exits with 1 on an uncaught exception too, so the status alone proves little; the
    // next check wants the problem named in the output.
    EXPECT_EQ(status, 1) << c.problem << "\n" << text;
    EXPECT_NE(text.find(c.problem), std::string::npos) << c.problem << "\n" << text;
  }
}
