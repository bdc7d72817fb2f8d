#pragma once

// Small xmeml documents for the tests of media clips, their records and
// effects, built from a few values, and the way to the clips of the model
// that a ModelHarness builds from them.

#include <sstream>
#include <string>
#include <vector>

#include "model/FcpAudm.h"
#include "model/FcpBaseClip.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "share/TList.h"
#include "share/TListIterator.h"

namespace cliptest {

inline std::string rate(int timebase = 25, bool ntsc = false) {
  return "<rate><timebase>" + std::to_string(timebase) + "</timebase><ntsc>" + (ntsc ? "TRUE" : "FALSE") +
         "</ntsc></rate>";
}

// A "file" element.
struct FileSpec {
  std::string id = "f1";
  std::string name = "take.mov";
  std::string pathurl = "file://localhost/Volumes/Media/take.mov";  // empty: offline
  double duration = 1000;
  int timebase = 25;
  bool ntsc = false;
  bool video = true;
  int width = 1920, height = 1080;
  int audioChannels = 2;     // 0: no audio entry
  std::string countName = "channelcount";
  std::string reel;          // empty: none
  bool timecode = true;
  double tcFrame = 90000;
  bool dropFrame = false;
  bool stillFrame = false;
  std::string extraMedia;    // more children of "media"
};

inline std::string fileXml(const FileSpec& f) {
  std::ostringstream s;
  s << "<file id='" << f.id << "'><name>" << f.name << "</name>";
  if (!f.pathurl.empty()) s << "<pathurl>" << f.pathurl << "</pathurl>";
  s << rate(f.timebase, f.ntsc) << "<duration>" << f.duration << "</duration>";
  if (f.timecode) {
    s << "<timecode>" << rate(f.timebase, f.ntsc) << "<frame>" << f.tcFrame << "</frame><displayformat>"
      << (f.dropFrame ? "DF" : "NDF") << "</displayformat>";
    if (!f.reel.empty()) s << "<reel><name>" << f.reel << "</name></reel>";
    s << "</timecode>";
  }
  s << "<media>";
  if (f.video) {
    s << "<video><samplecharacteristics><width>" << f.width << "</width><height>" << f.height
      << "</height></samplecharacteristics>" << (f.stillFrame ? "<stillframe>TRUE</stillframe>" : "") << "</video>";
  }
  if (f.audioChannels > 0) {
    s << "<audio><samplecharacteristics><depth>16</depth><samplerate>48000</samplerate></samplecharacteristics><"
      << f.countName << ">" << f.audioChannels << "</" << f.countName << "></audio>";
  }
  s << f.extraMedia << "</media></file>";
  return s.str();
}

// A "clipitem" element.
struct ClipSpec {
  std::string name = "A";
  double start = 0, end = 100, in = 0, out = 100;
  double duration = 1000;
  int timebase = 25;    // 0: the item has no rate of its own
  bool ntsc = false;
  std::string file;     // a file element (fileXml), or empty
  int audioTrack = 0;   // the audio source track (0: none given)
  std::string extra;    // filters, markers, ...
};

inline std::string clipXml(const ClipSpec& c) {
  std::ostringstream s;
  s << "<clipitem><name>" << c.name << "</name><duration>" << c.duration << "</duration>"
    << (c.timebase > 0 ? rate(c.timebase, c.ntsc) : "") << "<start>" << c.start << "</start><end>" << c.end << "</end><in>" << c.in << "</in><out>" << c.out
    << "</out>" << c.file;
  if (c.audioTrack > 0) {
    s << "<sourcetrack><mediatype>audio</mediatype><trackindex>" << c.audioTrack << "</trackindex></sourcetrack>";
  }
  s << c.extra << "</clipitem>";
  return s.str();
}

// A time-remap filter of a clip item.
inline std::string timeRemap(double speedPercent, bool reverse = false, const std::string& graph = "") {
  std::ostringstream s;
  s << "<filter><effect><name>Time Remap</name><effectid>timeremap</effectid><effectcategory>motion"
       "</effectcategory><effecttype>motion</effecttype><parameter><parameterid>speed</parameterid><value>"
    << speedPercent << "</value></parameter><parameter><parameterid>reverse</parameterid><value>"
    << (reverse ? "TRUE" : "FALSE") << "</value></parameter>" << graph << "</effect></filter>";
  return s.str();
}

// A "filter" holding one effect of an id (and a name), enabled or not.
inline std::string filter(const std::string& effectId, const std::string& name, bool enabled = true,
                          const std::string& parameters = "", const std::string& category = "") {
  std::ostringstream s;
  s << "<filter><enabled>" << (enabled ? "TRUE" : "FALSE") << "</enabled><effect><name>" << name
    << "</name><effectid>" << effectId << "</effectid>";
  if (!category.empty()) s << "<effectcategory>" << category << "</effectcategory>";
  s << parameters << "</effect></filter>";
  return s.str();
}

inline std::string parameter(const std::string& id, const std::string& value) {
  return "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name><value>" + value +
         "</value></parameter>";
}

// A whole document: one sequence with a video and an audio element whose
// tracks hold the given items.
inline std::string sequenceXml(const std::vector<std::string>& video, const std::vector<std::string>& audio,
                               double duration = 600, int timebase = 25, int version = 5, int width = 1920,
                               int height = 1080, bool ntsc = false) {
  std::ostringstream s;
  s << "<xmeml version='" << version << "'><sequence id='s'><name>Seq</name><duration>" << duration
    << "</duration>" << rate(timebase, ntsc)
    << "<media><video><format><samplecharacteristics><width>" << width << "</width><height>" << height
    << "</height></samplecharacteristics></format>";
  for (const std::string& t : video) s << "<track>" << t << "</track>";
  s << "</video><audio>";
  for (const std::string& t : audio) s << "<track>" << t << "</track>";
  s << "</audio></media></sequence></xmeml>";
  return s.str();
}

// The index-th clip (from 0) of a clip list (from 0) of the sequence's video
// (type 1) or audio (type 2) track.
inline FcpBaseClip* clipAt(FcpSequence* sequence, int type, int list, int index) {
  if (!sequence || !sequence->media()) return nullptr;
  FcpTrack* track = nullptr;
  if (type == 1 && sequence->media()->video()) track = sequence->media()->video()->track();
  if (type == 2 && sequence->media()->audio()) track = sequence->media()->audio()->track();
  if (!track || list >= track->clipLists().count()) return nullptr;
  FcpClipList* clips = track->clipLists().getAt(list);
  if (index >= clips->clips().count()) return nullptr;
  return clips->clips().getAt(index);
}

inline FcpBaseFileClip* mediaClipAt(FcpSequence* sequence, int type, int list, int index) {
  return dynamic_cast<FcpBaseFileClip*>(clipAt(sequence, type, list, index));
}

// The records of the export.
inline std::vector<FcpFileInfo*> records() {
  std::vector<FcpFileInfo*> all;
  TList<FcpFileInfo>* list = FcpExportContext::instance().fileInfos;
  if (!list) return all;
  for (TListIterator<FcpFileInfo> it(list); FcpFileInfo* r = it.getCurrent(); it.getNext()) all.push_back(r);
  return all;
}

}  // namespace cliptest
