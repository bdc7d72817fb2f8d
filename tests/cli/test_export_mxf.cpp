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
#include "model/FcpMediaWriterFactory.h"
#include "model/OpJob.h"
#include "tests/cli/MxfExportSupport.h"
#include "writers/FcpWritersMediaFactory.h"

namespace {

using namespace mxftest;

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
    // The channel ends the name before the six random characters and
    // ".mxf" (".V01.", ".A02."): the random ones may hold "V0" as well.
    bool isVideo = leaf.size() > 15 && leaf.compare(leaf.size() - 15, 2, ".V") == 0;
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

namespace {

// Long Motion JPEG media of small frames: more entries than one index
// table segment holds, in two segments one after the other; every frame,
// the last too, is found through them.
TEST(ExportMxfLong, SixThousandFramesThroughTwoSegments) {
  TempHome home;
  std::string raw = home.file("small.mjpeg");
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 50 -c:v mjpeg -pix_fmt yuvj422p "
          "-f mjpeg " + quote(raw));
  std::vector<Bytes> frames = framesOf(raw, "mjpeg");
  ASSERT_EQ(frames.size(), 50u);
  std::string xml = home.file("long.xml");
  writeText(xml, oneClip(25, false, 6000, 64, 48, false));
  Exported e = exportMxf(home, xml, "long", {"--project", "25i PAL", "--compression", "2:1"}, frames);
  ASSERT_EQ(e.status, 0);
  ASSERT_EQ(e.files.count("V01"), 1u) << ::testing::PrintToString(e.names);
  std::string check = mustRun("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/mxfcheck.py") +
                              " --frames " + quote(e.files["V01"]));
  EXPECT_EQ(check.find("error:"), std::string::npos) << check.substr(0, 3000);
  std::vector<std::string> segments = linesStarting(check, "index: ");
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_NE(segments[0].find("start=0 duration=5957 edit_unit_bytes=0"), std::string::npos) << segments[0];
  EXPECT_NE(segments[1].find("start=5957 duration=44 edit_unit_bytes=0"), std::string::npos) << segments[1];
  std::vector<std::string> got = linesStarting(check, "frame: ");
  ASSERT_EQ(got.size(), 6000u);
  for (size_t i : {size_t(0), size_t(5956), size_t(5957), size_t(5999)})
    EXPECT_NE(got[i].find("md5=" + md5(frames[i % frames.size()])), std::string::npos) << got[i];
}

// A factory whose video files all fail their job.
class FailingVideo : public FcpWritersMediaFactory {
 public:
  FcpBaseExport* newMxfVideo(FcpExportContext* context, DFile* path, FcpFileInfo* copy, int32_t track,
                             FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record) override {
    FcpBaseExport* writer = FcpWritersMediaFactory::newMxfVideo(context, path, copy, track, composition, clip, record);
    markFailed(writer);
    return writer;
  }
};

// Files that cannot be had are left nowhere: a failed job's file and files
// whose save fails (here the media folder is gone when they are saved) are
// neither named nor located, and the export says so.
TEST(ExportMxfFailures, FailedFilesAreNeitherNamedNorLocated) {
  for (bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "save fails" : "job fails");
    TempHome home;
    std::string dv = home.file("pal.dv");
    mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 5 -target pal-dv -an " +
            quote(dv));
    std::string xml = home.file("one.xml");
    writeText(xml, oneClip(25, false, 30, 720, 576));
    FailingVideo failing;
    FcpMediaWriterFactory* previous = saveFails ? nullptr : FcpMediaWriterFactory::install(&failing);
    std::string folder = home.file("one");
    std::vector<Bytes> frames = framesOf(dv, "dv");
    Exported e;
    {
      // The job feeder of exportMxf, with the folder removed at the first job.
      home.writeSettings("<plainlogenable>true</plainlogenable>");
      e.output = home.file("one.aaf");
      MediaJobFeeder feeder;
      feeder.frames = frames;
      if (saveFails) {
        feeder.videoLength = [&](const OpJob& job) {
          std::filesystem::remove_all(folder);
          return int64_t(job.frameCount);
        };
      }
      VantrelCliOptions options;
      options.installSignalHandler = false;
      e.status = vantrelMain({"export", xml, "-o", e.output, "--quiet", "--video-media", "create", "--audio-media",
                              "create", "--audio-file", "pcm", "--project", "25i PAL", "--compression", "DV25 411"},
                             options);
      clearInterrupt();
      resetSettingsToDefaults();
    }
    if (!saveFails) FcpMediaWriterFactory::install(previous);
    e.log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
    std::error_code ec;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) left.push_back(entry.path().string());
    std::sort(left.begin(), left.end());
    std::map<std::string, std::string> located = locatedFiles(e.output);
    if (saveFails) {
      EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
      // The picture's save fails; the sound files cannot even be created.
      EXPECT_EQ(aaftest::count(e.log, "** save failure"), 1) << e.log.substr(e.log.find("exporting media"), 6000);
      EXPECT_NE(e.log.find("++ warn: 321"), std::string::npos);
      EXPECT_NE(e.log.find("++ warn: 320"), std::string::npos);
    } else {
      // The sound files are there; the picture's is not.
      ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
      for (const std::string& f : left) EXPECT_NE(f.find(".A0"), std::string::npos) << f;
      EXPECT_NE(e.log.find("removed: its job failed"), std::string::npos);
    }
    // The composition locates the files there are, and no other in the
    // media folder (the others keep the source's locator).
    size_t inFolder = 0;
    for (const auto& entry : located) {
      if (entry.first.compare(0, folder.size(), folder) != 0) continue;
      ++inFolder;
      EXPECT_TRUE(std::filesystem::exists(entry.first)) << entry.first << " is located but not there";
    }
    EXPECT_EQ(inFolder, left.size());
    // The alert tells of the missing media.
    EXPECT_EQ(e.status, 0);
  }
}

// With "maxaudiochannelcount" 1 only the first channel is made, and its
// master mob lists the picture and that channel.
TEST(ExportMxfChannels, TheSettingLimitsTheMasterMobsSoundTracks) {
  TempHome home;
  std::string dv = home.file("pal.dv");
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 5 -target pal-dv -an " +
          quote(dv));
  std::string xml = home.file("one.xml");
  writeText(xml, oneClip(25, false, 30, 720, 576));
  home.writeSettings("<plainlogenable>true</plainlogenable><maxaudiochannelcount>1</maxaudiochannelcount>");
  Exported e;
  e.output = home.file("one.aaf");
  {
    MediaJobFeeder feeder;
    feeder.frames = framesOf(dv, "dv");
    VantrelCliOptions options;
    options.installSignalHandler = false;
    e.status = vantrelMain({"export", xml, "-o", e.output, "--quiet", "--video-media", "create", "--audio-media",
                            "create", "--audio-file", "pcm", "--project", "25i PAL", "--compression", "DV25 411"},
                           options);
    clearInterrupt();
    resetSettingsToDefaults();
  }
  ASSERT_EQ(e.status, 0);
  std::vector<std::string> names;
  std::string sound;
  for (const auto& entry : std::filesystem::directory_iterator(home.file("one"))) {
    names.push_back(entry.path().filename().string());
    if (names.back().find(".A01.") != std::string::npos) sound = entry.path().string();
  }
  ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
  ASSERT_FALSE(sound.empty());
  std::string check = mustRun("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/mxfcheck.py") + " " +
                              quote(sound));
  std::vector<std::string> master = linesStarting(check, "package: material");
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(master[0].substr(master[0].find("tracks=")), "tracks=A1:2:1,V1:1:1") << master[0];
}

}  // namespace
