// The sound readers on real files made by ffmpeg and sox, run through the
// chain runner into a writer that keeps what it gets: rates and sizes
// changed, compressed sound decoded, channels found across tracks, missing
// files and channels delivered as silence of the full length with their
// status bits, handle offsets, short files. The sound written is measured
// by sox: its level and frequency are the fixture's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaReaders.h"
#include "media/MovieSource.h"
#include "media/OpChainRunner.h"
#include "media/OpInstantiate.h"
#include "media/OpQTConvert.h"
#include "media/OpStatus.h"
#include "model/FcpExportContext.h"
#include "model/FcpReportTables.h"
#include "model/FcpSoundFileProbe.h"
#include "model/OpJob.h"
#include "platform/media/QtBytes.h"
#include "share/FcpxEventLog.h"
#include "share/TListIterator.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/SampleKeepingExport.h"
#include "tests/support/TempHome.h"
#include "tests/support/RefusedMediaLibrary.h"
#include "tests/support/TestLog.h"

namespace {

using mediafix::MediaFixtures;
using mediafix::Tone;

// The real readers for the life of the object; what was there before comes
// back after.
class ScopedRealReaders {
 public:
  ScopedRealReaders() {
    previous_[0] = OpInstantiate::registerOperation(OpCodeQTConvert, nullptr);
    previous_[1] = OpInstantiate::registerOperation(OpCodeQTConvertForced, nullptr);
    probe_ = FcpSoundFileProbe::install(nullptr);
    installMediaReaders();
  }
  ~ScopedRealReaders() {
    OpInstantiate::registerOperation(OpCodeQTConvert, previous_[0]);
    OpInstantiate::registerOperation(OpCodeQTConvertForced, previous_[1]);
    FcpSoundFileProbe::install(probe_);
  }

 private:
  OpFactory previous_[2];
  FcpSoundFileProbe* probe_;
};

class SoundReading : public ::testing::Test {
 protected:
  void SetUp() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.record.clear();
    savedEvents_ = ctx.eventLog;
    events_ = new FcpxEventLog("test");
    ctx.eventLog = events_;
    writer_->sequenceTimebase = 25;
  }
  void TearDown() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.eventLog = savedEvents_;
    delete events_;
    ctx.record.clear();
  }

  // A job for one channel of a file at 25 fps: frames of the source's
  // sample count, rates and sizes from the source to the target.
  OpJob job(const std::string& path, uint32_t sourceRate, int32_t sourceBits, uint32_t destRate, int32_t destBits,
            uint32_t samples, int32_t channel = 1, int32_t channels = 1) {
    path_ = path;
    OpJob j;
    j.path = path_.c_str();
    j.channels = channels;
    j.channel = channel;
    j.sourceRate[0] = sourceRate;
    j.sourceRate[1] = 1;
    j.destRate[0] = destRate;
    j.destRate[1] = 1;
    j.sourceBits = sourceBits;
    j.destBits = destBits;
    j.editRate[0] = 25;
    j.editRate[1] = 1;
    j.sampleCount = samples;
    j.frameCount = sourceRate ? static_cast<int64_t>(std::ceil(samples * 25.0 / sourceRate)) : 0;
    return j;
  }
  std::vector<int> eventCodes() {
    std::vector<int> codes;
    TListIterator<LogEvent> it(events_->events());
    for (LogEvent* e = it.getFirst(); e; e = it.getNext()) codes.push_back(e->code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  bool warned(int code) { return (FcpExportContext::instance().record.warnings & fcpWarningBit(code)) != 0; }

  // The written sound as sox measures it.
  mediafix::SoxStat measure() {
    std::string raw = home_.file("written.raw");
    TempHome::writeFile(raw, std::string(writer().bytes.begin(), writer().bytes.end()));
    mediafix::SoxStat stat;
    EXPECT_TRUE(mediafix::soxStat(raw, writer().sampleRate[0], static_cast<int>(writer().bytesPerSample) * 8, 1, &stat));
    return stat;
  }
  // The level (RMS, in dB) and frequency of the tone written, against the
  // tone of the fixture.
  void expectTone(const Tone& tone) {
    mediafix::SoxStat stat = measure();
    EXPECT_NEAR(mediafix::decibels(stat.rmsAmplitude), mediafix::decibels(tone.amplitude / std::sqrt(2.0)), 0.1);
    EXPECT_NEAR(stat.roughFrequency, tone.frequency, tone.frequency * 0.03);
  }
  bool silent() {
    return std::all_of(writer().bytes.begin(), writer().bytes.end(), [](uint8_t b) { return b == 0; });
  }

  TempHome home_;
  MediaFixtures fixtures_{home_.path()};
  ScopedRealReaders readers_;
  OpChainRunner runner_;
  std::unique_ptr<SampleKeepingExport> writer_{new SampleKeepingExport()};
  SampleKeepingExport& writer() { return *writer_; }
  // A new writer for the next run.
  void freshWriter() {
    writer_.reset(new SampleKeepingExport());
    writer_->sequenceTimebase = 25;
  }
  FcpxEventLog* events_ = nullptr;
  FcpxEventLog* savedEvents_ = nullptr;
  std::string path_;
};

const Tone kTone{1000, 0.5};

TEST_F(SoundReading, WaveTo48kHz24Bit) {
  TestLog log;
  std::string wav = fixtures_.sox("tone.wav", 44100, 2.0, {kTone}, "-b 16");
  ASSERT_FALSE(wav.empty());
  OpJob j = job(wav, 44100, 16, 48000, 24, 88200);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(writer().sampleRate[0], 48000);
  EXPECT_EQ(writer().bytesPerSample, 3u);
  EXPECT_EQ(writer().sampleCount(), 96000u);
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  EXPECT_EQ(log.count("++ qt conv 44100Hz[16] -> 48000Hz[16]"), 1) << log.text();
  expectTone(kTone);
}

TEST_F(SoundReading, ConvertedSoundIsSixteenBitsEvenFromTwentyFour) {
  // The converter's output is 16-bit: a 24-bit source whose rate changes
  // comes out with its lowest byte zero.
  TestLog log;
  std::string wav = fixtures_.sox("tone24.wav", 44100, 1.0, {kTone}, "-b 24");
  ASSERT_FALSE(wav.empty());
  OpJob j = job(wav, 44100, 24, 48000, 24, 44100);
  runner_.runOpChainBySamples(&writer(), 1, &j, log.file());
  ASSERT_EQ(writer().sampleCount(), 48000u);
  for (size_t i = 0; i < writer().bytes.size(); i += 3) ASSERT_EQ(writer().bytes[i], 0) << "sample " << i / 3;
  expectTone(kTone);
}

TEST_F(SoundReading, NinetySixTo48kHzByTheResampler) {
  TestLog log;
  std::string wav = fixtures_.sox("tone96.wav", 96000, 2.0, {kTone}, "-b 24");
  ASSERT_FALSE(wav.empty());
  OpJob j = job(wav, 96000, 24, 48000, 24, 192000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(writer().sampleRate[0], 48000);
  EXPECT_EQ(writer().sampleCount(), 96000u);
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  expectTone(kTone);
}

TEST_F(SoundReading, NinetySixKilohertzAacAtItsOwnRateFullLength) {
  // The converter stops at 48 kHz; the runner brings its output back to
  // the 96 kHz the job wants.
  TestLog log;
  std::string mov = fixtures_.ffmpeg("aac96.mov", 96000, 2.0, {kTone}, "-c:a aac -b:a 192k");
  ASSERT_FALSE(mov.empty());
  OpJob j = job(mov, 96000, 16, 96000, 24, 192000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(writer().sampleRate[0], 96000);
  EXPECT_EQ(writer().sampleCount(), 192000u);
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
  EXPECT_EQ(log.count("** sampleRate err 96k"), 1);
  EXPECT_EQ(log.count("++ adding resampler 48000Hz -> 96000Hz"), 1) << log.text();
  expectTone(kTone);
}

TEST_F(SoundReading, MissingMediaLibraryGivesSilenceAndNamesIt) {
  // Compressed sound needs FFmpeg's decoders, loaded on first use: without
  // one of the libraries the clip's sound is silence of its full length,
  // with the converter's failure and the library's name in the log.
  std::string mov = fixtures_.ffmpeg("aac48.mov", 48000, 1.0, {kTone}, "-c:a aac -b:a 128k");
  ASSERT_FALSE(mov.empty());
  std::string soname = mediafix::ffmpegSonames()[3];
  {
    mediafix::RefusedMediaLibrary refused(soname);
    TestLog log;
    OpJob j = job(mov, 48000, 16, 48000, 16, 48000);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    EXPECT_EQ(writer().sampleCount(), 48000u);
    EXPECT_TRUE(silent());
    EXPECT_EQ(log.count("** SoundConverterOpen"), 1) << log.text();
    EXPECT_EQ(log.count("   the media library " + soname + " could not be loaded: refused for a test"), 1) << log.text();
    EXPECT_TRUE(warned(320));
  }
  TestLog log;
  FcpExportContext::instance().record.clear();
  freshWriter();
  OpJob j = job(mov, 48000, 16, 48000, 16, 48000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(log.count("could not be loaded"), 0) << log.text();
  expectTone(kTone);
}

TEST_F(SoundReading, ChannelThreeOfTwoStereoTracks) {
  TestLog log;
  std::string mov = fixtures_.ffmpegTracks("two.mov", 48000, 1.0, {{{1000, 0.5}, {2000, 0.5}}, {{3000, 0.5}, {4000, 0.5}}},
                                           "-c:a pcm_s16be");
  ASSERT_FALSE(mov.empty());
  MovieSource source;
  ASSERT_EQ(openMovieSourceAtPath(mov.c_str(), &source, 3, MovieSourceSound, log.file()), 0);
  EXPECT_EQ(source.trackIndex, 2);
  EXPECT_EQ(source.channelIndex, 0);
  EXPECT_EQ(source.channels, 2);
  closeMovieSource(&source);

  for (int channel = 1; channel <= 4; ++channel) {
    SCOPED_TRACE(channel);
    freshWriter();
    OpJob j = job(mov, 48000, 16, 48000, 16, 48000, channel, 4);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    expectTone(Tone{1000.0 * channel, 0.5});
  }
}

// Formats read as stored and formats decoded, each to the tone it holds.
TEST_F(SoundReading, FormatsReadOrDecoded) {
  struct Case {
    const char* name;
    const char* tool;
    int rate;
    const char* args;
  } cases[] = {
      {"twos.mov", "ffmpeg", 48000, "-c:a pcm_s16be"},
      {"in24.mov", "ffmpeg", 48000, "-c:a pcm_s24be"},
      {"in24le.mov", "ffmpeg", 48000, "-c:a pcm_s24le"},
      {"in32.mov", "ffmpeg", 48000, "-c:a pcm_s32be"},
      {"fl32.mov", "ffmpeg", 48000, "-c:a pcm_f32be"},
      {"lpcm96.mov", "ffmpeg", 96000, "-c:a pcm_s24le"},
      {"ulaw.mov", "ffmpeg", 48000, "-c:a pcm_mulaw"},
      {"ima4.mov", "ffmpeg", 48000, "-c:a adpcm_ima_qt"},
      {"aac.m4a", "ffmpeg", 48000, "-c:a aac -b:a 192k"},
      {"u8.wav", "ffmpeg", 48000, "-c:a pcm_u8"},
      {"s32.wav", "ffmpeg", 48000, "-c:a pcm_s32le"},
      {"f32.wav", "ffmpeg", 48000, "-c:a pcm_f32le"},
      {"f64.wav", "ffmpeg", 48000, "-c:a pcm_f64le"},
      {"adpcm.wav", "ffmpeg", 48000, "-c:a adpcm_ms"},
      {"s24x.wav", "ffmpeg", 48000, "-c:a pcm_s24le -af 'pan=stereo|c0=c0|c1=c0'"},
      {"s16.aif", "sox", 48000, "-t aiff -b 16"},
      {"s24.aif", "sox", 48000, "-t aiff -b 24"},
      {"sowt.aif", "ffmpeg", 48000, "-c:a pcm_s16le -f aiff"},
      {"fl32.aif", "ffmpeg", 48000, "-c:a pcm_f32be -f aiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestLog log;
    freshWriter();
    std::string file = std::string(c.tool) == "sox" ? fixtures_.sox(c.name, c.rate, 1.0, {kTone}, c.args)
                                                    : fixtures_.ffmpeg(c.name, c.rate, 1.0, {kTone}, c.args);
    ASSERT_FALSE(file.empty());
    OpJob j = job(file, c.rate, 16, c.rate, 24, c.rate);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    EXPECT_EQ(writer().sampleCount(), static_cast<uint64_t>(c.rate));
    EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u) << log.text();
    FcpExportContext::instance().record.clear();
    expectTone(kTone);
  }
}

TEST_F(SoundReading, UlawIsDecodedAtEqualRates) {
  TestLog log;
  std::string mov = fixtures_.ffmpeg("ulaw8k.mov", 8000, 1.0, {kTone}, "-c:a pcm_mulaw");
  ASSERT_FALSE(mov.empty());
  OpJob j = job(mov, 8000, 16, 8000, 16, 8000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(log.count("++ qt conv 8000Hz"), 1) << log.text();
  EXPECT_EQ(writer().sampleCount(), 8000u);
  expectTone(kTone);
}

TEST_F(SoundReading, CompressedSoundWithAnOrdinaryCompressionIdIsDecoded) {
  // IMA 4:1 whose description says compression id -1: not in the list of
  // compressed formats, yet no sample of it can be read as stored.
  TestLog log;
  std::string mov = fixtures_.ffmpeg("ima4.mov", 48000, 1.0, {kTone}, "-c:a adpcm_ima_qt");
  ASSERT_FALSE(mov.empty());
  std::string bytes = TempHome::readFile(mov);
  size_t entry = bytes.find("ima4");
  ASSERT_NE(entry, std::string::npos);
  ASSERT_EQ(qtBe16(reinterpret_cast<const uint8_t*>(bytes.data() + entry + 24)), 0xFFFE);
  bytes[entry + 24] = '\xFF';
  bytes[entry + 25] = '\xFF';
  TempHome::writeFile(mov, bytes);
  OpJob j = job(mov, 48000, 16, 48000, 16, 48000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(log.count("++ qt conv 48000Hz"), 1) << log.text();
  expectTone(kTone);
}

TEST_F(SoundReading, MissingChannelFileAndAccessGiveSilenceOfTheFullLength) {
  std::string mov = fixtures_.ffmpeg("stereo.mov", 48000, 1.0, {kTone, kTone}, "-c:a pcm_s16le");
  ASSERT_FALSE(mov.empty());
  struct Case {
    std::string path;
    int channel;
    uint32_t status;
    std::vector<int> events;
  } cases[] = {
      {mov, 5, OpStatusNotOpened | OpStatusPadded, {337, 339}},
      {home_.file("missing.wav"), 1, OpStatusNotFound | OpStatusPadded, {335, 339}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.channel));
    TestLog log;
    FcpExportContext::instance().record.clear();
    events_->events().removeAll(1);
    freshWriter();
    OpJob j = job(c.path, 48000, 16, 48000, 16, 48000, c.channel, 6);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    EXPECT_EQ(writer().sampleCount(), 48000u);
    EXPECT_TRUE(silent());
    EXPECT_TRUE(warned(320));
    EXPECT_EQ(eventCodes(), c.events);
  }
  // A missing file stands described by the job: its channels, rate and
  // size, as 'twos'.
  TestLog log;
  OpJob j = job(home_.file("missing.wav"), 44100, 24, 44100, 24, 44100, 1, 2);
  OpQTConvert reader(&j, false, log.file());
  OpStack stack;
  MovieSource scratch;
  OpStackData* start = new OpStackData(false);
  start->source = &scratch;
  stack.push(start);
  EXPECT_FALSE(reader.open(&stack));
  EXPECT_EQ(reader.status, static_cast<uint32_t>(OpStatusNotFound));
  EXPECT_EQ(scratch.soundFormat.format, fourCharCode("twos"));
  EXPECT_EQ(scratch.channels, 2);
  EXPECT_EQ(scratch.rate[0], 44100u);
  EXPECT_EQ(scratch.bits, 24);
  EXPECT_EQ(scratch.lastError, -43);
  EXPECT_EQ(log.count("** qt open failure -43"), 1);

}

TEST_F(SoundReading, FileThatMayNotBeReadGivesAccessDeniedAndSilence) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
  TestLog log;
  std::string mov = fixtures_.ffmpeg("locked.mov", 48000, 1.0, {kTone}, "-c:a pcm_s16le");
  ASSERT_FALSE(mov.empty());
  ASSERT_EQ(chmod(mov.c_str(), 0), 0);
  OpJob locked = job(mov, 48000, 16, 48000, 16, 48000);
  runner_.runOpChainBySamples(&writer(), 1, &locked, log.file());
  EXPECT_EQ(writer().sampleCount(), 48000u);
  EXPECT_TRUE(silent());
  EXPECT_EQ(eventCodes(), (std::vector<int>{336, 339}));
}

// Opens a reader on a job as the runner would; the reader keeps the stack.
struct OpenedReader {
  OpenedReader(OpJob* job, bool force, FILE* log) : reader(job, force, log) {
    OpStackData* start = new OpStackData(false);
    start->source = &scratch;
    start->job = job;
    stack.push(start);
    opened = reader.open(&stack);
    stack.removeAll();
  }
  // Every sample the reader delivers, as 16-bit values.
  std::vector<int16_t> drain() {
    std::vector<int16_t> out;
    while (reader.execute(&stack)) {
      OpStackData* p = stack.pop();
      EXPECT_EQ(p->bits, 16);
      const int16_t* s = reinterpret_cast<const int16_t*>(p->data.bytes());
      out.insert(out.end(), s, s + p->count);
      delete p;
    }
    return out;
  }
  OpQTConvert reader;
  OpStack stack;
  MovieSource scratch;
  bool opened = false;
};

TEST_F(SoundReading, HandleOffsetLandsOnTheNextSample) {
  TestLog log;
  std::string wav = fixtures_.sox("ramp.wav", 48000, 1.0, {kTone}, "-b 16");
  std::string aac = fixtures_.ffmpeg("aac.mov", 48000, 1.0, {kTone}, "-c:a aac");
  ASSERT_FALSE(wav.empty() || aac.empty());
  // One frame at 25 fps is 1920 samples: every PCM sample is a sample.
  OpJob j = job(wav, 48000, 16, 48000, 16, 4800);
  j.handles = 1;
  j.startFrame = 90001;
  j.sourceStartFrame = 90000;
  OpenedReader pcm(&j, false, log.file());
  ASSERT_TRUE(pcm.opened);
  EXPECT_EQ(pcm.reader.source.position, 1920);
  EXPECT_EQ(pcm.reader.source.sampleCount, 4800);
  std::vector<int16_t> got = pcm.drain();
  ASSERT_EQ(got.size(), 4800u);
  std::string raw = TempHome::readFile(wav);
  size_t data = raw.find("data") + 8;
  EXPECT_EQ(std::memcmp(got.data(), raw.data() + data + 2 * 1920, 2 * 4800), 0);

  // AAC's samples are 1024 long, after its edit list's 1024: the offset
  // moves reading from 1024 + 1920 on to the next sample, 3072.
  OpJob k = job(aac, 48000, 16, 48000, 16, 4800);
  k.handles = 1;
  k.startFrame = 1;
  k.sourceStartFrame = 0;
  OpenedReader coded(&k, false, log.file());
  ASSERT_TRUE(coded.opened);
  EXPECT_EQ(coded.reader.source.position, 3072);
  EXPECT_EQ(coded.drain().size(), 4800u);
  EXPECT_EQ(log.count("++ media handle offset 1f (ofst=0)"), 2);

  // Footage that starts past the file's end reads nothing of it.
  OpJob late = job(wav, 48000, 16, 48000, 16, 480);
  late.handles = 1;
  late.startFrame = 100;
  OpenedReader past(&late, false, log.file());
  EXPECT_EQ(log.count("** start pos failed"), 1);
  std::vector<int16_t> silence = past.drain();
  EXPECT_EQ(silence.size(), 480u);
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundReading, ShortReadsPadWithoutWarningWithinHalfAnEditUnit) {
  // 47990 samples for 25 frames: the last 10 are within half a frame (960
  // samples) and pad quietly; 1000 missing are missing media.
  std::string shortWav = fixtures_.sox("short.wav", 48000, 47990.0 / 48000, {kTone}, "-b 16");
  std::string shorter = fixtures_.sox("shorter.wav", 48000, 47000.0 / 48000, {kTone}, "-b 16");
  ASSERT_FALSE(shortWav.empty() || shorter.empty());
  struct Case {
    std::string path;
    const char* line;
    bool warning;
  } cases[] = {{shortWav, "   short, padding 20b", false}, {shorter, "** short, padding 2000b", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestLog log;
    FcpExportContext::instance().record.clear();
    events_->events().removeAll(1);
    freshWriter();
    OpJob j = job(c.path, 48000, 16, 48000, 16, 48000);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    EXPECT_EQ(writer().sampleCount(), 48000u);
    EXPECT_EQ(log.count(c.line), 1) << log.text();
    EXPECT_EQ(warned(320), c.warning);
    EXPECT_EQ(eventCodes(), c.warning ? std::vector<int>{339} : std::vector<int>{});
  }
}

TEST_F(SoundReading, ReaderEdges) {
  TestLog log;
  std::string wav = fixtures_.sox("tone.wav", 44100, 0.5, {kTone}, "-b 16");
  std::string aac = fixtures_.ffmpeg("aac96.mov", 96000, 0.5, {kTone}, "-c:a aac");
  ASSERT_FALSE(wav.empty() || aac.empty());

  // Without a target rate the reader sizes its buffer from the source and
  // reads the source's own count.
  OpJob none = job(wav, 0, 16, 0, 16, 0);
  none.sourceRate[1] = none.destRate[1] = 0;
  OpenedReader unrated(&none, false, log.file());
  ASSERT_TRUE(unrated.opened);
  EXPECT_GT(unrated.reader.readBuffer.size(), 0u);
  EXPECT_EQ(unrated.drain().size(), 22050u);

  // A speed whose numerator is 0 leaves the count as it is.
  OpJob speed = job(wav, 44100, 16, 44100, 16, 1000);
  speed.speedChange = 1;
  speed.speed[0] = 0;
  speed.speed[1] = 1;
  OpQTConvert still(&speed, false, log.file());
  EXPECT_EQ(still.remaining, 1000);
  speed.speed[0] = 2;
  OpQTConvert slow(&speed, false, log.file());
  EXPECT_EQ(slow.remaining, 501);

  // A 96 kHz source forced through the converter comes out at 48 kHz.
  OpJob forced = job(aac, 96000, 16, 96000, 16, 48000);
  OpenedReader converted(&forced, true, log.file());
  ASSERT_TRUE(converted.opened);
  EXPECT_EQ(converted.reader.rate().numerator, 48000);
  EXPECT_EQ(converted.reader.rate().denominator, 1);
  EXPECT_EQ(converted.drain().size(), 24000u);

  // Blocks are flagged first, middle and last.
  OpJob blocks = job(wav, 44100, 16, 44100, 16, 22050);
  OpenedReader flagged(&blocks, false, log.file());
  EXPECT_EQ(flagged.reader.blockFlags(), static_cast<uint32_t>(OpBlockFirst));
  ASSERT_TRUE(flagged.reader.execute(&flagged.stack));
  EXPECT_EQ(flagged.stack.top()->flags, static_cast<uint32_t>(OpBlockOnly));
  EXPECT_EQ(flagged.reader.blockFlags(), static_cast<uint32_t>(OpBlockLast));
}

TEST_F(SoundReading, DamagedCompressedSoundStillDeliversItsLength) {
  // Packets overwritten with noise: what decodes is delivered, what does
  // not becomes silence, and the length stands.
  struct Case {
    const char* name;
    const char* args;
  } cases[] = {{"aac.mov", "-c:a aac"}, {"ima4.mov", "-c:a adpcm_ima_qt"}, {"adpcm.wav", "-c:a adpcm_ms"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestLog log;
    freshWriter();
    std::string file = fixtures_.ffmpeg(c.name, 48000, 1.0, {kTone}, c.args);
    ASSERT_FALSE(file.empty());
    std::string bytes = TempHome::readFile(file);
    size_t data = bytes.find(std::string(c.name).find(".wav") != std::string::npos ? "data" : "mdat");
    ASSERT_NE(data, std::string::npos);
    uint32_t seed = 12345;
    for (size_t i = data + 8 + 2000; i < data + 8 + 9000 && i < bytes.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes[i] = static_cast<char>(seed >> 16);
    }
    TempHome::writeFile(file, bytes);
    OpJob j = job(file, 48000, 16, 48000, 16, 48000);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
    EXPECT_EQ(writer().sampleCount(), 48000u);
  }
}

TEST_F(SoundReading, FormatNoDecoderReadsIsACodecFailureAndSilence) {
  // A WAVE format tag no decoder here knows, with blocks of four bytes.
  TestLog log;
  std::string fmt = std::string("\x77\x77\x01\x00\x80\xBB\x00\x00\x00\xEE\x02\x00\x04\x00\x10\x00", 16);
  std::string data(4 * 12000, '\x55');
  std::string body = "WAVEfmt " + std::string("\x10\0\0\0", 4) + fmt + "data" +
                     std::string("\x80\xBB\0\0", 4) + data;
  std::string riff = "RIFF" + std::string(1, static_cast<char>(body.size())) +
                     std::string(1, static_cast<char>(body.size() >> 8)) + std::string(1, static_cast<char>(body.size() >> 16)) +
                     std::string(1, '\0') + body;
  std::string wav = home_.file("odd.wav");
  TempHome::writeFile(wav, riff);
  OpJob j = job(wav, 48000, 16, 48000, 16, 48000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer(), 1, &j, log.file()), 0);
  EXPECT_EQ(writer().sampleCount(), 48000u);
  EXPECT_TRUE(silent());
  EXPECT_EQ(eventCodes(), (std::vector<int>{338, 339}));
  EXPECT_EQ(log.count("** SoundConverterOpen"), 1) << log.text();
  EXPECT_GE(log.count("** convert fatal; padding"), 1);
}

TEST_F(SoundReading, ExtractChannelAndSwap) {
  TestLog log;
  OpJob j = job("", 48000, 16, 48000, 16, 4);
  OpQTRead swapping(&j, log.file(), true), keeping(&j, log.file(), false);
  // Three channels of 3-byte samples, the second channel wanted.
  uint8_t b24[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  swapping.extractChannel(b24, 2, 1, 3, 24, true);
  EXPECT_EQ(std::vector<uint8_t>(b24, b24 + 6), (std::vector<uint8_t>{6, 5, 4, 15, 14, 13}));
  uint8_t b16[] = {1, 2, 3, 4, 5, 6, 7, 8};
  keeping.extractChannel(b16, 2, 5, 2, 16, true);  // index beyond: the last channel; no swap allowed
  EXPECT_EQ(std::vector<uint8_t>(b16, b16 + 4), (std::vector<uint8_t>{3, 4, 7, 8}));
  uint8_t b32[] = {1, 2, 3, 4, 5, 6, 7, 8};
  swapping.extractChannel(b32, 2, 0, 1, 32, true);
  EXPECT_EQ(std::vector<uint8_t>(b32, b32 + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  uint8_t b8[] = {1, 2, 3, 4};
  swapping.extractChannel(b8, 2, 1, 2, 8, true);
  EXPECT_EQ(std::vector<uint8_t>(b8, b8 + 2), (std::vector<uint8_t>{2, 4}));
}

}  // namespace
