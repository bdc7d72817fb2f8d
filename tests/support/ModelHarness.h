#pragma once

// Builds the edit model of an xmeml file as the export driver does (scrubbed
// document, preprocessing, the first "sequence" of the root as the top-level
// sequence), for tests: the model's dump as its dump methods write it, the
// writer-call log of a phase walk with RecordingExport, the diagnostic log
// and the events posted, and counts of what the model holds. The export
// context gets the option word for the life of the harness; the model, its
// records and markers are gone when the harness is. One harness at a time:
// they share the one export context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TestLog.h"

class FcpSequence;
class FcpxEventLog;
class FcpxXmlDoc;
class TarnNode;
class TarnXmlScope;

class ModelHarness {
 public:
  // An AAF export in the host-effect mode, video and audio, media referenced.
  static const uint32_t kAafOptions = OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText;
  // An Avid-compatible AAF export.
  static const uint32_t kAvidOptions = OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects;
  // An OMF export.
  static const uint32_t kOmfOptions = OptOmf | OptVideo | OptAudio | OptOmfEffects;

  // The shared samples' xmeml folder: VANTREL_SAMPLES_DIR from the
  // environment when set (a work tree that does not lie beside them), else
  // the build's VANTREL_SAMPLES, with "/xmeml". Empty when it does not exist.
  static std::string samplesFolder();
  // The ".xml" files of that folder, sorted by name; none when it is missing.
  static std::vector<std::string> sampleFiles();
  // A sample file's name as a test's name: without ".xml", every character
  // but letters and digits as "_".
  static std::string sampleTestName(const std::string& file);

  // From a file, or (fromText) from the XML text itself.
  ModelHarness(const std::string& pathOrText, uint32_t options, bool fromText = false);
  ~ModelHarness();
  ModelHarness(const ModelHarness&) = delete;
  ModelHarness& operator=(const ModelHarness&) = delete;

  FcpSequence* sequence() const { return sequence_.get(); }
  TarnNode* sequenceNode() const { return sequenceNode_; }

  // The sequence's dump, then the markers of the export.
  std::string dump() const;
  // Runs the phase walk over a recording writer and returns its log, the
  // phases marked, with the handle balance as the last line.
  std::string walk(RecordingExport::Format format);
  // Told of the writer of each walk before the walk runs (a test's fakes
  // log into it).
  std::function<void(RecordingExport*)> beforeWalk;
  // The writer of the last walk.
  RecordingExport* writer() const { return writer_.get(); }
  std::string log() const { return log_.text(); }
  int logCount(const std::string& text) const { return log_.count(text); }
  // The events posted so far, one line each: "code frame 'text'".
  std::string events() const;
  int eventCount(int code) const;

  // Clip lists (track elements) and clips made from "clipitem" elements of
  // the model, counting each nested sequence once.
  int trackCount() const;
  int clipItemCount() const;
  // The same counted in the document itself: "track" elements of every
  // "media" video or audio element, "clipitem" children of those tracks.
  int documentTrackCount() const;
  int documentClipItemCount() const;

 private:
  TestLog log_;
  uint32_t savedOptions_;
  bool ownsMarkerList_ = false;
  std::unique_ptr<TarnXmlScope> scope_;
  std::unique_ptr<FcpxXmlDoc> doc_;
  FcpxEventLog* eventLog_ = nullptr;
  FcpxEventLog* savedEventLog_ = nullptr;
  TarnNode* sequenceNode_ = nullptr;
  std::unique_ptr<FcpSequence> sequence_;
  std::unique_ptr<RecordingExport> writer_;
};
