// Every real sequence of the shared samples builds a model, walks every
// phase against the recording writer with no handle left over, and holds
// the tracks and clip items of its file.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/FcpSequence.h"
#include "tests/support/ModelHarness.h"

namespace {

bool holdsNaN(const std::string& text) {
  for (const char* word : {"nan", "NaN", "-nan", "inf"}) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      // Words such as "financial" or "Lindholm" in names are not numbers.
      bool before = at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]));
      size_t end = at + std::string(word).size();
      bool after = end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]));
      if (!before && !after) return true;
    }
  }
  return false;
}

struct Mode {
  const char* name;
  uint32_t options;
  RecordingExport::Format format;
};

const Mode kModes[] = {
    {"aaf", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"avid", ModelHarness::kAvidOptions, RecordingExport::Format::Aaf},
    {"omf", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
};

class Samples : public ::testing::TestWithParam<std::string> {};

TEST_P(Samples, BuildAndWalkEveryMode) {
  std::string path = ModelHarness::samplesFolder() + "/" + GetParam();
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    ModelHarness model(path, mode.options);
    ASSERT_NE(model.sequenceNode(), nullptr);
    if (mode.options == ModelHarness::kAafOptions) {
      EXPECT_GT(model.documentTrackCount(), 0);
      EXPECT_EQ(model.trackCount(), model.documentTrackCount());
      EXPECT_EQ(model.clipItemCount(), model.documentClipItemCount());
    }
    std::string before = model.dump();
    std::string calls = model.walk(mode.format);
    std::string after = model.dump();
    EXPECT_FALSE(holdsNaN(before)) << before;
    EXPECT_FALSE(holdsNaN(after));
    EXPECT_FALSE(holdsNaN(calls));
    EXPECT_FALSE(holdsNaN(model.log()));
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
  }
}

// Where the samples are not beside the work tree, the suite has no cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Samples);
INSTANTIATE_TEST_SUITE_P(Xmeml, Samples, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });

}  // namespace
