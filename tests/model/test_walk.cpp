/*
 * Runs the export walk with a recording writer and a probe sequence that notes each phase number
 * it is given, then compares the phases, abort flag, error, log lines and bar value with tables.
 * The option word decides which phases run; a hook in the probe injects a cancel, an error or a
 * size estimate in a chosen phase. A second group calls FinishExport directly, with the context
 * set by hand to what a walk could leave. The code under test reads one shared export context, so
 * the fixture resets it and attaches a fresh progress window around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpSequence.h"
#include "platform/progress/Progress2Bars.h"
#include "share/DFile.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

// A sequence that records the phases it is given and lets a test act in
// one of them.
class PhaseProbe : public FcpSequence {
 public:
  PhaseProbe() : FcpSequence(nullptr, true, nullptr) {}
  // The phase is noted before the base class works and the hook runs after it, so a value set by
  // the hook is not overwritten by the same phase. The result is 100 plus the phase except for
  // phase 12; with 12 the highest phase expected here, no phase can return the 121 that
  // WalkEstimate looks for.
  int exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) override {
    phases.push_back(phase);
    FcpSequence::exportPhase(w, phase, argument, offset);
    // Calling an empty std::function throws, and most tables leave the hook unset.
    if (onPhase) onPhase(phase, w);
    return phase == 12 ? 0 : 100 + phase;
  }
  // Never cleared, so a second walk in the same test would append to the first one's list.
  std::vector<int> phases;
  std::function<void(int, FcpBaseExport*)> onPhase;
};

class Walk : public ::testing::Test {
 protected:
  // The context outlives the tests, so the record and the abort flag are cleared before a walk can
  // see them.
  void SetUp() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.record.clear();
    ctx.aborted = 0;
    progress_ = new Progress2Bars("", FcpExportContext::kStageWeights, 15);
    progress_->open("test", false);
    ctx.progress = progress_;
  }
  void TearDown() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    // The context gives up its pointer before the window is deleted, so nothing can reach a dead
    // window through it.
    ctx.progress = nullptr;
    delete progress_;
    ctx.record.clear();
    ctx.aborted = 0;
  }
  // The writer dies when this returns, so tests judge a walk by the phase list, status_ and the
  // context. AAF is the default because the size limit checked in WalkEstimate stops only an OMF
  // export there.
  std::vector<int> walk(uint32_t options, RecordingExport::Format format = RecordingExport::Format::Aaf) {
    RecordingExport writer(format, &FcpExportContext::instance(), &probe_, options);
    status_ = writer.ExportSequence(&FcpExportContext::instance(), nullptr, &probe_);
    return probe_.phases;
  }
  PhaseProbe probe_;
  Progress2Bars* progress_ = nullptr;
  int32_t status_ = 0;
};

using Phases = std::vector<int>;

struct GateCase {
  const char* name;
  uint32_t options;
  Phases phases;
};

class WalkGates : public Walk, public ::testing::WithParamInterface<GateCase> {};

// The log must agree with the phases: the "video ignored" line appears once exactly when OptVideo
// is off, and the file estimate once when either media option is on.
TEST_P(WalkGates, PhasesByOptionWord) {
  TestLog log;
  EXPECT_EQ(walk(GetParam().options), GetParam().phases);
  bool video = (GetParam().options & OptVideo) != 0;
  EXPECT_EQ(log.count(">> video ignored..."), video ? 0 : 1);
  bool media = (GetParam().options & (OptAudioMedia | OptVideoMedia)) != 0;
  EXPECT_EQ(log.count("   file est "), media ? 1 : 0);
  EXPECT_EQ(log.count("**** user aborted."), 0);
}

// Phase 2 runs before phase 1 in each row. OptVideo adds phase 6, a media option adds 3, 4 and 9,
// and a sync option adds 10. With both media and sync set, as in mediaBeforeSync, phase 9 runs and
// 10 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, WalkGates,
    ::testing::Values(GateCase{"none", 0, {0, 2, 1, 5, 7, 8, 11, 12}},
                      GateCase{"video", OptVideo, {0, 2, 1, 5, 6, 7, 8, 11, 12}},
                      GateCase{"audioMedia", OptAudioMedia, {0, 2, 1, 3, 4, 5, 7, 8, 9, 11, 12}},
                      GateCase{"videoMedia", OptVideo | OptVideoMedia, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
                      GateCase{"audioSync", OptAudioSync, {0, 2, 1, 5, 7, 8, 10, 11, 12}},
                      GateCase{"videoSync", OptVideo | OptVideoSync, {0, 2, 1, 5, 6, 7, 8, 10, 11, 12}},
                      GateCase{"mediaBeforeSync", OptAudioMedia | OptAudioSync, {0, 2, 1, 3, 4, 5, 7, 8, 9, 11, 12}}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  int phase;       // the phase in which the cancel or the error comes
  bool cancel;     // cancel in the window, else an error code
  Phases phases;   // the phases run; 12 always runs last
};

class WalkStops : public Walk, public ::testing::WithParamInterface<StopCase> {};

// Every option that opens a phase, so that each test point is reached.
const uint32_t kAll = OptVideo | OptAudioMedia;

// A cancel goes in through the progress window and must come out as the context's abort flag,
// while an error is put straight into the record and must leave that flag at 0.
TEST_P(WalkStops, EndsAtTheNextTestAndStillReleases) {
  const StopCase& c = GetParam();
  TestLog log;
  probe_.onPhase = [&](int phase, FcpBaseExport*) {
    // The hook is called for each phase, so the injection is limited to the one named by the case.
    if (phase != c.phase) return;
    if (c.cancel) {
      progress_->setCancelled(true);
    } else {
      FcpExportContext::instance().record.firstError = 999;
    }
  };
  EXPECT_EQ(walk(kAll), c.phases);
  EXPECT_EQ(FcpExportContext::instance().aborted, c.cancel ? 1 : 0);
  EXPECT_EQ(log.count("**** user aborted."), c.cancel ? 1 : 0);
  // A cancel after phase 11 also ends the walk before phase 12.
  bool early = c.cancel || c.phases[c.phases.size() - 2] != 11;
  // The last entry is 12, so the one before it tells where the walk stopped. For errorIn7 that is
  // 7, which counts as early; for errorIn11 it is 11, which does not, as nothing but the release
  // was left. The shortest list, {0, 12}, still has that entry.
  EXPECT_EQ(log.count("++ walk ended early; releasing writer objects"), early ? 1 : 0);
}

// The rows show where the walk looks. A cancel in phase 0, 2 or 1 stops it before the next phase,
// but an error in phase 0 is acted on only after phase 5. Both a cancel and an error in phase 8
// still let phase 9 run.
INSTANTIATE_TEST_SUITE_P(
    Table, WalkStops,
    ::testing::Values(StopCase{"cancelIn0", 0, true, {0, 12}},
                      StopCase{"cancelIn2", 2, true, {0, 2, 12}},
                      StopCase{"cancelIn1", 1, true, {0, 2, 1, 12}},
                      StopCase{"cancelBefore5", 4, true, {0, 2, 1, 3, 4, 12}},
                      StopCase{"cancelIn5", 5, true, {0, 2, 1, 3, 4, 5, 12}},
                      StopCase{"cancelIn6", 6, true, {0, 2, 1, 3, 4, 5, 6, 12}},
                      StopCase{"cancelIn7", 7, true, {0, 2, 1, 3, 4, 5, 6, 7, 12}},
                      StopCase{"cancelIn8", 8, true, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 12}},
                      StopCase{"cancelInMedia", 9, true, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 12}},
                      StopCase{"cancelIn11", 11, true, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
                      StopCase{"errorIn0", 0, false, {0, 2, 1, 3, 4, 5, 12}},
                      StopCase{"errorIn5", 5, false, {0, 2, 1, 3, 4, 5, 12}},
                      StopCase{"errorIn6", 6, false, {0, 2, 1, 3, 4, 5, 6, 12}},
                      StopCase{"errorIn7", 7, false, {0, 2, 1, 3, 4, 5, 6, 7, 12}},
                      StopCase{"errorIn8", 8, false, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 12}},
                      StopCase{"errorInMedia", 9, false, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 12}},
                      StopCase{"errorIn11", 11, false, {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// With no window in the context the walk must neither fail nor stop: the cancel is set on a window
// the context no longer points to.
TEST_F(Walk, WithoutProgressWindowNoCancelIsSeen) {
  FcpExportContext& ctx = FcpExportContext::instance();
  ctx.progress = nullptr;
  probe_.onPhase = [&](int phase, FcpBaseExport*) {
    if (phase == 0) progress_->setCancelled(true);  // a window nobody asks
  };
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(walk(0), (Phases{0, 2, 1, 5, 7, 8, 11, 12}));
  EXPECT_EQ(ctx.aborted, 0);
  ctx.progress = progress_;
}

struct EstimateCase {
  const char* name;
  RecordingExport::Format format;
  int64_t bytes;
  int32_t firstError;
  const char* logged;
};

class WalkEstimate : public Walk, public ::testing::WithParamInterface<EstimateCase> {};

// The estimate is replaced at the end of phase 4 and judged before phase 5, so an OMF export that
// is too large stops with only the release still to run.
TEST_P(WalkEstimate, OmfSizeLimit) {
  const EstimateCase& c = GetParam();
  TestLog log;
  probe_.onPhase = [&](int phase, FcpBaseExport* w) {
    if (phase == 4) w->estimatedBytes = c.bytes;
  };
  Phases phases = walk(OptAudioMedia, c.format);
  EXPECT_EQ(FcpExportContext::instance().record.firstError, c.firstError);
  EXPECT_EQ(log.count(c.logged), 1) << log.text();
  if (c.firstError == 121) {
    EXPECT_EQ(phases, (Phases{0, 2, 1, 3, 4, 12}));
    // The walk returns the recorded error code, not the result of a phase.
    EXPECT_EQ(status_, 121);
  } else {
    EXPECT_EQ(phases.back(), 12);
    // Eleven phases is the full audio media walk: 0, 2, 1, 3, 4, 5, 7, 8, 9, 11, 12.
    EXPECT_EQ(phases.size(), 11u);
  }
}

// 0x7FF00000 is 2146435072 bytes, logged as 2.1464Gb or 2146.44Mb in decimal units. The limit
// itself is already too large, and one byte less passes although it prints the same megabytes.
INSTANTIATE_TEST_SUITE_P(
    Table, WalkEstimate,
    ::testing::Values(
        EstimateCase{"omfAtLimit", RecordingExport::Format::Omf, 0x7FF00000, 121, "** 2Gb file estimate exceeded 2.1464Gb\n"},
        EstimateCase{"omfBelow", RecordingExport::Format::Omf, 0x7FEFFFFF, 0, "   file est 2146.44Mb\n"},
        EstimateCase{"aafAtLimit", RecordingExport::Format::Aaf, 0x7FF00000, 0, "   file est 2146.44Mb\n"}),
    [](const ::testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

TEST_F(Walk, ProgressStagesAndDetailLines) {
  std::vector<uint16_t> bars;
  // One value is taken per phase, after the phase has done its work; OptVideo alone skips 3 and 4,
  // so the fourth value belongs to phase 5.
  probe_.onPhase = [&](int, FcpBaseExport*) { bars.push_back(progress_->barValue()); };
  walk(OptVideo);
  // Before phases 0, 2, 1: 0; then stage 2 at 25, 50, 75 and 100 per cent
  // of its weight 5, after stage 1's 5.
  ASSERT_GE(bars.size(), 4u);
  EXPECT_EQ(bars[0], 0);
  EXPECT_EQ(bars[1], 6);   // 5 + 1.25
  // The bar truncates: 7.5 shows as 7, not 8.
  EXPECT_EQ(bars[2], 7);   // 5 + 2.5
  // After phase 5 the sequence, a clip, has taken one of its six progress
  // steps: stage 4 at trunc(100 / 6 + 0.5) = 17 per cent of its weight 90.
  EXPECT_EQ(bars[3], 25);  // 5 + 5 + 15.3
}

struct FinishCase {
  const char* name;
  bool aborted;
  int32_t firstError;
  bool sourceClip;
  bool committed;  // the new output took the old one's place
  // Compared as a whole word, so an unexpected extra warning bit fails the case too.
  uint32_t warnings;
};

class Finish : public Walk, public ::testing::WithParamInterface<FinishCase> {};

// Old and new output hold different text, so reading the target afterwards tells which one
// survived.
TEST_P(Finish, EndOfExportChecks) {
  const FinishCase& c = GetParam();
  TempHome home;
  std::string path = home.file("out.aaf");
  TempHome::writeFile(path, "old");
  DFile output(path.c_str(), PathKindPosix);
  FcpExportContext& ctx = FcpExportContext::instance();
  // The new output, written beside the old one as the writers write it.
  PartFile* part = ctx.outputs.create(path);
  ASSERT_NE(part, nullptr);
  // Copied now because FinishExport empties the list of outputs and the pointer is not used after
  // that.
  std::string partPath = part->path();
  TempHome::writeFile(partPath, "new");
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Omf, &ctx, nullptr, 0);
  ctx.aborted = c.aborted ? 1 : 0;
  ctx.record.firstError = c.firstError;
  if (c.sourceClip) writer.countSourceClip();
  writer.FinishExport(&ctx, &output);
  // A cancelled or failed export leaves the old file as it was.
  EXPECT_EQ(TempHome::readFile(path), c.committed ? "new" : "old");
  // The part file must be gone either way, whether it took the target's place or was dropped.
  EXPECT_FALSE(TempHome::exists(partPath));
  EXPECT_EQ(ctx.outputs.size(), 0u);
  EXPECT_EQ(ctx.record.warnings, c.warnings);
  EXPECT_EQ(ctx.record.firstError, c.firstError);
  EXPECT_EQ(progress_->barValue(), 100);  // stage 4 at 100 per cent
  // The cancel is tested first because cancelledBeatsError sets both and must log the abort line.
  if (c.aborted) {
    EXPECT_EQ(log.count("** user abort; rm '"), 1);
  } else if (c.firstError) {
    EXPECT_EQ(log.count("** fatal err 999; rm '"), 1);
  }
}

// A cancel raises warning 0x1 and an error raises none. An export without source clips is still
// committed and only gets warning 0x400.
INSTANTIATE_TEST_SUITE_P(Table, Finish,
                         ::testing::Values(FinishCase{"cancelled", true, 0, true, false, 0x1},
                                           FinishCase{"cancelledBeatsError", true, 999, true, false, 0x1},
                                           FinishCase{"error", false, 999, true, false, 0},
                                           FinishCase{"empty", false, 0, false, true, 0x400},
                                           FinishCase{"written", false, 0, true, true, 0}),
                         [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

struct RateCase {
  double projectRate;
  int32_t timebase;
  bool warns;
};

class FinishEditRate : public Walk, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FinishEditRate, AafProjectRate) {
  FcpExportContext& ctx = FcpExportContext::instance();
  FcpPreferences prefs("");
  FcpProjectInfo project;
  project.name = "test";
  project.editRate = GetParam().projectRate;
  prefs.setCurrentProjectInfo(project);
  ctx.preferences = &prefs;
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf, &ctx, nullptr, 0);
  writer.sequenceTimebase = GetParam().timebase;
  // Without a counted clip the empty-export warning would join the word compared below.
  writer.countSourceClip();
  writer.FinishExport(&ctx, nullptr);
  EXPECT_EQ(ctx.record.warnings, GetParam().warns ? 0x10000000u : 0u);
  EXPECT_EQ(log.count("** edit rate "), GetParam().warns ? 1 : 0);
  // The preferences are local to the test, so the context must let go of them before they are
  // destroyed.
  ctx.preferences = nullptr;
}

// Fractional project rates match their nearest whole timebase, 29.97 with 30 and 23.976 with 24. A
// project rate of 0 is not compared, so it gives no warning against 25.
INSTANTIATE_TEST_SUITE_P(Table, FinishEditRate,
                         ::testing::Values(RateCase{29.97, 30, false}, RateCase{25.0, 25, false},
                                           RateCase{23.976, 24, false}, RateCase{59.94, 60, false},
                                           RateCase{25.0, 30, true}, RateCase{30.0, 25, true},
                                           RateCase{0.0, 25, false}));

// Both exports write to the same record, so the single check at the end covers the two. The OMF
// part uses 30 against 25, a pair that does warn for AAF in the table above.
TEST_F(Walk, NoEditRateCheckForOmfOrWithoutProject) {
  FcpExportContext& ctx = FcpExportContext::instance();
  FcpPreferences prefs("");
  ctx.preferences = &prefs;  // no project type chosen
  RecordingExport aaf(RecordingExport::Format::Aaf, &ctx, nullptr, 0);
  aaf.sequenceTimebase = 25;
  aaf.countSourceClip();
  aaf.FinishExport(&ctx, nullptr);
  FcpProjectInfo project;
  project.editRate = 30.0;
  prefs.setCurrentProjectInfo(project);
  RecordingExport omf(RecordingExport::Format::Omf, &ctx, nullptr, 0);
  omf.sequenceTimebase = 25;
  omf.countSourceClip();
  omf.FinishExport(&ctx, nullptr);
  EXPECT_EQ(ctx.record.warnings, 0u);
  ctx.preferences = nullptr;
}

}  // namespace
