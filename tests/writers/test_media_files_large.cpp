// WAV and AIFC files as large as their 32-bit sizes allow: written whole,
// read by the chunk walker and ffprobe with every sample counted. They take
// 4 GiB of disk each and run only when asked:
//   VANTREL_LARGE_TESTS=1 ctest -R MediaFilesLarge --output-on-failure

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "share/Settings.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "tests/writers/MediaFileTestSupport.h"

using namespace mediatest;

namespace {

// A skip inside a helper ends only the helper, so each test skips in its own body.
bool largeTests() {
  const char* enabled = std::getenv("VANTREL_LARGE_TESTS");
  return enabled && std::string(enabled) == "1";
}

// Writes `samples` 16-bit samples of silence; answers the close's result.
int32_t fill(FcpBaseExport& writer, uint64_t samples) {
  EXPECT_EQ(writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 2), 0);
  std::vector<uint8_t> block(1u << 24, 0);
  FcpMediaBlock media{block.data(), block.size()};
  for (uint64_t left = samples; left > 0;) {
    uint32_t n = uint32_t(std::min<uint64_t>(left, block.size() / 2));
    EXPECT_EQ(writer.WriteAudioSamples(0, n, &media), 0);
    left -= n;
  }
  return writer.CloseAudioMedia();
}

std::string probeSamples(const std::string& file) {
  int status = -1;
  std::string text = aaftest::run("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " +
                                      aaftest::quote(file),
                                  &status);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The chunk walker and ffprobe count every sample of the file.
void checkWhole(const std::string& name, uint64_t samples) {
  int status = -1;
  std::string chunks = aaftest::run(aaftest::tool("chunkcheck.py") + " " + aaftest::quote(name), &status);
  EXPECT_EQ(status, 0) << chunks;
  EXPECT_NE(chunks.find("frames=" + std::to_string(samples)), std::string::npos) << chunks;
  EXPECT_EQ(probeSamples(name), std::to_string(samples));
}

}  // namespace

TEST(MediaFilesLarge, WaveFileUpToItsRiffSize) {
  if (!largeTests()) GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  MediaContext context;
  TempHome home;
  setSettingMediaConvertOmfEnable(true);
  std::string name = home.file("big.wav");
  DFile path(name.c_str(), PathKindPosix);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/big.mov");
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  uint64_t samples = (0xFFFFFFFFull + 8 - 4096 - 4112) / 2;
  ASSERT_EQ(fill(writer, samples), 0);
  checkWhole(name, samples);
}

TEST(MediaFilesLarge, AifcFileUpToItsFormSize) {
  if (!largeTests()) GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  MediaContext context;
  TempHome home;
  std::string name = home.file("big.aif");
  DFile path(name.c_str(), PathKindPosix);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/big.mov");
  FcpAiffExport writer(nullptr, &path, r.get(), 0, 0x10000);
  uint64_t samples = (0xFFFFFFFFull + 8 - 4096 - 4104) / 2;
  ASSERT_EQ(fill(writer, samples), 0);
  checkWhole(name, samples);
}
