// Sequences exported with new MXF OP-Atom media (`--video-media create
// --audio-media create --audio-file pcm`), the test job feeder giving each
// video job frames made by Debian's ffmpeg and each sound job a sine: every
// file is read back by mxfcheck.py, ffprobe, ffmpeg and mediainfo, and the
// composition's file mobs name them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/Md5.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafEssenceTestSupport.h"

namespace {

using aaftest::quote;
using aaftest::readBytes;
using Bytes = std::vector<uint8_t>;

std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

std::string mustRun(const std::string& command) {
  int status = -1;
  std::string out = aaftest::run(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out.substr(0, 4000);
  return out;
}

// The frames of a raw stream, cut at the packet sizes ffprobe finds.
std::vector<Bytes> framesOf(const std::string& path, const char* format) {
  Bytes all = readBytes(path);
  std::istringstream sizes(mustRun("ffprobe -v error -f " + std::string(format) +
                                   " -show_entries packet=size -of csv=p=0 " + quote(path)));
  std::vector<Bytes> frames;
  size_t at = 0, size = 0;
  while (sizes >> size && at + size <= all.size()) {
    frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    at += size;
  }
  return frames;
}

std::string md5(const Bytes& b) { return testmd5::of(b); }

// One value of ffprobe's default output.
std::string probe(const std::string& text, const std::string& key) {
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "?";
  at += key.size() + 2;
  return text.substr(at, text.find('\n', at) - at);
}

// A sequence of one clip of `frames` frames: picture on V1, the file's two
// sound channels on A1 and A2.
std::string oneClip(int timebase, bool ntsc, int frames, int width, int height) {
  std::string rate = "<rate><timebase>" + std::to_string(timebase) + "</timebase><ntsc>" +
                     (ntsc ? "TRUE" : "FALSE") + "</ntsc></rate>";
  std::string n = std::to_string(frames);
  auto item = [&](const char* id, bool first, const char* type, int index) {
    std::string file = first ? "<file id=\"f\"><name>clip.mov</name><pathurl>file://localhost/Volumes/Media/clip.mov</pathurl>" +
                                   rate + "<duration>" + n + "</duration><timecode>" + rate +
                                   "<frame>90000</frame><displayformat>NDF</displayformat><reel><name>R7</name></reel>"
                                   "</timecode><media><video><samplecharacteristics><width>" +
                                   std::to_string(width) + "</width><height>" + std::to_string(height) +
                                   "</height></samplecharacteristics></video><audio><samplecharacteristics><depth>16"
                                   "</depth><samplerate>48000</samplerate></samplecharacteristics><channelcount>2"
                                   "</channelcount></audio></media></file>"
                             : std::string("<file id=\"f\"/>");
    return std::string("<clipitem id=\"") + id + "\"><name>Clip</name><duration>" + n + "</duration>" + rate +
           "<start>0</start><end>" + n + "</end><in>0</in><out>" + n + "</out>" + file +
           "<sourcetrack><mediatype>" + type + "</mediatype><trackindex>" + std::to_string(index) +
           "</trackindex></sourcetrack></clipitem>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\"><sequence id=\"s\">"
         "<name>One clip</name><duration>" + n + "</duration>" + rate + "<timecode>" + rate +
         "<frame>90000</frame><displayformat>NDF</displayformat></timecode><media><video><track>" +
         item("v1", true, "video", 1) + "</track></video><audio><track>" + item("a1", false, "audio", 1) +
         "</track><track>" + item("a2", false, "audio", 2) + "</track></audio></media></sequence></xmeml>\n";
}

struct Exported {
  int status = -1;
  std::vector<MediaJobFeeder::Job> jobs;
  std::map<std::string, std::string> files;  // "V01", "A01" ... -> path in the media folder
  std::vector<std::string> names;
  std::string output, log;
};

Exported exportMxf(TempHome& home, const std::string& xml, const std::string& name, std::vector<std::string> extra,
                   const std::vector<Bytes>& frames) {
  home.writeSettings("<plainlogenable>true</plainlogenable>");
  Exported e;
  e.output = home.file(name + ".aaf");
  {
    MediaJobFeeder feeder;
    feeder.frames = frames;
    VantrelCliOptions options;
    options.installSignalHandler = false;
    std::vector<std::string> args = {"export", xml, "-o", e.output, "--quiet", "--video-media", "create",
                                     "--audio-media", "create", "--audio-file", "pcm"};
    args.insert(args.end(), extra.begin(), extra.end());
    e.status = vantrelMain(args, options);
    clearInterrupt();
    resetSettingsToDefaults();
    e.jobs = feeder.jobs;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home.file(name), ec)) {
    std::string leaf = entry.path().filename().string();
    e.names.push_back(leaf);
    size_t dot = leaf.find(".V0");
    if (dot == std::string::npos) dot = leaf.find(".A0");
    if (dot != std::string::npos) e.files[leaf.substr(dot + 1, 3)] = entry.path().string();
  }
  std::sort(e.names.begin(), e.names.end());
  e.log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
  return e;
}

// The offset of the first index table segment in a file.
size_t indexAt(const Bytes& file) {
  const uint8_t key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                           0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
  auto it = std::search(file.begin() + 0x80000, file.end(), key, key + 16);
  return it == file.end() ? 0 : size_t(it - file.begin());
}

// The segment a constant edit-unit size gives, as SMPTE 377M lays it out.
Bytes constantSegment(uint32_t num, uint32_t den, uint64_t duration, uint32_t unit) {
  Bytes v;
  auto be = [&](uint64_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
  };
  for (uint8_t x : {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00})
    v.push_back(x);
  v.push_back(0x88), be(85, 8);
  be(0x3c0a0010, 4);
  for (uint8_t x : {0xAA, 0x09, 0x00, 0x00, 0xFF, 0xC0, 0x25, 0x00, 0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80})
    v.push_back(x);
  be(0x3f0b0008, 4), be(num, 4), be(den, 4);
  be(0x3f0c0008, 4), be(0, 8);
  be(0x3f0d0008, 4), be(duration, 8);
  be(0x3f050004, 4), be(unit, 4);
  be(0x3f060004, 4), be(2, 4);
  be(0x3f070004, 4), be(1, 4);
  be(0x3f080001, 4), v.push_back(0);
  return v;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// The composition's file mobs located in files: path -> "mobid kind offset dataoffset".
std::map<std::string, std::string> locatedFiles(const std::string& aaf) {
  std::map<std::string, std::string> out;
  for (const std::string& line : linesStarting(mustRun(aaftest::tool("aafcheck.py") + " files " + quote(aaf)), "file ")) {
    // "file MOBID PATH kind=..." (a path may hold blanks)
    size_t mobEnd = line.find(' ', 5), kind = line.rfind(" kind=");
    out[line.substr(mobEnd + 1, kind - mobEnd - 1)] = line.substr(5, mobEnd - 5) + line.substr(kind);
  }
  return out;
}

struct Video {
  const char* name;
  const char* project;
  const char* compression;
  int timebase;
  bool ntsc;
  int width, height;  // of the source
  std::string make;   // ffmpeg's options
  const char* raw;    // the raw stream's format
  size_t prefix;      // bytes before each frame as handed over (IMX)
  const char* codec;  // as ffprobe names it
  const char* size;   // "WxH" ffprobe finds
  const char* rate;
  bool decodable;  // ffmpeg takes the frames out of the file
  bool sound24;
  const char* container;  // the essence container label, its last four bytes
  const char* key;        // the essence element key, its last eight bytes
};

class ExportMxf : public ::testing::TestWithParam<Video> {};

TEST_P(ExportMxf, EveryFileReadsBackAsWritten) {
  const Video& v = GetParam();
  TempHome home;
  const int kFrames = 30;
  std::string raw = home.file(std::string("source.") + v.raw);
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=" + std::to_string(v.width) + "x" +
          std::to_string(v.height) + ":rate=" + (v.ntsc ? "30000/1001" : std::to_string(v.timebase)) +
          " -frames:v " + std::to_string(kFrames) + " " + v.make + " " + quote(raw));
  std::vector<Bytes> made = framesOf(raw, v.raw);
  ASSERT_EQ(made.size(), size_t(kFrames));
  // What the file must hold of each frame handed over.
  std::vector<Bytes> frames, stored;
  for (const Bytes& f : made) {
    Bytes handed(v.prefix, 0x5a);
    handed.insert(handed.end(), f.begin(), f.end());
    frames.push_back(handed);
    Bytes kept = f;
    if (v.prefix) kept.resize((f.size() / 4096 + 1) * 4096, 0);
    stored.push_back(kept);
  }
  std::string xml = home.file("one.xml");
  {
    FILE* out = std::fopen(xml.c_str(), "w");
    std::string text = oneClip(v.timebase, v.ntsc, kFrames, v.width, v.height);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  std::vector<std::string> extra = {"--project", v.project, "--compression", v.compression};
  if (v.sound24) extra.insert(extra.end(), {"--sample-size", "24"});
  Exported e = exportMxf(home, xml, "one", extra, frames);
  ASSERT_EQ(e.status, 0) << e.log.substr(e.log.size() > 6000 ? e.log.size() - 6000 : 0);
  ASSERT_EQ(e.files.size(), 3u) << ::testing::PrintToString(e.names);
  for (const std::string& leaf : e.names) EXPECT_EQ(leaf.find("TEMP"), std::string::npos) << leaf;
  std::map<std::string, std::string> located = locatedFiles(e.output);
  EXPECT_EQ(mustRun(aaftest::tool("aafcheck.py") + " chains --no-locator " + quote(e.output)).find("error"),
            std::string::npos);

  // The picture.
  std::string picture = e.files["V01"];
  std::string check = mustRun("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/mxfcheck.py") +
                              " --frames " + quote(picture));
  EXPECT_EQ(check.find("error:"), std::string::npos) << check;
  EXPECT_NE(check.find(" at=524288"), std::string::npos) << check;
  EXPECT_NE(check.find(std::string(".") + v.container + "\n"), std::string::npos) << v.container << "\n" << check;
  EXPECT_NE(check.find(std::string(".") + v.key + " length="), std::string::npos) << v.key << "\n" << check;
  std::vector<std::string> got = linesStarting(check, "frame: ");
  ASSERT_EQ(got.size(), stored.size()) << check;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NE(got[i].find("size=" + std::to_string(stored[i].size()) + " md5=" + md5(stored[i])), std::string::npos)
        << i << " " << got[i];
  std::string info = mustRun("ffprobe -v error -show_streams -show_format " + quote(picture));
  EXPECT_NE(info.find("TAG:operational_pattern_ul=060e2b34.04010102.0d010201.10000000"), std::string::npos);
  EXPECT_EQ(probe(info, "codec_name"), v.codec);
  EXPECT_EQ(probe(info, "width") + "x" + probe(info, "height"), v.size);
  EXPECT_EQ(probe(info, "r_frame_rate"), v.rate);
  EXPECT_EQ(probe(info, "duration_ts"), std::to_string(kFrames));
  EXPECT_EQ(aaftest::count(info, "[STREAM]"), 3) << "V1 and the record's A1, A2";
  EXPECT_EQ(aaftest::count(info, "codec_type=video"), 1);
  if (v.decodable) {
    std::vector<std::string> sums;
    for (const std::string& line : linesStarting(mustRun("ffmpeg -v error -i " + quote(picture) +
                                                         " -map 0:0 -c copy -f framemd5 -"),
                                                 "0,")) {
      // stream, dts, pts, duration, size, md5[, side data]
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string f; std::getline(in, f, ',');) fields.push_back(f.substr(f.find_first_not_of(' ')));
      sums.push_back(fields.size() > 5 ? fields[5] : "");
    }
    ASSERT_EQ(sums.size(), stored.size());
    for (size_t i = 0; i < sums.size(); ++i) EXPECT_EQ(sums[i], md5(stored[i])) << i;
  }
  std::string media = mustRun("mediainfo --Output='General;%Format%|%Format_Profile%' " + quote(picture));
  EXPECT_EQ(media.substr(0, media.find('\n')), "MXF|OP-Atom");
  std::string package = check.substr(check.find("package: file"));
  package = package.substr(0, package.find('\n'));
  ASSERT_EQ(located.count(picture), 1u) << picture;
  EXPECT_NE(package.find("mobid=" + located[picture].substr(0, located[picture].find(' '))), std::string::npos)
      << package << "\n" << located[picture];
  EXPECT_NE(located[picture].find("dataoffset=524288"), std::string::npos) << located[picture];

  Bytes file = readBytes(picture);
  size_t index = indexAt(file);
  ASSERT_GT(index, 0u);
  if (std::string(v.compression) == "2:1") {
    // Frames of varying size: 31 entries, the last the end; the
    // composition's descriptor knows where the index lies.
    EXPECT_NE(check.find("duration=31 edit_unit_bytes=0 index_sid=2 body_sid=1 entries=31"), std::string::npos)
        << check;
    EXPECT_NE(located[picture].find("offset=" + std::to_string(index - 0x80000) + " "), std::string::npos)
        << located[picture];
  } else {
    // A constant size: the 110-byte segment, byte for byte.
    Bytes want = constantSegment(v.ntsc ? 30000 : uint32_t(v.timebase), v.ntsc ? 1001 : 1, kFrames,
                                 uint32_t(stored[0].size()));
    ASSERT_LE(index + want.size(), file.size());
    EXPECT_TRUE(Bytes(file.begin() + long(index), file.begin() + long(index + want.size())) == want);
    EXPECT_NE(located[picture].find("offset=-"), std::string::npos) << located[picture];
  }

  // The sound: one file per channel, its samples those of its job.
  for (int channel = 1; channel <= 2; ++channel) {
    SCOPED_TRACE(channel);
    std::string sound = e.files[channel == 1 ? "A01" : "A02"];
    const MediaJobFeeder::Job* job = nullptr;
    for (const MediaJobFeeder::Job& j : e.jobs)
      if (!j.video && j.channel == channel) job = &j;
    ASSERT_TRUE(job);
    int bits = v.sound24 ? 24 : 16;
    std::string text = mustRun("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/mxfcheck.py") + " " +
                               quote(sound));
    EXPECT_EQ(text.find("error:"), std::string::npos) << text;
    EXPECT_NE(text.find("length=" + std::to_string(job->written * bits / 8) + " at=524288"), std::string::npos)
        << text;
    EXPECT_NE(text.find("index: edit_rate=48000/1 start=0 duration=" + std::to_string(job->written) +
                        " edit_unit_bytes=" + std::to_string(bits / 8)),
              std::string::npos)
        << text;
    // The file mob's one track is A1; the master mob has the record's V1,
    // A1 and A2, its own channel's track among them.
    std::string file = text.substr(text.find("package: file"));
    // (its number is the essence element's: 16 01 02 01)
    EXPECT_EQ(file.substr(file.find("tracks="), file.find('\n') - file.find("tracks=")), "tracks=A1:1:369164801");
    std::string master = text.substr(text.find("package: material"));
    master = master.substr(0, master.find('\n'));
    for (const char* track : {"A1:2:1", "V1:1:1", "A2:3:2"}) EXPECT_NE(master.find(track), std::string::npos) << master;
    std::string info = mustRun("ffprobe -v error -show_streams -show_format " + quote(sound));
    EXPECT_NE(info.find("codec_name=pcm_s" + std::to_string(bits) + "le"), std::string::npos) << info;
    EXPECT_NE(info.find("sample_rate=48000"), std::string::npos);
    EXPECT_NE(info.find("duration_ts=" + std::to_string(job->written)), std::string::npos) << info;
    Bytes want(size_t(job->written) * size_t(bits / 8), 0);
    MediaJobFeeder::sineSamples(channel, 48000, 1, bits, 0, uint32_t(std::min(job->delivered, job->written)),
                                want.data());
    std::string back = home.file("back.raw");
    mustRun("ffmpeg -v error -y -i " + quote(sound) + " -map 0:0 -f s" + std::to_string(bits) + "le " + quote(back));
    EXPECT_TRUE(readBytes(back) == want);
    ASSERT_EQ(located.count(sound), 1u) << sound;
    EXPECT_NE(file.find("mobid=" + located[sound].substr(0, located[sound].find(' '))), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ExportMxf,
    ::testing::Values(
        Video{"dv25pal", "25i PAL", "DV25 411", 25, false, 720, 576, "-target pal-dv -an -f dv", "dv", 0, "dvvideo",
              "720x576", "25/1", true, false, "02.02.7f.02", "0d.01.03.01.18.01.02.01"},
        Video{"dv25ntsc", "30i NTSC", "DV25 411", 30, true, 720, 480, "-target ntsc-dv -an -f dv", "dv", 0, "dvvideo",
              "720x480", "30000/1001", true, false, "02.02.7f.02", "0d.01.03.01.18.01.02.01"},
        Video{"dv50", "25i PAL", "DV50", 25, false, 720, 576, "-c:v dvvideo -pix_fmt yuv422p -an -f dv", "dv", 0,
              "dvvideo", "720x576", "25/1", true, false, "02.02.7f.02", "0d.01.03.01.18.01.02.01"},
        Video{"dnxhd1080i", "1080i 50", "DNxHD 120", 25, false, 1920, 1080,
              "-c:v dnxhd -b:v 120M -pix_fmt yuv422p -flags +ildct+ilme -an -f dnxhd", "dnxhd", 0, "dnxhd",
              "1920x1080", "25/1", true, true, "02.11.02.00", "0d.01.03.01.15.01.0d.01"},
        Video{"imx50", "25i PAL", "IMX 50", 25, false, 720, 608,
              "-c:v mpeg2video -pix_fmt yuv422p -g 1 -b:v 50M -minrate 50M -maxrate 50M -bufsize 2000000 "
              "-rc_init_occupancy 2000000 -flags +ildct+ilme -top 1 -dc 10 -intra_vlc 1 -non_linear_quant 1 -ps 1 "
              "-qmin 1 -qmax 12 -an -f mpeg2video",
              "mpegvideo", 20, "mpeg2video", "720x608", "25/1", true, false, "02.01.05.7f", "0d.01.03.01.05.01.01.01"},
        // Debian's ffmpeg knows neither Avid's Motion JPEG container nor its
        // compression: no codec, and the stored raster of two fields of
        // 296 lines; the frames come out through mxfcheck.py's index.
        Video{"mjpeg", "25i PAL", "2:1", 25, false, 720, 576, "-c:v mjpeg -pix_fmt yuvj422p -an -f mjpeg", "mjpeg", 0,
              "unknown", "720x592", "25/1", false, false, "0e.04.03.01.02.01.00.00", "0e.04.03.01.15.01.01.01"}),
    [](const ::testing::TestParamInfo<Video>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A real sequence of three video and eight audio tracks: every job makes one
// file, under its final name, located by its file mob, that ffprobe reads.
TEST(ExportMxfSample, EveryFileNamedLocatedAndRead) {
  TempHome home;
  std::string dv = home.file("pal.dv");
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 5 -target pal-dv -an " +
          quote(dv));
  std::vector<Bytes> frames = framesOf(dv, "dv");
  ASSERT_EQ(frames.size(), 5u);
  Exported e = exportMxf(home, sample("fcp7-v5_tords-garasje_25.xml"), "garasje",
                         {"--project", "25i PAL", "--compression", "DV25 411"}, frames);
  ASSERT_EQ(e.status, 0);
  ASSERT_FALSE(e.jobs.empty());
  EXPECT_EQ(e.names.size(), e.jobs.size()) << ::testing::PrintToString(e.names);
  std::map<std::string, std::string> located = locatedFiles(e.output);
  int video = 0, sound = 0;
  for (const std::string& leaf : e.names) {
    SCOPED_TRACE(leaf);
    EXPECT_EQ(leaf.find("TEMP"), std::string::npos);
    ASSERT_EQ(leaf.substr(leaf.size() - 4), ".mxf");
    std::string path = home.file("garasje/" + leaf);
    EXPECT_EQ(located.count(path), 1u);
    std::string info = mustRun("ffprobe -v error -show_entries stream=codec_name,duration_ts -of compact " +
                               quote(path));
    bool isVideo = leaf.find(".V0") != std::string::npos;
    (isVideo ? video : sound)++;
    EXPECT_NE(info.find(isVideo ? "codec_name=dvvideo" : "codec_name=pcm_s16le"), std::string::npos) << info;
  }
  EXPECT_GT(video, 0);
  EXPECT_GT(sound, 0);
  // The files the composition locates in the media folder are these (its
  // other file mobs are those of records whose master mob has no picture
  // slot, whose media the model does not make), and every chain holds.
  size_t inFolder = 0;
  for (const auto& entry : located) {
    if (entry.first.compare(0, home.file("garasje/").size(), home.file("garasje/")) != 0) continue;
    ++inFolder;
    EXPECT_TRUE(std::filesystem::exists(entry.first)) << entry.first;
  }
  EXPECT_EQ(inFolder, e.names.size());
  std::string chains = mustRun(aaftest::tool("aafcheck.py") + " chains " + quote(e.output));
  EXPECT_EQ(chains.find("error"), std::string::npos) << chains;
}

}  // namespace
