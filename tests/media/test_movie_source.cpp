// The movie source on files ffmpeg made: video tracks and their frames
// read one by one against ffprobe's packets, the frame rate of the media,
// sound tracks' start, position and sample length through their edit
// lists, channels past the movie's, movies without the kind asked for.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "media/MovieSource.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMedia.h"
#include "share/DFile.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::Tone;

// Each test gets a temporary home of its own, and the movies are written into it at run time
// instead of being kept as test data.
class MovieSourceTest : public ::testing::Test {
 protected:
  // ffmpeg writes a test picture of the size and rate with the codec.
  std::string video(const std::string& name, const std::string& codec, int rate = 25, double seconds = 1.0) {
    // Callers stop on the empty name with ASSERT_FALSE before they open anything.
    if (!mediafix::needTool("ffmpeg")) return "";
    std::string out = home.file(name);
    // The codec string stands between input and output, so its options apply to the written file:
    // in the NTSC case the picture is generated at 30 and -r then converts it to 30000/1001.
    // stderr is joined to stdout so that ffmpeg's messages travel with the command's output.
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=" +
                          std::to_string(rate) + ":duration=" + std::to_string(seconds) + " " + codec + " " +
                          mediafix::quote(out) + " 2>&1";
    return fixtures.made(command, out);
  }
  // Must stay above fixtures: members are built in declaration order, and the initializer of
  // fixtures calls home.path().
  TempHome home;
  MediaFixtures fixtures{home.path()};
};

TEST_F(MovieSourceTest, VideoFramesOneByOne) {
  TestLog log;
  // The expected rate is a fraction, numerator first, since 30000/1001 has no exact decimal form.
  // The mp4v case allows B-frames, which makes decoding order differ from display order and gives
  // the order check below something to catch.
  struct Case {
    const char* name;
    const char* codec;
    const char* type;
    int rate;
    uint32_t expected[2];
  } cases[] = {
      {"jpeg.mov", "-c:v mjpeg", "jpeg", 25, {25, 1}},
      {"mp4v.mov", "-c:v mpeg4 -bf 2", "mp4v", 25, {25, 1}},
      {"ntsc.mov", "-c:v mjpeg -r 30000/1001", "jpeg", 30, {30000, 1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = video(c.name, c.codec, c.rate);
    ASSERT_FALSE(file.empty());
    MovieSource source;
    DFile path(file.c_str(), PathKindPosix);
    ASSERT_EQ(openMovieSource(&path, &source, 1, MovieSourceVideo, log.file()), 0);
    ASSERT_TRUE(source.track);
    EXPECT_EQ(source.channels, 1);
    EXPECT_EQ(source.trackIndex, 1);
    EXPECT_EQ(source.bits, 0);
    // Four characters and the terminating zero that EXPECT_STREQ needs.
    char code[5];
    EXPECT_STREQ(qtFourCCText(source.imageDescription.codec(), code), c.type);
    EXPECT_EQ(source.imageDescription.width(), 320);
    EXPECT_EQ(source.imageDescription.height(), 240);
    // The rate of the media's own time scale, not the movie's (1000).
    EXPECT_EQ(source.timeScale, 1000);
    EXPECT_EQ(source.rate[0], c.expected[0]);
    EXPECT_EQ(source.rate[1], c.expected[1]);

    // Every frame in decoding order, as ffprobe finds it in the file.
    auto packets = mediafix::ffprobeFlat(file, "-show_packets");
    std::string bytes = TempHome::readFile(file);
    int frames = 0;
    Handle frame;
    // Starting at minus startSample makes the first read deliver packet 0 of the file, even if the
    // edit list begins later. The loop has no end condition; the first error leaves it.
    for (source.frameIndex = -source.startSample;; ++source.frameIndex) {
      int32_t got = 0, count = 0;
      int32_t err = readVideoFrame(&source, 1, &frame, &got, &count, log.file());
      if (err != 0) {
        // Running past the last sample is the one error accepted here. A read failing earlier with
        // the same code would still be caught by the frame counts after the loop.
        EXPECT_EQ(err, qtBadSampleNumber);
        EXPECT_EQ(got, 0);
        break;
      }
      // For the first frame the keys are packets.packet.0.size and packets.packet.0.pos.
      std::string key = "packets.packet." + std::to_string(frames) + ".";
      ASSERT_EQ(count, 1);
      EXPECT_EQ(std::to_string(got), packets[key + "size"]);
      // pos is a byte offset into the file, so the frame is compared with the raw file bytes and
      // must arrive undecoded and unaltered.
      uint64_t pos = std::stoull(packets[key + "pos"]);
      EXPECT_EQ(std::memcmp(frame.bytes(), bytes.data() + pos, static_cast<size_t>(got)), 0);
      EXPECT_EQ(frame.size(), static_cast<size_t>(got));
      // After a read, position stands at the end of the sample just delivered, in media time.
      EXPECT_EQ(source.position, source.sampleTime + source.sampleDuration);
      ++frames;
    }
    // The count is held against two separate sources: the sample count found at the open and
    // ffprobe's own count.
    EXPECT_EQ(frames, source.sampleCount);
    EXPECT_EQ(std::to_string(frames), mediafix::ffprobeFlat(file, "-show_streams")["streams.stream.0.nb_frames"]);
    EXPECT_EQ(source.lastError, qtBadSampleNumber);
    EXPECT_EQ(log.count("** qt read err"), 0) << "the end is not an error worth a line";
    closeMovieSource(&source);
    EXPECT_EQ(source.movie, nullptr);
  }
}

TEST_F(MovieSourceTest, SoundTracksStartWhereTheirEditsPlay) {
  TestLog log;
  std::string aac = fixtures.ffmpeg("aac.mov", 48000, 1.0, {{1000, 0.5}}, "-c:a aac");
  std::string offset = fixtures.ffmpeg("offset.mov", 48000, 1.0, {{1000, 0.5}}, "-c:a pcm_s16be", "-itsoffset 0.5");
  ASSERT_FALSE(aac.empty() || offset.empty());
  MovieSource source;
  ASSERT_EQ(openMovieSourceAtPath(aac.c_str(), &source, 1, MovieSourceSound, log.file()), 0);
  // The AAC encoder puts 1024 samples of priming before the sound, and the edit list skips them.
  // With 1024 samples to a packet that is exactly one packet, hence startSample 1.
  EXPECT_EQ(source.startTime, 1024);
  EXPECT_EQ(source.position, 1024);
  EXPECT_EQ(source.sampleDuration, 1024);
  EXPECT_EQ(source.startSample, 1);
  EXPECT_EQ(source.rate[0], 48000u);
  EXPECT_EQ(source.trackCount, 1);
  EXPECT_EQ(source.soundFormat.format, fourCharCode("mp4a"));
  EXPECT_TRUE(source.waveAtom.valid());
  closeMovieSource(&source);
  EXPECT_FALSE(source.waveAtom.valid());

  MovieSource delayed;
  ASSERT_EQ(openMovieSourceAtPath(offset.c_str(), &delayed, 1, MovieSourceSound, log.file()), 0);
  EXPECT_EQ(delayed.startTime, 0);
  EXPECT_EQ(delayed.trackSampleDuration, 1);
  EXPECT_EQ(delayed.sampleDuration, 1);
  // The two durations use different scales: 1500 is in movie units of 1/1000 s, the half second of
  // delay plus one second of sound, while 48000 counts media samples and leaves the delay out.
  EXPECT_EQ(delayed.trackDuration, 1500);
  EXPECT_EQ(delayed.mediaDuration, 48000);
  // pcm_s16be stores the high byte first, so the samples need swapping on a little-endian machine.
  EXPECT_EQ(delayed.needsSwap, 1);
  // Reads move the position on; the end of the media answers -2015, kept
  // as the first error and not logged.
  Handle buffer = Handle::allocate(4096);
  int32_t bytes = 0, samples = 0;
  ASSERT_EQ(readAudioSamples(&delayed, 1000, &buffer, &bytes, &samples, log.file()), 0);
  EXPECT_EQ(samples, 1000);
  // 1000 mono samples of two bytes each, well within the 4096 bytes allocated.
  EXPECT_EQ(bytes, 2000);
  EXPECT_EQ(delayed.position, 1000);
  // Moved by hand to the media duration, so the next read begins just past the last sample, 47999.
  delayed.position = 48000;
  EXPECT_EQ(readAudioSamples(&delayed, 1000, &buffer, &bytes, &samples, log.file()), qtNoMoreSamples);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(delayed.lastError, qtNoMoreSamples);
  EXPECT_EQ(log.count("** qt read err"), 0);
  closeMovieSource(&delayed);
}

TEST_F(MovieSourceTest, WhatIsNotThere) {
  TestLog log;
  std::string sound = fixtures.ffmpeg("stereo.mov", 48000, 0.2, {{1000, 0.5}, {500, 0.5}}, "-c:a pcm_s16le");
  std::string picture = video("picture.mov", "-c:v mjpeg");
  ASSERT_FALSE(sound.empty() || picture.empty());
  // A channel past the movie's, and a movie without sound.
  MovieSource source;
  // 1100 is the open's general failure answer, the same for each failing case in this test; the
  // specific reason goes to the log and to lastError.
  EXPECT_EQ(openMovieSourceAtPath(sound.c_str(), &source, 3, MovieSourceSound, log.file()), 1100);
  EXPECT_EQ(log.count("** failed chan[3], last chan[1]  -2009"), 1) << log.text();
  closeMovieSource(&source);
  MovieSource silent;
  EXPECT_EQ(openMovieSourceAtPath(picture.c_str(), &silent, 1, MovieSourceSound, log.file()), 1100);
  EXPECT_EQ(log.count("** failed chan[1], last chan[0]  -2009"), 1) << log.text();
  closeMovieSource(&silent);
  // A sound movie opened for video: no track, and no error.
  MovieSource blind;
  EXPECT_EQ(openMovieSourceAtPath(sound.c_str(), &blind, 1, MovieSourceVideo, log.file()), 0);
  // Because the open answers 0 here, a caller has to look at track before using the source. A read
  // without a track is refused with qtParamErr.
  EXPECT_EQ(blind.track, nullptr);
  int32_t bytes = 0, frames = 0;
  Handle frame;
  EXPECT_EQ(readVideoFrame(&blind, 1, &frame, &bytes, &frames, log.file()), qtParamErr);
  closeMovieSource(&blind);
  // A sound track whose description cannot be read: the open fails.
  std::string file = TempHome::readFile(sound);
  // In a sample description the four bytes before the format code hold the entry's size, high byte
  // first. A size of 20 leaves 4 bytes after the 16-byte common header, too few for the sound
  // fields. The file keeps its length, so the other offsets in it still hold.
  size_t entry = file.find("sowt");
  ASSERT_NE(entry, std::string::npos);
  qtPutBe32(reinterpret_cast<uint8_t*>(&file[entry - 4]), 20);
  std::string broken = home.file("broken.mov");
  TempHome::writeFile(broken, file);
  MovieSource undescribed;
  EXPECT_EQ(openMovieSourceAtPath(broken.c_str(), &undescribed, 1, MovieSourceSound, log.file()), 1100);
  EXPECT_EQ(undescribed.lastError, qtParamErr);
  EXPECT_EQ(log.count("** failed to find desc -50"), 1);
  closeMovieSource(&undescribed);
  // Missing files and files that are no movies.
  MovieSource missing;
  EXPECT_EQ(openMovieSourceAtPath(home.file("gone.mov").c_str(), &missing, 1, MovieSourceSound, log.file()), 1100);
  EXPECT_EQ(missing.lastError, -43);
  EXPECT_EQ(log.count("** failed to find mov -43"), 1);
  TempHome::writeFile(home.file("text.mov"), "no movie here, only words");
  MovieSource text;
  EXPECT_EQ(openMovieSourceAtPath(home.file("text.mov").c_str(), &text, 1, MovieSourceSound, log.file()), 1100);
  // This file exists but cannot be parsed as a movie, so it gets another error and another log
  // line than the missing one.
  EXPECT_EQ(text.lastError, qtNotAMovie);
  EXPECT_EQ(log.count("** mov open failed -2048"), 1);
}

}  // namespace
