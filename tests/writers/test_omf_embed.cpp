// A real sequence exported to OMF with its sound embedded (the option word
// of an OMF export that embeds audio with handles), the test job feeder
// handing each job a sine: every job's sound comes back from its AIFC data,
// extracted by the independent reader, exactly as ffprobe and sox read it,
// in 16 and in 24 bits, big-endian.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "share/DFile.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/OmfWriterTestSupport.h"

namespace {

// OMF, video and audio, OMF effects, audio media embedded, handles.
const uint32_t kEmbedOptions = 0x2050221u;

std::string mustRun(const std::string& command) {
  int status = -1;
  std::string out = omftest::run(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

std::string value(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "?";
  size_t end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

class OmfEmbeddedAudio : public aaftest::WriterTest {};

}  // namespace

TEST_F(OmfEmbeddedAudio, EveryJobsSoundComesBackFromItsAifcData) {
  const std::string input = ModelHarness::samplesFolder() + "/fcp7-v5_bare-musikk_25.xml";
  FcpExportContext& ctx = FcpExportContext::instance();
  for (int bits : {16, 24}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    ctx.sampleSize = bits;
    ctx.sampleRate = {48000, 1};
    std::string output = file("embedded-" + std::to_string(bits) + ".omf");
    std::vector<MediaJobFeeder::Job> jobs;
    {
      MediaJobFeeder feeder;
      ModelHarness model(input, kEmbedOptions);
      ASSERT_NE(model.sequence(), nullptr);
      DFile out(output.c_str(), PathKindPosix);
      FcpOmfExport writer(&ctx, &out, model.sequence(), kEmbedOptions);
      EXPECT_EQ(ctx.record.firstError, 0);
      EXPECT_EQ(ctx.record.firstOsError, 0) << model.log();
      EXPECT_EQ(model.logCount(" unexpected err"), 0) << model.log();
      jobs = feeder.jobs;
    }
    ctx.sampleSize = 0;
    ctx.sampleRate = {0, 0};
    ASSERT_FALSE(jobs.empty());

    int status = -1;
    std::string report = omftest::check("all", output, &status);
    ASSERT_EQ(status, 0) << report;
    std::vector<std::string> media = omftest::linesWith(report, "media AIFC ");
    ASSERT_EQ(media.size(), jobs.size()) << report;

    std::string folder = file("media-" + std::to_string(bits));
    mustRun(omftest::tool("omfdump.py") + " --no-tree --extract " + omftest::quote(folder) + " " +
            omftest::quote(output));
    const int bytes = bits / 8;
    for (size_t i = 0; i < jobs.size(); ++i) {
      const MediaJobFeeder::Job& job = jobs[i];
      SCOPED_TRACE(job.path + " channel " + std::to_string(job.channel));
      EXPECT_EQ(job.writer, "OMF");
      EXPECT_EQ(job.openResult, 0);
      EXPECT_EQ(job.writeResult, 0);
      EXPECT_EQ(job.closeResult, 0);
      EXPECT_EQ(job.bits, bits);
      std::string aif = folder + "/media-" + std::to_string(i + 1) + ".aif";
      std::string info = mustRun("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,"
                                 "bits_per_sample,duration_ts -of default=nw=1 " + omftest::quote(aif));
      EXPECT_EQ(value(info, "codec_name"), bits == 16 ? "pcm_s16be" : "pcm_s24be") << info;
      EXPECT_EQ(value(info, "sample_rate"), "48000") << info;
      EXPECT_EQ(value(info, "channels"), "1") << info;
      EXPECT_EQ(value(info, "duration_ts"), std::to_string(job.written)) << info;
      // sox's samples, big-endian as stored: the sine the job was given,
      // then the silence that pads it to its frames.
      std::string raw = aif + ".raw";
      mustRun("sox " + omftest::quote(aif) + " -t raw -B " + omftest::quote(raw));
      std::string heard = TempHome::readFile(raw);
      std::vector<uint8_t> wanted(size_t(job.written) * size_t(bytes), 0);
      int64_t delivered = std::min(job.delivered, job.written);
      MediaJobFeeder::sineSamples(job.channel, 48000, 1, bits, 0, uint32_t(delivered), wanted.data());
      for (size_t s = 0; s < wanted.size(); s += size_t(bytes)) std::swap(wanted[s], wanted[s + size_t(bytes) - 1]);
      ASSERT_EQ(heard.size(), wanted.size());
      EXPECT_TRUE(heard == std::string(wanted.begin(), wanted.end()));
    }
  }
}

