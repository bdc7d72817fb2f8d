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
  // Registering nullptr hands back the factory that was in place, so both are saved before
  // installMediaReaders puts in its own. Installing first would save the wrong factories, and the
  // destructor could not restore what other tests rely on.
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
  // Index 0 belongs to the read operation and index 1 to the convert operation, in the constructor
  // and the destructor alike.
  OpFactory previous_[2];
};

// Temporary movies handed to the hook are copied here, in order.
std::vector<std::string> gKeptMovies;
std::string gKeepFolder;
// The hook has to copy the file, because the tests later expect the temporary movie to be gone.
// The copy is numbered by the length of the list, so after gKeptMovies.clear() the next one is
// kept0.mov again and overwrites the earlier file.
void keepMovie(const char* path) {
  std::string copy = gKeepFolder + "/kept" + std::to_string(gKeptMovies.size()) + ".mov";
  run("cp " + quote(path) + " " + quote(copy));
  gKeptMovies.push_back(copy);
}

// A grey picture whose two halves tell its frame number: the left half's
// luma steps by 3 through 64 frames, the right half's by 16 for every 64
// (grey stays grey in every colour matrix).
std::string numbered(const std::string& size, const std::string& rate) {
  // Frame 6 has luma 34 on the left and 32 on the right; frame 70 has 34 again (16+3*6) but 48 on
  // the right, so the pair stays unique past 64 frames. The conversion to yuv422p comes before geq
  // so that its expressions set luma and chroma planes directly.
  return "color=c=black:size=" + size + ":rate=" + rate +
         ",format=yuv422p,geq=lum='if(lt(X,W/2),16+3*mod(N,64),32+16*floor(N/64))':cb=128:cr=128";
}

// ffmpeg's reading of every frame of a movie: the mean luma of its left
// and right quarters.
typedef std::vector<std::pair<double, double>> Colours;
Colours coloursOf(const std::string& movie) {
  // Error text goes to /dev/null so that only pixels are read, also for movies that break off
  // early. A movie ffmpeg cannot read at all gives an empty list.
  std::string raw =
      run("ffmpeg -nostdin -v error -i " + quote(movie) + " -vf scale=16:16 -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
  Colours means;
  // A 16x16 yuv420p frame is 256 luma bytes and two chroma planes of 64, 384 in all; an incomplete
  // frame at the end is dropped.
  for (size_t at = 0; at + 384 <= raw.size(); at += 384) {
    double left = 0, right = 0;
    for (size_t row = 0; row < 16; ++row) {
      for (size_t col = 0; col < 4; ++col) {
        // Columns 0-3 and 12-15 keep clear of the edge in the middle, where scaling blends the
        // halves. The cast matters where char is signed: a luma of 205 would otherwise count as
        // -51.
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

// Consecutive numbers: range(10, 3) is 10, 11, 12, and a count of 0 gives an empty list.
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
    // Lines starting with '#' are the header framemd5 writes before its list of frames.
    if (line.empty() || line[0] == '#') continue;
    // The checksum is the last comma-separated field and has a blank in front: from "0, 0, 0, 1,
    // 144000, ab12" this keeps " ab12", and the next line trims it to "ab12".
    sums.push_back(line.substr(line.rfind(',') + 1));
    sums.back().erase(0, sums.back().find_first_not_of(' '));
  }
  return sums;
}

// -count_packets is what makes ffprobe fill in nb_read_packets. Callers look values up with
// operator[], so a field that is absent compares as an empty string and fails the expectation
// instead of throwing.
std::map<std::string, std::string> probe(const std::string& movie) {
  return mediafix::ffprobeFlat(movie, "-count_packets -show_entries stream=codec_name,codec_tag_string,width,height,"
                                      "nb_read_packets,r_frame_rate");
}

// The names are sorted because readdir promises no order. A folder that cannot be opened gives the
// same empty list as an empty one.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      // strcmp returns nonzero for a difference, so this passes what is neither "." nor "..".
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class VideoReading : public ::testing::Test {
 protected:
  // The export context is shared by the whole process, so its event log and media folder are saved
  // here and put back in TearDown, and its record is cleared at both ends. gKeepFolder and
  // gKeptMovies are set before the hook that uses them is installed.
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
  // The context gets its old event log back before events_ is deleted, so it does not point at a
  // freed object in between.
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
    // qtFourCC takes a reference to an array of five chars, so the pointer is cast to one; codec
    // must therefore point to exactly four characters and a terminator, with short codes padded by
    // a blank, as in "png ".
    j.compressionCodec = qtFourCC(*reinterpret_cast<const char(*)[5]>(codec));
    j.projectWidth = width;
    j.projectHeight = height;
    return j;
  }
  // The footage begins startFrame minus sourceStartFrame frames into the source: 3607 and 3600
  // mean seven frames in. A job that does not go through here keeps OpJob's own values for the
  // three fields.
  static void withHandles(OpJob* j, uint32_t startFrame, uint32_t sourceStartFrame) {
    j->handles = 1;
    j->startFrame = startFrame;
    j->sourceStartFrame = sourceStartFrame;
  }
  // Codes come back sorted, so a test compares which events were logged and how often but not in
  // what order.
  std::vector<int> eventCodes() {
    std::vector<int> codes;
    TListIterator<LogEvent> it(events_->events());
    for (LogEvent* e = it.getFirst(); e; e = it.getNext()) codes.push_back(e->code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  // record.warnings is a set of bits, one looked up for the code, so it tells that a warning was
  // raised but not how many times.
  bool warned(int code) { return (FcpExportContext::instance().record.warnings & fcpWarningBit(code)) != 0; }
  // The frames the writer kept, one after another, into a file.
  std::string writtenFrames(const std::string& name) {
    std::string file = home_.file(name);
    TempHome::writeFile(file, std::string(writer_.bytes.begin(), writer_.bytes.end()));
    return file;
  }

  // Has to stay above fixtures_, whose initialiser asks for its path: members are built in the
  // order of declaration and destroyed in reverse, so the folder object also outlives the
  // fixtures.
  TempHome home_;
  MediaFixtures fixtures_{home_.path()};
  ScopedRealVideoReaders readers_;
  OpChainRunner runner_;
  // Holds the bytes of all writes end to end in bytes, with each write's length in writeBytes and
  // its number of samples in writeCounts.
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
  // When empty, the ProRes movie itself is the job's source; otherwise ffmpeg writes a second file
  // from it with these options.
  const char* make;  // ffmpeg's output options
  uint32_t editRate[2];
  const char* project;
  const char* compression;
  const char* codec;
  int32_t width, height;  // the project's
  uint32_t startFrame, sourceStartFrame;
  // Both the frame count the job asks for and the number of frames expected in the temporary movie
  // and at the writer.
  int wanted;
  int firstFrame;  // of the source media the footage starts at
  // The name ffprobe gives the decoder's format, whereas codec above is the four-character tag
  // that the job asks for and the movie must carry.
  const char* codecName;
  const char* probedSize;
};

// VideoReading derives from the plain ::testing::Test so that TEST_F can use it too; the parameter
// is therefore mixed in through WithParamInterface.
class VideoConversion : public VideoReading, public ::testing::WithParamInterface<Conversion> {};

TEST_P(VideoConversion, TemporaryMovieHoldsTheFootageAndGoes) {
  const Conversion& c = GetParam();
  TestLog log;
  std::string made = fixtures_.ffmpegVideo("made.mov", numbered(c.size, c.rate), c.frames, "-c:v prores_ks");
  ASSERT_FALSE(made.empty());
  // made remains the reference for frame numbers even when the job reads a second file made from
  // it. It has no shifted start, so an index into it is a frame number of the media.
  std::string source = made;
  if (std::strlen(c.make)) {
    source = home_.file("clip.mov");
    // The exit status is echoed after any error text, so the output is exactly "0\n" only if
    // ffmpeg succeeded and printed nothing.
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
  // Checks two things at once: as many writes as frames wanted, and one sample in each write.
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
  // In ProResToDnxhd the offset is 1010-1000 = 10, so frames 10 to 21 are expected. In
  // EditListToDnxhd it is 3 past a start of 10, so frames 13 to 20; ignoring the edit list would
  // give 3 to 10.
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
    // Each write is searched for as one run of bytes in the kept movie, so a frame altered on its
    // way to the writer is not found. Where in the file it stands is not compared.
    EXPECT_NE(std::search(kept.begin(), kept.end(), frame.begin(), frame.end()), kept.end()) << "frame " << i;
    at += writer_.writeBytes[i];
  }
  // With only the decoy left, the temporary movie has been removed, and the decoy's unchanged text
  // shows that the conversion did not write to that name.
  EXPECT_EQ(filesIn(mediaFolder_), std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(TempHome::readFile(decoy), "not a movie");
}

// In the edit-list rows an offset of -0.4 s at 25 frames a second is ten frames, hence their
// firstFrame of 10. Each row's last wanted frame must lie inside its source: the NTSC row runs
// from 100 to 111 of 130 frames.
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
  // The footage starts 3607-3600 = 7 frames in, so ten frames are numbers 7 to 16 of the source,
  // the slice of checksums compared below.
  withHandles(&j, 3607, 3600);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("** bypassing conversion dvcp -> AVdv"), 1) << log.text();
  // The hook was not called, so no temporary movie was made on the way.
  EXPECT_TRUE(gKeptMovies.empty());
  EXPECT_EQ(writer_.video.codec, qtFourCC("AVdv"));
  ASSERT_EQ(writer_.writeCounts, std::vector<uint32_t>(10, 1u));
  std::vector<std::string> want = framemd5(source);
  ASSERT_EQ(want.size(), 30u);
  // DV frames put end to end are a valid raw DV stream, so the writer's bytes can be hashed frame
  // by frame like the source and compared without decoding.
  EXPECT_EQ(framemd5(writtenFrames("written.dv"), "-f dv"),
            std::vector<std::string>(want.begin() + 7, want.begin() + 17));
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u);
}

// Equal codes are not enough: AVDJ is refused even for AVDJ, which forces the conversion tested in
// AvidJpegIsMadeAnewAsTwoFieldPictures. Nor must they be equal: several DV tags pass for AVdv, and
// the mx3, mx4 and mx5 tags for AVmp.
TEST(CodecCompatibility, TheCodesEachCompressionTakesAsStored) {
  struct Case {
    const char* source;
    const char* target;
    bool compatible;
  };
  const Case cases[] = {
      {"AVdv", "AVdv", true},  {"dvc ", "AVdv", true},  {"dvcp", "AVdv", true},  {"dvpp", "AVdv", true},
      {"dv5n", "AVdv", true},  {"dv5p", "AVdv", true},  {"dvh5", "AVdv", false}, {"AVd1", "AVdv", false},
      {"mx3n", "AVmp", true},  {"mx4n", "AVmp", true},  {"mx5n", "AVmp", true},  {"mx3p", "AVmp", true},
      {"mx4p", "AVmp", true},  {"mx5p", "AVmp", true},  {"AVmp", "AVmp", true},  {"mpeg", "AVmp", false},
      {"AVdn", "AVdn", true},  {"AVup", "AVup", true},  {"AV1x", "AV1x", true},  {"AVd1", "AVd1", true},
      {"AVDJ", "AVDJ", false}, {"jpeg", "AVDJ", false}, {"mjpa", "AVDJ", false}, {"apch", "AVdn", false},
      {"dvcp", "AVdn", false}, {"AVdn", "AVdv", false}, {"mx5p", "AVdv", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCodecCompatible(qtFourCC(*reinterpret_cast<const char(*)[5]>(c.source)),
                                qtFourCC(*reinterpret_cast<const char(*)[5]>(c.target))),
              c.compatible)
        << c.source << " for " << c.target;
  }
}

// At 24/30 = 0.8, twenty clip frames use sixteen media frames (0 to 15), with repeats at clip
// frames 1, 6, 11 and 16. Factors of 1.0 and 1.2 give 0 to 19 in a row: the rule adds repeats but
// skips nothing.
TEST(RateRepeats, FramesRepeatEvenlyToMeetTheClipsRate) {
  // Which source frame each of a clip's frames shows when media of one
  // rate fills a clip of another: rateFactor is media over clip timebase.
  struct Case {
    double factor;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {24.0 / 30, {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 12, 13, 14, 15}},
      {25.0 / 30, {0, 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 10, 11, 12, 13, 14, 15, 15}},
      {24.0 / 25, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {30.0 / 25, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    std::vector<int> shown;
    int frame = 0;
    bool repeat = false;
    for (int64_t i = 0; i < 20; ++i) {
      // The source moves on unless the previous step asked for a repeat; the test on i keeps the
      // first clip frame on source frame 0.
      if (!repeat && i > 0) ++frame;
      shown.push_back(frame);
      // After a repeated frame the rule is not asked again, so no source frame is shown more than
      // twice. At factor 0.8 the repeat asked for at i=5 makes clip frame 6 show source frame 4 a
      // second time.
      repeat = !repeat && OpQTVideoRead::repeatsForRate(i, c.factor);
    }
    EXPECT_EQ(shown, c.shown) << c.factor;
  }
}

// The frames a writer kept, each on its own.
std::vector<Bytes> framesOf(const SampleKeepingExport& w) {
  std::vector<Bytes> frames;
  size_t at = 0;
  for (size_t n : w.writeBytes) {
    frames.emplace_back(w.bytes.begin() + static_cast<long>(at), w.bytes.begin() + static_cast<long>(at + n));
    at += n;
  }
  return frames;
}

TEST_F(VideoReading, TwentyFourFrameMediaInAThirtyFrameClipRepeatsEvenly) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("film.mov", numbered("320x240", "24"), 24, "-c:v mjpeg -q:v 2");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(probe(source)["streams.stream.0.codec_tag_string"], "jpeg");
  // A compression of the source's own codec: the frames go as stored.
  OpJob j = job(source, 20, 30, 1, "30i NTSC", "test", "jpeg", 320, 240);
  j.rateConvert = 1;
  // Media timebase over clip timebase, the same factor as the first row of RateRepeats, so the
  // same sequence of frames is expected from the real reader.
  j.rateFactor = 24.0 / 30;
  writer_.sequenceTimebase = 30;
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  std::vector<std::string> want = framemd5(source);
  std::string stream = writtenFrames("written.mjpeg");
  std::vector<std::string> got = framemd5(stream, "-f mjpeg");
  std::vector<int> shown;
  // Turns each written frame's checksum into its position in the source. A frame that matches none
  // becomes want.size(), 24, which the expected list does not contain.
  for (const std::string& sum : got) shown.push_back(static_cast<int>(std::find(want.begin(), want.end(), sum) - want.begin()));
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 12, 13, 14, 15}));
  // Repeats for the rate are meant: no padding is reported.
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  EXPECT_EQ(log.count("** qt padding"), 0);
}

TEST_F(VideoReading, StillRepeatsItsOneFrameWithoutPadding) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("still.mov", "testsrc=size=320x240:rate=25", 1, "-c:v png");
  ASSERT_FALSE(source.empty());
  OpJob j = job(source, 8, 25, 1, "25i PAL", "test", "png ", 320, 240);
  j.still = 1;
  // The offset of 90000 lies far beyond the movie's single frame; a still has to show that frame
  // all the same and not fail as a read past the end.
  withHandles(&j, 90000, 0);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  std::vector<Bytes> frames = framesOf(writer_);
  ASSERT_EQ(frames.size(), 8u);
  for (const Bytes& f : frames) EXPECT_TRUE(f == frames[0]);
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  EXPECT_EQ(eventCodes(), std::vector<int>{});
  // The repeats show up only as this line in the log; the warnings and events checked above stay
  // empty.
  EXPECT_GE(log.count("STILL pad"), 1);
}

// A movie whose media data ends early: its sample table names twenty DV
// frames, the file holds twelve and a part.
std::string shortMovie(MediaFixtures& fixtures, const std::string& name, const std::string& codec) {
  // +faststart puts the sample table ahead of the media data, so cutting the end of the file loses
  // frames but leaves the table complete.
  std::string whole = fixtures.ffmpegVideo(name, numbered("720x576", "25"), 20, codec + " -movflags +faststart");
  if (whole.empty()) return "";
  struct stat st;
  stat(whole.c_str(), &st);
  // An estimate: 4096 bytes are allowed for everything but the frames. Cutting seven and a half
  // frames from twenty leaves about twelve and a half. Compressed frames vary in size, which is
  // why the tests accept a small range for the last good frame.
  int64_t frame = (st.st_size - 4096) / 20;
  EXPECT_EQ(truncate(whole.c_str(), st.st_size - 7 * frame - frame / 2), 0);
  return whole;
}

TEST_F(VideoReading, ShortMovieRepeatsTheLastGoodFrame) {
  TestLog log;
  std::string source = shortMovie(fixtures_, "short.mov", "-c:v dvvideo -pix_fmt yuv420p");
  ASSERT_FALSE(source.empty());
  OpJob j = job(source, 20, 25, 1, "25i PAL", "DV25P 420", "AVdv", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  std::vector<Bytes> frames = framesOf(writer_);
  ASSERT_EQ(frames.size(), 20u) << log.text();
  // Becomes the index of the first frame equal to the very last one, which is the last good frame.
  // With twelve whole frames in the file that is 11.
  int good = 0;
  while (good < 20 && !(frames[static_cast<size_t>(good)] == frames.back())) ++good;
  EXPECT_GE(good, 11);
  EXPECT_LE(good, 13);
  // From the last good frame on, each write must be identical, so nothing broken or blank slips in
  // among the repeats.
  for (size_t i = static_cast<size_t>(good); i < 20; ++i) EXPECT_TRUE(frames[i] == frames[static_cast<size_t>(good)]);
  EXPECT_TRUE(warned(321));
  EXPECT_EQ(eventCodes(), std::vector<int>{340});
  EXPECT_GE(log.count("will pad"), 1);
}

TEST_F(VideoReading, ShortMovieConvertedRepeatsTheLastGoodFrame) {
  TestLog log;
  std::string source = shortMovie(fixtures_, "short.mov", "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  OpJob j = job(source, 20, 25, 1, "25i PAL", "DV25P 420", "AVdv", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  ASSERT_EQ(writer_.writeCounts.size(), 20u) << log.text();
  ASSERT_EQ(gKeptMovies.size(), 1u);
  // The cut movie is its own reference. Frames beyond its end are not there to be matched, so the
  // repeated ones map to the last frame ffmpeg can still decode.
  std::vector<int> shown = frameNumbers(coloursOf(gKeptMovies[0]), coloursOf(source));
  ASSERT_EQ(shown.size(), 20u);
  int good = shown.back();
  EXPECT_GE(good, 10);
  EXPECT_LE(good, 12);
  // Up to the last good frame the footage must run 0, 1, 2 and so on without a gap, so the repeats
  // start only where the source ends.
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + good + 1), range(0, good + 1));
  for (size_t i = static_cast<size_t>(good); i < 20; ++i) EXPECT_EQ(shown[i], good);
  EXPECT_TRUE(warned(321));
  EXPECT_EQ(eventCodes(), std::vector<int>{340});
  // One line in the log covers the whole run of repeated frames.
  EXPECT_EQ(log.count("** MovieExport repeated"), 1) << log.text();
  EXPECT_EQ(filesIn(mediaFolder_), std::vector<std::string>{});
}

TEST_F(VideoReading, AvidJpegIsMadeAnewAsTwoFieldPictures) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("avdj.mov", numbered("720x576", "25"), 6,
                                             "-c:v mjpeg -pix_fmt yuvj422p -tag:v AVDJ");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(probe(source)["streams.stream.0.codec_tag_string"], "AVDJ");
  // Source and compression carry the same tag, yet the frames are not passed on, because
  // isCodecCompatible refuses AVDJ.
  OpJob j = job(source, 6, 25, 1, "25i PAL", "2:1", "AVDJ", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("bypassing"), 0);
  EXPECT_EQ(log.count("++ qt convert fmt[AVDJ](AVDJ)"), 1) << log.text();
  EXPECT_EQ(writer_.video.codec, qtFourCC("AVDJ"));
  std::vector<Bytes> frames = framesOf(writer_);
  ASSERT_EQ(frames.size(), 6u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    // Two JPEG pictures one after the other, each a field of 288 lines
    // below the 8 lines of the vertical interval.
    const Bytes& f = frames[i];
    std::vector<size_t> starts;
    // FF D8 opens a JPEG picture. In coded picture data an FF byte is followed by a stuffed 00, so
    // the pair does not turn up there by chance. Comparing at + 1 with the size also copes with an
    // empty frame.
    for (size_t at = 0; at + 1 < f.size(); ++at) {
      if (f[at] == 0xFF && f[at + 1] == 0xD8) starts.push_back(at);
    }
    ASSERT_EQ(starts.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      Bytes picture(f.begin() + static_cast<long>(starts[k]),
                    k == 0 ? f.begin() + static_cast<long>(starts[1]) : f.end());
      std::string file = home_.file("field" + std::to_string(k) + ".jpg");
      TempHome::writeFile(file, std::string(picture.begin(), picture.end()));
      std::map<std::string, std::string> p = mediafix::ffprobeFlat(file, "-show_entries stream=width,height");
      // 288 field lines and 8 above them make 296.
      EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "720x296");
    }
  }
  // The first field in time (the top one) holds the picture's even lines.
  EXPECT_EQ(frameNumbers(coloursOf(gKeptMovies.at(0)), coloursOf(source)), range(0, 6));
}

TEST_F(VideoReading, ImxFramesCarryTheirPictureElementKeyAndLength) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("pal.mov", numbered("720x576", "25"), 5, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  OpJob j = job(source, 5, 25, 1, "25i PAL", "IMX 50", "AVmp", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(writer_.video.codec, qtFourCC("AVmp"));
  std::vector<Bytes> frames = framesOf(writer_);
  ASSERT_EQ(frames.size(), 5u);
  const uint8_t key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                           0x0d, 0x01, 0x03, 0x01, 0x05, 0x01, 0x01, 0x01};
  Bytes stream;
  for (const Bytes& f : frames) {
    // SMPTE 386M: the picture element's key, a four-byte BER length, then
    // the frame's 250000 bytes of MPEG-2.
    ASSERT_EQ(f.size(), 250020u);
    EXPECT_TRUE(std::equal(key, key + 16, f.begin()));
    // 0x83 is BER's long form: the high bit is set and the low bits say that three length bytes
    // follow. Here they are 03 D0 90, which is 250000, and 16 + 4 + 250000 gives the 250020 bytes
    // checked above.
    EXPECT_EQ(f[16], 0x83);
    EXPECT_EQ((f[17] << 16) | (f[18] << 8) | f[19], 250000);
    // Without the twenty bytes of key and length, the rest joins into a plain MPEG-2 stream that
    // ffprobe can read.
    stream.insert(stream.end(), f.begin() + 20, f.end());
  }
  std::string file = home_.file("imx.m2v");
  TempHome::writeFile(file, std::string(stream.begin(), stream.end()));
  std::map<std::string, std::string> p = mediafix::ffprobeFlat(
      file, "-f mpegvideo -count_frames -show_entries stream=codec_name,width,height,pix_fmt,field_order,"
            "nb_read_frames,has_b_frames");
  EXPECT_EQ(p["streams.stream.0.codec_name"], "mpeg2video");
  // The coded picture has 32 more lines than the 576 of the project.
  EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], "720x608");
  EXPECT_EQ(p["streams.stream.0.pix_fmt"], "yuv422p");
  EXPECT_EQ(p["streams.stream.0.field_order"], "tt");
  EXPECT_EQ(p["streams.stream.0.nb_read_frames"], "5");
}

TEST_F(VideoReading, CancelInTheMovieExportLeavesNoFile) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("clip.mov", numbered("720x576", "25"), 25, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  // The progress callback captures nothing, so what it sees goes into a static list, emptied here
  // so that a repeated run in the same process starts afresh.
  static std::vector<int32_t> percents;
  percents.clear();
  OpJob j = job(source, 25, 25, 1, "25i PAL", "DV25 411", "AVdv", 720, 576);
  j.progress = [](int32_t percent) -> int16_t {
    percents.push_back(percent);
    // A nonzero answer stops the export, and the same -128 must come back from the chain. At 4
    // percent a frame, 20 percent is five frames in, well before the end.
    return percent >= 20 ? -128 : 0;
  };
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), -128) << log.text();
  EXPECT_EQ(log.count("** MovieExport user abort -128"), 1) << log.text();
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents[1], 4);  // one frame of 25
  EXPECT_EQ(percents.back(), 100);  // the export closes
  // The abort falls in the making of the temporary movie, before the writer is given a frame.
  EXPECT_EQ(writer_.writeCounts.size(), 0u);
  EXPECT_TRUE(warned(321));
  EXPECT_EQ(eventCodes(), std::vector<int>{});
  EXPECT_EQ(filesIn(mediaFolder_), std::vector<std::string>{});
}

TEST_F(VideoReading, SourceNoDecoderReadsIsAMissingCodec) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("odd.mov", "testsrc=size=64x48:rate=25", 5,
                                             "-c:v rawvideo -pix_fmt uyvy422 -strict -1 -tag:v zzzz");
  ASSERT_FALSE(source.empty());
  // Makes sure the made-up tag reached the file; otherwise the reader might find a decoder and the
  // test would show nothing.
  ASSERT_EQ(probe(source)["streams.stream.0.codec_tag_string"], "zzzz");
  OpJob j = job(source, 5, 25, 1, "25i PAL", "DV25 411", "AVdv", 720, 576);
  // The chain returns -43, while the -50 in the log line below is the movie export's own code.
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), -43) << log.text();
  EXPECT_EQ(log.count("** MovieExport missing codec (-50)"), 1) << log.text();
  EXPECT_EQ(log.count("no decoder reads 'zzzz'"), 1);
  EXPECT_EQ(writer_.opens, 0);
  EXPECT_EQ(eventCodes(), std::vector<int>{338});
  EXPECT_EQ(filesIn(mediaFolder_), std::vector<std::string>{});
}

TEST_F(VideoReading, DvOfAnotherDataRateIsMadeAnew) {
  // DV25 frames would not fit a DV50 compression's descriptor.
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("dv.mov", numbered("720x576", "25"), 4, "-c:v dvvideo -pix_fmt yuv420p");
  ASSERT_FALSE(source.empty());
  // The tag is AVdv as for DV25, so comparing tags alone would pass these frames on; the
  // compression's name has to be considered as well.
  OpJob j = job(source, 4, 25, 1, "25i PAL", "DV50", "AVdv", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("bypassing"), 0);
  ASSERT_EQ(writer_.writeBytes.size(), 4u);
  // Twice the 144000 bytes of a PAL DV25 frame, so the frame was really encoded again.
  EXPECT_EQ(writer_.writeBytes[0], 288000u) << "a DV50 frame";
}

TEST_F(VideoReading, RgbPicturesTakeTheMatrixOfTheirRaster) {
  // Pure red as Y'CbCr in video range: BT.601 for standard definition,
  // BT.709 for high definition.
  struct Case {
    const char* size;
    const char* project;
    const char* compression;
    const char* codec;
    int32_t width, height;
    int y, cb, cr;
  };
  // For BT.601, Y is 16 + 219*0.299, about 81, and for BT.709 it is 16 + 219*0.2126, about 63. The
  // gap is far wider than the tolerance of 2, so the wrong matrix cannot pass.
  const Case cases[] = {
      {"720x576", "25i PAL", "DV25 411", "AVdv", 720, 576, 81, 90, 240},
      {"1280x720", "720p 50", "DNxHD 120", "AVdn", 1280, 720, 63, 102, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compression);
    // Emptied for each case so that the count of one below holds and index 0 is this case's movie.
    gKeptMovies.clear();
    std::string source = fixtures_.ffmpegVideo(std::string("red-") + c.codec + ".mov",
                                               std::string("color=c=red:rate=25:size=") + c.size, 2,
                                               "-c:v png -pix_fmt rgb24");
    ASSERT_FALSE(source.empty());
    TestLog log;
    OpJob j = job(source, 2, 25, 1, c.project, c.compression, c.codec, c.width, c.height);
    EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
    ASSERT_EQ(gKeptMovies.size(), 1u) << log.text();
    // Eight pixels from the middle of the first frame (4:1:1 holds its
    // colour in fours), as 4:4:4.
    std::string yuv = run("ffmpeg -nostdin -v error -i " + quote(gKeptMovies[0]) +
                          " -vf crop=4:2:iw/2:ih/2,format=yuv444p -frames:v 1 -f rawvideo - 2>&1");
    // Eight pixels in three full planes are 24 bytes. Error text is sent into the same output, so
    // a failed ffmpeg gives another length and its message is printed.
    ASSERT_EQ(yuv.size(), 24u) << yuv;
    // The planes follow one another, eight bytes each: Y' at 0, Cb at 8, Cr at 16.
    EXPECT_NEAR(static_cast<uint8_t>(yuv[0]), c.y, 2);
    EXPECT_NEAR(static_cast<uint8_t>(yuv[8]), c.cb, 2);
    EXPECT_NEAR(static_cast<uint8_t>(yuv[16]), c.cr, 2);
  }
}

TEST_F(VideoReading, ExportDialogAskedForStillExportsWithThePreset) {
  // There is no settings dialog on this host: a line says so and the
  // preset's movie is made all the same.
  std::string source = fixtures_.ffmpegVideo("clip.mov", numbered("720x576", "25"), 3, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  // This setting outlives the test body; TearDown's resetSettingsToDefaults() turns it back.
  setSettingQtExportMovieDialogEnable(true);
  TestLog log;
  OpJob j = job(source, 3, 25, 1, "25i PAL", "DV25 411", "AVdv", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("   movie export dialog not available; using the preset"), 1) << log.text();
  ASSERT_EQ(gKeptMovies.size(), 1u);
  EXPECT_EQ(probe(gKeptMovies[0])["streams.stream.0.codec_name"], "dvvideo");
  EXPECT_EQ(writer_.writeCounts, std::vector<uint32_t>(3, 1u));
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u);
}

TEST_F(VideoReading, VideoScaleSetsThePictureToTheProjectsSize) {
  std::string source = fixtures_.ffmpegVideo("clip.mov", numbered("720x576", "25"), 2, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  // The source is 720x576 and the project 640x480, so the two runs must give different sizes: 480
  // + 10 lines with scaling on, 576 + 10 with it off.
  for (bool scale : {true, false}) {
    SCOPED_TRACE(scale);
    TestLog log;
    gKeptMovies.clear();
    setSettingVideoScaleEnable(scale);
    // Without a media folder the temporary movie goes to the temporary
    // folder.
    FcpExportContext::instance().mediaFolder = DFile();
    OpJob j = job(source, 2, 25, 1, "25i PAL", "1:1", "AVup", 640, 480);
    EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
    ASSERT_EQ(gKeptMovies.size(), 1u) << log.text();
    std::map<std::string, std::string> p = probe(gKeptMovies[0]);
    // The picture and the ten lines of the vertical interval above it.
    EXPECT_EQ(p["streams.stream.0.width"] + "x" + p["streams.stream.0.height"], scale ? "640x490" : "720x586");
    EXPECT_EQ(log.count("   new mov sz 640x480"), scale ? 1 : 0);
    DFile temp(FolderTemp);
    std::string folder = temp.posixPath();
    // The expected text adds its own slash, so one at the end of the folder's path would be
    // doubled.
    if (folder.back() == '/') folder.pop_back();
    // The project's size is logged in both runs, scaled or not. Only the start of the temporary
    // name is matched, since what follows ".part-" is left open.
    EXPECT_EQ(log.count("++ qt convert fmt[apch](AVup) 640x480 0[2] [40] '" + folder + "/clip.mov.part-"), 1)
        << log.text();
    // Expects the temporary folder to be completely empty, so anything else left there would fail
    // this too.
    EXPECT_EQ(filesIn(temp.posixPath()), std::vector<std::string>{});
  }
}

TEST_F(VideoReading, WriterSeesOneWritePerFrame) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("dv.mov", "testsrc=size=720x576:rate=25", 6,
                                             "-c:v dvvideo -pix_fmt yuv420p");
  ASSERT_FALSE(source.empty());
  // ffmpeg's own copy of the frames, 144000 bytes each.
  std::string raw = run("ffmpeg -nostdin -v error -i " + quote(source) + " -c copy -f rawvideo - 2>/dev/null");
  ASSERT_EQ(raw.size(), 6u * 144000);
  RecordingExport writer(RecordingExport::Format::Aaf);
  writer.sequenceTimebase = 25;
  OpJob j = job(source, 4, 25, 1, "25i PAL", "DV25P 420", "AVdv", 720, 576);
  j.masterMob = 0;
  // An offset of 2 and four frames cover source frames 2 to 5, the last of the six, which is the
  // range of the loop below.
  withHandles(&j, 2, 0);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer, 1, &j, log.file()), 0) << log.text();
  std::vector<std::string> want = {
      "OpenVideoMedia master=0 track=0 source=0 slot=1 rate=25/1 description=(codec='AVdv' size=720x576 depth=24 "
      "data=0)"};
  for (int i = 2; i < 6; ++i) {
    // 32-bit FNV-1a, worked out here over ffmpeg's copy of the frame to match the sum in the
    // writer's log. The product is meant to wrap, which unsigned arithmetic defines.
    uint32_t h = 2166136261u;
    for (size_t k = 0; k < 144000; ++k) {
      h ^= static_cast<uint8_t>(raw[static_cast<size_t>(i) * 144000 + k]);
      h *= 16777619u;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", h);
    want.push_back(std::string("WriteVideoSamples master=0 frames=1 bytes=144000 sum=") + sum);
  }
  want.push_back("CloseVideoMedia");
  // The whole log is compared, so an extra, missing or reordered call fails as well as a wrong
  // checksum.
  EXPECT_EQ(writer.lines(), want);
}

TEST_F(VideoReading, NoPresetExportsWithTheComponentsDefaults) {
  TestLog log;
  std::string source = fixtures_.ffmpegVideo("clip.mov", numbered("320x240", "25"), 3, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  // A pairing for which there is no export setting, as the log line checked below says.
  OpJob j = job(source, 3, 25, 1, "25i PAL", "DNxHD 120", "AVdn", 720, 576);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &j, log.file()), 0) << log.text();
  EXPECT_EQ(log.count("** no export setting '25i PAL' 'DNxHD 120'"), 1) << log.text();
  // The job asked for AVdn, but the writer is opened with the codec of the movie that was really
  // made.
  EXPECT_EQ(writer_.video.codec, qtFourCC("jpeg"));
  EXPECT_EQ(writer_.writeCounts.size(), 3u);
}

}  // namespace
