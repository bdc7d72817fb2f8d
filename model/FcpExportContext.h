#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/DebugTimer.h"
#include "model/FcpErrorRecord.h"
#include "model/FcpFileInfoIndex.h"
#include "platform/PartFileSet.h"
#include "share/DFile.h"
#include "share/Rational.h"
#include "share/str/CStr.h"

class FcpFileClip;
class FcpFileInfo;
class FcpPreferences;
class FcpSequence;
class FcpVersionInfo;
class FcpxEditShare;
class FcpxEventLog;
class FcpxMarker;
class List;
class Progress2Bars;
template <class T>
class TList;

// The one session object of the program, from its loading to its
// unloading: the diagnostic log, a timer, the option word and the error
// record of the current export, the objects it owns and the lists of the
// current export. Reached through FcpExportContext::instance().
//
// Ownership of the lists of an export, each with one owner:
// - fileInfos owns every media-file record of the export, footage variants
//   included. Records are deleted by flush, or earlier through
//   deleteFileInfo, which takes the record out of the list first; a
//   record's own lists of variants and clips only refer to their members.
// - sequences refers to the nested sequences built so far (to find a
//   repeated one); they belong to the sub-clips that built them (the top
//   sequence to the export driver), and a sequence leaves the list when it
//   is destroyed. flush never deletes one.
// - subClips refers to the clips that have a sub-clip range; they belong to
//   their clip lists.
// - markers owns the markers of the export.
class FcpExportContext {
 public:
  FcpExportContext();
  FcpExportContext(const FcpExportContext&) = delete;
  FcpExportContext& operator=(const FcpExportContext&) = delete;
  ~FcpExportContext();

  // The global context.
  static FcpExportContext& instance();
  // Tests: finishes the global context (when started) and makes it anew, as
  // at loading.
  static void resetInstance();

  // At init: version information, main diagnostic log and its header,
  // progress window (with the setting "progressbarenable"), export options,
  // event log, marker list. Returns 1.
  int start();
  // After each export, when the model is gone: empties the lists of the
  // export (logging what was left in them). Returns 1.
  int flush();
  // At terminate: flush, close the log, delete what the context owns.
  // Returns 1.
  int finish();

  // Appends a media-file record to fileInfos (made on first use) and files
  // it in the list's index. Returns the record.
  FcpFileInfo* addFileInfo(FcpFileInfo* record);
  // Takes a media-file record out of fileInfos and deletes it.
  void deleteFileInfo(FcpFileInfo* record);
  // The index of fileInfos. Records that joined or left the list without
  // addFileInfo or deleteFileInfo (a test's own list) make it file the list
  // anew, with each record's keys and source mob as they are now.
  FcpFileInfoIndex& fileInfoIndex();

  // A clip with a sub-clip range joins subClips (at its tail) or leaves it.
  // Beside the list, the clips are filed by the name they have when they
  // join (a listed clip keeps its name), so that a clip finds the others of
  // its name without walking the list: an edit cut from sub-clips lists
  // most of its clips.
  void addSubClip(FcpFileClip* clip);
  void removeSubClip(FcpFileClip* clip);
  // The listed clips filed under a name, in list order; none: null.
  const std::vector<FcpFileClip*>* subClipsNamed(const char* name) const;

  // Whether the user asked to stop the export: the progress window's
  // cancel, or an interrupt (Ctrl-C) also when there is no window.
  bool cancelRequested();
  // The end of the export's new files (outputs): when the export succeeded
  // (not cancelled, no error, no unexpected error) they are renamed over
  // their names, else removed, so that the files they would have replaced
  // stay as they were. A cancel asked for since the walk's last test sets
  // aborted and warning 302 first. False when the export failed, also when
  // a rename failed (error 114 is recorded then).
  bool settleOutputs();
  // Set by the export driver while its writer runs: the writer's settle
  // then only takes away the files of a failed export, and the driver's,
  // after the event log is written, commits them all together (a failure
  // of the last keeps the first from being renamed into place).
  bool commitsAtEnd = false;

  FILE* log = nullptr;
  FILE* logHandle = nullptr;
  DebugTimer timer{DebugTimer::WallClock};
  uint32_t options = 0;
  FcpErrorRecord record;
  uint8_t aborted = 0;
  int16_t resourceRefNum = -1;
  const char* productName;
  CStr hostVersion;
  DFile mediaFolder;
  // The new files of the current export (the output, the event log, media
  // files), written beside their targets and renamed over them only when
  // the export succeeded (the export driver commits or discards them).
  PartFileSet outputs;

  // What the current export found and made beyond the error record, for a
  // host that tells its user in its own words (the command line's lines
  // after the alert); cleared by the export driver at the start of each
  // export.
  struct Report {
    // A referenced media file that was not found: the path as the XML
    // gives it and where it was looked for (each file once).
    struct MissingFile {
      std::string given;
      std::string resolved;
    };
    std::vector<MissingFile> missingFiles;
    // The given paths of missingFiles, to find one without walking them.
    std::unordered_set<std::string> missingGiven;
    // The file that could not be written and why (the first such failure).
    std::string failedFile;
    std::string failure;
    // The Desktop copy of the XML when one was asked for: its path, or
    // empty with the errno of the failure.
    std::string xmlCopy;
    int xmlCopyError = 0;
    // The top-level sequence's timebase (0 before the model is built).
    int sequenceTimebase = 0;
    // Numbers of the XML past what their uses can hold, read as the limit:
    // the element and its text (each element once).
    struct OutOfRange {
      std::string element;
      std::string text;
    };
    std::vector<OutOfRange> outOfRange;

    void clear() { *this = Report(); }
    // Notes a missing file (once per path as given).
    void noteMissingFile(const std::string& given, const std::string& resolved);
    // Notes a file that could not be written, unless one was noted before.
    void noteFailedFile(const std::string& file, const std::string& why);
    // Notes a number out of range; false when the element was noted before.
    bool noteOutOfRange(const std::string& element, const std::string& text);
  } report;
  // The program's bundle: its resources folder (empty until init finds it).
  std::string bundleFile;
  std::string bundle;
  uint8_t sessionUuid[16] = {};
  uint32_t hostApiVersion[2] = {};

  FcpVersionInfo* versionInfo = nullptr;
  Progress2Bars* progress = nullptr;
  FcpPreferences* preferences = nullptr;
  FcpxEventLog* eventLog = nullptr;
  FcpxEditShare* editShare = nullptr;

  TList<FcpFileInfo>* fileInfos = nullptr;
  List* subClips = nullptr;
  List* sequences = nullptr;
  TList<FcpxMarker>* markers = nullptr;

  uint32_t omfPropertyIds[21] = {};
  int32_t handleFrames = -1;
  // The "version" of the interchange document's root element (1 to 5; 0
  // when unknown); the export driver sets it after parsing.
  int32_t xmlVersion = 0;
  Rational sampleRate{0, 0};
  int32_t sampleSize = 0;

  // The stage weights of the progress window: 5, 5, 90, 0.
  static const int32_t kStageWeights[4];

 private:
  bool started_ = false;
  // Beside fileInfos (see fileInfoIndex).
  FcpFileInfoIndex fileInfoIndex_;
  // Beside subClips (see addSubClip).
  std::unordered_map<std::string, std::vector<FcpFileClip*>> subClipsByName_;
};

// The effect mode of the AAF options (0 none, 1 and 2 edit protocol, 3 Avid
// compatible); from the option word when there are no options.
int32_t aafEffectMode();
