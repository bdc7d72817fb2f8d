// The movie reader against ffprobe on movies ffmpeg made: every track's
// format, rate, channels, time scale, sample count and duration, and every
// packet's time, size and place in the file; edit lists; the sound files
// imported as movies; damaged files.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtSoundDescription.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::Tone;

// The buffer holds four characters and a terminator. Tests compare codes in this form so that a
// failure shows readable text instead of a number.
std::string fourCC(uint32_t code) {
  char text[5];
  return qtFourCCText(code, text);
}

// Descriptions are numbered from 1. If the entry is absent or can't be parsed, the failure is
// recorded and the default description is returned, so the caller's comparisons go on and fail as
// well.
QtSoundDescription soundOf(const QtTrack* track) {
  QtSoundDescription d;
  const std::vector<uint8_t>* entry = track->media().description(1);
  EXPECT_TRUE(entry && parseSoundDescription(entry->data(), entry->size(), &d));
  return d;
}

// An ASSERT can't be used in a function that returns a value, so a failure to open is only
// recorded here. Callers must check the pointer before they use it.
std::unique_ptr<QtMovie> openOrFail(const std::string& path) {
  std::unique_ptr<QtMovie> movie;
  int32_t err = QtMovie::open(path.c_str(), &movie);
  EXPECT_EQ(err, 0) << path;
  return movie;
}

std::string bytesOf(const std::string& path) { return TempHome::readFile(path); }

// The media time at which ffmpeg's time line starts: the track's first
// non-empty edit, less the empty edits before it.
int64_t timelineShift(const QtTrack* track, uint32_t movieScale) {
  // Empty edits carry a negative media time and are measured in the movie's time scale. With an
  // empty edit of 500 at scale 1000 and a media scale of 48000, the shift is 0 - 500 * 48000 /
  // 1000 = -24000, which takes a packet at 24000 back to media time 0. With a first edit at media
  // time 1024 and no empty one, the shift is 1024.
  int64_t empty = 0;
  for (const QtTrack::Edit& e : track->edits()) {
    if (e.mediaTime < 0) {
      empty += e.duration;
      continue;
    }
    return e.mediaTime - empty * track->media().timeScale() / movieScale;
  }
  return 0;
}

// The length of the track's media that its edits play, in media time (as
// far as the media reaches).
int64_t editedDuration(const QtTrack* track, uint32_t movieScale) {
  // Without an edit list the whole media plays. Otherwise each edit's length is converted from the
  // movie's scale to the media's, 1000 at scale 1000 becoming 48000 at 48000, and limited to what
  // is left of the media after the edit's start. The limit matters because the coarser movie scale
  // can round a length past the media's end.
  const QtMedia& media = track->media();
  if (track->edits().empty()) return media.duration();
  int64_t total = 0;
  for (const QtTrack::Edit& e : track->edits()) {
    if (e.mediaTime >= 0) total += std::min(e.duration * media.timeScale() / movieScale, media.duration() - e.mediaTime);
  }
  return total;
}

// The outer list in tracks has one entry per track and the inner one a tone per channel, so {{a,
// b}, {c, d}} makes two stereo tracks.
struct MovieCase {
  const char* name;
  int rate;
  std::vector<std::vector<Tone>> tracks;
  const char* output;
  const char* input;
  const char* tag;  // the expected format of every track
};

// The order of the members matters: fixtures is built from home's path, so home has to be
// constructed first and destroyed last.
class MovieReader : public ::testing::Test {
 protected:
  TempHome home;
  MediaFixtures fixtures{home.path()};
};

// Compares one movie with ffprobe's streams and packets.
void agreeWithFfprobe(const std::string& file, const char* tag) {
  // The ASSERTs in here leave just this function. The caller's loop then goes on with its next
  // movie.
  std::unique_ptr<QtMovie> movie = openOrFail(file);
  ASSERT_TRUE(movie);
  auto streams = mediafix::ffprobeFlat(file, "-show_streams");
  auto packets = mediafix::ffprobeFlat(file, "-show_packets");
  ASSERT_FALSE(streams.empty());
  // The movie counts its tracks from 1 and ffprobe its streams from 0, hence the s + 1 here and
  // the plain s in the keys.
  for (int s = 0; s < movie->trackCount(); ++s) {
    SCOPED_TRACE("track " + std::to_string(s + 1));
    const QtTrack* track = movie->track(s + 1);
    const QtMedia& media = track->media();
    std::string key = "streams.stream." + std::to_string(s) + ".";
    QtSoundDescription sound = soundOf(track);
    EXPECT_EQ(track->type(), qtFourCC("soun"));
    EXPECT_EQ(fourCC(sound.format), streams[key + "codec_tag_string"]);
    EXPECT_EQ(fourCC(sound.format), tag);
    EXPECT_EQ(std::to_string(static_cast<int>(sound.sampleRate())), streams[key + "sample_rate"]);
    EXPECT_EQ(std::to_string(sound.channelCount()), streams[key + "channels"]);
    EXPECT_EQ("1/" + std::to_string(media.timeScale()), streams[key + "time_base"]);
    EXPECT_EQ(std::to_string(media.sampleCount()), streams[key + "nb_frames"]);
    // ffprobe reports the length that the edits play, not the full length of the media, so the two
    // differ for a track whose edits skip some of it.
    EXPECT_EQ(std::to_string(editedDuration(track, movie->timeScale())), streams[key + "duration_ts"]);

    // Every packet: its time on ffmpeg's time line, its place and size,
    // which for uncompressed sound spans several of the table's samples.
    int64_t shift = timelineShift(track, movie->timeScale());
    int64_t covered = 0;
    int checked = 0;
    for (int p = 0;; ++p) {
      std::string pk = "packets.packet." + std::to_string(p) + ".";
      // The loop has no other end than the first packet number without a position. The key is
      // looked up with count, because [] would insert an empty entry for it.
      if (!packets.count(pk + "pos")) break;
      // Packets are numbered across the whole file with the tracks interleaved, so those of other
      // tracks are passed over here.
      if (packets[pk + "stream_index"] != std::to_string(s)) continue;
      int64_t dts = std::stoll(packets[pk + "dts"]) + shift;
      int64_t duration = std::stoll(packets[pk + "duration"]);
      uint64_t pos = std::stoull(packets[pk + "pos"]);
      uint64_t size = std::stoull(packets[pk + "size"]);
      int64_t start = -1, length = 0;
      int64_t n = media.sampleAtDecodeTime(dts, &start, &length);
      ASSERT_GT(n, 0) << "packet " << p << " at " << dts;
      // The lookup would also find a sample that merely contains the time. Comparing the start
      // makes sure that the packet begins exactly where a sample does.
      EXPECT_EQ(start, dts) << "packet " << p;
      EXPECT_EQ(media.decodeTimeOfSample(n), dts);
      EXPECT_EQ(media.offsetOfSample(n), pos) << "packet " << p;
      uint64_t bytes = 0;
      int64_t spanned = 0;
      // Adds up samples until the packet's duration is reached. A packet of 1024 frames of 16-bit
      // stereo spans 1024 samples of 4 bytes, 4096 in all, while a compressed packet is a single
      // sample. The second condition stops the walk at the end of the table if the durations never
      // add up.
      for (int64_t k = n; spanned < duration && k <= media.sampleCount(); ++k) {
        bytes += media.sizeOfSample(k);
        spanned += media.durationOfSample(k);
      }
      EXPECT_EQ(spanned, duration) << "packet " << p;
      EXPECT_EQ(bytes, size) << "packet " << p;
      covered += duration;
      ++checked;
    }
    EXPECT_GT(checked, 0);
    // The packets' durations together must reach the end of the last sample, so a packet that was
    // left out or counted twice shows up here even if all the others agreed. The check above it
    // keeps a track without packets from passing unnoticed.
    EXPECT_EQ(covered, media.decodeTimeOfSample(media.sampleCount()) + media.durationOfSample(media.sampleCount()));
  }
}

TEST_F(MovieReader, MoviesAgreeWithFfprobe) {
  // Each channel gets its own combination of pitch and level, so no two channels of a file carry
  // the same signal.
  const Tone a{1000, 0.5}, b{500, 0.25}, c{3000, 0.5}, d{4000, 0.25};
  const MovieCase cases[] = {
      {"twos.mov", 48000, {{a, b}}, "-c:a pcm_s16be", "", "twos"},
      {"sowt.mov", 48000, {{a}}, "-c:a pcm_s16le", "", "sowt"},
      {"in24.mov", 48000, {{a}}, "-c:a pcm_s24be", "", "in24"},
      {"in24le.mov", 48000, {{a, b}}, "-c:a pcm_s24le", "", "in24"},
      {"fl32.mov", 44100, {{a}}, "-c:a pcm_f32be", "", "fl32"},
      {"ulaw.mov", 8000, {{a}}, "-c:a pcm_mulaw", "", "ulaw"},
      {"ima4.mov", 44100, {{a, b}}, "-c:a adpcm_ima_qt", "", "ima4"},
      {"aac96.mov", 96000, {{a}}, "-c:a aac -b:a 128k", "", "mp4a"},
      {"aac.m4a", 48000, {{a, b}}, "-c:a aac -b:a 128k", "", "mp4a"},
      {"lpcm96.mov", 96000, {{a}}, "-c:a pcm_s24le", "", "lpcm"},
      {"two-stereo.mov", 48000, {{a, b}, {c, d}}, "-c:a pcm_s16le", "", "sowt"},
      {"offset.mov", 48000, {{a}}, "-c:a pcm_s16be", "-itsoffset 0.5", "twos"},
      {"faststart.mov", 48000, {{a}}, "-c:a pcm_s16le -movflags +faststart", "", "sowt"},
  };
  for (const MovieCase& m : cases) {
    SCOPED_TRACE(m.name);
    std::string file = fixtures.ffmpegTracks(m.name, m.rate, 1.0, m.tracks, m.output, m.input);
    // The fixture signals a failed ffmpeg run with an empty path. This ASSERT stands in the test
    // itself, so it ends the whole test and not just one case.
    ASSERT_FALSE(file.empty());
    agreeWithFfprobe(file, m.tag);
  }
}

TEST_F(MovieReader, TracksDescriptionsAndEdits) {
  std::string two = fixtures.ffmpegTracks("two.mov", 48000, 1.0, {{{1000, 0.5}, {500, 0.5}}, {{3000, 0.5}, {4000, 0.5}}},
                                          "-c:a pcm_s16le");
  std::string offset = fixtures.ffmpeg("offset.mov", 48000, 1.0, {{1000, 0.5}}, "-c:a pcm_s16be", "-itsoffset 0.5");
  std::string aac = fixtures.ffmpeg("aac.mov", 48000, 1.0, {{1000, 0.5}}, "-c:a aac");
  std::string in24 = fixtures.ffmpeg("in24.mov", 48000, 0.5, {{1000, 0.5}}, "-c:a pcm_s24le");
  std::string lpcm = fixtures.ffmpeg("lpcm.mov", 96000, 0.5, {{1000, 0.5}}, "-c:a pcm_s24le");
  // All five movies are needed below, so the test stops here if any of them couldn't be made.
  ASSERT_FALSE(two.empty() || offset.empty() || aac.empty() || in24.empty() || lpcm.empty());

  // Two stereo sound tracks, found by type and index.
  std::unique_ptr<QtMovie> movie = openOrFail(two);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->trackCount(), 2);
  EXPECT_EQ(movie->trackCountOfType(qtFourCC("soun")), 2);
  // The index counts within the tracks of the given type, starting at 1. An index past the last
  // one and a type that doesn't occur both give null.
  EXPECT_EQ(movie->indTrackOfType(2, qtFourCC("soun")), movie->track(2));
  EXPECT_EQ(movie->indTrackOfType(3, qtFourCC("soun")), nullptr);
  EXPECT_EQ(movie->indTrackOfType(1, qtFourCC("vide")), nullptr);
  EXPECT_FALSE(movie->imported());

  // An empty edit of half a second before the media: its first sample
  // plays at 500 in the movie's time scale of 1000.
  movie = openOrFail(offset);
  ASSERT_TRUE(movie);
  const QtTrack* track = movie->track(1);
  // The times below are in the movie's scale and hold only if that is 1000.
  ASSERT_EQ(movie->timeScale(), 1000u);
  int64_t first = -1, length = 0;
  ASSERT_TRUE(track->firstInterestingTime(&first, &length));
  EXPECT_EQ(first, 500);
  // The media starts at 500 and lasts 1000, and its end doesn't belong to it: 499 and 1500 have no
  // media time. Track time 1000 lies 500 after the start, which is 500 * 48000 / 1000 = 24000 in
  // the media.
  EXPECT_EQ(track->trackTimeToMediaTime(499), -1);
  EXPECT_EQ(track->trackTimeToMediaTime(500), 0);
  EXPECT_EQ(track->trackTimeToMediaTime(1000), 24000);
  EXPECT_EQ(track->trackTimeToMediaTime(1500), -1);

  // AAC's edit list starts the media after the encoder's priming packet.
  movie = openOrFail(aac);
  ASSERT_TRUE(movie);
  track = movie->track(1);
  ASSERT_TRUE(track->firstInterestingTime(&first, &length));
  EXPECT_EQ(first, 0);
  // The first packet lasts 1024, so track time 0 falls on the start of the second one. The first
  // is decoded but never heard.
  EXPECT_EQ(track->trackTimeToMediaTime(0), 1024);
  EXPECT_EQ(track->media().durationOfSample(1), 1024);
  std::vector<uint8_t> wave;
  ASSERT_TRUE(track->media().soundDescriptionExtension(1, qtFourCC("wave"), &wave));
  size_t at = 0, size = 0;
  // The extension comes with its own 8-byte header of size and type, which is skipped before the
  // search. The position found is relative to the pointer passed in and not to the start of wave.
  EXPECT_TRUE(findChildAtom(wave.data() + 8, wave.size() - 8, qtFourCC("esds"), &at, &size));

  // Little-endian 24-bit samples: an 'enda' atom in the 'wave' extension.
  movie = openOrFail(in24);
  ASSERT_TRUE(movie);
  ASSERT_TRUE(movie->track(1)->media().soundDescriptionExtension(1, qtFourCC("wave"), &wave));
  ASSERT_TRUE(findChildAtom(wave.data() + 8, wave.size() - 8, qtFourCC("enda"), &at, &size));
  // The first 8 skips the header of 'wave', at leads to the child, and the second 8 skips the
  // child's own header. The 16-bit value behind it is 1 for little-endian samples.
  EXPECT_EQ(qtBe16(wave.data() + 8 + at + 8), 1);

  // 96 kHz: a version-2 description with a float rate and its flags.
  movie = openOrFail(lpcm);
  ASSERT_TRUE(movie);
  QtSoundDescription d = soundOf(movie->track(1));
  EXPECT_EQ(d.version, 2);
  EXPECT_EQ(d.sampleRate(), 96000.0);
  EXPECT_EQ(d.bitsPerChannel, 24u);
  // The mask picks out two flags. The comparison demands that the signed flag is set and the
  // big-endian flag is clear, and lets any other flag be as it is.
  EXPECT_EQ(d.formatFlags & (qtSoundFlagBigEndian | qtSoundFlagSignedInteger), qtSoundFlagSignedInteger);
}

TEST_F(MovieReader, SoundReadsKeepToTheirLimits) {
  std::string file = fixtures.ffmpeg("sowt.mov", 48000, 1.0, {{1000, 0.5}, {500, 0.5}}, "-c:a pcm_s16le");
  std::string aac = fixtures.ffmpeg("aac.mov", 48000, 1.0, {{1000, 0.5}}, "-c:a aac");
  ASSERT_FALSE(file.empty() || aac.empty());
  std::unique_ptr<QtMovie> movie = openOrFail(file);
  ASSERT_TRUE(movie);
  const QtMedia& media = movie->track(1)->media();
  std::string raw = bytesOf(file);
  // A sample of this 16-bit stereo file takes 4 bytes, so the buffer holds 2048 of them.
  std::vector<uint8_t> buffer(8192);
  size_t bytes = 0;
  int64_t samples = 0, firstTime = 0, duration = 0;

  // A sample limit, then a byte limit that holds whole samples only.
  ASSERT_EQ(media.readSamples(100, buffer.size(), 10, buffer.data(), &bytes, &samples, &firstTime, &duration), 0);
  // Ten samples of 4 bytes make 40. Times count from 0 and samples from 1, so media time 100 is
  // sample 101, whose place in the file is used for the comparison below.
  EXPECT_EQ(samples, 10);
  EXPECT_EQ(bytes, 40u);
  EXPECT_EQ(firstTime, 100);
  EXPECT_EQ(duration, 1);
  EXPECT_EQ(std::memcmp(buffer.data(), raw.data() + media.offsetOfSample(101), 40), 0);
  ASSERT_EQ(media.readSamples(0, 1023, 1000000, buffer.data(), &bytes, &samples, &firstTime, &duration), 0);
  // 1023 bytes hold 255 whole samples, 1020 bytes. The remaining 3 stay unused.
  EXPECT_EQ(samples, 255);
  EXPECT_EQ(bytes, 1020u);
  // No count limit: as many as the bytes hold, from anywhere.
  ASSERT_EQ(media.readSamples(30000, buffer.size(), INT64_MAX, buffer.data(), &bytes, &samples, &firstTime, &duration), 0);
  // 8192 / 4 = 2048. The limit passed is the largest 64-bit value, so adding the start time to it
  // would overflow; the reader has to limit the count in some other way.
  EXPECT_EQ(samples, 2048);
  // Not even one sample fits; the end of the media; before its start.
  EXPECT_EQ(media.readSamples(0, 3, 10, buffer.data(), &bytes, &samples, &firstTime, &duration), qtParamErr);
  // The media has 48000 samples at the times 0 to 47999, so 48000 is the first time past the end.
  // That has an error of its own, which lets a reading loop tell the end from a bad argument.
  EXPECT_EQ(media.readSamples(48000, buffer.size(), 10, buffer.data(), &bytes, &samples, &firstTime, &duration),
            qtNoMoreSamples);
  EXPECT_EQ(media.readSamples(-1, buffer.size(), 10, buffer.data(), &bytes, &samples, &firstTime, &duration),
            qtParamErr);
  // A read from the last samples stops at the media's end.
  ASSERT_EQ(media.readSamples(47990, buffer.size(), 100, buffer.data(), &bytes, &samples, &firstTime, &duration), 0);
  // Only the times 47990 to 47999 are left. Fewer samples than asked for is a success and not an
  // error.
  EXPECT_EQ(samples, 10);

  // Compressed packets: from the one that holds the time, whole packets,
  // never past the last packet's different duration.
  movie = openOrFail(aac);
  ASSERT_TRUE(movie);
  const QtMedia& packets = movie->track(1)->media();
  int64_t count = packets.sampleCount();
  ASSERT_EQ(packets.readSamples(1500, buffer.size(), 1, buffer.data(), &bytes, &samples, &firstTime, &duration), 0);
  // Time 1500 lies inside the second packet, which covers 1024 to 2047. The read starts at the
  // packet's beginning, and the caller learns from firstTime how far back that is.
  EXPECT_EQ(firstTime, 1024);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(bytes, packets.sizeOfSample(2));
  int64_t last = packets.decodeTimeOfSample(count);
  // The next read proves something only if the last packet differs in length, so this is a
  // condition of the test and not a property under test.
  ASSERT_NE(packets.durationOfSample(count), 1024);
  std::vector<uint8_t> big(1 << 20);
  ASSERT_EQ(packets.readSamples(0, big.size(), 1 << 20, big.data(), &bytes, &samples, &firstTime, &duration), 0);
  // One call reports a single duration for all its samples, so a run has to end where the duration
  // changes. The last packet needs a call of its own, made next.
  EXPECT_EQ(samples, count - 1);
  ASSERT_EQ(packets.readSamples(last, big.size(), 10, big.data(), &bytes, &samples, &firstTime, &duration), 0);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(duration, packets.durationOfSample(count));
  size_t one = 0;
  // Sample numbers run from 1 to count. A number outside that range and a buffer too small for the
  // sample give different errors.
  EXPECT_EQ(packets.readSample(count + 1, big.data(), big.size(), &one), qtBadSampleNumber);
  EXPECT_EQ(packets.readSample(1, big.data(), 1, &one), qtParamErr);
  ASSERT_EQ(packets.readSample(2, big.data(), big.size(), &one), 0);
  EXPECT_EQ(one, packets.sizeOfSample(2));
}

// Sound files made movies: their format, size and the place of their data.
struct ImportCase {
  const char* name;
  const char* tool;  // "ffmpeg" or "sox"
  int channels;
  const char* output;
  const char* format;
  int frameBytes;  // of every channel
  bool littleEndianAtom;
};

TEST_F(MovieReader, SoundFilesImportAsOneTrackMovies) {
  const ImportCase cases[] = {
      {"u8.wav", "ffmpeg", 1, "-c:a pcm_u8", "raw ", 1, false},
      {"s16.wav", "ffmpeg", 2, "-c:a pcm_s16le", "sowt", 4, false},
      {"s24.wav", "ffmpeg", 1, "-c:a pcm_s24le", "in24", 3, true},
      {"s24x.wav", "ffmpeg", 2, "-c:a pcm_s24le", "in24", 6, true},  // 0xFFFE, 40-byte "fmt ", LIST
      {"s32.wav", "ffmpeg", 1, "-c:a pcm_s32le", "in32", 4, true},
      {"f32.wav", "ffmpeg", 1, "-c:a pcm_f32le", "fl32", 4, true},
      {"f64.wav", "ffmpeg", 1, "-c:a pcm_f64le", "fl64", 8, true},
      {"ulaw.wav", "ffmpeg", 1, "-c:a pcm_mulaw", "ulaw", 1, false},
      {"alaw.wav", "ffmpeg", 1, "-c:a pcm_alaw", "alaw", 1, false},
      {"adpcm.wav", "ffmpeg", 1, "-c:a adpcm_ms", "ms\x00\x02", 0, false},
      {"s16.aif", "sox", 1, "-t aiff -b 16", "twos", 2, false},
      {"s24.aif", "sox", 2, "-t aiff -b 24", "twos", 6, false},
      {"sowt.aif", "ffmpeg", 1, "-c:a pcm_s16le -f aiff", "sowt", 2, false},
      {"fl32.aif", "ffmpeg", 1, "-c:a pcm_f32be -f aiff", "fl32", 4, false},
      {"ima4.aif", "ffmpeg", 1, "-c:a adpcm_ima_qt -f aiff", "ima4", 0, false},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same tone goes to every channel, because this test looks at structure and positions and
    // not at the content.
    std::vector<Tone> tones(static_cast<size_t>(c.channels), Tone{1000, 0.5});
    std::string file = std::string(c.tool) == "sox" ? fixtures.sox(c.name, 44100, 1.0, tones, c.output)
                                                    : fixtures.ffmpeg(c.name, 44100, 1.0, tones, c.output);
    ASSERT_FALSE(file.empty());
    std::unique_ptr<QtMovie> movie = openOrFail(file);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->imported());
    ASSERT_EQ(movie->trackCount(), 1);
    const QtTrack* track = movie->track(1);
    const QtMedia& media = track->media();
    QtSoundDescription d = soundOf(track);
    // The expected code is read as four bytes in big-endian order, which also works for
    // "ms\x00\x02" with its zero in the middle. Both sides then go through the same conversion to
    // text.
    EXPECT_EQ(fourCC(d.format), fourCC(qtBe32(reinterpret_cast<const uint8_t*>(c.format))));
    EXPECT_EQ(d.channelCount(), c.channels);
    EXPECT_EQ(d.sampleRate(), 44100.0);
    EXPECT_EQ(media.timeScale(), 44100u);
    std::vector<uint8_t> wave;
    bool hasWave = media.soundDescriptionExtension(1, qtFourCC("wave"), &wave);
    size_t at = 0, size = 0;
    // The extension is searched only when there is one. Without that first condition the pointer
    // would be moved 8 bytes into an empty vector.
    EXPECT_EQ(hasWave && findChildAtom(wave.data() + 8, wave.size() - 8, qtFourCC("enda"), &at, &size),
              c.littleEndianAtom);

    // ffprobe knows the frames and where the sound starts.
    auto streams = mediafix::ffprobeFlat(file, "-show_streams -count_packets");
    // The interval limits ffprobe to the first packet, since nothing but its position is needed.
    auto packets = mediafix::ffprobeFlat(file, "-show_packets -read_intervals %+#1");
    int64_t frames = std::stoll(streams["streams.stream.0.duration_ts"]);
    // The end of the last sample, taken from the sample table and not from the duration the media
    // states, so that the two can be checked separately.
    int64_t mediaFrames = media.decodeTimeOfSample(media.sampleCount()) + media.durationOfSample(media.sampleCount());
    if (c.frameBytes) {
      // The size covers all channels: 24-bit stereo has 2 * 3 = 6 bytes. For uncompressed sound
      // one sample is one frame, so the sample count equals ffprobe's length.
      EXPECT_EQ(media.sizeOfSample(1), static_cast<uint32_t>(c.frameBytes));
      EXPECT_EQ(media.sampleCount(), frames);
      EXPECT_EQ(media.duration(), frames);
    } else {
      // Packets of compressed sound: the last one may be part-filled.
      EXPECT_LE(frames - mediaFrames, media.durationOfSample(1));
      // A duration above 1 shows that the packets were imported as samples and not cut into single
      // frames.
      EXPECT_GT(media.durationOfSample(1), 1);
    }
    EXPECT_EQ(media.offsetOfSample(1), std::stoull(packets["packets.packet.0.pos"]));
    // An imported sound starts at once: track time 0 is media time 0, with no empty edit before
    // it.
    EXPECT_EQ(track->trackTimeToMediaTime(0), 0);
  }
}

TEST_F(MovieReader, OpenErrors) {
  std::unique_ptr<QtMovie> movie;
  EXPECT_EQ(QtMovie::open(home.file("missing.mov").c_str(), &movie), qtFileNotFound);
  // The home folder itself is passed here. A directory exists and so isn't "not found", but it
  // can't be read as a file.
  EXPECT_EQ(QtMovie::open(home.path().c_str(), &movie), qtParamErr);
  TempHome::writeFile(home.file("text.mov"), "this is not a movie at all, only text");
  EXPECT_EQ(QtMovie::open(home.file("text.mov").c_str(), &movie), qtNotAMovie);
  TempHome::writeFile(home.file("empty.mov"), "");
  EXPECT_EQ(QtMovie::open(home.file("empty.mov").c_str(), &movie), qtNotAMovie);
  // A WAV header without a "fmt " chunk, and one without channels.
  std::string riff = std::string("RIFF\x24\0\0\0WAVEdata\0\0\0\0", 20);
  // The string was built with an explicit length of 20, because it contains zero bytes at which a
  // plain literal would end.
  TempHome::writeFile(home.file("nofmt.wav"), riff);
  EXPECT_EQ(QtMovie::open(home.file("nofmt.wav").c_str(), &movie), qtNotAMovie);
  // The 36 bytes are 12 for the RIFF header, 8 for the chunk header and 16 for its body. The body
  // gives format 1, 0 channels, a rate of 44100, a byte rate of 0, a block size of 2 and 16 bits,
  // so the channel count is what the test turns on.
  std::string noChannels = std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xac\0\0\0\0\0\0\x02\0\x10\0", 36);
  TempHome::writeFile(home.file("nochannels.wav"), noChannels);
  EXPECT_EQ(QtMovie::open(home.file("nochannels.wav").c_str(), &movie), qtNotAMovie);
  // None of the failed calls so far may have left a movie in the caller's pointer.
  EXPECT_FALSE(movie);
  // Root may read a file whatever its mode says, so the refusal can be tested only as another
  // user.
  if (geteuid() != 0) {
    std::string file = fixtures.ffmpeg("locked.wav", 8000, 0.1, {{1000, 0.5}}, "-c:a pcm_s16le");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_EQ(QtMovie::open(file.c_str(), &movie), qtAccessDenied);
  }
}

// Opens a damaged file and, when it opens, reads every sample it lists:
// errors are fine, reads outside the file's bytes are not.
void openAndReadAll(const std::string& path) {
  // Nothing is compared here and every error is accepted. A fault would show as a crash, as a test
  // that never ends or in the report of a memory checker.
  std::unique_ptr<QtMovie> movie;
  if (QtMovie::open(path.c_str(), &movie) != 0) return;
  std::vector<uint8_t> buffer(1 << 16);
  for (int t = 1; t <= movie->trackCount(); ++t) {
    const QtMedia& media = movie->track(t)->media();
    int64_t time = 0;
    // A damaged table may give durations that don't move the time forward, so the number of reads
    // is limited to keep the loop finite.
    for (int guard = 0; guard < 4096; ++guard) {
      size_t bytes = 0;
      int64_t samples = 0, first = 0, duration = 0;
      if (media.readSamples(time, buffer.size(), 4096, buffer.data(), &bytes, &samples, &first, &duration) != 0) break;
      // All samples of one read have the same duration, so this is the time just after the last
      // one read.
      time = first + samples * duration;
    }
    size_t one = 0;
    // Asks for the last sample by its number, which takes a path that doesn't begin with a time.
    // With an empty table the number is 0, which the reader has to refuse.
    media.readSample(media.sampleCount(), buffer.data(), buffer.size(), &one);
    QtSoundDescription d;
    const std::vector<uint8_t>* entry = media.description(1);
    if (entry) parseSoundDescription(entry->data(), entry->size(), &d);
    std::vector<uint8_t> wave;
    media.soundDescriptionExtension(1, qtFourCC("wave"), &wave);
    int64_t at = 0, length = 0;
    movie->track(t)->firstInterestingTime(&at, &length);
  }
}

TEST_F(MovieReader, DamagedFilesGiveErrorsNeverReadsOutside) {
  // The sounds last just 0.05 seconds, 400 frames at 8000, because the loops below open the file
  // several times for every byte position.
  std::string mov = fixtures.ffmpeg("small.mov", 8000, 0.05, {{1000, 0.5}}, "-c:a pcm_s16be");
  std::string fast = fixtures.ffmpeg("fast.mov", 8000, 0.05, {{1000, 0.5}}, "-c:a aac -movflags +faststart");
  std::string wav = fixtures.ffmpeg("small.wav", 8000, 0.05, {{1000, 0.5}, {500, 0.5}}, "-c:a pcm_s24le");
  std::string aif = fixtures.sox("small.aif", 8000, 0.05, {{1000, 0.5}}, "-t aifc -b 16");
  ASSERT_FALSE(mov.empty() || fast.empty() || wav.empty() || aif.empty());
  std::string cut = home.file("cut");
  for (const std::string& file : {mov, fast, wav, aif}) {
    SCOPED_TRACE(file);
    std::string bytes = bytesOf(file);
    // One file changed in place, so that the file system frees no blocks
    // on every step.
    int fd = ::open(cut.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    // Every 32-bit field of the headers made 0, huge and one past a limit.
    size_t from = 0, to = bytes.size();
    size_t moov = bytes.find("moov");
    // An atom's size stands in the four bytes before its type, so the range starts at the size
    // field of 'moov'. Sound files have no such atom and are changed from their first byte on, up
    // to byte 128.
    if (moov != std::string::npos && moov >= 4) from = moov - 4;
    if (file == wav || file == aif) to = std::min<size_t>(bytes.size(), 128);
    // In this file 'moov' comes before the sound, so the range ends where the atom does, as its
    // own size says. Otherwise the loop would also go through the sound data.
    if (file == fast) to = std::min(bytes.size(), from + qtBe32(reinterpret_cast<const uint8_t*>(bytes.data() + from)));
    // The position moves by one byte and not by four, so fields are hit at any alignment and also
    // by values that overlap two neighbours.
    for (size_t at = from; at + 4 <= to; ++at) {
      for (uint32_t value : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x00010001u}) {
        uint8_t field[4];
        qtPutBe32(field, value);
        ASSERT_EQ(pwrite(fd, field, 4, static_cast<off_t>(at)), 4);
        openAndReadAll(cut);
      }
      // The original bytes go back before the next position is tried, so one field at a time is
      // damaged. The file is whole again when the cutting below begins.
      ASSERT_EQ(pwrite(fd, bytes.data() + at, 4, static_cast<off_t>(at)), 4);
    }
    // Cut at every byte, from the whole file down to nothing.
    for (size_t n = bytes.size() + 1; n-- > 0;) {
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(n)), 0);
      openAndReadAll(cut);
    }
    ::close(fd);
  }
}

}  // namespace
