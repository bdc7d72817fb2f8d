// Whole outputs against golden files: the model dump, the writer-call log of
// a phase walk and the events, for fixtures of ours and for shared samples.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"

namespace {

// Each table row becomes one test: its input is loaded under the row's option word, dumped as
// text, walked into a recording writer, and the texts are compared with golden files. The same
// input may appear in several rows under other options or another writer format, so the row's
// name, not its file, has to be unique: it picks the golden files and names the test. A second
// test, driven by environment variables, sends one chosen file through the same dump and walk and
// prints the result without comparing it.
struct GoldenCase {
  const char* name;    // the golden files' base name under tests/fixtures/model/
  const char* file;    // a fixture of ours (xmeml/...) or a shared sample (samples/...)
  uint32_t options;
  RecordingExport::Format format;
};

std::string inputPath(const std::string& file) {
  if (file.compare(0, 8, "samples/") == 0) {
    std::string folder = ModelHarness::samplesFolder();
    return folder.empty() ? std::string() : folder + "/" + file.substr(8);
  }
  return std::string(VANTREL_FIXTURES) + "/" + file;
}

class ModelGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ModelGolden, DumpWalkAndEvents) {
  const GoldenCase& c = GetParam();
  std::string path = inputPath(c.file);
  if (path.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  ModelHarness model(path, c.options);
  // The dump comes before the walk and the events are fetched after it, so the golden events cover
  // both the loading and the walk.
  std::string dump = model.dump();
  std::string calls = model.walk(c.format);
  std::string base = std::string("model/") + c.name;
  // These are EXPECT checks, so a mismatch in the dump does not keep the walk and the events from
  // being compared in the same run.
  EXPECT_TRUE(matchesGolden(dump, base + ".dump.txt"));
  EXPECT_TRUE(matchesGolden(calls, base + ".walk.txt"));
  EXPECT_TRUE(matchesGolden(model.events(), base + ".events.txt"));
  // These two checks do not depend on golden files: a walk that leaves objects open fails here
  // even when its text matches what was recorded.
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
}

const GoldenCase kCases[] = {
    {"gaps-aaf", "xmeml/gaps-and-transitions.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"nested-aaf", "xmeml/nested-repeat.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"nested-omf", "xmeml/nested-repeat.xml", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
    {"items-aaf", "xmeml/item-kinds.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"transitions-aaf", "xmeml/transitions.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"transitions-omf", "xmeml/transitions.xml", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
    {"past-duration-aaf", "xmeml/past-duration.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"overlaps-aaf", "xmeml/overlaps.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"overlaps-omf", "xmeml/overlaps.xml", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
    {"premiere-example-aaf", "samples/premiere-v4_example_30.xml", ModelHarness::kAafOptions,
     RecordingExport::Format::Aaf},
    {"premiere-example-omf", "samples/premiere-v4_example_30.xml", ModelHarness::kOmfOptions,
     RecordingExport::Format::Omf},
    {"mark-p-aaf", "samples/fcp7-v4_mark-p_2997df.xml", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    // Dissolves, cross fades no row names, pans and levels.
    {"mark-p-avid", "samples/fcp7-v4_mark-p_2997df.xml", ModelHarness::kAvidOptions, RecordingExport::Format::Aaf},
    {"mark-p-omf", "samples/fcp7-v4_mark-p_2997df.xml", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
    // A keyed level: Amplitude keys, the Avid gain's keyed id, OMF's Level.
    {"fade-in-out-aaf", "samples/premiere-v4_fade-in-out_25.xml", ModelHarness::kAafOptions,
     RecordingExport::Format::Aaf},
    {"fade-in-out-avid", "samples/premiere-v4_fade-in-out_25.xml", ModelHarness::kAvidOptions,
     RecordingExport::Format::Aaf},
    {"fade-in-out-omf", "samples/premiere-v4_fade-in-out_25.xml", ModelHarness::kOmfOptions,
     RecordingExport::Format::Omf},
};

INSTANTIATE_TEST_SUITE_P(Files, ModelGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so gaps-aaf is registered as gaps_aaf. Two rows that
                           // differ only in dash and underscore would collide.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace

namespace {

// Prints the model of any xmeml file: run the test executable with
// VANTREL_MODEL_DUMP=FILE (and VANTREL_MODEL_FORMAT=omf or avid for another
// export than host-effect AAF); skipped otherwise.
TEST(ModelDump, PrintsTheFileInTheEnvironment) {
  const char* file = std::getenv("VANTREL_MODEL_DUMP");
  // A variable that is set but empty counts as unset.
  if (!file || !*file) GTEST_SKIP() << "set VANTREL_MODEL_DUMP to an xmeml file";
  const char* format = std::getenv("VANTREL_MODEL_FORMAT");
  std::string kind = format ? format : "aaf";
  // Any other word, a misspelt one included, falls through to the AAF options.
  uint32_t options = kind == "omf" ? ModelHarness::kOmfOptions
                     : kind == "avid" ? ModelHarness::kAvidOptions
                                      : ModelHarness::kAafOptions;
  ModelHarness model(file, options);
  std::string dump = model.dump();
  // The avid kind differs from aaf in its options only; both are walked in the AAF writer format.
  std::string calls = model.walk(kind == "omf" ? RecordingExport::Format::Omf : RecordingExport::Format::Aaf);
  std::printf("== model\n%s== writer calls\n%s== events\n%s== log\n%s", dump.c_str(), calls.c_str(),
              model.events().c_str(), model.log().c_str());
}

}  // namespace
