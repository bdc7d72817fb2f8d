#pragma once

// Helpers of the record-phase tests: small xmeml sequences of our own with
// timecodes, reels and audio channels, and a test base that gives the
// export context export options on a fresh home, a media folder and the
// handle length and target audio of an export.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpPreferences.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpAudm.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "share/TListIterator.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempHome.h"

namespace phasestest {

inline std::string rate(int timebase, bool ntsc = false) {
  return "<rate><timebase>" + std::to_string(timebase) + "</timebase><ntsc>" + (ntsc ? "TRUE" : "FALSE") +
         "</ntsc></rate>";
}

struct FileSpec {
  FileSpec() = default;
  FileSpec(const std::string& fileId, const std::string& fileName) : id(fileId), name(fileName) {}
  std::string id;
  std::string name;
  double duration = 1000;
  int timebase = 25;
  bool ntsc = false;
  double tcFrame = 0;
  bool dropFrame = false;
  std::string reel = "R1";
  bool video = true;
  int audioChannels = 2;
  bool online = true;  // has a "pathurl"
};

inline std::string fileElement(const FileSpec& f) {
  std::ostringstream s;
  s << "<file id='" << f.id << "'><name>" << f.name << "</name>";
  if (f.online) s << "<pathurl>file://localhost/Volumes/Media/" << f.name << "</pathurl>";
  s << rate(f.timebase, f.ntsc) << "<duration>" << f.duration << "</duration>"
    << "<timecode>" << rate(f.timebase, f.ntsc) << "<frame>" << f.tcFrame << "</frame><displayformat>"
    << (f.dropFrame ? "DF" : "NDF") << "</displayformat><reel><name>" << f.reel << "</name></reel></timecode>"
    << "<media>";
  if (f.video) {
    s << "<video><samplecharacteristics><width>1920</width><height>1080</height></samplecharacteristics></video>";
  }
  if (f.audioChannels > 0) {
    s << "<audio><samplecharacteristics><depth>16</depth><samplerate>48000</samplerate></samplecharacteristics>"
      << "<channelcount>" << f.audioChannels << "</channelcount></audio>";
  }
  s << "</media></file>";
  return s.str();
}

// A time-remap filter of a constant speed in per cent.
inline std::string speedFilter(double percent) {
  std::ostringstream s;
  s << "<filter><effect><name>Time Remap</name><effectid>timeremap</effectid><effecttype>motion</effecttype>"
       "<parameter><parameterid>speed</parameterid><value>"
    << percent << "</value></parameter></effect></filter>";
  return s.str();
}

// A reference to a file element given in full elsewhere in the document.
inline std::string fileRef(const std::string& id) { return "<file id='" + id + "'/>"; }

struct ClipSpec {
  ClipSpec(const std::string& clipName, double clipStart, double clipEnd, double clipIn, double clipOut,
           const std::string& fileXml)
      : name(clipName), start(clipStart), end(clipEnd), in(clipIn), out(clipOut), file(fileXml) {}
  std::string name;
  double start, end, in, out;
  std::string file;      // a full element or a reference
  int channel = 0;       // audio clips: the source track
  std::string extra;     // further children
  int timebase = 25;
  bool ntsc = false;
};

inline std::string clipItem(const ClipSpec& c) {
  std::ostringstream s;
  s << "<clipitem><name>" << c.name << "</name><duration>1000</duration>" << rate(c.timebase, c.ntsc)
    << "<start>" << c.start << "</start><end>" << c.end << "</end><in>" << c.in << "</in><out>" << c.out
    << "</out>" << c.file;
  if (c.channel > 0) {
    s << "<sourcetrack><mediatype>audio</mediatype><trackindex>" << c.channel << "</trackindex></sourcetrack>";
  }
  s << c.extra << "</clipitem>";
  return s.str();
}

inline std::string sequenceXml(const std::vector<std::string>& video, const std::vector<std::string>& audio,
                               double duration = 600, int timebase = 25, bool ntsc = false,
                               const std::string& timecode = "") {
  std::ostringstream s;
  s << "<xmeml version='5'><sequence id='s'><name>Seq</name><duration>" << duration << "</duration>"
    << rate(timebase, ntsc) << timecode
    << "<media><video><format><samplecharacteristics><width>1920</width><height>1080</height>"
    << "</samplecharacteristics></format>";
  for (const std::string& t : video) s << "<track>" << t << "</track>";
  s << "</video><audio>";
  for (const std::string& t : audio) s << "<track>" << t << "</track>";
  s << "</audio></media></sequence></xmeml>";
  return s.str();
}

// The clips of the first video or audio clip list.
inline FcpBaseFileClip* videoClip(FcpSequence* sequence, int index, int list = 0) {
  FcpClipList* clips = sequence->media()->video()->track()->clipLists().getAt(list);
  int n = 0;
  for (TListIterator<FcpBaseClip> it(clips->clips()); FcpBaseClip* c = it.getCurrent(); it.getNext()) {
    if (FcpBaseFileClip* media = dynamic_cast<FcpBaseFileClip*>(c)) {
      if (n++ == index) return media;
    }
  }
  return nullptr;
}

inline FcpBaseFileClip* audioClip(FcpSequence* sequence, int index, int list = 0) {
  FcpClipList* clips = sequence->media()->audio()->track()->clipLists().getAt(list);
  int n = 0;
  for (TListIterator<FcpBaseClip> it(clips->clips()); FcpBaseClip* c = it.getCurrent(); it.getNext()) {
    if (FcpBaseFileClip* media = dynamic_cast<FcpBaseFileClip*>(c)) {
      if (n++ == index) return media;
    }
  }
  return nullptr;
}

// "start..end xN" of each footage variant of a record (N its clips), with
// " off" for a variant folded into another.
inline std::string variants(FcpFileInfo* record) {
  std::string text;
  for (int i = 0; i < record->footage().count(); ++i) {
    FcpFileInfo* v = static_cast<FcpFileInfo*>(record->footage().getAt(i));
    std::ostringstream s;
    double start = v->getTimecode()->startFrame;
    s << start << ".." << start + v->getDuration(-1) << " x" << v->clips().count();
    if (v->flags & FcpFileInfo::kFootageDisabled) s << " off";
    if (!text.empty()) text += ", ";
    text += s.str();
  }
  return text;
}

// Lines of a text that hold a part.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The calls between two phase marks of a walk's log.
inline std::string phaseCalls(const std::string& calls, int phase, int next) {
  std::string from = "-- phase " + std::to_string(phase) + "\n";
  size_t at = calls.find(from);
  if (at == std::string::npos) return std::string();
  size_t to = calls.find("-- phase " + std::to_string(next) + "\n", at);
  return calls.substr(at, to == std::string::npos ? std::string::npos : to - at);
}

// The export context as an export sets it up: export options of their own
// on a fresh home (put in the context for the test), the media folder, the
// handle length and the target audio; the advanced settings at their
// defaults before and after.
class PhasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    FcpExportContext& ctx = FcpExportContext::instance();
    store_.reset(PreferencesStore::onFile(home.file("prefs.plist")));
    prefs.reset(new FcpPreferences(VANTREL_RESOURCE_DIR, store_.get(), &credentials_));
    savedPrefs_ = ctx.preferences;
    ctx.preferences = prefs.get();
    savedFolder_ = ctx.mediaFolder;
    ctx.mediaFolder = DFile(home.file("media").c_str(), PathKindPosix);
    ctx.mediaFolder.createFolder();
    ctx.handleFrames = 0;
    ctx.sampleRate = Rational{48000, 1};
    ctx.sampleSize = 16;
  }
  void TearDown() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.preferences = savedPrefs_;
    prefs.reset();  // it saves into the store, which goes after it
    ctx.mediaFolder = savedFolder_;
    ctx.handleFrames = -1;
    ctx.sampleRate = Rational{0, 0};
    ctx.sampleSize = 0;
    ctx.record.clear();
    resetSettingsToDefaults();
  }

  TempHome home;
  std::unique_ptr<FcpPreferences> prefs;

 private:
  std::unique_ptr<PreferencesStore> store_;
  CredentialStoreMemory credentials_;
  FcpPreferences* savedPrefs_ = nullptr;
  DFile savedFolder_;
};

}  // namespace phasestest
