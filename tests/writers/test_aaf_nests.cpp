// Nested sequences used more than once, exported in every AAF effect mode
// and read back edit by edit by the independent reader: every use plays at
// its record position for its length, showing the frames it uses, and
// nothing after it moves.
//
// multicam-repeat.xml: a multicam sequence of three angles (cameras A and B,
// and an angle that is itself a sequence of camera C) with camera A's sound,
// used three times on the top-level tracks and once inside another nest,
// which is used twice; then a plain clip of camera A.
// nest-past-duration.xml: a nest whose items run past its declared duration,
// used twice over that duration, with a plain clip between the uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FcpSourceRef.h"
#include "share/DFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

const uint32_t kNoEffects = OptAaf | OptVideo | OptAudio | OptAafEffects;

struct Mode {
  const char* name;
  uint32_t options;
};
const Mode kModes[] = {
    {"no effects", kNoEffects},
    {"edit protocol", ModelHarness::kAafOptions},
    {"Avid compatible", ModelHarness::kAvidOptions},
};

// One use of the multicam sequence: record position and length, the frame
// of the multicam sequence it starts at, and whether it lies inside the
// wrapping nest (which the top-level track then shows from its frame 0).
struct Use {
  long at, length, in;
  bool wrapped;
};
const Use kUses[] = {
    {0, 200, 1000, false}, {200, 250, 1500, false}, {450, 150, 400, false},
    {600, 300, 2000, true}, {900, 300, 2000, true},
};
// Where each angle's media starts in the multicam sequence's frame 0.
const long kCamA = 100, kCamB = 200, kCamC = 500;

std::string line(const std::string& track, long at, long length, const std::string& what) {
  return "edit " + track + " " + std::to_string(at) + " " + std::to_string(length) + " " + what;
}

std::string source(const char* kind, const char* name, int slot, long start) {
  return std::string(kind) + " '" + name + "' slot=" + std::to_string(slot) + " start=" + std::to_string(start);
}

// The composition form: each use refers to the multicam composition (inside
// the wrapping one for a wrapped use), whose picture slot holds the three
// angles as layers and whose sound slots camera A's two channels.
std::vector<std::string> compositionEdits() {
  std::vector<std::string> lines;
  for (int slot : {2, 3, 4}) {
    for (const Use& u : kUses) {
      std::string track = std::to_string(slot);
      if (u.wrapped) {
        lines.push_back(line(track, u.at, u.length, source("nest", "Wrapped multicam", slot, 0)));
        track += "/" + std::to_string(slot);
      }
      lines.push_back(line(track, u.at, u.length, source("nest", "Multicam", slot, u.in)));
      track += "/" + std::to_string(slot);
      if (slot == 2) {
        lines.push_back(line(track + ".1", u.at, u.length, source("clip", "cam A", 1, kCamA + u.in)));
        lines.push_back(line(track + ".2", u.at, u.length, source("clip", "cam B", 1, kCamB + u.in)));
        lines.push_back(line(track + ".3", u.at, u.length, source("nest", "Angle C", 2, u.in)));
        lines.push_back(line(track + ".3/2", u.at, u.length, source("clip", "cam C", 1, kCamC + u.in)));
      } else {
        lines.push_back(line(track, u.at, u.length, source("clip", "cam A", slot - 1, kCamA + u.in)));
      }
    }
    lines.push_back(line(std::to_string(slot), 1200, 100, source("clip", "cam A", slot == 2 ? 1 : slot - 1, 50)));
  }
  return lines;
}

// The in-place form: no use plays the multicam sequence from its first
// frame, so each becomes dummy media of its own range, played from the
// dummy's first frame; in the picture a sub-master (two for a wrapped use,
// the wrapping nest being played whole), in the sound a clip of the dummy
// media that stands for the nest's mix.
std::vector<std::string> inPlaceEdits() {
  std::vector<std::string> lines;
  for (const Use& u : kUses) {
    lines.push_back(line("2", u.at, u.length, "op 'Submaster'"));
    std::string track = "2/in.1";
    if (u.wrapped) {
      lines.push_back(line(track, u.at, u.length, "op 'Submaster'"));
      track += "/in.1";
    }
    lines.push_back(line(track, u.at, u.length, source("clip", "Multicam", 1, 0)));
  }
  lines.push_back(line("2", 1200, 100, source("clip", "cam A", 1, 50)));
  for (int slot : {3, 4}) {
    for (const Use& u : kUses) {
      lines.push_back(line(std::to_string(slot), u.at, u.length,
                           source("clip", u.wrapped ? "Wrapped multicam" : "Multicam", slot - 1, 0)));
    }
    lines.push_back(line(std::to_string(slot), 1200, 100, source("clip", "cam A", slot - 1, 50)));
  }
  return lines;
}

class AafNests : public aaftest::WriterTest {
 protected:
  // Exports the fixture with the options and returns the reader's edits;
  // the export records no error and no writer call fails, and every source
  // clip lies inside the slot it names.
  std::string exportEdits(const std::string& fixture, uint32_t options) {
    std::string output = file(fixture + "-" + std::to_string(options) + ".aaf");
    prefs().setEffectMode(0, aaftest::effectModeOf(options));
    {
      ModelHarness model(std::string(VANTREL_FIXTURES) + "/xmeml/" + fixture + ".xml", options);
      EXPECT_NE(model.sequence(), nullptr);
      if (!model.sequence()) return "";
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), options);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << model.log();
      EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
      FcpExportContext::instance().record.clear();
    }
    int status = -1;
    std::string bounds = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << bounds;
    std::string edits = aaftest::run(aaftest::tool("aafcheck.py") + " edits " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << edits;
    return edits;
  }
};

TEST_F(AafNests, EveryUseOfARepeatedMulticamNestPlaysItsOwnRange) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    std::string edits = exportEdits("multicam-repeat", mode.options);
    bool inPlace = (mode.options & OptAvidEffects) != 0;
    std::string expected;
    for (const std::string& l : inPlace ? inPlaceEdits() : compositionEdits()) expected += l + "\n";
    EXPECT_EQ(edits, expected);
  }
}

// Written in place, a nest plays from its first frame as long as its items
// run; a use that shows less becomes dummy media of the use's length, and
// the clip between the uses keeps its place. As a composition the nest
// covers its items, and each use shows its own range of them.
TEST_F(AafNests, ANestWhoseItemsRunPastItsDurationKeepsTheTrackInPlace) {
  struct Case {
    uint32_t options;
    const char* edits;
  } cases[] = {
      {ModelHarness::kAvidOptions,
       "edit 2 0 100 op 'Submaster'\n"
       "edit 2/in.1 0 100 clip 'Runs long' slot=1 start=0\n"
       "edit 2 100 100 clip 'cam A' slot=1 start=500\n"
       "edit 2 200 100 op 'Submaster'\n"
       "edit 2/in.1 200 100 clip 'Runs long' slot=1 start=0\n"
       "edit 3 0 100 filler\n"
       "edit 3 100 100 clip 'cam A' slot=2 start=500\n"
       "edit 3 200 100 filler\n"},
      {ModelHarness::kAafOptions,
       "edit 2 0 100 nest 'Runs long' slot=2 start=0\n"
       "edit 2/2 0 100 clip 'cam A' slot=1 start=10\n"
       "edit 2 100 100 clip 'cam A' slot=1 start=500\n"
       "edit 2 200 100 nest 'Runs long' slot=2 start=0\n"
       "edit 2/2 200 100 clip 'cam A' slot=1 start=10\n"
       "edit 3 0 100 filler\n"
       "edit 3 100 100 clip 'cam A' slot=2 start=500\n"
       "edit 3 200 100 filler\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(exportEdits("nest-past-duration", c.options), c.edits);
  }
}

// The reader's own checks, on a composition built by the writer's
// operations: a source clip that runs past its master-mob slot, a layer of a
// nested scope shorter than the scope, a source clip that names no mob, and
// a sound slot shorter than the timecode slot are each reported; the edits list every piece where it
// plays.
TEST_F(AafNests, TheReaderFindsPiecesOutsideWhatTheyReferTo) {
  aaftest::TestWriter w(file("bounds.aaf"), ModelHarness::kAafOptions);
  uintptr_t master = 0, comp = 0, tape = 0;
  ASSERT_EQ(w.CreateMasterMob("shot", nullptr, &master, false), 0);
  ASSERT_EQ(w.CreateCompositionMob("main", &comp, true, 0, 0), 0);
  ASSERT_EQ(w.CreateTapeMob(1, "REEL", nullptr, nullptr, &tape), 0);
  uintptr_t tapeClip = 0, tapeSlot = 0;
  FcpSourceRef none;
  ASSERT_EQ(w.CreateSourceClipFromRef(1, 100, &none, 0, &tapeClip), 0);
  ASSERT_EQ(w.AppendTimelineSlot(tape, {25, 1}, tapeClip, 0, 1, 1, 1, &tapeSlot), 0);
  ASSERT_EQ(w.AddMasterMobSlot(master, 1, {25, 1}, 1, 1, "V1", 100, tape, {25, 1}), 0);

  uint32_t tcSlot = 1;
  uintptr_t tc = 0;
  ASSERT_EQ(w.AddTimecodeSlot(comp, {25, 1}, &tcSlot, 0, false, 25, 150, &tc), 0);
  uintptr_t scope = 0, layer1 = 0, layer2 = 0, inside = 0, outside = 0, fill = 0, slot = 0;
  ASSERT_EQ(w.CreateNestedScope(&scope, "Picture", 150, 1), 0);
  ASSERT_EQ(w.CreateSequence(1, &layer1), 0);
  FcpSourceRef ref;
  ref.slotId = 1;
  ref.start = 10;
  ASSERT_EQ(w.CreateSourceClip(1, 80, &ref, master, &inside), 0);
  ref.start = 60;
  ASSERT_EQ(w.CreateSourceClip(1, 70, &ref, master, &outside), 0);
  ASSERT_EQ(w.AppendComponent(layer1, inside), 0);
  ASSERT_EQ(w.AppendComponent(layer1, outside), 0);
  ASSERT_EQ(w.CreateSequence(1, &layer2), 0);
  ASSERT_EQ(w.CreateFiller(1, 120, &fill), 0);
  ASSERT_EQ(w.AppendComponent(layer2, fill), 0);
  uintptr_t nothing = 0;
  ASSERT_EQ(w.CreateSourceClipFromRef(1, 10, &none, 0, &nothing), 0);
  ASSERT_EQ(w.AppendComponent(layer2, nothing), 0);
  ASSERT_EQ(w.AppendNestedScopeSegment(scope, layer1), 0);
  ASSERT_EQ(w.AppendNestedScopeSegment(scope, layer2), 0);
  ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, scope, 0, 1, 2, 1, &slot), 0);
  uintptr_t sound = 0, silence = 0, soundSlot = 0;
  ASSERT_EQ(w.CreateSequence(2, &sound), 0);
  ASSERT_EQ(w.CreateFiller(2, 140, &silence), 0);
  ASSERT_EQ(w.AppendComponent(sound, silence), 0);
  ASSERT_EQ(w.AppendTimelineSlot(comp, {25, 1}, sound, 0, 2, 3, 1, &soundSlot), 0);
  for (uintptr_t* h : {&master, &comp, &tape, &tapeClip, &tapeSlot, &tc, &scope, &layer1, &layer2, &inside, &outside,
                       &fill, &nothing, &slot, &sound, &silence, &soundSlot})
    w.ReleaseObject(h);
  ASSERT_EQ(w.save(), 0);

  int status = -1;
  std::string bounds = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + aaftest::quote(w.path()), &status);
  EXPECT_EQ(status, 1) << bounds;
  EXPECT_EQ(bounds,
            "bounds clips=3 sequences=3\n"
            "error: CompositionMob 'main' slot 2: layer 2 of a nested scope of 150 is 130 long\n"
            "error: CompositionMob 'main' slot 2: source clip 60+70 outside slot 1 of MasterMob 'shot', 100 long\n"
            "error: CompositionMob 'main' slot 2: source clip of 10 that names no mob (the zero mob id)\n"
            "error: top-level slot 3 is 140 long in a composition of 150\n");
  std::string edits = aaftest::run(aaftest::tool("aafcheck.py") + " edits " + aaftest::quote(w.path()), &status);
  EXPECT_EQ(edits,
            "edit 2.1 0 80 clip 'shot' slot=1 start=10\n"
            "edit 2.1 80 70 clip 'shot' slot=1 start=60\n"
            "edit 2.2 0 120 filler\n"
            "edit 2.2 120 10 zero\n"
            "edit 3 0 140 filler\n");
}

}  // namespace
