// The QTMD codec's movie facts from our movie reader, on movies ffmpeg
// made: their box, time scale, duration and track counts.

#include <gtest/gtest.h>

#include <string>

#include "plugin/QtmdMovieFacts.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

namespace {

// Makes a two-second 320x240 clip with sound and a one-second sound file, then compares the facts
// read from each. The clip's duration is in its time scale: 2 seconds at 1000 units make 2000.
TEST(QtmdMovieFactsTest, BoxTimeScaleDurationAndTracks) {
  TempHome home;
  mediafix::MediaFixtures fixtures(home.path());
  ASSERT_TRUE(mediafix::needTool("ffmpeg"));
  std::string movie = home.file("clip.mov");
  ASSERT_FALSE(fixtures
                   .made("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 " +
                             mediafix::toneSource(48000, 2.0, {{1000, 0.5}}) + " -c:v mjpeg -c:a pcm_s16le " +
                             mediafix::quote(movie) + " 2>&1",
                         movie)
                   .empty());
  std::string sound = fixtures.sox("voice.wav", 48000, 1.0, {{1000, 0.5}}, "-b 16");
  // An empty path means the fixture could not be made, so the test stops before reading it.
  ASSERT_FALSE(sound.empty());

  QtmdMovieFacts facts{};
  ASSERT_EQ(qtmdMovieFacts(movie.c_str(), &facts), 0);
  EXPECT_EQ(facts.top, 0);
  EXPECT_EQ(facts.left, 0);
  EXPECT_EQ(facts.right, 320);
  EXPECT_EQ(facts.bottom, 240);
  EXPECT_EQ(facts.timeScale, 1000);
  EXPECT_EQ(facts.duration, 2000);
  EXPECT_EQ(facts.videoTracks, 1);
  EXPECT_EQ(facts.soundTracks, 1);

  ASSERT_EQ(qtmdMovieFacts(sound.c_str(), &facts), 0);
  // With no video track the box has no width. One second lasts 48000 units here, the sample rate,
  // so durations compare only together with their time scale.
  EXPECT_EQ(facts.videoTracks, 0);
  EXPECT_EQ(facts.soundTracks, 1);
  EXPECT_EQ(facts.right - facts.left, 0);
  EXPECT_EQ(facts.duration, 48000);

  TempHome::writeFile(home.file("notes.mov"), "words, not a movie");
  // A file that is no movie and a missing file give different error codes.
  EXPECT_EQ(qtmdMovieFacts(home.file("notes.mov").c_str(), &facts), -2048);
  EXPECT_EQ(qtmdMovieFacts(home.file("gone.mov").c_str(), &facts), -43);
}

}  // namespace
