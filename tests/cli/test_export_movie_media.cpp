// Sequences of our own on movies ffmpeg made (DV tagged 'dvcp' and 'dvc ',
// ProRes) exported with new MXF media: the real video readers, the chains
// and the MXF writer together. Each clip's file is read back by ffprobe as
// the compression's codec with the clip's frame count; DV the compression
// takes is written as stored (ffmpeg's checksums of the source's frames),
// the rest is encoded anew and shows the clip's frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/MxfExportSupport.h"
#include "tests/support/MediaFixtures.h"

namespace {

using mxftest::mustRun;
using mxftest::quote;

struct MovieClip {
  std::string file;  // in the media folder
  int duration;      // the file's frames
  int width, height;
  int in, out;
  const char* make;  // ffmpeg's output options
};

std::string rate25() { return "<rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>"; }

// One video track of the clips end to end.
std::string sequenceOf(const std::string& folder, const std::vector<MovieClip>& clips) {
  std::ostringstream s;
  int length = 0;
  for (const MovieClip& c : clips) length += c.out - c.in;
  s << "<?xml version='1.0' encoding='UTF-8'?>\n<xmeml version='5'><sequence id='s'><name>Pictures</name>"
    << "<duration>" << length << "</duration>" << rate25() << "<timecode>" << rate25()
    << "<string>10:00:00:00</string><frame>900000</frame><displayformat>NDF</displayformat></timecode>"
    << "<media><video><track>";
  int at = 0, n = 0;
  for (const MovieClip& c : clips) {
    ++n;
    s << "<clipitem id='c" << n << "'><name>" << c.file << "</name><duration>" << c.duration << "</duration>"
      << rate25() << "<start>" << at << "</start><end>" << at + c.out - c.in << "</end><in>" << c.in
      << "</in><out>" << c.out << "</out><file id='f" << n << "'><name>" << c.file << "</name><pathurl>"
      << mxftest::pathUrl(folder + "/" + c.file) << "</pathurl>" << rate25() << "<duration>" << c.duration
      << "</duration><timecode>" << rate25() << "<string>01:00:00:00</string><frame>90000</frame>"
      << "<displayformat>NDF</displayformat><reel><name>R" << n << "</name></reel></timecode><media><video>"
      << "<samplecharacteristics><width>" << c.width << "</width><height>" << c.height
      << "</height></samplecharacteristics></video></media></file><sourcetrack><mediatype>video</mediatype>"
      << "<trackindex>1</trackindex></sourcetrack></clipitem>";
    at += c.out - c.in;
  }
  s << "</track></video></media></sequence></xmeml>\n";
  return s.str();
}

// ffmpeg's checksum of every frame of a file's picture, as stored.
std::vector<std::string> framemd5(const std::string& file) {
  std::vector<std::string> sums;
  std::istringstream lines(mustRun("ffmpeg -nostdin -v error -i " + quote(file) + " -map 0:v:0 -c copy -f framemd5 -"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    sums.push_back(line.substr(line.find_last_of(", ") + 1));
  }
  return sums;
}

// The mean luma of every frame's picture, in 8 bits.
std::vector<double> lumaOf(const std::string& file) {
  std::vector<double> values;
  std::istringstream lines(mustRun("ffprobe -v error -f lavfi -i " +
                                   quote("movie=" + file + ",format=yuv422p,signalstats") +
                                   " -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) values.push_back(std::atof(line.c_str()));
  return values;
}

struct MovieExport {
  const char* name;
  const char* project;
  const char* compression;
  const char* codecName;  // of every file made
  std::vector<MovieClip> clips;
  std::vector<bool> bypassed;  // per clip: written as stored
};

// (ffmpeg tags PAL DV 'dvcp'; 'dvc ' is asked for.)
const char* const kDv = "-c:v dvvideo -pix_fmt yuv420p";
const char* const kDvc = "-c:v dvvideo -pix_fmt yuv420p -tag:v 'dvc '";
const char* const kProRes = "-c:v prores_ks -pix_fmt yuv422p10le";

void PrintTo(const MovieExport& x, std::ostream* out) { *out << x.name; }

class ExportMovieMedia : public ::testing::TestWithParam<MovieExport> {};

TEST_P(ExportMovieMedia, EveryClipsFileHoldsItsFramesInTheCompressionsCodec) {
  const MovieExport& x = GetParam();
  TempHome home;
  std::string media = home.file("movies");
  std::filesystem::create_directories(media);
  mediafix::MediaFixtures fixtures(media);
  // Frames whose luma climbs from one to the next, so a frame shows where
  // in its source it comes from.
  auto climbing = [](int width, int height) {
    return "color=c=black:size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":rate=25,geq=lum='40+4*N':cb=128:cr=128";
  };
  for (const MovieClip& c : x.clips) {
    ASSERT_FALSE(fixtures.ffmpegVideo(c.file, climbing(c.width, c.height), c.duration, c.make).empty()) << c.file;
  }
  std::string xml = home.file("pictures.xml");
  mxftest::writeText(xml, sequenceOf(media, x.clips));
  home.writeSettings("<plainlogenable>true</plainlogenable>");
  std::string output = home.file("pictures.aaf");
  VantrelCliOptions options;
  options.installSignalHandler = false;
  int status = vantrelMain({"export", xml, "-o", output, "--quiet", "--video-media", "create", "--audio-media",
                            "link", "--handles", "none", "--project", x.project, "--compression", x.compression},
                           options);
  clearInterrupt();
  resetSettingsToDefaults();
  std::string log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
  ASSERT_EQ(status, 0) << log.substr(0, 4000);
  EXPECT_EQ(log.find("++ warn:"), std::string::npos) << log.substr(log.find("exporting media"), 4000);

  // Each DV clip the compression takes is passed on as stored, the rest is
  // converted through a temporary movie that is gone after.
  size_t bypasses = 0;
  for (size_t at = log.find("** bypassing conversion"); at != std::string::npos;
       at = log.find("** bypassing conversion", at + 1))
    ++bypasses;
  EXPECT_EQ(bypasses, size_t(std::count(x.bypassed.begin(), x.bypassed.end(), true))) << log;
  size_t sources = 0;
  for (const auto& entry : std::filesystem::directory_iterator(media)) {
    (void)entry;
    ++sources;
  }
  EXPECT_EQ(sources, x.clips.size());
  // The media folder holds the MXF files alone.
  std::map<std::string, std::string> made;  // clip file -> its MXF file
  for (const auto& entry : std::filesystem::directory_iterator(home.file("pictures"))) {
    std::string leaf = entry.path().filename().string();
    ASSERT_EQ(leaf.substr(leaf.size() - 4), ".mxf") << leaf;
    made[leaf.substr(0, leaf.find(".V0"))] = entry.path().string();
  }
  ASSERT_EQ(made.size(), x.clips.size()) << ::testing::PrintToString(made);
  std::map<std::string, std::string> located = mxftest::locatedFiles(output);
  for (size_t i = 0; i < x.clips.size(); ++i) {
    const MovieClip& c = x.clips[i];
    SCOPED_TRACE(c.file);
    auto it = made.find(c.file);
    ASSERT_NE(it, made.end());
    const std::string& mxf = it->second;
    EXPECT_EQ(located.count(mxf), 1u);
    auto streams = mediafix::ffprobeFlat(mxf, "-count_packets -show_entries stream=codec_name,width,height,"
                                              "nb_read_packets");
    EXPECT_EQ(streams["streams.stream.0.codec_name"], x.codecName);
    EXPECT_EQ(streams["streams.stream.0.nb_read_packets"], std::to_string(c.out - c.in));
    std::vector<std::string> sums = framemd5(mxf);
    ASSERT_EQ(sums.size(), size_t(c.out - c.in));
    std::vector<std::string> source = framemd5(media + "/" + c.file);
    ASSERT_EQ(source.size(), size_t(c.duration));
    if (x.bypassed[i]) {
      EXPECT_EQ(sums, std::vector<std::string>(source.begin() + c.in, source.begin() + c.out));
    } else {
      // Each frame is its source frame's picture: its luma steps as the
      // source's from the clip's in point.
      std::vector<double> want = lumaOf(media + "/" + c.file), got = lumaOf(mxf);
      ASSERT_EQ(want.size(), size_t(c.duration));
      ASSERT_EQ(got.size(), size_t(c.out - c.in));
      for (size_t f = 0; f < got.size(); ++f) EXPECT_NEAR(got[f], want[size_t(c.in) + f], 1.5) << "frame " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ExportMovieMedia,
    ::testing::Values(
        MovieExport{"DvProject",
                    "25i PAL",
                    "DV25P 420",
                    "dvvideo",
                    {{"dvcp.mov", 40, 720, 576, 7, 27, kDv},
                     {"dvc.mov", 30, 720, 576, 0, 12, kDvc},
                     {"prores.mov", 30, 720, 576, 5, 20, kProRes}},
                    {true, true, false}},
        MovieExport{"DnxhdProject",
                    "1080i 50",
                    "DNxHD 120",
                    "dnxhd",
                    {{"prores.mov", 30, 1920, 1080, 3, 15, kProRes}},
                    {false}}),
    [](const ::testing::TestParamInfo<MovieExport>& info) { return std::string(info.param.name); });

}  // namespace
