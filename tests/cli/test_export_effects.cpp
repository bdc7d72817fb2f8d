// Effects as a user's export writes them, read back by the independent
// readers: one transition of every group of the SMPTE wipe table, and the
// effects of real sequences (flops, crops, motion blurs, forced dissolves,
// speed changes, freeze frames, the gain of a disabled clip) in the
// edit-protocol and Avid-compatible modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

using aaftest::count;
using aaftest::linesWith;
using aaftest::quote;
using aaftest::run;
using aaftest::tool;

struct Exported {
  int status = -1;
  std::string output;
  std::string effects;      // aafcheck.py effects
  std::string transitions;  // aafcheck.py transitions
  std::string events;       // the event log's rows
};

// Runs "vantrel export XML -o OUTPUT --quiet --defaults FLAGS..." in this
// process; its exit status.
int exportWith(const std::string& xml, const std::string& output, const std::vector<std::string>& flags) {
  std::vector<std::string> args = {"export", xml, "-o", output, "--quiet", "--defaults"};
  args.insert(args.end(), flags.begin(), flags.end());
  VantrelCliOptions options;
  options.installSignalHandler = false;
  std::fflush(stderr);
  int status = vantrelMain(args, options);
  clearInterrupt();
  resetSettingsToDefaults();
  return status;
}

// Exports an xmeml file with the given flags and reads the result back.
Exported exportFile(TempHome& home, const std::string& xml, const std::string& name,
                    const std::vector<std::string>& flags) {
  Exported e;
  e.output = home.file(name + ".aaf");
  e.status = exportWith(xml, e.output, flags);
  int status = -1;
  e.effects = run(tool("aafcheck.py") + " effects " + quote(e.output), &status);
  EXPECT_EQ(status, 0) << name << "\n" << e.effects.substr(0, 3000);
  e.transitions = run(tool("aafcheck.py") + " transitions " + quote(e.output), &status);
  EXPECT_EQ(status, 0) << name << "\n" << e.transitions.substr(0, 3000);
  e.events = run(tool("html_rows.py") + " " + quote(home.file(name + ".html")), &status);
  EXPECT_EQ(status, 0) << e.events;
  return e;
}

std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

bool haveSamples() { return TempHome::exists(sample("fcp7-v5_helt-program_25.xml")); }

// The lines of text that hold every one of the words.
std::vector<std::string> linesWithAll(const std::string& text, const std::vector<std::string>& words) {
  std::vector<std::string> found;
  for (const std::string& line : linesWith(text, words.front())) {
    bool all = true;
    for (const std::string& w : words) all = all && line.find(w) != std::string::npos;
    if (all) found.push_back(line);
  }
  return found;
}

// One transition of each wipe group: each becomes a SMPTE Video Wipe with
// its wipe number and reverse flag (a one-byte Boolean), and the wipe of 30
// degrees a dissolve with one event.
TEST(CliExportEffects, EveryWipeGroupAsASmpteWipe) {
  TempHome home;
  Exported e = exportFile(home, std::string(VANTREL_FIXTURES) + "/xmeml/wipes.xml", "wipes", {"--effects", "protocol"});
  EXPECT_EQ(e.status, 0);
  struct Wipe {
    int number;
    const char* reverse;
  } wipes[] = {{1, "False"},   {42, "True"},  {42, "True"},   {23, "True"},   {46, "False"},
               {7, "False"},   {47, "True"},  {201, "True"},  {101, "False"}, {128, "False"},
               {121, "False"}, {63, "False"}, {74, "False"}};
  std::vector<std::string> made = linesWith(e.transitions, "transition top ");
  ASSERT_EQ(made.size(), 14u) << e.transitions;
  for (size_t i = 0; i < 13; ++i) {
    std::string want = "op='SMPTE Video Wipe' Level=[0/1:0/1 1/1:1/1] SMPTEWipeNumber=" +
                       std::to_string(wipes[i].number) + " Reverse=" + wipes[i].reverse;
    EXPECT_NE(made[i].find(want), std::string::npos) << i << ": " << made[i];
  }
  EXPECT_NE(made[13].find("op='Video Dissolve' Level=[0/1:0/1 1/1:1/1]"), std::string::npos) << made[13];
  EXPECT_EQ(made[13].find("SMPTEWipeNumber"), std::string::npos) << made[13];
  EXPECT_EQ(count(e.events, "Transition converted to a dissolve."), 1) << e.events;
  // The operation and parameter definitions as the file holds them; the
  // reader refuses a Boolean of any other size than one byte.
  int status = -1;
  std::string dump = aaftest::dump(e.output, &status);
  EXPECT_EQ(status, 0) << dump.substr(0, 2000);
  EXPECT_EQ(count(dump, "Operation: -> 0c3bea44-fc05-11d2-8a29-0050040ef7d2 (SMPTE Video Wipe)"), 13);
  EXPECT_EQ(count(dump, "Definition: 9c894ba0-2277-11d3-8a4c-0050040ef7d2 (ParameterDef_SMPTEReverse)\n"
                        "                          Value: Boolean True (1)"),
            5)
      << dump.substr(0, 4000);
  EXPECT_EQ(count(dump, "Value: aafInt32 201"), 1);
}

// A whole programme in the edit-protocol mode: its flop filters, a crop of
// two edges (its feather is not the protocol's), the one motion blur that
// is on, the transitions no row names, and speed changes backwards and
// faster than normal.
TEST(CliExportEffects, AProgrammeInTheEditProtocolMode) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  Exported e = exportFile(home, sample("fcp7-v5_helt-program_25.xml"), "helt", {"--effects", "protocol"});
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(count(e.effects, " op='Video Flop' "), 7) << e.effects.substr(0, 3000);
  EXPECT_EQ(count(e.effects, " op='Video Flip"), 0);
  int status = -1;
  std::string dump = aaftest::dump(e.output, &status);
  EXPECT_EQ(count(dump, "Operation: -> f1db0f34-8d64-11d3-80df-006008143e6f (Video Flop)"), 7);
  // "DYR10516_01 6": right 89 and top 55 percent as -1..1 edges, nothing else.
  std::vector<std::string> crops = linesWith(e.effects, "op='Video Crop' length=12 inputs=[Sequence(SourceClip(12))]");
  ASSERT_EQ(crops.size(), 1u) << e.effects.substr(0, 3000);
  const std::string edges = " CropTop=1/10 CropRight=-78/100";
  EXPECT_EQ(crops[0].rfind(edges), crops[0].size() - edges.size()) << crops[0];
  for (const std::string& line : linesWith(e.effects, "op='Video Crop'")) {
    EXPECT_EQ(line.find("Feather"), std::string::npos) << line;
  }
  // The motion blur that is on is reported once, at its clip; the others
  // are off and silent.
  std::vector<std::string> blurs = linesWith(e.events, "Motionblur");
  ASSERT_EQ(blurs.size(), 1u) << e.events;
  EXPECT_EQ(blurs[0].find("00:05:38:07 | 8457 | V1 | "), 0u) << blurs[0];
  // Twelve transitions of an unknown category without a wipe code are
  // forced to dissolves, each reported once.
  EXPECT_EQ(count(e.events, "Transition converted to a dissolve."), 12) << e.events;
  // "AA1474_01 " plays backwards at normal speed; "AA1430_01 " at 150 %
  // plays 161 frames of its clip over its 107.
  EXPECT_EQ(linesWithAll(e.effects, {"op='Video Speed Control' length=37 inputs=[Sequence(SourceClip(37))]",
                                     "Speed Ratio=-1/1"})
                .size(),
            1u)
      << e.effects.substr(0, 3000);
  EXPECT_EQ(linesWith(e.effects, "op='Video Speed Control' length=107 inputs=[Sequence(SourceClip(161))]").size(), 1u);
}

// The same programme in the Avid-compatible mode: every speed change is the
// Avid effect, with its input and output formats.
TEST(CliExportEffects, AProgrammeInTheAvidCompatibleMode) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  Exported e = exportFile(home, sample("fcp7-v5_helt-program_25.xml"), "helt-avid", {"--effects", "avid"});
  EXPECT_EQ(e.status, 0);
  std::vector<std::string> speeds = linesWith(e.effects, "op='Video Speed Control'");
  EXPECT_GE(speeds.size(), 30u) << e.effects.substr(0, 3000);
  for (const std::string& line : speeds) {
    EXPECT_NE(line.find(" AvidMotionInputFormat=2"), std::string::npos) << line;
    EXPECT_NE(line.find(" AvidMotionOutputFormat=2"), std::string::npos) << line;
  }
  EXPECT_EQ(linesWith(e.effects, "op='Video Speed Control' length=107 inputs=[Sequence(SourceClip(161))]").size(), 1u);
}

// A collapsed sub-clip's freeze frame: a Video Repeat of its one frame, with
// its phase in the Avid-compatible mode and without it in the edit
// protocol; the
// "Flashframe" transitions forced to dissolves; distorts at their defaults
// reported nowhere.
TEST(CliExportEffects, FreezeFramesAndForcedDissolves) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  struct Run {
    const char* mode;
    const char* repeat;
  } runs[] = {{"protocol", "op='Video Repeat' length=76 inputs=[Sequence(SourceClip(1))]\n"},
              {"avid", "op='Video Repeat' length=76 inputs=[Sequence(SourceClip(1))] PhaseOffset=0/1\n"}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.mode);
    TempHome home;
    Exported e = exportFile(home, sample("fcp7-v1_elsker_25.xml"), std::string("elsker-") + r.mode,
                            {"--effects", r.mode});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(count(e.effects, r.repeat), 1) << e.effects.substr(0, 3000);
    EXPECT_EQ(count(e.events, "Flashframe"), 6) << e.events;
    EXPECT_EQ(count(e.events, "Transition converted to a dissolve. Flashframe"), 6) << e.events;
    EXPECT_EQ(count(e.events, "Deformation"), 0) << e.events;
    EXPECT_EQ(count(e.events, "Distort"), 0) << e.events;
  }
}

// A disabled clip with processed media is muted through its gain: the
// multiplier 0, and the event.
TEST(CliExportEffects, TheGainOfADisabledClipIsSilence) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  Exported e = exportFile(home, sample("premiere-v4_disabled-clip_25.xml"), "disabled",
                          {"--effects", "protocol", "--audio-media", "create", "--audio-file", "wave"});
  EXPECT_EQ(e.status, 0);
  std::vector<std::string> gains = linesWith(e.effects, "op='Mono Audio Gain'");
  ASSERT_EQ(gains.size(), 2u) << e.effects;
  for (const std::string& line : gains) EXPECT_NE(line.find(" Amplitude multiplier=0/1"), std::string::npos) << line;
  EXPECT_EQ(count(e.events, "An audio level below the lowest that can be exported was raised to it."), 2)
      << e.events;
}

// A nest used only from audio tracks (both channels of "brekktester 2"),
// in the edit-protocol mode: each use is a source clip into a slot of the
// nest's composition that exists, and through it the reversed 20 % remap
// of its clip plays at speed -5 over ten source frames.
TEST(CliExportEffects, AnAudioOnlyNestPlaysThroughItsComposition) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  Exported e = exportFile(home, sample("fcp7-v1_elsker_25.xml"), "elsker-nest", {"--effects", "protocol"});
  EXPECT_EQ(e.status, 0);
  int status = -1;
  std::string edits = run(tool("aafcheck.py") + " edits " + quote(e.output), &status);
  EXPECT_EQ(status, 0) << edits;
  EXPECT_EQ(count(edits, " missing\n"), 0) << edits;
  const std::string clip = "clip 'BUBBLESWA\xe2\x80\xa6TENSITYSI60103801.WAV' slot=";
  for (const char* line : {"edit 3 0 161 nest 'brekktester 2' slot=3 start=0\n",
                           "edit 3/3 8 48 op 'Video Speed Control'\n",
                           "edit 4/in.1 0 161 nest 'brekktester 2' slot=4 start=0\n",
                           "edit 4/in.1/4/in.1 8 48 op 'Video Speed Control'\n"}) {
    EXPECT_EQ(count(edits, line), 1) << line << edits;
  }
  EXPECT_EQ(count(edits, "edit 3/3/in.1 8 10 " + clip + "2 start=63\n"), 1) << edits;
  EXPECT_EQ(count(edits, "edit 4/in.1/4/in.1/in.1 8 10 " + clip + "3 start=63\n"), 1) << edits;
  EXPECT_EQ(linesWithAll(e.effects, {"effect nested 3 depth=0 op='Video Speed Control' length=48 "
                                     "inputs=[Sequence(SourceClip(10))]",
                                     "Speed Ratio=-5/1"})
                .size(),
            1u)
      << e.effects.substr(0, 3000);
  EXPECT_EQ(linesWithAll(e.effects, {"effect nested 4 depth=1 op='Video Speed Control' length=48 "
                                     "inputs=[Sequence(SourceClip(10))]",
                                     "Speed Ratio=-5/1"})
                .size(),
            1u)
      << e.effects.substr(0, 3000);
}

// A "speed" of 0.25 is read as per cent, as every speed is: 400 record
// frames per source frame, the clip's one frame held.
TEST(CliExportEffects, ASpeedGivenAsAFraction) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  Exported e = exportFile(home, sample("hiero-v5_timeremap_24.xml"), "hiero", {"--effects", "protocol"});
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(linesWithAll(e.effects, {"op='Video Speed Control' length=239 inputs=[Sequence(SourceClip(1))]",
                                     "Speed Ratio=400/1"})
                .size(),
            1u)
      << e.effects;
}

}  // namespace

namespace {

struct OmfExported {
  int status = -1;
  std::string effects;      // omfcheck.py effects
  std::string transitions;  // omfcheck.py transitions
  std::string tree;         // omfdump.py
  std::string events;
};

OmfExported exportOmf(TempHome& home, const std::string& xml, const std::string& name,
                      const std::vector<std::string>& flags = {}) {
  OmfExported e;
  std::string output = home.file(name + ".omf");
  std::vector<std::string> all = {"--format", "omf"};
  all.insert(all.end(), flags.begin(), flags.end());
  e.status = exportWith(xml, output, all);
  int status = -1;
  e.effects = run(tool("omfcheck.py") + " effects " + quote(output), &status);
  EXPECT_EQ(status, 0) << name << "\n" << e.effects.substr(0, 3000);
  e.transitions = run(tool("omfcheck.py") + " transitions " + quote(output), &status);
  EXPECT_EQ(status, 0) << name << "\n" << e.transitions.substr(0, 3000);
  e.tree = run(tool("omfdump.py") + " " + quote(output), &status);
  EXPECT_EQ(status, 0) << name << "\n" << e.tree.substr(0, 3000);
  e.events = run(tool("html_rows.py") + " " + quote(home.file(name + ".html")), &status);
  return e;
}

// The same files exported to OMF, read back by the independent OMF reader:
// OMF's own parameter ids, the Reverse of a wipe only where it is set, no
// motion effects (each dropped one reported once).
TEST(CliExportEffects, TheSameFilesToOmf) {
  if (!haveSamples()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  TempHome home;
  {
    OmfExported e = exportOmf(home, std::string(VANTREL_FIXTURES) + "/xmeml/wipes.xml", "wipes");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(count(e.transitions, "effect='omfi:effect:SMPTEVideoWipe'"), 13) << e.transitions;
    EXPECT_EQ(count(e.transitions, "effect='omfi:effect:SimpleVideoDissolve'"), 1) << e.transitions;
    // The reverse flag is written for the five wipes that reverse.
    EXPECT_EQ(count(e.tree, "OMFI:ESLT:ArgID (omfi:ArgIDType) = 2\n"), 5);
    EXPECT_EQ(count(e.tree, "OMFI:ESLT:ArgID (omfi:ArgIDType) = 1\n"), 13);
  }
  {
    OmfExported e = exportOmf(home, sample("fcp7-v4_mark-p_2997df.xml"), "mark-p");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(count(e.transitions, "effect='omfi:effect:SimpleVideoDissolve'"), 2) << e.transitions;
    EXPECT_EQ(count(e.transitions, "effect='omfi:effect:SimpleMonoAudioDissolve'"), 4) << e.transitions;
    // The pan of 1 on the second channel of the stereo file; -1 on the first
    // and the levels of 1 are not written.
    std::vector<std::string> effects = linesWith(e.effects, "effect top ");
    ASSERT_EQ(effects.size(), 1u) << e.effects;
    EXPECT_NE(effects[0].find("effect='omfi:effect:MonoAudioPan' length=44275 args=[-1:SREF(44275)] 1=1/1"),
              std::string::npos)
        << effects[0];
  }
  {
    OmfExported e = exportOmf(home, sample("premiere-v4_fade-in-out_25.xml"), "fade");
    EXPECT_EQ(count(e.effects, "effect='omfi:effect:MonoAudioGain' length=3000 args=[-1:SREF(3000)] "
                               "1=[0/3000:0/1 1498/3000:99763/100000 2989/3000:0/1]\n"),
              2)
        << e.effects;
  }
  {
    OmfExported e = exportOmf(home, sample("fcp7-v5_helt-program_25.xml"), "helt");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(count(e.effects, "effect='omfi:effect:FCP"), 0) << "no motion effects in OMF";
    EXPECT_EQ(count(e.events, "Flop Perspective"), 7) << e.events;
    EXPECT_EQ(linesWithAll(e.effects, {"effect='omfi:effect:VideoSpeedControl' length=107 args=[-1:SCLP(161)]",
                                       " 2=0/1"})
                  .size(),
              1u)
        << e.effects.substr(0, 3000);
    EXPECT_EQ(linesWith(e.effects, "effect='omfi:effect:VideoSpeedControl' length=37 args=[-1:SCLP(37)] 1=-1/1 2=0/1")
                  .size(),
              1u);
    EXPECT_EQ(count(e.events, "Transition converted to a dissolve."), 12) << e.events;
  }
  {
    // The freeze frame holds one frame, its phase on id 1.
    OmfExported e = exportOmf(home, sample("fcp7-v1_elsker_25.xml"), "elsker");
    EXPECT_EQ(count(e.effects, "effect='omfi:effect:VideoRepeat' length=76 args=[-1:SCLP(1)] 1=0/1\n"), 1)
        << e.effects.substr(0, 3000);
    EXPECT_EQ(count(e.events, "Transition converted to a dissolve. Flashframe"), 6) << e.events;
  }
  {
    OmfExported e = exportOmf(home, sample("premiere-v4_disabled-clip_25.xml"), "disabled",
                              {"--omf-mode", "daw", "--audio-media", "create", "--audio-file", "wave"});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(count(e.effects, "effect='omfi:effect:MonoAudioGain' length=3000 args=[-1:SREF(3000)] 1=0/1\n"), 2)
        << e.effects;
  }
  {
    OmfExported e = exportOmf(home, sample("hiero-v5_timeremap_24.xml"), "hiero");
    EXPECT_EQ(count(e.effects, "effect='omfi:effect:VideoSpeedControl' length=239 args=[-1:SCLP(1)] 1=400/1 2=0/1\n"),
              1)
        << e.effects;
  }
}

}  // namespace
