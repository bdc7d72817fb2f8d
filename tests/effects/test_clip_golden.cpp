// Whole model dumps of real sequences that exercise the media clips, their
// records and effects: generators and offline files, nested sequences with
// a title and speed changes, a whole programme with time remaps.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/FcpAudm.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpSubClip.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "share/TListIterator.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"

namespace {

// One sample exported with one option word; a sample may appear again with other options under
// another base name.
struct ClipGoldenCase {
  const char* name;    // the golden files' base name under tests/fixtures/model/
  const char* sample;  // a file of the shared samples' xmeml folder
  uint32_t options;
};

class ClipGolden : public ::testing::TestWithParam<ClipGoldenCase> {};

// Each case compares two golden files, so "elsker-avid" reads model/elsker-avid.dump.txt and
// model/elsker-avid.events.txt. A missing samples folder skips the test instead of failing it.
TEST_P(ClipGolden, DumpAndEvents) {
  const ClipGoldenCase& c = GetParam();
  std::string folder = ModelHarness::samplesFolder();
  if (folder.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  ModelHarness model(folder + "/" + c.sample, c.options);
  std::string base = std::string("model/") + c.name;
  EXPECT_TRUE(matchesGolden(model.dump(), base + ".dump.txt"));
  EXPECT_TRUE(matchesGolden(model.events(), base + ".events.txt"));
}

const ClipGoldenCase kCases[] = {
    {"generators-aaf", "premiere-v4_generators_23976.xml", ModelHarness::kAafOptions},
    {"elsker-aaf", "fcp7-v1_elsker_25.xml", ModelHarness::kAafOptions},
    {"elsker-avid", "fcp7-v1_elsker_25.xml", ModelHarness::kAvidOptions},
    {"helt-program-aaf", "fcp7-v5_helt-program_25.xml", ModelHarness::kAafOptions},
};

// Names each case after its golden files instead of its index.
INSTANTIATE_TEST_SUITE_P(Samples, ClipGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClipGoldenCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "helt-program-aaf" becomes "helt_program_aaf".
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace

// Every media clip of every sample dumps its source range, state, record
// (path, reel, uses, rate and timecode) and effects.
namespace {

// Declared ahead because the two collectors call each other: a track leads to nested sequences,
// and a sequence leads to its tracks.
void mediaClipsOf(FcpSequence* sequence, std::vector<FcpBaseFileClip*>& clips);

// Appends the media clips of a track in list order, each nested sequence's clips directly after
// the clip that holds it. The pointers are borrowed from the model and must not outlive it.
void mediaClipsOfTrack(FcpTrack* track, std::vector<FcpBaseFileClip*>& clips) {
  if (!track) return;
  for (TListIterator<FcpClipList> it(track->clipLists()); FcpClipList* list = it.getCurrent(); it.getNext()) {
    for (TListIterator<FcpBaseClip> c(list->clips()); FcpBaseClip* clip = c.getCurrent(); c.getNext()) {
      FcpBaseFileClip* media = dynamic_cast<FcpBaseFileClip*>(clip);
      // Other kinds of clip are passed over, since only file clips have the state and record
      // checked below.
      if (!media) continue;
      clips.push_back(media);
      if (FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clip)) mediaClipsOf(sub->nestedSequence(), clips);
    }
  }
}

void mediaClipsOf(FcpSequence* sequence, std::vector<FcpBaseFileClip*>& clips) {
  // Ends the recursion for a clip without a nested sequence, and leaves out sequences marked as
  // repeats along with everything inside them.
  if (!sequence || sequence->isRepeat() || !sequence->media()) return;
  // Video clips come before audio clips. A missing track is handled by the callee.
  if (sequence->media()->video()) mediaClipsOfTrack(sequence->media()->video()->track(), clips);
  if (sequence->media()->audio()) mediaClipsOfTrack(sequence->media()->audio()->track(), clips);
}

// Captures what the clip prints to a stream as a string, using a memory stream in place of a file.
std::string dumpOf(FcpBaseFileClip* clip) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  clip->dump(out, 0, 0);
  // The buffer and size are only final once the stream is flushed or closed, so closing has to
  // come before the copy. The buffer is then the caller's to free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

int occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Checks run from the clip's state to its dump: a flag that is set must show its text, but text
// without the flag is not looked for.
TEST(ClipDumps, EveryMediaClipOfEverySample) {
  std::string folder = ModelHarness::samplesFolder();
  if (folder.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  int seen = 0;
  for (const char* sample : {"fcp7-v1_elsker_25.xml", "fcp7-v1_knut-34vtracks_25.xml", "fcp7-v1_taco1_25.xml",
                             "fcp7-v4_mark-p_2997df.xml", "fcp7-v5_bare-musikk_25.xml", "fcp7-v5_helt-program_25.xml",
                             "fcp7-v5_tords-garasje_25.xml", "hiero-v5_timeremap_24.xml",
                             "premiere-v4_cs6-lydtest_50.xml", "premiere-v4_disabled-clip_25.xml",
                             "premiere-v4_example_30.xml", "premiere-v4_fade-in-out_25.xml",
                             "premiere-v4_generators_23976.xml", "premiere-v4_jokulhlup-markers_25.xml"}) {
    SCOPED_TRACE(sample);
    ModelHarness model(folder + "/" + sample, ModelHarness::kAafOptions);
    // Declared after the model, whose clips these pointers refer to; both are renewed for each
    // sample.
    std::vector<FcpBaseFileClip*> clips;
    mediaClipsOf(model.sequence(), clips);
    EXPECT_FALSE(clips.empty());
    for (FcpBaseFileClip* clip : clips) {
      if (clip->flags & FcpBaseFileClip::kGenerator) continue;  // a generator dumps its record range only
      SCOPED_TRACE(clip->name());
      std::string text = dumpOf(clip);
      EXPECT_NE(text.find("in,out: "), std::string::npos) << text;
      EXPECT_NE(text.find("flags: "), std::string::npos) << text;
      // Either condition is enough: a clip with the speed flag must print its speed even when that
      // is exactly 1.0.
      if ((clip->flags & FcpBaseFileClip::kSpeedEffect) || clip->speed != 1.0) {
        EXPECT_NE(text.find("speed: "), std::string::npos) << text;
      }
      if (clip->flags & FcpBaseFileClip::kFreezeFrame) {
        EXPECT_NE(text.find(" freeze"), std::string::npos) << text;
      }
      if (clip->flags & FcpBaseFileClip::kStill) {
        EXPECT_NE(text.find(" still"), std::string::npos) << text;
      }
      if (clip->flags & FcpBaseFileClip::kSubclipRange) {
        EXPECT_NE(text.find("<subclip> offsets: "), std::string::npos) << text;
      }
      // A clip that answers with no record is accepted, and its path, reel and rate checks are
      // skipped.
      if (FcpFileInfo* record = clip->getFileInfo(false)) {
        EXPECT_NE(text.find(std::string("filename: '") + record->getPath() + "'"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("reel: '") + record->getReel() + "' uses: "), std::string::npos) << text;
        EXPECT_NE(text.find("rate: "), std::string::npos) << text;
      }
      // The exact effect count is asked only of clips that are not FcpSubClip: a clip with three
      // effects must print "EFFECT name=" three times.
      if (!dynamic_cast<FcpSubClip*>(clip)) {
        EXPECT_EQ(occurrences(text, "EFFECT name="), clip->effects().count()) << text;
      }
      // Generators were skipped above and do not count here.
      ++seen;
    }
  }
  // Keeps the test from passing on almost nothing, as it would if the collectors stopped
  // descending or nearly every clip were skipped. The total runs over all the samples, nested
  // clips included.
  EXPECT_GT(seen, 1000);
}

}  // namespace
