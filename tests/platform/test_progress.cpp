/*
 * Checks progress windows from the stage arithmetic up to the text drawn on a terminal. Stage,
 * detail, status and second-bar calls change a bar's state, and the chosen display mode decides
 * what is written from it: nothing, plain lines or a redrawn block of two lines. The display mode
 * and the interrupt flag belong to the process and not to a bar, so tests that use them set them
 * up and put them back. A bar is opened before its steps and closed afterwards, and the closing
 * itself may draw a last time or clear the block.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/progress/Progress2Bars.h"
#include "platform/progress/ProgressDisplay.h"
#include "platform/progress/ProgressInterrupt.h"
#include "platform/progress/TerminalProgressRenderer.h"

namespace {

// The shares of the stages 1, 2, 4 and 8, which are bits and not indexes. They add up to 100, and
// the last stage adds nothing to the bar.
const int32_t kWeights[4] = {5, 5, 90, 0};

struct StageCase {
  uint32_t stage;
  float percent;
  bool moves;
  uint16_t bar;
};

// The bar is the sum of the earlier stages' weights plus the current stage's share, with the
// fraction cut off. Stage 4 at 50 gives 5 + 5 + 45 = 55, and stage 2 at 25 gives 5 + 1.25, shown
// as 6.
TEST(ProgressStages, WeightedBar) {
  const StageCase cases[] = {
      {4, 50, true, 55}, {8, 0, true, 100}, {8, 77, true, 100}, {2, 100, true, 10}, {1, 100, true, 5},
      {2, 25, true, 6},  {4, 100, true, 100}, {1, -200, false, 100},  // negative: refused, the bar stays
  };
  Progress2Bars bar("", kWeights, 15);
  bar.open("t", false);
  for (const StageCase& c : cases) {
    // The result tells whether the call was accepted, not whether the bar moved: stage 8 at 77
    // returns true though the bar is at 100 already.
    EXPECT_EQ(bar.setStageProgress(c.stage, c.percent), c.moves) << c.stage << " " << c.percent;
    EXPECT_EQ(bar.barValue(), c.bar) << c.stage << " " << c.percent;
  }
  // A stage outside the mask changes nothing.
  EXPECT_EQ(bar.setStageMask(3), 15u);
  EXPECT_FALSE(bar.setStageProgress(4, 10));
  EXPECT_EQ(bar.barValue(), 100);
  EXPECT_EQ(bar.getStageMask(), 3u);
}

TEST(ProgressStages, ResourceVariantHasNoDialog) {
  // The base class used directly has no window to show. Calls report false, yet the weighted value
  // is still computed.
  ProgressBar bar(kWeights, 15);
  EXPECT_FALSE(bar.open("t", true));
  EXPECT_FALSE(bar.setStageProgress(4, 50));  // the value is kept, nothing is shown
  EXPECT_EQ(bar.barValue(), 55);
  EXPECT_FALSE(bar.setSecondValue(3));
  EXPECT_FALSE(bar.isCancelled());
}

TEST(ProgressTexts, DetailFormatsCutsAndTitles) {
  Progress2Bars bar("", kWeights, 15);
  bar.open("Title", false);
  bar.setDetailF("Writing the %s composition...", "AAF", false);
  EXPECT_STREQ(bar.detailText(), "Writing the AAF composition...");
  bar.setDetailF("100% done", "ignored", false);  // no "%s": the argument is not used
  EXPECT_STREQ(bar.detailText(), "100% done");
  bar.setDetailF("%s", nullptr, false);
  EXPECT_STREQ(bar.detailText(), "");
  std::string longText = std::string(126, 'a') + "\xC3\xA9" + "bbb";
  bar.setDetail(longText.c_str(), false);
  // The text is 126 + 2 + 3 bytes long and the limit is 127. The cut falls inside the two-byte
  // character, so it moves back to 126.
  EXPECT_EQ(std::string(bar.detailText()), std::string(126, 'a'));  // 127 bytes would split the "é"
  bar.setStatus("clip", false);
  EXPECT_EQ(bar.cachedStatus(), "clip");
  std::string longStatus = std::string(254, 's') + "\xC3\xA9";
  bar.setStatus(longStatus.c_str(), false);
  EXPECT_EQ(bar.cachedStatus(), std::string(254, 's'));  // 255 bytes would split the "é"
  bar.setStatus("clip", false);
  char title[256];
  EXPECT_EQ(bar.getTitle(title), 5);
  EXPECT_STREQ(title, "Title");
  bar.setTitle(std::string(300, 't').c_str());
  // The title is cut to 255 bytes, which together with the terminator just fills the caller's
  // buffer of 256.
  EXPECT_EQ(bar.getTitle(title), 255);
}

TEST(ProgressSecondBar, UnchangedValueAndClamp) {
  Progress2Bars bar("", kWeights, 15);
  bar.open("t", false);
  EXPECT_TRUE(bar.setSecondValue(40));
  EXPECT_FALSE(bar.setSecondValue(40));
  EXPECT_TRUE(bar.setSecondValue(250));  // a runner counting past its end
  EXPECT_EQ(bar.secondValue(), 100u);
  // 101 is limited to 100 before it is compared with the present value, so nothing changes and the
  // call returns false.
  EXPECT_FALSE(bar.setSecondValue(101));
  EXPECT_EQ(bar.windowState()->second, 100u);
}

TEST(ProgressCancel, InterruptCancelsAtTheNextPumpAndOpenClears) {
  // The interrupt flag outlives any single bar, so a request left by an earlier test would cancel
  // this one at its first pump.
  clearInterrupt();
  Progress2Bars bar("", kWeights, 15);
  bar.open("t", false);
  EXPECT_FALSE(bar.checkCancel());
  requestInterrupt();
  EXPECT_FALSE(bar.isCancelled());  // not yet pumped
  EXPECT_TRUE(bar.checkCancel());
  EXPECT_TRUE(bar.isCancelled());
  // The flag has to go before the bar is opened again. Otherwise the next pump would cancel the
  // new window as well.
  clearInterrupt();
  bar.close();
  bar.open("t", false);
  EXPECT_FALSE(bar.isCancelled());
  bar.setCancelled(true);
  EXPECT_TRUE(bar.isCancelled());
  bar.close();
  EXPECT_FALSE(bar.hasWindow());
  EXPECT_EQ(bar.idle(true, false), 1);  // without a window: nothing to pump
}

TEST(ProgressInterrupt, SecondInterruptEndsTheProcess) {
  // The statement runs in a child process, because it must end. Exit code 3 means the first signal
  // was not recorded and 4 that the second one didn't end the process; the expected 130 is the
  // usual 128 plus SIGINT's number 2. The last argument must match the child's error output.
  EXPECT_EXIT(
      {
        installInterruptHandler();
        raise(SIGINT);
        if (!interruptRequested()) std::exit(3);
        raise(SIGINT);
        std::exit(4);
      },
      ::testing::ExitedWithCode(130), "stopped");
}

// Runs the steps on an open bar in the given mode and returns everything that was drawn, including
// what close() adds.
std::string render(ProgressDisplayMode mode, const std::function<void(Progress2Bars&)>& steps) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  setProgressDisplay(mode, out, 0.0);
  {
    Progress2Bars bar("", kWeights, 15);
    bar.open("Exporting", true);
    steps(bar);
    bar.close();
  }
  // The display must let go of the stream before it is closed. The memory stream's buffer and size
  // are final only after fclose, and the buffer then belongs to this function.
  setProgressDisplay(ProgressDisplayMode::Quiet);
  std::fclose(out);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

TEST(ProgressDisplay, PlainLinesOnlyWhenTextsChange) {
  // The two stage calls print nothing of their own. Their effect shows in the next line with a new
  // text: 5 + 2.5 is cut to 7. The repeated detail adds no line.
  std::string out = render(ProgressDisplayMode::Plain, [](Progress2Bars& bar) {
    bar.setDetail("Retrieving the sequence...", true);
    bar.setStatus("cut.aaf", true);
    bar.setStageProgress(1, 100);
    bar.setStageProgress(2, 50);
    bar.setDetail("Creating the AAF mobs...", true);
    bar.setDetail("Creating the AAF mobs...", true);
  });
  EXPECT_EQ(out,
            "[  0%] Retrieving the sequence...\n"
            "[  0%] Retrieving the sequence... - cut.aaf\n"
            "[  7%] Creating the AAF mobs... - cut.aaf\n");
}

TEST(ProgressDisplay, QuietDrawsNothing) {
  EXPECT_EQ(render(ProgressDisplayMode::Quiet, [](Progress2Bars& bar) { bar.setDetail("x", true); }), "");
}

TEST(ProgressDisplay, TerminalRedrawsTwoLines) {
  std::string out = render(ProgressDisplayMode::Terminal, [](Progress2Bars& bar) {
    bar.setDetail("Writing media...", true);
    bar.setStageProgress(4, 50);
    bar.setSecondValue(40);
  });
  // Every frame: back up over the two lines drawn before, then both anew.
  EXPECT_NE(out.find("\r\033[2A"), std::string::npos);
  // Within a frame only the first line starts with a carriage return before the erase code, so the
  // last match is the start of the newest frame. At 55 percent 11 of 20 cells are filled, and at
  // 40 percent 4 of 10.
  size_t last = out.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos);
  std::string frame = out.substr(last);
  EXPECT_EQ(frame, "\r\033[K 55% [###########.........] Writing media...\n\033[K     [####......]  40%\n");
}

TEST(ProgressDisplay, TheLastDrawingShowsWhereTheExportEnded) {
  auto steps = [](Progress2Bars& bar) {
    bar.setDetail("Writing the AAF composition...", true);
    bar.setStatus("Harbour", true);
    bar.setStageProgress(4, 60);
    bar.setStageProgress(4, 100);  // the texts stay: no plain line of its own
  };
  std::string plain = render(ProgressDisplayMode::Plain, steps);
  // Takes the last line. If there is just one, rfind gives npos, npos + 1 wraps to 0 and the whole
  // text is compared.
  EXPECT_EQ(plain.substr(plain.rfind("\n[") + 1), "[100%] Writing the AAF composition... - Harbour\n") << plain;
  std::string terminal = render(ProgressDisplayMode::Terminal, steps);
  std::string frame = terminal.substr(terminal.rfind("\r\033[K"));
  // No media moved the second bar: it is not drawn.
  EXPECT_EQ(frame, "\r\033[K100% [####################] Writing the AAF composition...\n\033[K      Harbour\n");
  // After close() no drawn lines are counted any more, so later output won't be overwritten by a
  // move upwards.
  EXPECT_EQ(terminalProgressLines(), 0);
}

TEST(ProgressDisplay, ACancelledWindowIsClearedAway) {
  auto steps = [](Progress2Bars& bar) {
    bar.setDetail("Writing video tracks...", true);
    bar.setCancelled(true);
  };
  std::string terminal = render(ProgressDisplayMode::Terminal, steps);
  // The last eight bytes are the carriage return, the move up over two lines and the erase to the
  // end of the screen. Plain output can't be taken back, so there a cancelled bar just adds no
  // closing line.
  EXPECT_EQ(terminal.substr(terminal.size() - 8), "\r\033[2A\033[J") << terminal;
  std::string plain = render(ProgressDisplayMode::Plain, steps);
  EXPECT_EQ(plain, "[  0%] Writing video tracks...\n");
}

TEST(ProgressDisplay, LinesFitTheTerminal) {
  // A width of 0 means no limit. The percentage, the bar and the spaces take 28 columns, so a
  // width of 30 leaves two for the text, "d" and "é". Columns are counted by character: the "é"
  // takes one column though it has two bytes.
  ProgressWindowState s;
  s.bar = 55;
  s.detail = "d\xC3\xA9tail";
  EXPECT_EQ(TerminalProgressRenderer::barLine(s, 0), " 55% [###########.........] d\xC3\xA9tail");
  EXPECT_EQ(TerminalProgressRenderer::barLine(s, 30), " 55% [###########.........] d\xC3\xA9");
  EXPECT_EQ(TerminalProgressRenderer::barLine(s, 29), " 55% [###########.........] d");
  EXPECT_EQ(TerminalProgressRenderer::fitColumns("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2), "\xE2\x82\xAC\xE2\x82\xAC");
  s.status = "clip";
  EXPECT_EQ(TerminalProgressRenderer::statusLine(s, 0), "      clip");
  s.hasSecondBar = true;
  // A value above 100 set directly in the state, past the limit in setSecondValue, is still drawn
  // as a full bar.
  s.second = 130;
  EXPECT_EQ(TerminalProgressRenderer::statusLine(s, 0), "     [##########] 100% clip");
}

}  // namespace
