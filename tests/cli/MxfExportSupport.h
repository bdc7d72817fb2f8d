#pragma once

// Helpers of the MXF export tests: a one-clip sequence, an export with new
// MXF media through the job feeder, the media folder's files, and what the
// independent readers say of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/Md5.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafEssenceTestSupport.h"

namespace mxftest {

using aaftest::quote;
using aaftest::readBytes;
using Bytes = std::vector<uint8_t>;

inline std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

inline std::string mustRun(const std::string& command) {
  int status = -1;
  std::string out = aaftest::run(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out.substr(0, 4000);
  return out;
}

// The frames of a raw stream, cut at the packet sizes ffprobe finds.
inline std::vector<Bytes> framesOf(const std::string& path, const char* format) {
  Bytes all = readBytes(path);
  std::istringstream sizes(mustRun("ffprobe -v error -f " + std::string(format) +
                                   " -show_entries packet=size -of csv=p=0 " + quote(path)));
  std::vector<Bytes> frames;
  size_t at = 0, size = 0;
  while (sizes >> size && at + size <= all.size()) {
    frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    at += size;
  }
  return frames;
}

inline std::string md5(const Bytes& b) { return testmd5::of(b); }

// One value of ffprobe's default output.
inline std::string probe(const std::string& text, const std::string& key) {
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "?";
  at += key.size() + 2;
  return text.substr(at, text.find('\n', at) - at);
}

// A sequence of one clip of `frames` frames: picture on V1, the file's two
// sound channels on A1 and A2.
inline std::string oneClip(int timebase, bool ntsc, int frames, int width, int height, bool sound = true) {
  std::string rate = "<rate><timebase>" + std::to_string(timebase) + "</timebase><ntsc>" +
                     (ntsc ? "TRUE" : "FALSE") + "</ntsc></rate>";
  std::string n = std::to_string(frames);
  auto item = [&](const char* id, bool first, const char* type, int index) {
    std::string file = first ? "<file id=\"f\"><name>clip.mov</name><pathurl>file://localhost/Volumes/Media/clip.mov</pathurl>" +
                                   rate + "<duration>" + n + "</duration><timecode>" + rate +
                                   "<frame>90000</frame><displayformat>NDF</displayformat><reel><name>R7</name></reel>"
                                   "</timecode><media><video><samplecharacteristics><width>" +
                                   std::to_string(width) + "</width><height>" + std::to_string(height) +
                                   "</height></samplecharacteristics></video><audio><samplecharacteristics><depth>16"
                                   "</depth><samplerate>48000</samplerate></samplecharacteristics><channelcount>2"
                                   "</channelcount></audio></media></file>"
                             : std::string("<file id=\"f\"/>");
    return std::string("<clipitem id=\"") + id + "\"><name>Clip</name><duration>" + n + "</duration>" + rate +
           "<start>0</start><end>" + n + "</end><in>0</in><out>" + n + "</out>" + file +
           "<sourcetrack><mediatype>" + type + "</mediatype><trackindex>" + std::to_string(index) +
           "</trackindex></sourcetrack></clipitem>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml version=\"5\"><sequence id=\"s\">"
         "<name>One clip</name><duration>" + n + "</duration>" + rate + "<timecode>" + rate +
         "<frame>90000</frame><displayformat>NDF</displayformat></timecode><media><video><track>" +
         item("v1", true, "video", 1) + "</track></video>" +
         (sound ? "<audio><track>" + item("a1", false, "audio", 1) + "</track><track>" + item("a2", false, "audio", 2) +
                      "</track></audio>"
                : std::string()) +
         "</media></sequence></xmeml>\n";
}

struct Exported {
  int status = -1;
  std::vector<MediaJobFeeder::Job> jobs;
  std::map<std::string, std::string> files;  // "V01", "A01" ... -> path in the media folder
  std::vector<std::string> names;
  std::string output, log;
};

inline Exported exportMxf(TempHome& home, const std::string& xml, const std::string& name, std::vector<std::string> extra,
                   const std::vector<Bytes>& frames) {
  home.writeSettings("<plainlogenable>true</plainlogenable>");
  Exported e;
  e.output = home.file(name + ".aaf");
  {
    MediaJobFeeder feeder;
    feeder.frames = frames;
    VantrelCliOptions options;
    options.installSignalHandler = false;
    std::vector<std::string> args = {"export", xml, "-o", e.output, "--quiet", "--video-media", "create",
                                     "--audio-media", "create", "--audio-file", "pcm"};
    args.insert(args.end(), extra.begin(), extra.end());
    e.status = vantrelMain(args, options);
    clearInterrupt();
    resetSettingsToDefaults();
    e.jobs = feeder.jobs;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home.file(name), ec)) {
    std::string leaf = entry.path().filename().string();
    e.names.push_back(leaf);
    size_t dot = leaf.find(".V0");
    if (dot == std::string::npos) dot = leaf.find(".A0");
    if (dot != std::string::npos) e.files[leaf.substr(dot + 1, 3)] = entry.path().string();
  }
  std::sort(e.names.begin(), e.names.end());
  e.log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
  return e;
}

inline std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// The composition's file mobs located in files: path -> "mobid kind offset dataoffset".
inline std::map<std::string, std::string> locatedFiles(const std::string& aaf) {
  std::map<std::string, std::string> out;
  for (const std::string& line : linesStarting(mustRun(aaftest::tool("aafcheck.py") + " files " + quote(aaf)), "file ")) {
    // "file MOBID PATH kind=..." (a path may hold blanks)
    size_t mobEnd = line.find(' ', 5), kind = line.rfind(" kind=");
    out[line.substr(mobEnd + 1, kind - mobEnd - 1)] = line.substr(5, mobEnd - 5) + line.substr(kind);
  }
  return out;
}

// The value of a package line of mxfcheck.py: "package: KIND mobid=... name=...".
inline std::string packageField(const std::string& check, const std::string& kind, const std::string& field) {
  for (const std::string& line : linesStarting(check, "package: " + kind + " ")) {
    size_t at = line.find(field + "=");
    if (at == std::string::npos) continue;
    at += field.size() + 1;
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find(' ', at) - at);
  }
  return "";
}

inline std::string mxfCheck(const std::string& path) {
  return aaftest::run("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/mxfcheck.py") + " " + quote(path) +
                      " 2>&1");
}

// The mob of that identity in a dump, from its class line to its end.
inline std::string mobWithId(const std::string& dump, const std::string& mobId) {
  size_t at = dump.find("MobID: " + mobId);
  if (at == std::string::npos) return "";
  size_t from = dump.rfind("]: ", at);
  from = dump.rfind('\n', from) + 1;
  // The next object at the mob's own indentation ends it.
  std::string indent = dump.substr(from, dump.find('[', from) - from);
  size_t to = dump.find("\n" + indent + "[", at);
  return dump.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The path of a file in file URL form, as an xmeml pathurl has it.
inline std::string pathUrl(const std::string& path) { return "file://localhost" + path; }

inline void writeText(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(out) << path;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

// A 30-frame PAL DV clip with two channels of sound (oneClip) exported with
// new MXF media, under the name given: the files V01, A01 and A02.
inline Exported exportDvClip(TempHome& home, const std::string& name) {
  std::string dv = home.file(name + ".dv");
  mustRun("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 30 -target pal-dv -an " +
          quote(dv));
  std::string xml = home.file(name + ".xml");
  writeText(xml, oneClip(25, false, 30, 720, 576));
  return exportMxf(home, xml, name, {"--project", "25i PAL", "--compression", "DV25 411"}, framesOf(dv, "dv"));
}

}  // namespace mxftest
