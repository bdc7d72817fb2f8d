// Real sequences exported with new audio files (`--audio-media create
// --audio-file wave|aifc`), the test job feeder moving each job's sound:
// every used channel becomes one file in the media folder under its final
// name, as long as its job, a WAV file with its record's time reference,
// and the composition's file mobs locate the files.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

using aaftest::quote;

std::string shell(const std::string& command, int* status) { return aaftest::run(command, status); }

std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

// One value of ffprobe's flat output.
std::string probe(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "?";
  size_t end = text.find('\n', at);
  std::string value = text.substr(at + key.size() + 1, end - at - key.size() - 1);
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

struct Exported {
  int status = -1;
  std::vector<MediaJobFeeder::Job> jobs;
  std::vector<std::string> files;  // the media folder's files, sorted
  std::string folder;
  std::string output;
};

Exported exportWith(TempHome& home, const char* xml, const char* kind, const std::string& settings = "") {
  home.writeSettings("<plainlogenable>true</plainlogenable>" + settings);
  Exported e;
  e.output = home.file(std::string(kind) + ".aaf");
  e.folder = home.file(kind);
  MediaJobFeeder feeder;
  VantrelCliOptions options;
  options.installSignalHandler = false;
  fflush(stderr);
  e.status = vantrelMain({"export", sample(xml), "-o", e.output, "--quiet", "--audio-media", "create",
                          "--audio-file", kind},
                         options);
  clearInterrupt();
  resetSettingsToDefaults();
  e.jobs = feeder.jobs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(e.folder, ec)) {
    e.files.push_back(entry.path().filename().string());
  }
  std::sort(e.files.begin(), e.files.end());
  return e;
}

// The URLs of the locators of the composition's file mobs.
std::vector<std::string> locators(const std::string& aaf, int* status) {
  std::string text = shell("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/aafdump.py") +
                               " --skip-meta " + quote(aaf) + " 2>&1",
                           status);
  std::vector<std::string> urls;
  for (size_t at = text.find("URLString: \""); at != std::string::npos; at = text.find("URLString: \"", at + 1)) {
    size_t from = at + 12;
    urls.push_back(text.substr(from, text.find('"', from) - from));
  }
  return urls;
}

// What a file holds as the readers see it: its sample count (ffprobe) and,
// for WAV, the time reference.
struct Heard {
  std::string samples;
  std::string timeReference;
  std::string codec;
  bool operator<(const Heard& o) const {
    return std::tie(samples, timeReference, codec) < std::tie(o.samples, o.timeReference, o.codec);
  }
  bool operator==(const Heard& o) const {
    return samples == o.samples && timeReference == o.timeReference && codec == o.codec;
  }
};

void checkExport(const Exported& e, bool wave, uint32_t rate) {
  ASSERT_EQ(e.status, 0);
  ASSERT_FALSE(e.jobs.empty());
  // One file per job, each under its final name.
  EXPECT_EQ(e.files.size(), e.jobs.size());
  const std::string extension = wave ? ".wav" : ".aif";
  for (const std::string& name : e.files) {
    EXPECT_EQ(name.find("TEMP"), std::string::npos) << name;
    EXPECT_NE(name.find(".A0"), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 4), extension) << name;
  }
  // The files hold what the jobs wrote.
  std::multiset<Heard> heard, wanted;
  for (const MediaJobFeeder::Job& job : e.jobs) {
    EXPECT_EQ(job.closeResult, 0) << job.path;
    Heard h;
    h.samples = std::to_string(job.written);
    h.codec = wave ? "pcm_s16le" : "pcm_s16be";
    // The time reference: the timecode start in samples.
    if (wave) h.timeReference = std::to_string(uint64_t(job.startFrame) * job.rate[0] * job.editRate[1] /
                                               (uint64_t(job.rate[1]) * job.editRate[0]));
    wanted.insert(h);
  }
  for (const std::string& name : e.files) {
    int status = -1;
    std::string path = e.folder + "/" + name;
    std::string text = shell("ffprobe -v error -show_streams -show_format -of flat " + quote(path), &status);
    ASSERT_EQ(status, 0) << name;
    EXPECT_EQ(probe(text, "streams.stream.0.sample_rate"), std::to_string(rate)) << name;
    Heard h;
    h.samples = probe(text, "streams.stream.0.duration_ts");
    h.codec = probe(text, "streams.stream.0.codec_name");
    if (wave) h.timeReference = probe(text, "format.tags.time_reference");
    heard.insert(h);
    std::string chunks = shell("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/chunkcheck.py") + " " +
                                   quote(path),
                               &status);
    EXPECT_EQ(status, 0) << name << "\n" << chunks;
  }
  EXPECT_TRUE(heard == wanted);
  // Every file is located by a file mob of the composition.
  int status = -1;
  std::vector<std::string> urls = locators(e.output, &status);
  ASSERT_EQ(status, 0);
  for (const std::string& name : e.files) {
    bool found = std::any_of(urls.begin(), urls.end(), [&](const std::string& url) {
      return url.size() > name.size() && url.compare(url.size() - name.size(), name.size(), name) == 0;
    });
    EXPECT_TRUE(found) << name << " has no locator";
  }
}

}  // namespace

// Both sample sequences, each as WAV and as AIFC files: the same files.
TEST(CliExportAudioFiles, SampleSequencesAsWaveAndAifcFiles) {
  for (const char* xml : {"fcp7-v5_bare-musikk_25.xml", "premiere-v4_cs6-lydtest_50.xml"}) {
    SCOPED_TRACE(xml);
    TempHome home;
    Exported wave = exportWith(home, xml, "wave");
    checkExport(wave, true, 48000);
    Exported aifc = exportWith(home, xml, "aifc");
    checkExport(aifc, false, 48000);
    EXPECT_EQ(wave.files.size(), aifc.files.size());
  }
}

TEST(CliExportAudioFiles, MaxAudioChannelCountLimitsTheChannelsMade) {
  TempHome home;
  Exported all = exportWith(home, "premiere-v4_cs6-lydtest_50.xml", "wave");
  Exported one = exportWith(home, "premiere-v4_cs6-lydtest_50.xml", "aifc",
                            "<maxaudiochannelcount>1</maxaudiochannelcount>");
  ASSERT_EQ(one.status, 0);
  ASSERT_FALSE(one.jobs.empty());
  EXPECT_LT(one.jobs.size(), all.jobs.size());
  for (const MediaJobFeeder::Job& job : one.jobs) EXPECT_EQ(job.channel, 1) << job.path;
  EXPECT_EQ(one.files.size(), one.jobs.size());
}

// Files that cannot be written whole (here: past a file size limit of the
// process, as on a full disk) are removed by their writers, and neither
// named nor located; the others are.
TEST(CliExportAudioFiles, FilesThatFailAreNeitherNamedNorLocated) {
  TempHome home;
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 2000000;
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  Exported e = exportWith(home, "fcp7-v5_bare-musikk_25.xml", "wave");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_EQ(e.status, 0);
  size_t failed = 0;
  for (const MediaJobFeeder::Job& job : e.jobs) {
    bool fits = 4096 + job.written * 2 + 4200 < 2000000;
    EXPECT_EQ(job.writeResult == 0 && job.closeResult == 0, fits) << job.path << " " << job.written;
    if (!fits) ++failed;
  }
  ASSERT_GT(failed, 0u);
  ASSERT_LT(failed, e.jobs.size());
  EXPECT_EQ(e.files.size(), e.jobs.size() - failed);
  int status = -1;
  std::vector<std::string> urls = locators(e.output, &status);
  ASSERT_EQ(status, 0);
  size_t located = 0;
  for (const std::string& url : urls) {
    if (url.find("/wave/") != std::string::npos) {
      ++located;
      EXPECT_EQ(url.find("TEMP"), std::string::npos) << url;
    }
  }
  EXPECT_EQ(located, e.files.size());
  for (const std::string& name : e.files) EXPECT_EQ(name.find("TEMP"), std::string::npos) << name;
}
