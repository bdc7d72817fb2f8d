/*
 * Checks the event log that is written as an HTML page and the macro expansion that fills in the
 * page's template. Events are posted to an FcpxEventLog, write turns them into table rows, and the
 * page is compared with a stored copy and, through an external parser, as plain rows. The second
 * half drives the macro classes directly, one line at a time, including lines near the size limit.
 * The clock, time zone, language and resource strings belong to the process, so the fixtures fix
 * those they need before a test. Diagnostics go to a stream of their own and are read back as
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <ctime>

#include "platform/BundleStrings.h"
#include "share/DFile.h"
#include "share/FcpEventLogMacroExpand.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "tests/support/FakeEventLogObject.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

// 17 Dec 2026 12:35:25 UTC.
const time_t kFixedClock = 1797510925;

class EventLogTest : public ::testing::Test {
 protected:
  // The language variables are cleared before the strings are loaded, so the texts do not depend
  // on the machine's language. The time zone and the clock are fixed because the page contains the
  // date. If the strings fail to load, the assertion keeps the test body from running.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    unsetenv("VANTREL_RESOURCES");
    unsetenv("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    platformResetBundleStrings();
    ASSERT_TRUE(loadResourceStrings());
    BaseMacroExpand::setClock(kFixedClock);
    logPath_ = home_.file("diag.log");
    diag_ = openPlogStream(logPath_.c_str(), "w", false);
  }
  void TearDown() override {
    // Takes back the fixed time, which would otherwise stay in force for tests that run later.
    BaseMacroExpand::setClock(0);
    closePlog(diag_);
    destroyResourceStrings();
  }

  // An event log for the output "<home>/Out Folder/My <Seq>.html" of the
  // sequence "My <Seq> & $(DATE)".
  void start(FcpxEventLog& log) {
    // The log does not create missing folders, as the test with an output in "no/such" shows, so
    // the output's folder is made here.
    mkdir(home_.file("Out Folder").c_str(), 0755);
    output_ = DFile(home_.file("Out Folder/My <Seq>.html").c_str(), PathKindPosix);
    log.setLog(diag_);
    // The name holds markup and a macro on purpose: both must reach the page as visible text.
    log.init(output_, "My <Seq> & $(DATE)");
    log.setSummary("AAF, media embedded\nHandles: 2 seconds & more");
  }
  // The page with the temporary folder's path made neutral.
  std::string page() {
    std::string p = TempHome::readFile(home_.file("Out Folder/My <Seq>.html"));
    std::string from = home_.path();
    // Each search starts again at the beginning, so the loop ends only because "/HOME" does not
    // contain the temporary path.
    for (size_t at; (at = p.find(from)) != std::string::npos;) p.replace(at, from.size(), "/HOME");
    return p;
  }

  TempHome home_;
  std::string logPath_;
  FILE* diag_ = nullptr;
  DFile output_;
};

// Returns what the command prints. The status is written only if the command could be started, so
// the caller must give it a failing value beforehand. The output is read to its end before pclose,
// because a child that still has much to print would block on a full pipe.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// The table rows of the page as a browser's parser reads them
// (tests/tools/html_rows.py); the page must be well nested.
std::string rowsOf(const std::string& path) {
  // Stays -1 if the parser cannot be started, which then fails the check below.
  int status = -1;
  std::string rows =
      run(std::string("/usr/bin/python3 ") + VANTREL_TOOLS + "/html_rows.py '" + path + "'", &status);
  EXPECT_EQ(status, 0) << "the page is not well nested";
  return rows;
}

TEST_F(EventLogTest, PageWithoutEvents) {
  FcpxEventLog log("1.2.3");
  start(log);
  log.setMacroFile(output_);
  ASSERT_TRUE(log.write());
  EXPECT_EQ(log.eventCount(), 0);  // the "no events" row is not kept
  EXPECT_TRUE(matchesGolden(page(), "share/eventlog-empty.html"));
  // The parser's rows show what a reader sees: the header and one row whose first four cells are
  // empty.
  EXPECT_EQ(rowsOf(home_.file("Out Folder/My <Seq>.html")),
            "Timecode | Frame | Track | Clip | Event\n"
            " |  |  |  | No events: everything was exported as it is.\n");
  // The count is 0 although the page shows a row. The stream is still open here, so the line must
  // already have reached the file.
  EXPECT_EQ(TempHome::readLog(logPath_), "   elog: 'My <Seq>.html' 0 entries\n");
}

TEST_F(EventLogTest, PageWithEvents) {
  FcpxEventLog log("1.2.3");
  start(log);
  // The objects are linked through their parents, and the page's clip column is built from that
  // chain, as in "Main <Cut>:Nest:Clip & Co".
  FakeEventLogObject outer("Main <Cut>", EventLogObject::KindSequence, 0.0);
  FakeEventLogObject nested("Nest", EventLogObject::KindSequence, 1000.0, 0.0, &outer);
  FakeEventLogObject clip("Clip & Co", EventLogObject::KindClip, 1000.0, 10.0, &nested, "V2");
  FakeEventLogObject audio("Take 1", EventLogObject::KindClip, 0.0, 500.0, &outer, "A1");
  FakeEventLogObject gone("Deleted", EventLogObject::KindClip, 0.0, 20.0, &outer, "V1");

  postLogEvent(&log, 100.7, 2997, true, 312, &outer, nullptr);       // frame 100
  postLogMessage(&log, 50.0, 25, false, 324, "<X> & \"y\"");          // frame 50, escaped
  postLogEvent(&log, 100.0, 2997, true, 309, &outer, "second at 100");  // newest first
  postLogEvent(&log, 0.0, 2997, true, 311, &clip, "Glow");            // 10 + 1000
  postLogEvent(&log, 5.0, 2398, false, 316, &audio, " ");             // one blank: code 310
  postLogEvent(&log, 3.0, 30, false, 999, &nested, "unknown code");   // 3 + 1000, "noevents" text
  postLogEvent(&log, -5.0, 30, false, 345, nullptr, "negative time"); // clamped to 0
  postLogEvent(&log, 7.0, 30, false, 339, &gone, "forgotten");
  postLogEvent(&log, 8.0, 30, false, 340, &gone, "forgotten too");
  EXPECT_TRUE(forgetLogObject(&log, &gone));
  EXPECT_FALSE(forgetLogObject(&log, &gone));
  // Nine events were posted, and the two of the forgotten object went with a single call, which
  // leaves seven.
  EXPECT_EQ(log.eventCount(), 7);

  log.setMacroFile(output_);
  ASSERT_TRUE(log.write());
  const std::string first = page();
  EXPECT_TRUE(matchesGolden(first, "share/eventlog-events.html"));
  EXPECT_EQ(first.find("forgotten"), std::string::npos);
  const std::string rows = rowsOf(home_.file("Out Folder/My <Seq>.html"));
  // Frame 50 at 25 frames a second is exactly 2 seconds. The colons show that the event is not
  // drop-frame, and the message appears unescaped because the parser has decoded it.
  EXPECT_NE(rows.find("00:00:02:00 | 50 |  |  | The drop-frame setting differs from the sequence's. "
                      "<X> & \"y\"\n"),
            std::string::npos)
      << rows;
  // The event at 0 in the clip lands on 10 + 1000 = 1010. At 30 frames a second that is 33 * 30 +
  // 20, hence 33;20, and no numbers are dropped within the first minute.
  EXPECT_NE(rows.find("00;00;33;20 | 1010 | V2 | Main <Cut>:Nest:Clip & Co | "), std::string::npos)
      << rows;
  // Writing again shows the same positions: offsets are never added twice.
  ASSERT_TRUE(log.write());
  EXPECT_EQ(page(), first);
  log.clear();
  EXPECT_EQ(log.eventCount(), 0);
}

TEST_F(EventLogTest, EventsAndTheirRates) {
  FcpxEventLog log("1");
  // The frame is the time without its fraction, and fps is the whole rate. A large timebase counts
  // hundredths and is rounded up: 2398 gives 24 and 1001 gives 11, while 25 is taken as it is and
  // 0 becomes 30. Negative times and NaN give frame 0 and a huge time stops at 4294967295, since
  // converting such values straight to an unsigned integer is undefined.
  struct Case {
    double time;
    int timebase;
    uint32_t frame;
    uint32_t fps;
  } cases[] = {{12.9, 0, 12, 30},        {1.0, 2398, 1, 24},     {1.0, 2997, 1, 30},
               {1.0, 5994, 1, 60},       {1.0, 4795, 1, 48},     {1.0, 25, 1, 25},
               // Hundredths round up to the whole rate: 25.00 stays 25.
               {1.0, 2500, 1, 25},       {1.0, 5000, 1, 50},     {1.0, 2400, 1, 24},
               {1.0, 1001, 1, 11},
               {-3.0, 24, 0, 24},        {5e12, 60, 4294967295u, 60},
               {std::nan(""), 30, 0, 30}};
  for (const Case& c : cases) {
    // Leaves the event posted next as the only one, so getFirst returns the event of this row.
    log.clear();
    postLogMessage(&log, c.time, c.timebase, false, 339, nullptr);
    LogEvent* e = log.events().getFirst();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->frame, c.frame) << c.time;
    EXPECT_EQ(e->fps, c.fps) << c.timebase;
  }
  log.clear();
  // An event is new unless one with the same code and the same text is in the log. A null text and
  // an empty one count as equal, as the two checks of code 340 show.
  EXPECT_TRUE(isNewLogEvent(&log, 339, "a"));
  postLogMessage(&log, 1, 30, false, 339, "a");
  postLogMessage(&log, 1, 30, false, 340, nullptr);
  EXPECT_FALSE(isNewLogEvent(&log, 339, "a"));
  EXPECT_TRUE(isNewLogEvent(&log, 339, "b"));
  EXPECT_FALSE(isNewLogEvent(&log, 340, ""));
  EXPECT_FALSE(isNewLogEvent(&log, 340, nullptr));
  // Adding or removing an event code means changing this number too.
  EXPECT_EQ(eventCodeCount(), 29);
  // An unknown code gets the text of the "no events" row, not a null pointer.
  EXPECT_STREQ(log.messageText(12345), "No events: everything was exported as it is.");
  EXPECT_STREQ(log.categoryText(311), "<a href='#footnotes'>dropped effect</a>");
  EXPECT_STREQ(log.categoryText(312), "<a href='#footnotes'></a>");
}

TEST_F(EventLogTest, TemplateWithoutEndLineAndMissingFiles) {
  FcpxEventLog log("1");
  start(log);
  // Without an end line, everything after the body mark is the row, which is repeated for each
  // event.
  TempHome::writeFile(home_.file("t.html"), "head $(SEQUNAME)\n<!--BODY-->\nrow $(FRAMENUM)\n");
  log.setTemplate(DFile(home_.file("t.html").c_str(), PathKindPosix));
  // Posted in falling order so that the rows 10 and 20 on the page prove the sorting by frame.
  postLogMessage(&log, 20, 30, false, 339, nullptr);
  postLogMessage(&log, 10, 30, false, 339, nullptr);
  log.setMacroFile(output_);
  ASSERT_TRUE(log.write());
  // The "$" of the sequence name is written as "&#36;", so the name's $(DATE) is no longer
  // recognised as a macro.
  EXPECT_EQ(page(), "head My &lt;Seq&gt; &amp; &#36;(DATE)\nrow 10\nrow 20\n");

  // No template.
  log.setTemplate(DFile(home_.file("none.html").c_str(), PathKindPosix));
  EXPECT_FALSE(log.write());
  // No output path.
  FcpxEventLog empty("1");
  empty.setLog(diag_);
  // Neither a path nor a name is given, so write has to fail by its return value and a line in the
  // log.
  empty.init(DFile(), nullptr);
  EXPECT_FALSE(empty.write());
  // An output that cannot be written.
  FcpxEventLog unwritable("1");
  unwritable.setLog(diag_);
  unwritable.init(DFile(home_.file("no/such/x.html").c_str(), PathKindPosix), "s");
  EXPECT_FALSE(unwritable.write());
  // The logs above share one stream, so a single read covers the messages of all the failures.
  const std::string diag = TempHome::readLog(logPath_);
  EXPECT_NE(diag.find("** elog: no template '" + home_.file("none.html") + "'\n"), std::string::npos);
  EXPECT_NE(diag.find("** elog: T'" + home_.file("none.html") + "' NOT AVAIL\n"), std::string::npos);
  EXPECT_NE(diag.find("** elog: template df ill defined\n"), std::string::npos);
  EXPECT_NE(diag.find("** elog: 'NOT AVAIL' 0 entries\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Macro expansion

class Expander : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    BaseMacroExpand::setClock(kFixedClock);
    x_.setFile(DFile("/Users/x/My Film.aaf.html", PathKindPosix));
  }
  void TearDown() override { BaseMacroExpand::setClock(0); }
  // Expansion works in place and needs room to grow, so the text goes into a larger buffer first.
  // Clearing it and copying one byte less than its size guarantees the final zero, and longer
  // input is cut.
  std::string expand(const std::string& text) {
    char line[1024];
    std::memset(line, 0, sizeof line);
    std::strncpy(line, text.c_str(), sizeof line - 1);
    x_.expand(line, sizeof line, 0);
    return line;
  }
  FcpEventLogMacroExpand x_{"Vantrel FCP", "1.2.3"};
};

TEST_F(Expander, Passes) {
  x_.setTrack("V1");
  x_.setClipName("a<b");
  x_.setClassName("<i>cls</i>");
  // The rows share one expander, so the values set above apply to them all and a value never set
  // comes out empty, such as the sequence name between the "<b>" tags. An unknown macro stays in
  // the line. In the row with $(FILENAME) the clip name is replaced as well, unlike in the row
  // before it.
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"$(DATE)", "Thu Dec 17 12:35:25 2026\n"},
      {"$(INTROTIME)", "Exported by <i>Vantrel FCP 1.2.3</i> on Thu Dec 17 12:35:25 2026\n</p>\n"},
      {"$(TRACK) $(CLIPNAME)", "V1 $(CLIPNAME)"},  // one conversion macro a pass
      {"$(TRACK) $(CLIPNAME) $(FILENAME)", "V1 a&lt;b My Film.aaf.html"},
      {"$(CLASS)", "<i>cls</i>"},  // the class name is stored as it is
      {"$(FILEPATH)", "/Users/x/"},
      {"$(PRODNAME) $(PRODVERSION)", "Vantrel FCP 1.2.3"},
      {"$(INTROFILE)", "Export Log for <b></b> <br>\nExported to <i>/Users/x/My Film.aaf.html</i>\n<p><br>"},
      {"$(FOOTAGENAME)|$(UNKNOWN)", "|$(UNKNOWN)"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.line), c.expected) << c.line;
}

TEST_F(Expander, ValuesFromOutsideAreEscapedAndNeverExpanded) {
  // The value contains a macro that exists. If it were stored with its "$", a later pass would put
  // the date into the file name.
  x_.setFile(DFile("/Users/x/<b>$(DATE)&.aaf", PathKindPosix));
  x_.setSeqName("<script>$(FILEPATH)</script>");
  x_.setSummary("line one\n$(SUMMARY) & <two>");
  EXPECT_EQ(expand("$(FILENAME)"), "&lt;b&gt;&#36;(DATE)&amp;.aaf");
  EXPECT_EQ(expand("$(SEQUNAME)"), "&lt;script&gt;&#36;(FILEPATH)&lt;/script&gt;");
  EXPECT_EQ(expand("$(SUMMARY)"), "line one<br>&#36;(SUMMARY) &amp; &lt;two&gt;");
}

TEST_F(Expander, SettersAndGetters) {
  ConvertMacroExpand c;
  EXPECT_FALSE(c.setSeqName(""));
  EXPECT_TRUE(c.setSeqName("s"));
  EXPECT_FALSE(c.setSeqName(nullptr));
  EXPECT_STREQ(c.getSeqName(), "s");  // an empty sequence name changes nothing
  EXPECT_TRUE(c.setClipName("x"));
  EXPECT_FALSE(c.setClipName(""));
  EXPECT_STREQ(c.getClipName(), "");  // other texts are emptied
  c.setFootageBytes(2048);
  // 2048 bytes are 2 * 1024. A size of 0 gives an empty text instead of "0".
  EXPECT_STREQ(c.getFootageSize(), "2.0KB");
  c.setFootageBytes(0);
  EXPECT_STREQ(c.getFootageSize(), "");
  // 1800 frames at 30 are one minute. Drop-frame counting skips the numbers 00 and 01 at that
  // minute, so the timecode ends in 02.
  c.setFrame(1800, true, 30);
  EXPECT_STREQ(c.getFrameNum(), "1800");
  EXPECT_STREQ(c.getTimecode(), "00;01;00;02");
  c.clearFrame();
  EXPECT_STREQ(c.getTimecode(), "");
  EXPECT_TRUE(c.setEventStr("a"));
  EXPECT_TRUE(c.appendEventStr("<b>", false));
  // The last argument decides about escaping: false adds markup as it is, true turns "<" into
  // "&lt;".
  EXPECT_TRUE(c.appendEventStr("<", true));
  EXPECT_FALSE(c.appendEventStr("", true));
  EXPECT_STREQ(c.getEventStr(), "a<b>&lt;");
  c.clearEventStr();
  EXPECT_STREQ(c.getEventStr(), "");
  EXPECT_STREQ(c.getProductName(), "ConvertMacroExpand");
  std::string longName(300, 'n');
  FcpEventLogMacroExpand f(longName.c_str(), "v");
  // The product name is cut to 255 characters, so a longer one does not overrun its storage.
  EXPECT_EQ(std::strlen(f.getProductName()), 255u);
}

TEST_F(Expander, LoopEndsNearTheLineLimit) {
  // 1000 bytes and $(INTROFILE): its text does not fit in 1022 bytes, so the
  // macro stays and the expansion ends.
  std::string filler(1000, 'x');
  std::string line = filler + "$(INTROFILE)";
  EXPECT_EQ(expand(line), line);
  // A replacement that fits exactly is made; one byte more is refused.
  x_.setTrack(std::string(1022 - 8, 't').c_str());
  // The macro is the whole line, so the result is the value alone, 1014 characters.
  EXPECT_EQ(expand("$(TRACK)").size(), 1014u);
  std::string almost = std::string(1014, 'y') + "$(TRACK)";
  // The result would need 1014 + 1014 characters, far more than the buffer holds. A refused
  // replacement leaves the line complete, macro included, and never cut.
  EXPECT_EQ(expand(almost), almost);
  // Base macros near the limit: refused replacements end at the depth bound.
  std::string dates = std::string(1000, 'z') + "$(DATE)$(DATE)";
  EXPECT_EQ(expand(dates), dates);
  // A summary that holds the page's own macro ends too.
  x_.setSummary("$(SUMMARY)$(INTROFILE)");
  EXPECT_NE(expand("$(SUMMARY)").find("&#36;(SUMMARY)"), std::string::npos);
}

TEST(ReplaceFirst, SizeRule) {
  ConvertMacroExpand c;
  char line[16] = "ab$(X)cd";
  EXPECT_TRUE(c.replaceFirst(line, sizeof line, "$(X)", "123456"));  // 12 bytes <= 14
  EXPECT_STREQ(line, "ab123456cd");
  // The result would be 2 + 11 + 2 = 15 characters, which with the final zero would fill all 16
  // bytes. It is refused, so the limit lies below the size of the array, and the line stays
  // unchanged.
  EXPECT_FALSE(c.replaceFirst(line, sizeof line, "123456", "12345678901"));  // 14 + 1 > 14
  EXPECT_STREQ(line, "ab123456cd");
  EXPECT_FALSE(c.replaceFirst(line, sizeof line, "$(Y)", "v"));
  int index = -1;
  EXPECT_FALSE(c.findMacro("nothing", &index, nullptr, 0));
  EXPECT_TRUE(c.findMacro("$(FILEPATH) $(DATE)", &index, nullptr, 0));
  EXPECT_EQ(index, 0);  // the table's order, not the line's
}

}  // namespace
