#pragma once

// What the sample tests compare: the lines of the readers' reports
// (aafcheck.py, omfcheck.py: "slot ..." lines, "key value..." lines) and
// what the XML itself says a composition holds (tests/tools/xmemlcount.py).

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace samplecounts {

// The words after "key " on the first line that begins so.
inline std::vector<std::string> field(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + " ", 0) != 0) continue;
    std::istringstream words(line.substr(key.size() + 1));
    std::vector<std::string> out;
    std::string w;
    while (words >> w) out.push_back(w);
    return out;
  }
  return {};
}

// A "slot ID KIND LENGTH clips=N tracks=T ..." line of a reader.
struct Slot {
  std::string kind;
  long length = 0;
  int tracks = 0;
};

inline std::vector<Slot> slotsOf(const std::string& text) {
  std::vector<Slot> slots;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("slot ", 0) != 0) continue;
    std::istringstream words(line);
    std::string word, id, clips, tracks;
    Slot s;
    words >> word >> id >> s.kind >> s.length >> clips >> tracks;
    s.tracks = std::stoi(tracks.substr(tracks.find('=') + 1));
    slots.push_back(s);
  }
  return slots;
}

// What the XML says of its sequence's composition.
struct Expected {
  long duration = 0;
  int videoTracks = 0;
  int audioTracks = 0;
  // Whether the sequence's in and out points cut its duration.
  bool cut = false;
  // The length of the timecode track: the extent of the edit, or the
  // duration when it is cut.
  long extent = 0;
  // The furthest of the video layers (at least the duration).
  long layers = 0;
  // How long each track is written (video layers first, then the audio
  // tracks). Without in and out points that cut the duration the
  // composition covers the whole edit, items past the duration included,
  // and every track is that long; with them the duration stands: each track
  // covers its own items, and the layers of the picture the furthest of
  // them.
  std::vector<long> lengths;
  int transitions = 0;  // video and audio
};

inline Expected expectedOf(const std::string& xml) {
  Expected e;
  e.duration = std::stol(field(xml, "duration").at(0));
  e.videoTracks = std::stoi(field(xml, "video").at(0));
  e.audioTracks = std::stoi(field(xml, "audio").at(0));
  std::vector<long> covered;
  for (const std::string& n : field(xml, "lengths")) covered.push_back(std::stol(n));
  std::vector<std::string> points = field(xml, "points");
  long in = std::stol(points.at(0)), out = std::stol(points.at(1));
  e.cut = (out < 0 ? e.duration : out) - (in < 0 ? 0 : in) != e.duration;
  e.extent = e.cut ? e.duration : std::stol(field(xml, "extent").at(0));
  e.layers = e.duration;
  for (int t = 0; t < e.videoTracks; ++t) e.layers = std::max(e.layers, covered[size_t(t)]);
  for (size_t t = 0; t < covered.size(); ++t) {
    bool layer = static_cast<int>(t) < e.videoTracks && e.videoTracks > 1;
    e.lengths.push_back(!e.cut ? e.extent : layer ? e.layers : covered[t]);
  }
  e.transitions = std::stoi(field(xml, "transitions").at(0)) + std::stoi(field(xml, "audiotransitions").at(0));
  return e;
}

}  // namespace samplecounts
