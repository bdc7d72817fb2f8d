/*
 * Writes logs through openPlogStream, openLog and openLogFile and reads them back as raw bytes,
 * through PlogStream and through a separate Python script, so that a mistake shared by writer and
 * stream reader would still show. Files live under a temporary home, while the settings for key
 * and plain logging are global, so a test that changes them puts the defaults back at the end. A
 * log is closed before its exact size is compared, because one left open can be followed by zero
 * bytes it has grown into.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FinderInfo.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/PlogStream.h"
#include "share/Sanitizers.h"
#include "share/Settings.h"
#include "tests/support/TempHome.h"

namespace {

// Returns what the command prints on standard output. If it cannot be started the result is empty,
// so a missing tool shows up as a mismatch. The command goes through the shell, and callers do
// their own quoting.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  // The bytes are appended by count, not as a C string, so zero bytes in the output are kept.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The independent reader (tests/tools/plog_read.py).
std::string readWithTool(const std::string& path, const char* key = nullptr) {
  // The quotes let the path contain spaces; neither path nor key may contain a single quote.
  std::string cmd = std::string("/usr/bin/python3 ") + VANTREL_TOOLS + "/plog_read.py '" + path + "'";
  // Without a key the tool falls back on the default one.
  if (key) cmd += std::string(" --key '") + key + "'";
  return run(cmd);
}

std::string readWithStream(const std::string& path, long from = 0) {
  PlogStream reader(path.c_str(), "r", true);
  // Moves the underlying file before the first readLine, so the reader may start at a later line
  // without having seen those before it.
  std::fseek(reader.getFile(), from, SEEK_SET);
  std::string out;
  char line[2048];
  // The length of the line, negative at the end. Zero would not stop the loop.
  int n;
  while ((n = reader.readLine(line, sizeof line)) >= 0) out.append(line, n);
  return out;
}

// Mixes the cases the scrambling must carry: several line openings, tabs, UTF-8 text, bytes that
// are not valid UTF-8, an empty line and a percent sign.
const std::string kLines =
    ">> begin export 'Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC'...\n"
    "   a\ttab\tseparated\tline\n"
    "** 100% done, bytes \x80\xFF\xC3 kept\n"
    "\n"
    "-- the end ~ \x7E\n";

TEST(Plog, ScrambleRoundTripWithTabsAndNonAsciiText) {
  TempHome home;
  resetSettingsToDefaults();
  const std::string path = home.file("s.log");
  FILE* h = openPlogStream(path.c_str(), "w", true);
  ASSERT_NE(h, nullptr);
  // Passed through "%s" because the text contains a percent sign, which would be read as a
  // conversion in a format.
  EXPECT_EQ(plog(h, "%s", kLines.c_str()), 0);
  closePlog(h);

  const std::string raw = TempHome::readFile(path);
  // Each byte is replaced by exactly one byte, so positions in the text and in the file agree.
  ASSERT_EQ(raw.size(), kLines.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char in = kLines[i], out = raw[i];
    // A tab is stored as 8. Other control bytes and 127 pass unchanged, so line feeds still divide
    // the lines. Since scrambled bytes never fall in that range, a reader can tell the two kinds
    // apart.
    if (in == '\t') EXPECT_EQ(out, 8) << i;
    else if (in < 32 || in == 127) EXPECT_EQ(out, in) << i;
    else EXPECT_TRUE(out >= 32 && out != 127) << "a scrambled byte is never a control byte " << i;
  }
  EXPECT_EQ(raw.find("begin export"), std::string::npos);
  EXPECT_EQ(readWithStream(path), kLines);
  EXPECT_EQ(readWithTool(path), kLines);
}

TEST(Plog, ReaderFindsTheKeyPhaseOfALaterLine) {
  TempHome home;
  resetSettingsToDefaults();
  const std::string path = home.file("p.log");
  FILE* h = openPlogStream(path.c_str(), "w", true);
  ASSERT_NE(h, nullptr);
  plog(h, ">> first line of some length\n");
  plog(h, "++ second line\n");  // continues the key position of the first
  plog(h, "   third\n");
  closePlog(h);
  // An offset counted in the plain text serves as a file offset, because scrambling keeps the
  // length.
  const long second = long(std::string(">> first line of some length\n").size());
  // The key position of the second line depends on the length of the first, which the reader has
  // not seen here, so it has to be found from the line itself.
  EXPECT_EQ(readWithStream(path, second), "++ second line\n   third\n");
  EXPECT_EQ(readWithStream(path), ">> first line of some length\n++ second line\n   third\n");
  // A line that looks like nothing known is decoded at the running position.
  h = openPlogStream(path.c_str(), "w", true);
  plog(h, ">> one\nplain words\n");
  closePlog(h);
  EXPECT_EQ(readWithStream(path), ">> one\nplain words\n");
}

constexpr bool kSanitized = kBuiltWithSanitizers;

// Enough lines that the log grows more than once while it is written.
std::string manyLines(const char* tag) {
  // 3000 lines of about 42 bytes, some 125 KB in all.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += ">> " + std::string(tag) + " line " + std::to_string(i) + "\tof a process that dies\n";
  }
  return text;
}

// A child process writes line by line and then dies without closing the log; the parent checks
// what reached the file. That nothing is lost even to SIGKILL, which a process cannot handle,
// means no line may wait in the process for a later flush.
TEST(Plog, EveryLineIsInTheFileHoweverTheWriterDies) {
  struct Death {
    const char* name;
    int signal;  // 0: ends by _exit(3), never closing the log
  };
  const Death deaths[] = {{"abort", SIGABRT}, {"segv", SIGSEGV}, {"kill", SIGKILL}, {"exit", 0}};
  TempHome home;
  resetSettingsToDefaults();
  for (const Death& death : deaths) {
    for (bool scrambled : {false, true}) {
      SCOPED_TRACE(std::string(death.name) + (scrambled ? " scrambled" : " plain"));
      const std::string path = home.file(std::string(death.name) + (scrambled ? "-s.log" : "-p.log"));
      const std::string text = manyLines(death.name);
      // Text waiting in stdio buffers would be copied into the child by fork and could be printed
      // twice.
      std::fflush(nullptr);
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        FILE* h = openPlogStream(path.c_str(), "w+", scrambled);
        // A status of its own, so a failed open is not mistaken for the planned exit with 3.
        if (!h) _exit(100);
        for (size_t at = 0; at < text.size();) {
          // One past the line feed. Each line of the text ends in one, so the search cannot fail.
          size_t end = text.find('\n', at) + 1;
          plog(h, "%s", text.substr(at, end - at).c_str());
          at = end;
        }
        if (death.signal == SIGABRT) std::abort();
        if (death.signal) raise(death.signal);
        // Skips the flushing and destructors of a normal exit, so they cannot be what brought the
        // lines into the file.
        _exit(3);
      }
      int status = 0;
      // The child must be finished before its file is read.
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (death.signal == 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
      } else if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), death.signal);
      } else {
        // The address sanitizer reports a fault and exits instead.
        EXPECT_TRUE(kSanitized && WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
      }
      // The file holds every line, then only the zero bytes it grew into.
      const std::string raw = TempHome::readFile(path);
      ASSERT_GE(raw.size(), text.size());
      EXPECT_EQ(raw.find_first_not_of('\0', text.size()), std::string::npos);
      if (scrambled) {
        EXPECT_EQ(readWithStream(path), text);
        EXPECT_EQ(readWithTool(path), text);
      } else {
        EXPECT_EQ(raw.substr(0, text.size()), text);
        EXPECT_EQ(TempHome::readLog(path), text);
      }
      // Appending goes on right after the last line.
      FILE* h = openPlogStream(path.c_str(), "a+", scrambled);
      ASSERT_NE(h, nullptr);
      plog(h, "++ appended\n");
      closePlog(h);
      std::string all = scrambled ? readWithTool(path) : TempHome::readFile(path);
      // After a proper close the spare zero bytes are gone as well: the plain file is compared
      // whole.
      EXPECT_EQ(all, text + "++ appended\n");
    }
  }
}

TEST(Plog, AClosedLogHoldsExactlyTheBytesWritten) {
  TempHome home;
  resetSettingsToDefaults();
  // Short lines, lines of a megabyte and one longer than the stretch of the
  // file the writer maps at a time: the file grows and is mapped anew.
  std::string expected;
  const std::string path = home.file("exact.log");
  FILE* h = openPlogStream(path.c_str(), "w", false);
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 40; ++i) {
    std::string line = i % 10 == 9 ? std::string(1 << 20, char('a' + i % 26)) : "   short " + std::to_string(i);
    line += "\n";
    plog(h, "%s", line.c_str());
    expected += line;
  }
  std::string huge(17 << 20, 'h');
  plog(h, "%s\n", huge.c_str());
  expected += huge + "\n";
  plog(h, "-- a zero byte %c is left out\n", 0);
  expected += "-- a zero byte  is left out\n";
  // Read while the log is still open, when spare zero bytes may follow the text. After closing,
  // the file itself must match without any allowance.
  EXPECT_EQ(TempHome::readLog(path), expected);
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(path), expected);
  // Nothing written: an empty file.
  h = openPlogStream(path.c_str(), "w", true);
  // Opening with "w" has already dropped the earlier contents, and closing must leave none of the
  // room made for writing.
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(path), "");
}

TEST(Plog, KeyComesFromTheSetting) {
  TempHome home;
  resetSettingsToDefaults();
  EXPECT_STREQ(getSettingLogScrambleKey(), kDefaultLogScrambleKey);
  EXPECT_EQ(std::string(kDefaultLogScrambleKey).size(), 26u);
  setSettingLogScrambleKey("another key");
  const std::string path = home.file("k.log");
  // Opened after the key was changed, so the log is scrambled with the new one.
  FILE* h = openPlogStream(path.c_str(), "w", true);
  plog(h, "%s", kLines.c_str());
  closePlog(h);
  EXPECT_EQ(readWithTool(path, "another key"), kLines);
  // The default key must not decode it, which shows that the setting was really used.
  EXPECT_NE(readWithTool(path), kLines);
  // No key is passed: the stream reader takes it from the same setting as the writer.
  EXPECT_EQ(readWithStream(path), kLines);
  resetSettingsToDefaults();
}

TEST(Plog, LongLinesAreCut) {
  TempHome home;
  const std::string path = home.file("l.log");
  FILE* h = openPlogStream(path.c_str(), "w", true);
  std::string longLine = ">> " + std::string(1500, 'x') + "\n";
  plog(h, "%s", longLine.c_str());
  closePlog(h);
  // The line has 3 + 1500 + 1 = 1504 bytes. A scrambled log keeps the first 1022, so the line feed
  // is cut off too.
  EXPECT_EQ(TempHome::readFile(path).size(), 1022u);
  EXPECT_EQ(readWithTool(path), longLine.substr(0, 1022));
  // A plain stream writes the whole line.
  h = openPlogStream(path.c_str(), "w", false);
  plog(h, "%s", longLine.c_str());
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(path), longLine);
}

// Lines of plain conversions are written without printf, the others with
// it: every line holds what snprintf makes of its format, in a plain and in a
// scrambled log (a zero byte left out, as ever).
TEST(Plog, LinesHoldWhatPrintfMakesOfThem) {
  TempHome home;
  resetSettingsToDefaults();
  // With the three digits of 123 and a line feed this makes 1018 + 3 + 1 = 1022 bytes.
  const std::string fill(1018, 'y');
  for (bool scrambled : {false, true}) {
    const std::string path = home.file(scrambled ? "f1.log" : "f0.log");
    FILE* h = openPlogStream(path.c_str(), "w", scrambled);
    ASSERT_NE(h, nullptr);
    std::string expected;
    char text[2048];
// Sends the same arguments to the log and to snprintf. They are evaluated twice, so they must have
// no side effects, and a line must fit into text. The do-while makes the macro behave as a single
// statement.
#define LINE(...)                                  \
  do {                                             \
    plog(h, __VA_ARGS__);                          \
    std::snprintf(text, sizeof text, __VA_ARGS__); \
    expected += text;                              \
  } while (0)
    LINE("   clip %c%d '%s' [%d,%d]\n", 'A', 2, "Caf\xC3\xA9 \t tab", -12, 0);
    LINE("%i|%u|%x|%%|%s%%\n", 7, 4000000000u, 0xbeefu, "");
    // The smallest signed values have no positive counterpart of their type, so code that prints
    // digits after a simple negation would fail on them.
    LINE("%d %d %ld %lu %lld %llu %lx %li\n", INT_MIN, INT_MAX, LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX,
         0xABCDEFul, 0L);
    LINE("no conversion at all\n");
    // Widths, flags, precision, floating point and pointers: conversions beyond the plain ones
    // above.
    LINE("%5d|%-4s|%.2f|%03u|%lf|%g|%p\n", 42, "ab", 1.005, 7u, -0.5, 1e20, static_cast<void*>(nullptr));
    LINE("%s%d\n", fill.c_str(), 123);  // 1022 bytes: the most a scrambled line holds
#undef LINE
    // Kept out of LINE, because text would be appended as a C string and end at the zero byte.
    plog(h, "zero byte [%c] left out\n", 0);
    expected += "zero byte [] left out\n";
    closePlog(h);
    EXPECT_EQ(scrambled ? readWithTool(path) : TempHome::readFile(path), expected)
        << (scrambled ? "scrambled" : "plain");
  }
}

TEST(Plog, Handles) {
  TempHome home;
  EXPECT_EQ(plog(nullptr, "x"), 0);
  testing::internal::CaptureStderr();
  // Standard error is written unscrambled without having been opened as a log, and here the length
  // is returned: 3 + 5 + 1 = 9.
  EXPECT_EQ(plog(stderr, ">> %s\n", "plain"), 9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ">> plain\n");
  // A handle that is no registered log is neither written nor flushed.
  FILE* other = std::fopen(home.file("other").c_str(), "w");
  EXPECT_EQ(plog(other, "not written"), 0);
  // Closed before the check, so that nothing could still be waiting in its buffer.
  std::fclose(other);
  EXPECT_EQ(TempHome::readFile(home.file("other")), "");
  closePlog(nullptr);
  EXPECT_EQ(openPlogStream(home.file("no/such/dir/x.log").c_str(), "w", true), nullptr);
  EXPECT_EQ(PlogStream::find(nullptr), nullptr);
}

TEST(Plog, OpenLogRotatesFiveOlderCopies) {
  TempHome home;
  resetSettingsToDefaults();
  const std::string logs = home.path() + "/state/Tarnwick/Logs/";

  // mkdir makes only the last part of a path, so the parents come first.
  for (const char* d : {"/state", "/state/Tarnwick", "/state/Tarnwick/Logs"}) {
    mkdir((home.path() + d).c_str(), 0755);
  }
  TempHome::writeFile(logs + "trace.log", "current");
  for (int i = 1; i <= 5; ++i) TempHome::writeFile(logs + "trace " + std::to_string(i) + ".log", "old" + std::to_string(i));
  FILE* h = nullptr;
  // The ".out" name opens as trace.log, and the last argument asks for the rotation.
  ASSERT_EQ(openLog(&h, "trace.out", false, false, true), 1);
  ASSERT_NE(h, nullptr);
  plog(h, ">> new log\n");
  EXPECT_EQ(TempHome::readFile(logs + "trace 1.log"), "current");
  for (int i = 2; i <= 5; ++i) {
    // Each copy moves up one number: "trace 5.log" now holds "old4", and the former "old5" is
    // dropped.
    EXPECT_EQ(TempHome::readFile(logs + "trace " + std::to_string(i) + ".log"), "old" + std::to_string(i - 1));
  }
  EXPECT_FALSE(TempHome::exists(logs + "trace 6.log"));
  EXPECT_FALSE(TempHome::exists(logs + "trace.out"));
  EXPECT_EQ(readWithTool(logs + "trace.log"), ">> new log\n");
  uint32_t type = 0, creator = 0;
  // Compared only where the file system gives the attributes back; elsewhere the test passes
  // without them.
  if (platformGetFinderTypeCreator(logs + "trace.log", type, creator) == FinderInfoDone) {
    EXPECT_EQ(type, 0x54455854u);     // 'TEXT'
    EXPECT_EQ(creator, 0x52696d51u);  // 'RimQ'
  }
  // Opening again closes the stream the handle held; an empty name opens nothing.
  ASSERT_EQ(openLog(&h, "trace.log", true, true, false), 1);
  plog(h, "appended\n");
  // This text is plain while the line before it is scrambled, so only the last nine bytes, the
  // length of "appended" and its line feed, are compared.
  EXPECT_EQ(TempHome::readFile(logs + "trace.log").substr(TempHome::readFile(logs + "trace.log").size() - 9), "appended\n");
  EXPECT_EQ(openLog(&h, "", false, false, true), 0);
  // The handle from before is cleared although nothing new was opened, so the caller is not left
  // with a closed stream.
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(TempHome::readFile(logs + "trace 1.log"), "current");  // no rotation when not asked
}

TEST(Plog, LogFileFolderAndPlainSetting) {
  TempHome home;
  resetSettingsToDefaults();
  // A folder without "Logs" in its path gets a "logs" component.
  DFile folder(home.path().c_str(), PathKindPosix);
  FILE* h = nullptr;
  openLogFile(&h, folder, "x.out", true, false, false);
  ASSERT_NE(h, nullptr);
  plog(h, "plain\n");
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(home.file("logs/x.log")), "plain\n");
  // A name without ".log" rotates into numbered copies, never onto itself.
  openLogFile(&h, folder, "name", true, false, true);
  closePlog(h);
  // The second opening finds the file of the first, which has to move to "name 1" before a new
  // "name" is made.
  openLogFile(&h, folder, "name", true, false, true);
  closePlog(h);
  EXPECT_TRUE(TempHome::exists(home.file("logs/name")));
  EXPECT_TRUE(TempHome::exists(home.file("logs/name 1")));
  // The setting makes the main log plain.
  setSettingPlainLogEnable(true);
  // The argument asks for a scrambled log, but the setting overrules it.
  openLog(&h, "main.log", false, false, true);
  plog(h, ">> readable\n");
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(home.path() + "/state/Tarnwick/Logs/main.log"), ">> readable\n");
  resetSettingsToDefaults();
}

TEST(Plog, HexDump) {
  TempHome home;
  const std::string path = home.file("h.log");
  FILE* h = openPlogStream(path.c_str(), "w", false);
  const unsigned char five[] = {1, 2, 3, 4, 0x41};
  // With %02x one byte makes one value, and a space follows each group of four and the shorter
  // last group.
  plogHexDump(h, "0x%02x,", five, 5, false);
  std::string bytes40;
  // The bytes 0x30 to 0x57, all printable, so they can be checked in the text column as well.
  for (int i = 0; i < 40; ++i) bytes40 += char(0x30 + i);
  // With %08x four bytes make one value, the first being the highest: 30 31 32 33 gives
  // 0x30313233. A row takes 32 bytes, which leaves 8 for the second, and the last argument adds
  // the text column.
  plogHexDump(h, "0x%08x ", bytes40.data(), 40, true);
  // A length of zero writes nothing, not even the tab or the line feed.
  plogHexDump(h, "x", five, 0, true);
  closePlog(h);
  EXPECT_EQ(TempHome::readFile(path),
            "\t0x01,0x02,0x03,0x04, 0x41, \n"
            "\t0x30313233 0x34353637 0x38393a3b 0x3c3d3e3f 0x40414243 0x44454647 0x48494a4b "
            "0x4c4d4e4f   /* 0123456789:;<=>?@ABCDEFGHIJKLMNO */\n"
            "\t0x50515253 0x54555657   /* PQRSTUVW */\n");
}

}  // namespace
