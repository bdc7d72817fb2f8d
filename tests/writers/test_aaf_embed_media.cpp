// Media made by Debian's ffmpeg (sine sound of 16 and 24 bits, DV25 PAL and
// NTSC, DNxHD 1080i, Motion JPEG) embedded through the AAF writer's media
// operations into files of 512-byte and 4 KiB sectors, then taken out again
// with the independent reader and read by ffprobe and sox: every stream must
// hold exactly what was written, the WAVE header must be the descriptor's
// summary, and the JPEG frame index must find every frame.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/writers/AafEssenceTestSupport.h"
#include "writers/AafPtr.h"

namespace {

using namespace aaftest;

// Runs a command; fails the test when it does not end with status 0.
std::string mustRun(const std::string& command) {
  // The status starts at -1, so a run that never sets it still fails the check. Error output is
  // merged in so that a failing tool's own words reach the message, and callers therefore parse
  // output that is plain only while the tool stays quiet.
  int status = -1;
  std::string out = aaftest::run(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// The frames of a raw video stream: its bytes cut at the packet sizes ffprobe finds.
std::vector<std::vector<uint8_t>> framesOf(const std::string& path, const char* format) {
  std::vector<uint8_t> all = readBytes(path);
  // With csv output and no section names, ffprobe prints one packet size per line in stream order,
  // which the extraction loop below reads until the first word that is not a number.
  std::istringstream sizes(mustRun("ffprobe -v error -f " + std::string(format) +
                                   " -show_entries packet=size -of csv=p=0 " + aaftest::quote(path)));
  std::vector<std::vector<uint8_t>> frames;
  size_t at = 0, size = 0;
  while (sizes >> size) {
    // A size that reaches past the end would form iterators outside the vector, so cutting stops
    // here.
    if (at + size > all.size()) break;
    frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    at += size;
  }
  // Bytes no packet covers fail here. An empty file with no packets passes, which is why the
  // caller also demands a least number of frames.
  EXPECT_EQ(at, all.size()) << path;
  return frames;
}

// One sound: headerless little-endian PCM, and the slot number given to the audio open along with
// the tape mob.
struct Sound {
  const char* name;
  int bits;
  uint32_t slot;
  std::vector<uint8_t> samples;
  // Overwritten in each sector-size pass, so it names the file mob of the file just written.
  aafMobID_t fileMob{};
};

// One picture stream. Project and rate must agree with the size and rate in the ffmpeg options,
// since the writer is told them separately from the bytes.
struct Video {
  const char* name;
  const char* codec;          // the job's codec
  // Serves as ffprobe's input format and as the file extension too.
  const char* rawFormat;      // ffmpeg's name of the raw stream
  std::string make;           // ffmpeg's options making it
  FcpProjectInfo project;
  Rational rate;
  std::vector<std::vector<uint8_t>> frames;
  aafMobID_t fileMob{};
};

class AafEmbedMedia : public aaftest::WriterTest {};

// The media are made once and embedded twice, so both sector sizes are compared with the same
// bytes.
TEST_F(AafEmbedMedia, FfmpegMediaComeBackWhole) {
  std::vector<Sound> sounds = {{"sine16", 16, 1, {}}, {"sine24", 24, 3, {}}};
  for (Sound& s : sounds) {
    std::string raw = file(std::string(s.name) + ".raw");
    mustRun("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.7 -c:a pcm_s" +
            std::to_string(s.bits) + "le -f s" + std::to_string(s.bits) + "le " + aaftest::quote(raw));
    s.samples = readBytes(raw);
    // 0.7 s at 48000 Hz is 33600 samples: 67200 bytes at 16 bits, 100800 at 24.
    ASSERT_EQ(s.samples.size(), size_t(48000 * 7 / 10 * s.bits / 8)) << s.name;
  }
  // The two empty braces ending each row are the frames, filled after ffmpeg has run, and the file
  // mob's ID, filled by each pass.
  std::vector<Video> videos = {
      {"dv-pal", "AVdv", "dv", "-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 6 -target pal-dv -an",
       offering(project("25i PAL", 720, 576), compression("DV25 411", "AVdv", 140, 8, 144000, 23, 335)), {25, 1}, {}, {}},
      {"dv-ntsc", "AVdv", "dv", "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 5 -target ntsc-dv -an",
       offering(project("30i NTSC", 720, 480), compression("DV25 411", "AVdv", 140, 8, 120000, 23, 285)), {30000, 1001}, {}, {}},
      {"dnxhd-1080i", "AVdn", "dnxhd",
       "-f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 3 -c:v dnxhd -b:v 120M -pix_fmt yuv422p "
       "-flags +ildct+ilme -f dnxhd",
       offering(project("1080i 50", 1920, 1080), compression("DNxHD 120", "AVdn", 1242, 8, 606208, 21, 584)), {25, 1}, {}, {}},
      {"mjpeg-pal", "AVDJ", "mjpeg",
       "-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 7 -c:v mjpeg -pix_fmt yuvj422p -f mjpeg",
       offering(project("25i PAL", 720, 576), compression("2:1", "AVDJ", 76, 8, 0, 0, 0)), {25, 1}, {}, {}},
  };
  for (Video& v : videos) {
    std::string raw = file(std::string(v.name) + "." + v.rawFormat);
    mustRun("ffmpeg -nostdin -v error " + v.make + " " + aaftest::quote(raw));
    v.frames = framesOf(raw, v.rawFormat);
    // The shortest row asks ffmpeg for 3 frames, so fewer means the stream was not made or not cut
    // properly.
    ASSERT_GE(v.frames.size(), 3u) << v.name;
  }

  for (bool fourK : {false, true}) {
    SCOPED_TRACE(fourK ? "4 KiB sectors" : "512-byte sectors");
    std::string path = file(fourK ? "media-4k.aaf" : "media-512.aaf");
    EssenceWriter w(path, kEmbedOptions, fourK);
    uintptr_t tape = 0;
    ASSERT_EQ(w.CreateTapeMob(2, "reel", nullptr, nullptr, &tape), 0);
    AafPtr<IAAFMob> tapeMob;
    // The ID is copied now because the tape handle is released before the dump in which the ID is
    // looked up.
    ASSERT_EQ(tapeMob.query(FcpAafExport::fromHandle(tape), IID_IAAFMob), 0);
    aafMobID_t tapeId{};
    ASSERT_EQ(tapeMob->GetMobID(&tapeId), 0);

    for (Sound& s : sounds) {
      uintptr_t master = 0;
      ASSERT_EQ(w.CreateMasterMob(s.name, nullptr, &master, false), 0);
      ASSERT_EQ(w.OpenAudioMedia(master, 0, tape, s.slot, 1, 25, 1, 48000, 1, uint32_t(s.bits / 8)), 0);
      s.fileMob = w.fileMobId();
      // Blocks of one frame's samples, the last one short.
      const size_t blockBytes = 1920 * size_t(s.bits / 8);
      // At 16 bits a block is 3840 bytes, so 67200 bytes make 17 full blocks and one of 1920
      // bytes, or 960 samples.
      for (size_t at = 0; at < s.samples.size(); at += blockBytes) {
        size_t n = std::min(blockBytes, s.samples.size() - at);
        // The writer gets a copy, so the later comparison is against ffmpeg's bytes whatever
        // happens to the block.
        std::vector<uint8_t> copy(s.samples.begin() + long(at), s.samples.begin() + long(at + n));
        FcpMediaBlock block{copy.data(), copy.size()};
        ASSERT_EQ(w.WriteAudioSamples(master, uint32_t(n / size_t(s.bits / 8)), &block), 0);
      }
      ASSERT_EQ(w.CloseAudioMedia(), 0);
      w.ReleaseObject(&master);
    }
    for (Video& v : videos) {
      // Must precede the open, whose arguments carry codec, slots and rate but not the raster or
      // the compression.
      choose(prefs(), v.project);
      uintptr_t master = 0;
      ASSERT_EQ(w.CreateMasterMob(v.name, nullptr, &master, false), 0);
      FcpVideoSourceDesc source;
      source.codec = fourCC(v.codec);
      ASSERT_EQ(w.OpenVideoMedia(master, 0, 0, 1, v.rate.numerator, v.rate.denominator, &source), 0) << v.name;
      v.fileMob = w.fileMobId();
      for (std::vector<uint8_t>& frame : v.frames) {
        FcpMediaBlock block{frame.data(), frame.size()};
        ASSERT_EQ(w.WriteVideoSamples(master, 1, &block), 0) << v.name;
      }
      ASSERT_EQ(w.CloseVideoMedia(), 0) << v.name;
      w.ReleaseObject(&master);
    }
    w.ReleaseObject(&tape);
    std::string text = w.saveAndDump();

    // The header lists the container of the embedded essence.
    EXPECT_EQ(aaftest::count(text, "EssenceContainers: [4313b571-d8ba-11d2-809b-006008143e6f"), 1) << text;

    // Picks one stream by its file mob's ID. It reads the file on disk, so it works only after the
    // save above.
    auto extract = [&](const aafMobID_t& mob, const std::string& out, bool index = false) {
      mustRun(aaftest::tool("aafdump.py") + " --skip-meta " + (index ? "--extract-index " : "--extract ") +
              aaftest::quote(mobIdText(mob)) + " " + aaftest::quote(out) + " " + aaftest::quote(path));
      return readBytes(out);
    };
    for (const Sound& s : sounds) {
      SCOPED_TRACE(s.name);
      std::string wav = file(std::string(s.name) + (fourK ? "-4k" : "-512") + ".wav");
      std::vector<uint8_t> stream = extract(s.fileMob, wav);
      // 44 header bytes plus the samples, 67244 for sine16. A shorter stream must stop the test
      // here, because the next check reads 44 bytes from it.
      ASSERT_EQ(stream.size(), 44 + s.samples.size());
      // The header is the descriptor's summary.
      EXPECT_EQ(aaftest::count(text, "Summary: bytes(44) " + hex(stream.data(), 44)), 1) << text;
      std::string info = mustRun("ffprobe -v error -show_entries stream=sample_rate,channels,bits_per_sample,"
                                 "duration_ts -of default=nw=1 " + aaftest::quote(wav));
      size_t count = s.samples.size() / size_t(s.bits / 8);
      for (std::string line : {std::string("sample_rate=48000"), std::string("channels=1"),
                               "bits_per_sample=" + std::to_string(s.bits), "duration_ts=" + std::to_string(count)})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
      std::string back = wav + ".raw";
      // sox drops the header and keeps the sample encoding, so its output can be compared byte for
      // byte.
      mustRun("sox " + aaftest::quote(wav) + " -t raw " + aaftest::quote(back));
      EXPECT_TRUE(readBytes(back) == s.samples);
    }
    for (const Video& v : videos) {
      SCOPED_TRACE(v.name);
      std::string out = file(std::string(v.name) + (fourK ? "-4k." : "-512.") + v.rawFormat);
      std::vector<uint8_t> stream = extract(v.fileMob, out);
      std::vector<uint8_t> all;
      // Video is embedded without a header, so the frames joined in order are the whole expected
      // stream.
      for (const auto& f : v.frames) all.insert(all.end(), f.begin(), f.end());
      EXPECT_TRUE(stream == all) << stream.size() << " bytes, written " << all.size();
      // Counting frames makes ffprobe decode the stream rather than just find its packets.
      std::string counted = mustRun("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 -f " +
                                    std::string(v.rawFormat) + " " + aaftest::quote(out));
      EXPECT_EQ(std::stoul(counted), v.frames.size()) << counted;
      // JPEG frames vary in size, so their starts cannot be worked out from a frame number.
      if (std::string(v.codec) != "AVDJ") continue;
      // The frame index: every frame's start and the end.
      std::vector<uint8_t> index = extract(v.fileMob, out + ".index", true);
      // Eight bytes per entry and one entry more than frames: 7 frames give 64 bytes.
      ASSERT_EQ(index.size(), 8 * (v.frames.size() + 1));
      for (size_t i = 0; i < v.frames.size(); ++i) {
        uint64_t from = 0, to = 0;
        // Entries are little-endian, so bytes are taken from the highest down: 10 27 followed by
        // six zero bytes reads as 0x2710, or 10000. The next entry's start is this frame's end.
        for (int b = 7; b >= 0; --b) {
          from = from << 8 | index[8 * i + size_t(b)];
          to = to << 8 | index[8 * (i + 1) + size_t(b)];
        }
        ASSERT_LE(to, stream.size());
        EXPECT_TRUE(std::vector<uint8_t>(stream.begin() + long(from), stream.begin() + long(to)) == v.frames[i]) << i;
      }
    }
    // Audio closed on master slot 3.
    size_t at = text.find("Name: \"sine24\"");
    ASSERT_NE(at, std::string::npos);
    // The cut ends at the next mob's heading. With none left, find gives npos and substr runs to
    // the end of the text.
    std::string master24 = text.substr(at, text.find("Mob\n", at) - at);
    EXPECT_EQ(aaftest::count(master24, "SlotName: \"A3\""), 1) << master24;
    EXPECT_EQ(aaftest::count(master24, "PhysicalTrackNumber: 2"), 1) << master24;
    // The line break and 16 spaces tie both lines to one reference. Only sine24 was opened on tape
    // slot 3; sine16 used slot 1 and the videos no tape.
    EXPECT_EQ(aaftest::count(text, "SourceID: " + mobIdText(tapeId) + "\n" +
                                       std::string(16, ' ') + "SourceMobSlotID: 3"),
              1)
        << text;
  }
}

}  // namespace
