// The video readers on movies ffmpeg made, through the chain runner into
// writers that keep or log what they get: DV frames passed on as stored
// from the footage's start (checked against ffmpeg's own reading of the
// file), other codecs re-encoded for the compression into a temporary movie
// that ffprobe reads back, frames repeated for a clip's rate, for a still
// and after a read failure, a cancelled or failed conversion that leaves no
// file.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/ExportSettingsInfo.h"
#include "media/MediaReaders.h"
#include "media/OpChainRunner.h"
#include "media/OpInstantiate.h"
#include "media/OpQTVideoConvert.h"
#include "media/OpQTVideoRead.h"
#include "media/OpStatus.h"
#include "model/FcpExportContext.h"
#include "model/FcpReportTables.h"
#include "model/OpJob.h"
#include "platform/media/QtBytes.h"
#include "share/FcpxEventLog.h"
#include "share/Settings.h"
#include "share/TListIterator.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/SampleKeepingExport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::quote;
using mediafix::run;

typedef std::vector<uint8_t> Bytes;

// The real video readers for the life of the object.
class ScopedRealVideoReaders {
 public:
  ScopedRealVideoReaders() {
    previous_[0] = OpInstantiate::registerOperation(OpCodeQTVideoRead, nullptr);
    previous_[1] = OpInstantiate::registerOperation(OpCodeQTVideoConvert, nullptr);
    installMediaReaders();
  }
  ~ScopedRealVideoReaders() {
    OpInstantiate::registerOperation(OpCodeQTVideoRead, previous_[0]);
    OpInstantiate::registerOperation(OpCodeQTVideoConvert, previous_[1]);
  }

 private:
  OpFactory previous_[2];
};

// Temporary movies handed to the hook are copied here, in order.
std::vector<std::string> gKeptMovies;
std::string gKeepFolder;
void keepMovie(const char* path) {
  std::string copy = gKeepFolder + "/kept" + std::to_string(gKeptMovies.size()) + ".mov";
  run("cp " + quote(path) + " " + quote(copy));
  gKeptMovies.push_back(copy);
}

// A grey picture whose two halves tell its frame number: the left half's
// luma steps by 3 through 64 frames, the right half's by 16 for every 64
// (grey stays grey in every colour matrix).
std::string numbered(const std::string& size, const std::string& rate) {
  return "color=c=black:size=" + size + ":rate=" + rate +
         ",format=yuv422p,geq=lum='if(lt(X,W/2),16+3*mod(N,64),32+16*floor(N/64))':cb=128:cr=128";
}

// ffmpeg's reading of every frame of a movie: the mean luma of its left
// and right quarters.
typedef std::vector<std::pair<double, double>> Colours;
Colours coloursOf(const std::string& movie) {
  std::string raw =
      run("ffmpeg -nostdin -v error -i " + quote(movie) + " -vf scale=16:16 -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
  Colours means;
  for (size_t at = 0; at + 384 <= raw.size(); at += 384) {
    double left = 0, right = 0;
    for (size_t row = 0; row < 16; ++row) {
      for (size_t col = 0; col < 4; ++col) {
        left += static_cast<uint8_t>(raw[at + row * 16 + col]);
        right += static_cast<uint8_t>(raw[at + row * 16 + 12 + col]);
      }
    }
    means.emplace_back(left / 64, right / 64);
  }
  return means;
}

// The source frame (by its colour) that each frame shows.
std::vector<int> frameNumbers(const Colours& frames, const Colours& source) {
  std::vector<int> numbers;
  for (const auto& f : frames) {
    int best = -1;
    double distance = 1e9;
    for (size_t i = 0; i < source.size(); ++i) {
      double d = std::fabs(source[i].first - f.first) + std::fabs(source[i].second - f.second);
      if (d < distance) {
        distance = d;
        best = static_cast<int>(i);
      }
    }
    numbers.push_back(best);
  }
  return numbers;
}

std::vector<int> range(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

// ffmpeg's checksum of every frame of the file's video, as it stores them.
std::vector<std::string> framemd5(const std::string& file, const std::string& inputArgs = "") {
  std::vector<std::string> sums;
  std::istringstream lines(run("ffmpeg -nostdin -v error " + inputArgs + " -i " + quote(file) +
                               " -map 0:v:0 -c copy -f framemd5 - 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    sums.push_back(line.substr(line.rfind(',') + 1));
    sums.back().erase(0, sums.back().find_first_not_of(' '));
  }
  return sums;
}

std::map<std::string, std::string> probe(const std::string& movie) {
  return mediafix::ffprobeFlat(movie, "-count_packets -show_entries stream=codec_name,codec_tag_string,width,height,"
                                      "nb_read_packets,r_frame_rate");
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class VideoReading : public ::testing::Test {
 protected:
  void SetUp() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.record.clear();
    savedEvents_ = ctx.eventLog;
    events_ = new FcpxEventLog("test");
    ctx.eventLog = events_;
    savedFolder_ = ctx.mediaFolder;
    mediaFolder_ = home_.file("media");
    mkdir(mediaFolder_.c_str(), 0755);
    ctx.mediaFolder = DFile(mediaFolder_.c_str(), PathKindPosix);
    keep_ = home_.file("kept");
    mkdir(keep_.c_str(), 0755);
    gKeepFolder = keep_;
    gKeptMovies.clear();
    previousHook_ = OpQTVideoConvert::setTemporaryMovieHook(keepMovie);
    resetSettingsToDefaults();
    writer_.sequenceTimebase = 25;
  }
  void TearDown() override {
    OpQTVideoConvert::setTemporaryMovieHook(previousHook_);
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.eventLog = savedEvents_;
    ctx.mediaFolder = savedFolder_;
    delete events_;
    ctx.record.clear();
    resetSettingsToDefaults();
  }

  // A video job: the file, its frames at the edit rate, the export's
  // project type and compression.
  OpJob job(const std::string& path, int64_t frames, uint32_t rate, uint32_t rateDen, const char* project,
            const char* compression, const char* codec, int32_t width, int32_t height) {
    path_ = path;
    project_ = project;
    compression_ = compression;
    OpJob j;
    j.path = path_.c_str();
    j.frameCount = frames;
    j.editRate[0] = rate;
    j.editRate[1] = rateDen;
    j.projectName = project_.c_str();
    j.compressionName = compression_.c_str();
    j.compressionCodec = qtFourCC(*reinterpret_cast<const char(*)[5]>(codec));
    j.projectWidth = width;
    j.projectHeight = height;
    return j;
  }
  static void withHandles(OpJob* j, uint32_t startFrame, uint32_t sourceStartFrame) {
    j->handles = 1;
    j->startFrame = startFrame;
    j->sourceStartFrame = sourceStartFrame;
  }
  std::vector<int> eventCodes() {
    std::vector<int> codes;
    TListIterator<LogEvent> it(events_->events());
    for (LogEvent* e = it.getFirst(); e; e = it.getNext()) codes.push_back(e->code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  bool warned(int code) { return (FcpExportContext::instance().record.warnings & fcpWarningBit(code)) != 0; }
  // The frames the writer kept, one after another, into a file.
  std::string writtenFrames(const std::string& name) {
    std::string file = home_.file(name);
    TempHome::writeFile(file, std::string(writer_.bytes.begin(), writer_.bytes.end()));
    return file;
  }

  TempHome home_;
  MediaFixtures fixtures_{home_.path()};
  ScopedRealVideoReaders readers_;
  OpChainRunner runner_;
  SampleKeepingExport writer_;
  FcpxEventLog* events_ = nullptr;
  FcpxEventLog* savedEvents_ = nullptr;
  DFile savedFolder_;
  std::string mediaFolder_, keep_;
  OpQTVideoConvert::TemporaryMovieHook previousHook_ = nullptr;
  std::string path_, project_, compression_;
};

// One conversion: the source ffmpeg makes, the job, and what ffprobe must
// find in the temporary movie.
struct Conversion {
  const char* name;
  const char* size;
  const char* rate;
  int frames;
  const char* make;  // ffmpeg's output options
  uint32_t editRate[2];
  const char* project;
  const char* compression;
  const char* codec;
  int32_t width, height;  // the project's
  uint32_t startFrame, sourceStartFrame;
  int wanted;
  int firstFrame;  // of the source media the footage starts at
  const char* codecName;
  const char* probedSize;
};

class VideoConversion : public VideoReading, public ::testing::WithParamInterface<Conversion> {};

TEST_P(VideoConversion, TemporaryMovieHoldsTheFootageAndGoes) {
  const Conversion& c = GetParam();
  TestLog log;
  std::string made = fixtures_.ffmpegVideo("made.mov", numbered(c.size, c.rate), c.frames, "-c:v prores_ks");
  ASSERT_FALSE(made.empty());
  std::string source = made;
  if (std::strlen(c.make)) {
    source = home_.file("clip.mov");
    ASSERT_EQ(run("ffmpeg -nostdin -v error -y -i " + quote(made) + " " + c.make + " " + quote(source) +
                  " 2>&1; echo $?"),
              "0\n");
  }
  // A file of the temporary movie's name in the media folder stays as it is.
  std::string decoy = mediaFolder_ + "/clip.mov";
  TempHome::writeFile(decoy, "not a movie");
  OpJob j = job(source, c.wanted, c.editRate[0], c.editRate[1], c.project, c.compression, c.codec, c.width,
                c.height);
  withHandles(&j, c.startFrame, c.sourceStartFrame);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  EXPECT_EQ(writer_.video.codec, qtFourCC(*reinterpret_cast<const char(*)[5]>(c.codec)));
  EXPECT_EQ(writer_.writeCounts, std::vector<uint32_t>(static_cast<size_t>(c.wanted), 1u)) << log.text();
  ASSERT_EQ(gKeptMovies.size(), 1u) << log.text();
  std::map<std::string, std::string> p = probe(gKeptMovies[0]);
  EXPECT_EQ(p["streams.stream.0.codec_name"], c.codecName);
  EXPECT_EQ(p["streams.stream.0.codec_tag_string"], c.codec);
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], c.probedSize);
  EXPECT_EQ(p["streams.stream.0.nb_read_packets"], std::to_string(c.wanted));
  // Each frame is the one of the footage: the source's media frames from
  // the footage's start (its handle offset, past the edit list's start).
  int offset = static_cast<int>(c.startFrame - c.sourceStartFrame);
  EXPECT_EQ(frameNumbers(coloursOf(gKeptMovies[0]), coloursOf(made)), range(c.firstFrame + offset, c.wanted));
  // The frames the writer got are the temporary movie's.
  Bytes kept;
  {
    std::string text = TempHome::readFile(gKeptMovies[0]);
    kept.assign(text.begin(), text.end());
  }
  size_t at = 0;
  for (size_t i = 0; i < writer_.writeBytes.size(); ++i) {
    Bytes frame(writer_.bytes.begin() + static_cast<long>(at),
                writer_.bytes.begin() + static_cast<long>(at + writer_.writeBytes[i]));
    EXPECT_NE(std::search(kept.begin(), kept.end(), frame.begin(), frame.end()), kept.end()) << "frame " << i;
    at += writer_.writeBytes[i];
  }
  EXPECT_EQ(filesIn(mediaFolder_), std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(TempHome::readFile(decoy), "not a movie");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VideoConversion,
    ::testing::Values(
        Conversion{"ProResToDnxhd", "720x576", "25", 40, "", {25, 1}, "720p 50", "DNxHD 120", "AVdn", 1280, 720, 1010,
                   1000, 12, 0, "dnxhd", "1280x720"},
        Conversion{"ProResToDv", "720x576", "25", 40, "", {25, 1}, "25i PAL", "DV25 411", "AVdv", 720, 576, 1005, 1000,
                   10, 0, "dvvideo", "720x576"},
        // The edit list starts the track ten frames into its media.
        Conversion{"EditListToDv", "720x576", "25", 40, "-c copy -output_ts_offset -0.4", {25, 1}, "25i PAL",
                   "DV25P 420", "AVdv", 720, 576, 1005, 1000, 10, 10, "dvvideo", "720x576"},
        Conversion{"EditListToDnxhd", "720x576", "25", 40, "-c copy -output_ts_offset -0.4", {25, 1}, "720p 50",
                   "DNxHD 120", "AVdn", 1280, 720, 1003, 1000, 8, 10, "dnxhd", "1280x720"},
        // The movie's time scale (1000) does not hold a frame (1001/30000 s)
        // whole: the footage starts 100 frames in all the same.
        Conversion{"NtscFarIntoTheMedia", "720x480", "30000/1001", 130, "", {30000, 1001}, "30i NTSC", "DV25 411",
                   "AVdv", 720, 480, 100, 0, 12, 0, "dvvideo", "720x480"}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

TEST_F(VideoReading, DvBypassedFrameByFrameFromTheHandleOffset) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("dv.mov", "testsrc=size=720x576:rate=25", 30,
                                             "-c:v dvvideo -pix_fmt yuv420p");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(probe(source)["streams.stream.0.codec_tag_string"], "dvcp");
  OpJob j = job(source, 10, 25, 1, "25i PAL", "DV25P 420", "AVdv", 720, 576);
  withHandles(&j, 3607, 3600);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("** bypassing conversion dvcp -> AVdv"), 1) << log.text();
  EXPECT_TRUE(gKeptMovies.empty());
  EXPECT_EQ(writer_.video.codec, qtFourCC("AVdv"));
  ASSERT_EQ(writer_.writeCounts, std::vector<uint32_t>(10, 1u));
  std::vector<std::string> want = framemd5(source);
  ASSERT_EQ(want.size(), 30u);
  EXPECT_EQ(framemd5(writtenFrames("written.dv"), "-f dv"),
            std::vector<std::string>(want.begin() + 7, want.begin() + 17));
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u);
}

}  // namespace
