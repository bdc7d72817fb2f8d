// A large edit through the program itself: bench/xmemlgen.py makes 20,000
// clips on 4 video and 8 audio tracks (stereo pairs, transitions, keyframed
// filters, nests used again and again, markers, media missing and present),
// `vantrel export` writes the AAF file as a user runs it (the process's own
// shortcuts at its end included), and the independent reader reads it back
// whole: every track and its source clips as the XML counts them, every
// chain down to its media, and every plain clip at its record position with
// its length and source in point. Not timed: the benchmark does that.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempHome.h"

namespace {

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::string tool(const char* name) { return "/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/" + name); }

std::vector<std::string> lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

// The words after "key " on the first line that starts with it.
std::vector<std::string> field(const std::string& text, const std::string& key) {
  std::vector<std::string> found = lines(text, key + " ");
  std::vector<std::string> out;
  if (found.empty()) return out;
  std::istringstream words(found[0].substr(key.size() + 1));
  std::string w;
  while (words >> w) out.push_back(w);
  return out;
}

}  // namespace

TEST(CliExportLarge, TwentyThousandClipsReadBackEveryClip) {
  TempHome home;
  int status = -1;
  // The media about one picture or music clip in eight plays (30 seconds
  // each), made where ffmpeg is installed.
  const std::string media = home.file("media");
  std::string made = run("mkdir -p " + quote(media) + " && command -v ffmpeg >/dev/null && ffmpeg -v error -f lavfi -i "
                         "testsrc=size=160x90:rate=25 -f lavfi -i sine=sample_rate=48000 -t 30 -c:v mpeg4 "
                         "-c:a pcm_s16le -ac 2 " + quote(media + "/picture.mov") + " && ffmpeg -v error -f lavfi -i "
                         "sine=sample_rate=48000 -t 30 -ac 2 " + quote(media + "/music.wav") + " 2>&1",
                         &status);
  const bool haveMedia = status == 0;
  const std::string xml = home.file("large.xml");
  std::string generated = run(tool("../../bench/xmemlgen.py") + " 20000 " +
                                  (haveMedia ? "--media " + quote(media) + " " : "") + "-o " + quote(xml) + " 2>&1",
                              &status);
  ASSERT_EQ(status, 0) << generated;

  const std::string output = home.file("large.aaf");
  std::string exported = run(quote(VANTREL_CLI) + " export " + quote(xml) + " -o " + quote(output) + " --quiet 2>&1",
                             &status);
  ASSERT_EQ(status, 0) << exported;

  // The whole file, once: slots, chains, transitions, locators.
  std::string report = run(tool("aafcheck.py") + " all " + quote(output) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << report.substr(0, 4000);
  EXPECT_TRUE(lines(report, "error: ").empty()) << report.substr(0, 4000);
  EXPECT_NE(report.find(" unresolved=0\n"), std::string::npos) << report.substr(0, 4000);
  std::string counts = run(tool("xmemlcount.py") + " --items " + quote(xml), &status);
  ASSERT_EQ(status, 0) << counts;
  // The source clips of every track, video layers first, then the sound
  // slots, as the XML counts them; one transition for each of the XML's.
  std::vector<std::string> written = field(report, "tracks");
  if (!written.empty() && written.front() == "0") written.erase(written.begin());
  // A title writes one more: the copy of its clip that carries its media.
  std::vector<std::string> sources = field(counts, "sources");
  std::vector<std::string> titles = field(counts, "titles");
  for (size_t t = 0; t < sources.size() && t < titles.size(); ++t) {
    sources[t] = std::to_string(std::stoi(sources[t]) + std::stoi(titles[t]));
  }
  EXPECT_EQ(written, sources);
  EXPECT_EQ(lines(report, "transition top ").size(),
            static_cast<size_t>(std::stoi(field(counts, "transitions").at(0)) +
                                std::stoi(field(counts, "audiotransitions").at(0))));
  if (haveMedia) {
    EXPECT_EQ(lines(report, "locator " + media + "/picture.mov").size(), 1u) << "the present media is located";
  }

  // Every plain clip of the XML (one with a start and an end of its own) is
  // a source clip of its track at its record position, as long as it is,
  // from its in point, also when it is the input of its effect: the video
  // tracks are the layers of the picture slot (2.1, 2.2 ...), the audio
  // tracks the slots after it.
  std::string edits = run(tool("aafcheck.py") + " edits " + quote(output) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << edits.substr(0, 4000);
  std::map<std::string, int> pieces;
  for (const std::string& line : lines(edits, "edit ")) {
    std::istringstream words(line);
    std::string edit, track, at, length, what, name, slot, start;
    words >> edit >> track >> at >> length >> what >> name >> slot >> start;
    if (what != "clip" || start.compare(0, 6, "start=") != 0) continue;
    // A clip with an effect is an input of the effect's operation group
    // ("2.1/in.2"): it plays on the group's track.
    ++pieces[track.substr(0, track.find('/')) + " " + at + " " + length + " " + name + " " + start.substr(6)];
  }
  const int videoTracks = std::stoi(field(counts, "video").at(0));
  int checked = 0;
  for (const std::string& line : lines(counts, "item ")) {
    std::istringstream words(line);
    std::string item, kind, name;
    int track = 0, at = 0, length = 0, in = 0;
    words >> item >> kind >> track >> at >> length >> in >> name;
    std::string slot = kind == "video" ? (videoTracks > 1 ? "2." + std::to_string(track) : "2")
                                       : std::to_string(2 + track);
    std::string key = slot + " " + std::to_string(at) + " " + std::to_string(length) + " '" + name + "' " +
                      std::to_string(in);
    auto found = pieces.find(key);
    EXPECT_TRUE(found != pieces.end() && found->second > 0) << "no source clip for " << line << " (" << key << ")";
    if (found != pieces.end()) --found->second;
    ++checked;
  }
  EXPECT_GT(checked, 12000);

  // The diagnostic log as users send it: nothing unexpected, nothing the
  // export's end found left over.
  std::string log = run(tool("plog_read.py") + " " + quote(home.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(lines(log, "** flush:").empty()) << lines(log, "** flush:").front();
  EXPECT_EQ(log.find("unexpected err"), std::string::npos);
}
