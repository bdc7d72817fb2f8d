/*
 * The constructor puts its own options and event log into the shared export context, parses the
 * XML, picks a sequence node and builds the model from it; the destructor undoes this in a fixed
 * order. Dumps, phase walks and counts all run on that one model, and a walk's writer stays until
 * the next walk replaces it or the harness ends. Model counts recurse through nested sequences,
 * while document counts query the preprocessed XML tree, so a test can compare the two.
 */
#include "tests/support/ModelHarness.h"

#include <sys/stat.h>
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/FcpAudm.h"
#include "model/FcpBaseClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpSubClip.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "model/FcpxXmlDoc.h"
#include "share/FcpxEventLog.h"
#include "share/TList.h"
#include "share/TListIterator.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXmlScope.h"
#include "share/str/CStr.h"

namespace {

// A file that cannot be opened reads as an empty string; no error is raised here.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Counts {
  int tracks = 0;
  int clipItems = 0;
};

void countSequence(FcpSequence* sequence, Counts& counts);

// Calls countSequence for nested sequences, which calls back here for their tracks. Each clip list
// counts as one track, so a track object with three lists adds 3.
void countTrack(FcpTrack* track, Counts& counts) {
  if (!track) return;
  for (TListIterator<FcpClipList> it(track->clipLists()); FcpClipList* list = it.getCurrent(); it.getNext()) {
    ++counts.tracks;
    for (TListIterator<FcpBaseClip> c(list->clips()); FcpBaseClip* clip = c.getCurrent(); c.getNext()) {
      if (clip->node && XmlNodeNameIs(clip->node, "clipitem") == XmlFound) ++counts.clipItems;
      // Runs whatever element the clip came from, so a nested sequence is entered even when its
      // clip is not counted. A null one ends the descent in countSequence.
      if (FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clip)) countSequence(sub->nestedSequence(), counts);
    }
  }
}

void countSequence(FcpSequence* sequence, Counts& counts) {
  // A repeat shares the media of its first instance, counted there.
  if (!sequence || sequence->isRepeat() || !sequence->media()) return;
  FcpMedia* media = sequence->media();
  if (media->video()) countTrack(media->video()->track(), counts);
  if (media->audio()) countTrack(media->audio()->track(), counts);
}

// A null root or a null result list counts as 0, so a document without a sequence gives zero
// totals.
int countInDocument(TarnNode* root, const char* path) {
  if (!root) return 0;
  TListRef<TList<TarnNode>> all(root->findAll(path));
  return all ? all->count() : 0;
}

}  // namespace

std::string ModelHarness::samplesFolder() {
  // A variable that is set but empty counts as unset.
  const char* env = std::getenv("VANTREL_SAMPLES_DIR");
  std::string folder = (env && *env ? std::string(env) : std::string(VANTREL_SAMPLES)) + "/xmeml";
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? folder : std::string();
}

std::vector<std::string> ModelHarness::sampleFiles() {
  std::vector<std::string> files;
  std::string folder = samplesFolder();
  if (folder.empty()) return files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The match is case-sensitive, and a file named just ".xml" is left out.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) files.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting keeps the list the same between runs and machines.
  std::sort(files.begin(), files.end());
  return files;
}

// For example, "cut-01 a.xml" becomes "cut_01_a". A name without the ending is kept whole before
// the replacement.
std::string ModelHarness::sampleTestName(const std::string& file) {
  std::string name = file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0 ? file.substr(0, file.size() - 4)
                                                                                       : file;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // become where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

ModelHarness::ModelHarness(const std::string& pathOrText, uint32_t options, bool fromText) {
  FcpExportContext& context = FcpExportContext::instance();
  savedOptions_ = context.options;
  context.options = options;
  context.record.clear();
  context.aborted = 0;
  // The marker list belongs to the context from its start on; a harness
  // that finds none lets the model make it and deletes it at the end.
  ownsMarkerList_ = context.markers == nullptr;
  savedEventLog_ = context.eventLog;
  eventLog_ = new FcpxEventLog("test");
  context.eventLog = eventLog_;
  resetFileInfoCounters();
  scope_.reset(new TarnXmlScope());
  std::string data = fromText ? pathOrText : readWhole(pathOrText);
  doc_.reset(new FcpxXmlDoc(data.data(), data.size()));
  // Stays 0 when the document has no root or no version attribute.
  context.xmlVersion = 0;
  if (doc_->root()) {
    // The document's version, as the export driver takes it.
    CStr version;
    if (GetXmlText(doc_->root(), version, "@version") == XmlFound) context.xmlVersion = version.toInt();
    // The root's sequence, or in a project's export the first sequence
    // that is not nested in a clip.
    if (GetXmlValue(doc_->root(), &sequenceNode_, XmlTypeNode, "sequence") != XmlFound) {
      GetXmlValue(doc_->root(), &sequenceNode_, XmlTypeNode, "/descendant::sequence[not(ancestor::clipitem)]");
    }
    // Must come before the model is built, so that the model and the document counts both see the
    // preprocessed tree.
    if (sequenceNode_) PreprocessXml(sequenceNode_);
  }
  // Built even when no sequence node was found, so sequence_ is set for dump, walk and the counts.
  sequence_.reset(new FcpSequence(sequenceNode_, true, nullptr));
}

// Order matters. The writer was given the sequence's pointer, so it goes first; the sequence was
// built from document nodes, so it goes before the document. The saved event log is put back
// before this one is deleted, so the context does not point at freed memory.
ModelHarness::~ModelHarness() {
  FcpExportContext& context = FcpExportContext::instance();
  writer_.reset();
  sequence_.reset();
  context.flush();
  if (ownsMarkerList_) {
    delete context.markers;
    context.markers = nullptr;
  }
  context.eventLog = savedEventLog_;
  delete eventLog_;
  doc_.reset();
  scope_.reset();
  context.options = savedOptions_;
  context.xmlVersion = 0;
  context.record.clear();
}

std::string ModelHarness::dump() const {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  sequence_->dump(out, 0, 0);
  TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
  std::fprintf(out, "-- markers %d\n", markers ? markers->count() : 0);
  if (markers) {
    for (TListIterator<FcpxMarker> it(markers); FcpxMarker* m = it.getCurrent(); it.getNext()) m->dump(out, 1, 1);
  }
  std::fclose(out);
  // The stream must be closed first: open_memstream settles the buffer and size only on a flush or
  // close. The buffer then belongs to the caller, who frees it.
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::string ModelHarness::walk(RecordingExport::Format format) {
  FcpExportContext& context = FcpExportContext::instance();
  // Replacing the writer destroys that of the previous walk, so pointers a test kept from writer()
  // or beforeWalk end here.
  writer_.reset(new RecordingExport(format, &context, sequence_.get(), context.options));
  if (beforeWalk) beforeWalk(writer_.get());
  writer_->ExportSequence(&context, nullptr, sequence_.get());
  return writer_->text() + writer_->balance() + "\n";
}

std::string ModelHarness::events() const {
  std::string text;
  for (TListIterator<LogEvent> it(eventLog_->events()); LogEvent* e = it.getCurrent(); it.getNext()) {
    // An event without text prints empty quotes: code 7 at frame 0 gives "7 0 ''".
    text += std::to_string(e->code) + " " + std::to_string(e->frame) + " '" + (e->text ? e->text : "") + "'\n";
  }
  return text;
}

int ModelHarness::eventCount(int code) const {
  int n = 0;
  for (TListIterator<LogEvent> it(eventLog_->events()); LogEvent* e = it.getCurrent(); it.getNext()) {
    if (e->code == code) ++n;
  }
  return n;
}

int ModelHarness::trackCount() const {
  Counts counts;
  countSequence(sequence_.get(), counts);
  return counts.tracks;
}

int ModelHarness::clipItemCount() const {
  Counts counts;
  countSequence(sequence_.get(), counts);
  return counts.clipItems;
}

// The path accepts media at any depth, so tracks of sequences nested in clips are included. Two
// video tracks and one audio track give 3.
int ModelHarness::documentTrackCount() const {
  return countInDocument(sequenceNode_, "descendant-or-self::media/video/track") +
         countInDocument(sequenceNode_, "descendant-or-self::media/audio/track");
}

// Takes direct children of a track only, so a clipitem wrapped in another element there is not
// counted.
int ModelHarness::documentClipItemCount() const {
  return countInDocument(sequenceNode_, "descendant-or-self::media/video/track/clipitem") +
         countInDocument(sequenceNode_, "descendant-or-self::media/audio/track/clipitem");
}
