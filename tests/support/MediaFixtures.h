#pragma once

// Media fixtures made at test time: tones written by ffmpeg and sox into a
// test's folder (a TempHome's), and the readings of ffprobe and sox that
// tests compare with. A missing tool fails the test that needs it: the
// media tests are never skipped for want of one. Header-only, so that every
// test folder can use it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mediafix {

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Runs a shell command; its standard output, and its exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// True when the tool is on the path; otherwise a test failure says so.
inline bool needTool(const char* name) {
  int status = 0;
  run(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  if (status != 0) ADD_FAILURE() << name << " is needed to make and read the media fixtures";
  return status == 0;
}

// One channel's tone: a sine of the frequency at the amplitude (full scale
// 1.0).
struct Tone {
  double frequency = 1000.0;
  double amplitude = 0.5;
};

// The expression of aevalsrc for the channels of one stream.
inline std::string toneSource(int rate, double seconds, const std::vector<Tone>& channels) {
  std::ostringstream e;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (i) e << "|";
    e << channels[i].amplitude << "*sin(2*PI*" << channels[i].frequency << "*t)";
  }
  std::ostringstream s;
  s << "-f lavfi -i " << quote("aevalsrc=" + e.str() + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds));
  return s.str();
}

class MediaFixtures {
 public:
  explicit MediaFixtures(std::string folder) : folder_(std::move(folder)) {}

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // ffmpeg writes a file of one stream per entry of tracks (each a tone per
  // channel) with the output arguments (codec, container options): its
  // path, or "" after a test failure.
  std::string ffmpegTracks(const std::string& name, int rate, double seconds,
                           const std::vector<std::vector<Tone>>& tracks, const std::string& outputArgs,
                           const std::string& inputArgs = "") {
    if (!needTool("ffmpeg")) return "";
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y";
    for (const auto& channels : tracks) command += " " + inputArgs + " " + toneSource(rate, seconds, channels);
    for (size_t i = 0; i < tracks.size() && tracks.size() > 1; ++i) command += " -map " + std::to_string(i);
    std::string out = path(name);
    command += " " + outputArgs + " " + quote(out) + " 2>&1";
    return made(command, out);
  }
  std::string ffmpeg(const std::string& name, int rate, double seconds, const std::vector<Tone>& channels,
                     const std::string& outputArgs, const std::string& inputArgs = "") {
    return ffmpegTracks(name, rate, seconds, {channels}, outputArgs, inputArgs);
  }

  // ffmpeg writes a movie of frames of a lavfi video source ("testsrc=
  // size=720x576:rate=25", or a filter chain) with the output arguments
  // (codec, tag, container options): its path, or "" after a test failure.
  std::string ffmpegVideo(const std::string& name, const std::string& source, int frames,
                          const std::string& outputArgs) {
    if (!needTool("ffmpeg")) return "";
    std::string out = path(name);
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i " + quote(source) +
                          " -frames:v " + std::to_string(frames) + " " + outputArgs + " " + quote(out) + " 2>&1";
    return made(command, out);
  }

  // sox writes a file of sines, one per channel, all at the first tone's
  // amplitude, with the output format arguments ("-b 24", "-e floating-point
  // -b 32", "-t aifc -e signed -b 16 -L"...).
  std::string sox(const std::string& name, int rate, double seconds, const std::vector<Tone>& channels,
                  const std::string& outputArgs) {
    if (!needTool("sox")) return "";
    std::ostringstream c;
    c << "sox -n -r " << rate << " -c " << channels.size() << " " << outputArgs << " " << quote(path(name))
      << " synth " << seconds;
    for (const Tone& t : channels) c << " sine " << t.frequency;
    c << " vol " << (channels.empty() ? 0.5 : channels.front().amplitude) << " 2>&1";
    return made(c.str(), path(name));
  }

  // Runs a command that makes a file; the file, or "" after a test failure.
  std::string made(const std::string& command, const std::string& out) {
    int status = 0;
    std::string text = run(command, &status);
    if (status != 0) {
      ADD_FAILURE() << "fixture not made: " << command << "\n" << text;
      return "";
    }
    return out;
  }

 private:
  std::string folder_;
};

// What sox's "stat" reports of a raw file of signed integers.
struct SoxStat {
  double rmsAmplitude = 0.0;
  double maximumAmplitude = 0.0;
  double roughFrequency = 0.0;
  long samples = 0;
};

inline bool soxStat(const std::string& raw, int rate, int bits, int channels, SoxStat* out) {
  if (!needTool("sox")) return false;
  std::ostringstream c;
  c << "sox -t raw -r " << rate << " -e signed -b " << bits << " -c " << channels << " -L " << quote(raw)
    << " -n stat 2>&1";
  int status = 0;
  std::string text = run(c.str(), &status);
  if (status != 0) {
    ADD_FAILURE() << text;
    return false;
  }
  auto value = [&](const std::string& key) {
    size_t at = text.find(key);
    if (at == std::string::npos) return 0.0;
    at = text.find(':', at);
    return std::atof(text.c_str() + at + 1);
  };
  out->rmsAmplitude = value("RMS     amplitude");
  out->maximumAmplitude = value("Maximum amplitude");
  out->roughFrequency = value("Rough   frequency");
  out->samples = static_cast<long>(value("Samples read"));
  return true;
}

// ffprobe's flat output for a file, as key=value pairs.
inline std::map<std::string, std::string> ffprobeFlat(const std::string& file, const std::string& what) {
  std::map<std::string, std::string> values;
  if (!needTool("ffprobe")) return values;
  std::string text = run("ffprobe -v error " + what + " -of flat " + quote(file) + " 2>&1");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// A level in decibels of full scale.
inline double decibels(double amplitude) { return 20.0 * std::log10(amplitude); }

}  // namespace mediafix
