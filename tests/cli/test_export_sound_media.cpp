// A sequence of our own on sound files made for it (a 44.1 kHz WAV, a
// stereo movie, a 96 kHz AIFF and an AAC file) exported with new WAV media
// at 48 kHz and 24 bits: the readers, the chains and the WAV writer
// together. ffprobe and mediainfo read every file as 48 kHz 24-bit of its
// clip's length, and sox hears its clip's tone in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::Tone;

// One audio clip of the sequence: a channel of a file, its source range
// and where it plays.
struct SoundClip {
  std::string file;  // the file's name
  int rate;
  int depth;
  int channels;
  // Has to match the seconds given when the file is made in the test: 10.0 s at 25 fps is 250.
  int durationFrames;  // the file's length at 25 fps
  // Counted from 1; the stereo movie's 2 picks the 880 Hz tone, not the 660 Hz one.
  int channel;         // the clip's source channel
  // In 25 fps frames, with out exclusive: in 0, out 75 and start 100 play from 100 to 175.
  int in, out, start;
  double frequency;    // of the tone on that channel
};

std::string rate25() { return "<rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>"; }

// Each clip gets a track of its own, so clips may overlap in time, as the first two do from 0 to
// 100. File names go into the XML unescaped and must hold no markup characters.
std::string sequenceOf(const std::vector<SoundClip>& clips) {
  std::ostringstream s;
  // The frame number and the timecode string have to agree: 10 hours at 25 fps is 10 * 3600 * 25 =
  // 900000.
  s << "<?xml version='1.0' encoding='UTF-8'?>\n<xmeml version='5'><sequence id='s'><name>Sound</name>"
    << "<duration>400</duration>" << rate25()
    << "<timecode>" << rate25() << "<string>10:00:00:00</string><frame>900000</frame>"
    << "<displayformat>NDF</displayformat></timecode><media><video><format><samplecharacteristics>"
    << "<width>1920</width><height>1080</height>" << rate25() << "</samplecharacteristics></format></video><audio>";
  int n = 0;
  for (const SoundClip& c : clips) {
    ++n;
    s << "<track><clipitem id='c" << n << "'><name>Clip " << n << "</name><duration>" << c.durationFrames
      << "</duration>" << rate25() << "<start>" << c.start << "</start><end>" << c.start + (c.out - c.in)
      << "</end><in>" << c.in << "</in><out>" << c.out << "</out><file id='f" << n << "'><name>" << c.file
      << "</name><pathurl>file://localhost/Volumes/Sound/" << c.file << "</pathurl>" << rate25() << "<duration>"
      << c.durationFrames << "</duration><timecode>" << rate25() << "<string>01:00:00:00</string><frame>90000</frame>"
      << "<displayformat>NDF</displayformat><reel><name>R" << n << "</name></reel></timecode><media><audio>"
      << "<samplecharacteristics><samplerate>" << c.rate << "</samplerate><depth>" << c.depth
      << "</depth></samplecharacteristics><channelcount>" << c.channels << "</channelcount></audio></media></file>"
      << "<sourcetrack><mediatype>audio</mediatype><trackindex>" << c.channel << "</trackindex></sourcetrack>"
      << "</clipitem></track>";
  }
  s << "</audio></media></sequence></xmeml>\n";
  return s.str();
}

TEST(CliExportSoundMedia, NewWaveFilesAt48kHz24BitOfEveryClipsLength) {
  TempHome home;
  std::string media = home.file("sound");
  std::filesystem::create_directories(media);
  MediaFixtures fixtures(media);
  // The rates, depths and channel counts here only reach the XML; the calls below that make the
  // files repeat them and must be changed along with them.
  const std::vector<SoundClip> clips = {
      {"tone441.wav", 44100, 16, 1, 250, 1, 25, 125, 0, 440},
      {"stereo.mov", 48000, 16, 2, 200, 2, 50, 150, 0, 880},
      {"tone96.aif", 96000, 24, 1, 150, 1, 0, 75, 100, 1320},
      {"voice.m4a", 44100, 16, 1, 150, 1, 10, 60, 200, 1760},
  };
  ASSERT_FALSE(fixtures.sox("tone441.wav", 44100, 10.0, {{440, 0.5}}, "-b 16").empty());
  ASSERT_FALSE(fixtures.ffmpeg("stereo.mov", 48000, 8.0, {{660, 0.5}, {880, 0.5}}, "-c:a pcm_s16be").empty());
  ASSERT_FALSE(fixtures.sox("tone96.aif", 96000, 6.0, {{1320, 0.5}}, "-t aiff -b 24").empty());
  ASSERT_FALSE(fixtures.ffmpeg("voice.m4a", 44100, 6.0, {{1760, 0.5}}, "-c:a aac -b:a 192k").empty());
  std::string xml = home.file("sound.xml");
  TempHome::writeFile(xml, sequenceOf(clips));
  home.writeSettings("<plainlogenable>true</plainlogenable>");

  std::string output = home.file("sound.aaf");
  VantrelCliOptions options;
  options.installSignalHandler = false;
  // The XML places the files under /Volumes/Sound, so the media root points the export at the
  // folder that really holds them. Without handles each new file is exactly as long as its clip.
  int status = vantrelMain({"export", xml, "-o", output, "--quiet", "--media-root", media, "--audio-media", "create",
                            "--audio-file", "wave", "--sample-rate", "48000", "--sample-size", "24", "--handles",
                            "none"},
                           options);
  // The export ran inside this process, so its interrupt state and settings are reset before the
  // status is asserted; a failed assertion returns at once and would leave them to later tests.
  clearInterrupt();
  resetSettingsToDefaults();
  ASSERT_EQ(status, 0);

  // Every new file: ffprobe's and mediainfo's reading, and its tone.
  std::vector<std::string> files;
  // The new files lie in the same folder as the sources. The ".A0" test keeps out tone441.wav,
  // which also ends in ".wav".
  for (const auto& entry : std::filesystem::directory_iterator(home.file("sound"))) {
    std::string name = entry.path().filename().string();
    if (name.find(".A0") != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".wav") {
      files.push_back(entry.path().string());
    }
  }
  // One mono file per clip: the stereo movie's unused channel must not give a second one.
  ASSERT_EQ(files.size(), clips.size());
  std::sort(files.begin(), files.end());
  for (const SoundClip& clip : clips) {
    SCOPED_TRACE(clip.file);
    // A new file's name starts with the whole source name, extension included, as in
    // "stereo.mov.A".
    auto made = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
      return std::filesystem::path(f).filename().string().rfind(clip.file + ".A", 0) == 0;
    });
    ASSERT_NE(made, files.end());
    // One frame is 48000 / 25 = 1920 samples, so 100 frames give 192000 whatever the source's
    // rate.
    long samples = (clip.out - clip.in) * 48000L / 25;
    auto streams = mediafix::ffprobeFlat(*made, "-show_streams");
    EXPECT_EQ(streams["streams.stream.0.codec_name"], "pcm_s24le");
    EXPECT_EQ(streams["streams.stream.0.sample_rate"], "48000");
    EXPECT_EQ(streams["streams.stream.0.channels"], "1");
    // For a WAV file ffprobe's time base is one sample, so this duration is a sample count.
    EXPECT_EQ(streams["streams.stream.0.duration_ts"], std::to_string(samples));
    ASSERT_TRUE(mediafix::needTool("mediainfo"));
    std::string info = mediafix::run("mediainfo '--Inform=Audio;%SamplingRate%|%BitDepth%|%SamplingCount%' " +
                                     mediafix::quote(*made));
    EXPECT_EQ(info, "48000|24|" + std::to_string(samples) + "\n");
    std::string raw = home.file("heard.raw");
    mediafix::run("sox " + mediafix::quote(*made) + " -t raw " + mediafix::quote(raw));
    mediafix::SoxStat stat;
    // Raw audio has no header, so the rate, depth and channel count are given here.
    ASSERT_TRUE(mediafix::soxStat(raw, 48000, 24, 1, &stat));
    // A sine of peak 0.5 has an RMS of about 0.354, or -9.03 dB; a change of gain on the way would
    // show here.
    EXPECT_NEAR(mediafix::decibels(stat.rmsAmplitude), mediafix::decibels(0.5 / std::sqrt(2.0)), 0.1);
    // The frequency is a rough estimate, hence the 3 %: 880 Hz allows about 854 to 906, which
    // still rules out the other channel's 660.
    EXPECT_NEAR(stat.roughFrequency, clip.frequency, clip.frequency * 0.03);
  }
}

}  // namespace
