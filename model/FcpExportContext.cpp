/*
 * Runs the life of the one session object: start opens the log and makes the helpers, flush
 * empties the lists after each export, and finish flushes once more and deletes what is owned.
 * Media-file records and sub-clips are kept in lists with a lookup index beside each, and both
 * must change together. New output files stay pending until settleOutputs commits them all or
 * removes them, depending on the error record and a cancel.
 */
#include "model/FcpExportContext.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <uuid/uuid.h>

#include "ProductSettings.h"
#include "model/ExportOptionWord.h"
#include "model/FcpEditShare.h"
#include "model/FcpFileClip.h"
#include "model/FcpFileInfo.h"
#include "model/FcpPreferences.h"
#include "model/FcpReportTables.h"
#include "model/FcpSequence.h"
#include "model/FcpVersionInfo.h"
#include "model/FcpxMarker.h"
#include "platform/PlatformFolders.h"
#include "platform/host/HostServices.h"
#include "platform/progress/Progress2Bars.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/FcpxEventLog.h"
#include "share/List.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "share/TList.h"
#include "share/TListIterator.h"

const int32_t FcpExportContext::kStageWeights[4] = {5, 5, 90, 0};

namespace {

// A static inside a function is built on first call, so code that runs while the program loads can
// already ask for the context. The unique_ptr lets resetInstance exchange the object, after which
// references taken earlier are no longer valid.
std::unique_ptr<FcpExportContext>& globalContext() {
  static std::unique_ptr<FcpExportContext> context(new FcpExportContext());
  return context;
}

// The context is made when the program is loaded, before any other of its
// code runs.
[[maybe_unused]] FcpExportContext& gMadeAtLoading = FcpExportContext::instance();

}  // namespace

FcpExportContext& FcpExportContext::instance() { return *globalContext(); }

void FcpExportContext::resetInstance() {
  std::unique_ptr<FcpExportContext>& context = globalContext();
  // The destructor frees none of the owned objects, so a started context has to be finished before
  // it is replaced.
  if (context->started_) context->finish();
  context.reset(new FcpExportContext());
}

FcpExportContext::FcpExportContext()
    : productName(VANTREL_PRODUCT_NAME), hostVersion(hostApplicationVersion()), bundle(platformResourceFolder()) {
  uuid_generate(sessionUuid);
}

// The owned objects are deleted by finish, not here: the context outlives
// the logs and settings it uses, and goes at the very end of the process.
FcpExportContext::~FcpExportContext() = default;

int FcpExportContext::start() {
  started_ = true;
  hostVersion = hostApplicationVersion();
  versionInfo = new FcpVersionInfo();

  // The log is opened first because the event log and the edit share below are both given it.
  // logHandle is the one finish closes; log is the one written through.
  openLog(&logHandle, getResourceString(15), false, false, true);
  log = logHandle;

  plog(log, "++ Starting FCP Export %s [%s]\n", versionInfo->shortVersion(), versionInfo->buildDate());
  std::time_t now = std::time(nullptr);
  struct tm local;
  // If the local time cannot be had, the bare newline still ends the log line; asctime_r brings
  // its own.
  char stamp[64] = "\n";
  if (localtime_r(&now, &local)) asctime_r(&local, stamp);
  plog(log, "++ %s", stamp);
  plog(log, "++ FCP%s\n\n", hostVersion.getString());
  plog(log, "---------------------------------------------------------------\n");

  if (getSettingProgressBarEnable()) progress = new Progress2Bars(bundle.c_str(), kStageWeights, 15);

  preferences = new FcpPreferences(bundle.c_str());
  preferences->load();

  eventLog = new FcpxEventLog(versionInfo->shortVersion());
  eventLog->setLog(log);

  editShare = new FcpxEditShare(bundle, log);

  markers = new TList<FcpxMarker>();
  return 1;
}

int FcpExportContext::flush() {
  if (sequences) {
    if (sequences->count() > 0) plog(log, "** flush: sequenceList not EMPTY %d\n", sequences->count());
    // The sequences belong to the sub-clips that made them.
    delete sequences;
    sequences = nullptr;
  }
  if (fileInfos) {
    while (FcpFileInfo* record = fileInfos->getAt(0)) {
      fileInfos->remove(record);
      // This decides only whether the record is logged as left over; it is deleted either way.
      bool released = (record->flags & (0x80000 | 0x200000)) != 0 ||
                      ((record->flags & 0x400000) != 0 && record->refCount != 0);
      if (!released) plog(log, "** flush: fileInfo '%s' %d\n", record->name(), record->refCount);
      delete record;
    }
    delete fileInfos;
    fileInfos = nullptr;
  }
  // The index still refers to the records just deleted, so it must be emptied with the list.
  fileInfoIndex_.clear();
  if (subClips) {
    if (subClips->count() > 0) plog(log, "** flush: subClipList not EMPTY %d\n", subClips->count());
    // The clips belong to their clip lists.
    delete subClips;
    subClips = nullptr;
  }
  subClipsByName_.clear();
  // The markers are owned and go with their entries, but the list itself stays for the next
  // export, since start makes it once.
  if (markers) markers->removeAll(1);
  // Files of the export that nobody committed are not left behind.
  if (outputs.size() > 0) plog(log, "** flush: %d new files not committed; removed\n", int(outputs.size()));
  outputs.discardAll();
  return 1;
}

void FcpExportContext::Report::noteMissingFile(const std::string& given, const std::string& resolved) {
  // The path as given is the key, so two spellings of one file are noted separately.
  if (!missingGiven.insert(given).second) return;
  missingFiles.push_back(MissingFile{given, resolved});
}

bool FcpExportContext::Report::noteOutOfRange(const std::string& element, const std::string& text) {
  for (const OutOfRange& o : outOfRange) {
    if (o.element == element) return false;
  }
  outOfRange.push_back(OutOfRange{element, text});
  return true;
}

void FcpExportContext::Report::noteFailedFile(const std::string& file, const std::string& why) {
  if (!failedFile.empty()) return;
  failedFile = file;
  failure = why;
}

bool FcpExportContext::settleOutputs() {
  // Testing aborted first keeps a cancel that was already recorded from being logged again.
  if (!aborted && cancelRequested()) {
    aborted = 1;
    plog(log, "**** user aborted.\n");
    record.warnings |= fcpWarningBit(302);
  }
  if (aborted || record.firstError != 0 || record.firstOsError != 0) {
    if (outputs.size() > 0) plog(log, "** export failed; %d new files removed\n", int(outputs.size()));
    outputs.discardAll();
    return false;
  }
  // Answers success with the files still pending; a later call with commitsAtEnd off commits them.
  if (commitsAtEnd) return true;
  std::string target;
  const char* step = nullptr;
  int err = outputs.commitAll(&target, &step);
  if (err == 0) return true;
  plog(log, "** file '%s' not written: %s (%s)\n", target.c_str(), std::strerror(err), step ? step : "");
  report.noteFailedFile(target, std::strerror(err));
  if (record.firstError == 0) record.firstError = 114;
  return false;
}

bool FcpExportContext::cancelRequested() {
  if (progress && progress->isCancelled()) return true;
  if (!interruptRequested()) return false;
  // The window learns of it too, so that every later question agrees.
  if (progress) progress->setCancelled(true);
  return true;
}

FcpFileInfo* FcpExportContext::addFileInfo(FcpFileInfo* record) {
  if (!record) return nullptr;
  // The index is fetched before the record joins the list. With 3 records listed and 3 filed the
  // counts agree, and both then grow to 4. Appending first would show 4 against 3, file the whole
  // list anew, and then add this record a second time.
  FcpFileInfoIndex& index = fileInfoIndex();
  if (!fileInfos) fileInfos = new TList<FcpFileInfo>();
  fileInfos->addTail(record);
  index.add(record);
  return record;
}

void FcpExportContext::deleteFileInfo(FcpFileInfo* record) {
  if (!record) return;
  // Taken out of the index while the record still exists, since its keys may be needed to find it.
  fileInfoIndex_.remove(record);
  // A record is listed once; a released model gives its records back in
  // runs, which the list's search follows.
  if (fileInfos) fileInfos->removeUnique(record);
  delete record;
}

void FcpExportContext::addSubClip(FcpFileClip* clip) {
  if (!subClips) subClips = new List;
  subClips->addTail(clip);
  subClipsByName_[clip->name()].push_back(clip);
}

void FcpExportContext::removeSubClip(FcpFileClip* clip) {
  if (!subClips || !subClips->remove(clip)) return;
  // Takes the clip out of one name's entry and drops the entry once it is empty, so that
  // subClipsNamed answers null and not an empty list. The erase makes the iterator invalid, so
  // both callers must stop as soon as this returns true.
  auto leave = [&](decltype(subClipsByName_)::iterator filed) {
    auto& clips = filed->second;
    auto at = std::find(clips.begin(), clips.end(), clip);
    if (at == clips.end()) return false;
    clips.erase(at);
    if (clips.empty()) subClipsByName_.erase(filed);
    return true;
  };
  auto filed = subClipsByName_.find(clip->name());
  if (filed != subClipsByName_.end() && leave(filed)) return;
  // Not filed under its name (a name changed while listed): no pointer to
  // it may stay behind.
  for (auto it = subClipsByName_.begin(); it != subClipsByName_.end(); ++it) {
    if (leave(it)) return;
  }
}

const std::vector<FcpFileClip*>* FcpExportContext::subClipsNamed(const char* name) const {
  // The name must not be null, as a string is made from it. The returned pointer goes stale when
  // the last clip of that name leaves or flush clears the names.
  auto found = subClipsByName_.find(name);
  return found == subClipsByName_.end() ? nullptr : &found->second;
}

FcpFileInfoIndex& FcpExportContext::fileInfoIndex() {
  size_t listed = fileInfos ? static_cast<size_t>(fileInfos->count()) : 0;
  // Only the counts are compared; when they agree the index is taken as current and nothing is
  // walked.
  if (fileInfoIndex_.size() != listed) {
    fileInfoIndex_.clear();
    if (fileInfos) {
      for (TListIterator<FcpFileInfo> it(fileInfos); FcpFileInfo* record = it.getCurrent(); it.getNext()) {
        fileInfoIndex_.add(record);
        if (record->sourceMob) fileInfoIndex_.addHolder(record);
      }
    }
  }
  return fileInfoIndex_;
}

int FcpExportContext::finish() {
  // Must come first, because flush writes what was left over to the log that is closed next.
  flush();
  closePlog(logHandle);
  logHandle = nullptr;
  log = nullptr;
  delete versionInfo;
  versionInfo = nullptr;
  delete progress;
  progress = nullptr;
  // Changed preferences are saved here, before the object that holds them goes.
  if (preferences) preferences->saveIfDirty();
  delete preferences;
  preferences = nullptr;
  delete eventLog;
  eventLog = nullptr;
  delete editShare;
  editShare = nullptr;
  delete markers;
  markers = nullptr;
  started_ = false;
  return 1;
}

int32_t aafEffectMode() {
  FcpExportContext& context = FcpExportContext::instance();
  // Loaded preferences win over the option word. Without them the Avid bit is tested first, so a
  // word with both Avid and FCP bits gives 3; the word alone never yields 2.
  if (context.preferences) return context.preferences->getEffectMode(0);
  if (context.options & OptAvidEffects) return 3;
  if (context.options & (OptFcpEffects | OptFcpText)) return 1;
  return 0;
}
