/*
 * Holds the export options for three formats (0 AAF, 1 OMF, 2 XML), a block for each, along with
 * the project types read from an XML file and the compression list of one chosen type. The
 * constructor sets defaults, load() lays the stored values over them, and save() writes them back,
 * except that passwords go to the credential store. Setters raise dirty_ and the destructor saves
 * when it is set. Selectors count from 1, the project selector over the enabled types only, so the
 * compression list must be cleared and rebuilt after a project change. exportOptions() turns the
 * current format's block into the option word.
 */
#include "model/FcpPreferences.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/ExportOptionWord.h"
#include "platform/CredentialStore.h"
#include "platform/PreferencesStore.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TListIterator.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXmlDoc.h"
#include "share/TextConvert.h"

namespace {

const char kProjectTypesFile[] = "FCPProjectTypes.xml";
const char kKeyPrefix[] = "Tarnwick:Vantrel:";
const char kUpdateCountDownKey[] = "Tarnwick:Vantrel:update count down";
const char kFileFormatKey[] = "Tarnwick:Vantrel:file format";

// Indexed by format number. blockKey() builds the stored keys from these texts and passwordLabel()
// the credential labels, so changing one would cut existing users off from their saved options.
const char* const kFormatNames[] = {"AAF", "OMF", "XML"};
const char* const kVideoMediaTexts[] = {"Link to existing", "Create MXF media", "Embedded media"};
// The order is that of audioMediaIndex(), not of the stored audioMedia value: the three "Create"
// texts follow the audio formats 1 to 3.
const char* const kAudioMediaTexts[] = {"Link to existing", "Embedded media", "Create WAVE media", "Create AIF media",
                                        "Create PCM media"};
// Modes 1 and 2 share a text because exportOptions() gives them the same bits.
const char* const kEffectModeTexts[] = {"None", "AAF Edit Protocol", "AAF Edit Protocol", "Avid Compatible"};

// The largest handle length that is taken from the preferences (frames).
const int kMaxHandleSize = 1000000;

const char* formatName(int format) { return format >= 0 && format <= 2 ? kFormatNames[format] : "???"; }

const char* videoMediaText(int value) { return value >= 0 && value <= 2 ? kVideoMediaTexts[value] : "???"; }

int audioMediaIndex(int audioMedia, int audioFormat, bool editShare) {
  if (editShare || audioMedia == 0) return 0;
  if (audioMedia == 2) return 1;
  if (audioMedia == 1) return audioFormat + 1;
  return -1;
}

const char* audioMediaText(int index) { return index >= 0 && index <= 4 ? kAudioMediaTexts[index] : "???"; }

const char* effectModeText(int mode) {
  if (mode >= 0 && mode <= 3) return kEffectModeTexts[mode];
  // The OMF block's only mode has no entry of its own.
  return mode == 4 ? "OMF" : "???";
}

const char* handleTypeText(int type) {
  switch (type) {
    case 1:
      return "Entire clip";
    case 2:
      return "No Handles";
    case 3:
      return "frames:";
    default:
      return "???";
  }
}

// The decimal text of a stored integer; false for anything else (empty,
// trailing garbage, out of the int range).
bool parseInt(const std::string& text, int* value) {
  // " 42 " is accepted and gives 42, while "42x" is refused. On a false return *value is
  // untouched, so a caller keeps what it had.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // look bad.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  // Where long is wider than int, "2147483648" parses without ERANGE; the comparison with INT_MAX
  // is what refuses it. end == p means that no digit was found.
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *value = static_cast<int>(v);
  return true;
}

// Copies at most size - 1 bytes, never ending inside a UTF-8 sequence.
void copyCut(char* field, size_t size, const char* text) {
  size_t n = copyUtf8Prefix(field, size, text);
  // Clears the whole tail, not just the terminator, so that no part of a longer earlier text stays
  // in the field.
  std::memset(field + n, 0, size - n);
}

bool isOneOf(int value, std::initializer_list<int> allowed) {
  for (int a : allowed) {
    if (a == value) return true;
  }
  return false;
}

// What a block accepts from the preferences for each stored integer.
bool effectModeValid(int format, int v) {
  // Only AAF has a choice (0 to 3). OMF is tied to 4 and XML to 0, the same values that
  // setEffectMode() stores for them.
  if (format == 0) return v >= 0 && v <= 3;
  return v == (format == 1 ? 4 : 0);
}

// The kinds of audio file a block can create. PCM (3) is written as MXF
// files, which an OMF composition cannot describe: its file mobs and
// locators name WAVE or AIFC media only, so the OMF block never takes it.
int highestAudioFormat(int format) { return format == 1 ? 2 : 3; }

// Takes both letter cases, though encodeLegacyPassword() writes capitals only; -1 tells the
// decoder to stop.
int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// The earlier versions' reversible scrambling: the byte order reversed, and
// every byte other than tab, line feed and carriage return combined with the
// key byte. The same routine unscrambles.
std::string scramble(const std::string& bytes) {
  // Only the low byte of the setting is used, since the text is combined byte by byte.
  const unsigned key = static_cast<unsigned>(getSettingLegacyPasswdScrambleKey()) & 0xFF;
  std::string out(bytes.rbegin(), bytes.rend());
  for (char& ch : out) {
    if (ch != '\t' && ch != '\n' && ch != '\r') ch = static_cast<char>(static_cast<unsigned char>(ch) ^ key);
  }
  return out;
}

std::string passwordLabel(int format) {
  return std::string("Vantrel media-server password (") + formatName(format) + ")";
}

}  // namespace

FcpPreferences::FcpPreferences(const char* resourcesFolder, PreferencesStore* store, CredentialStore* credentials)
    : resourcesFolder_(resourcesFolder ? resourcesFolder : "", PathKindPosix), store_(store), credentials_(credentials) {
  // Only AAF and OMF get defaults here. The XML block keeps the values of its own construction,
  // which is why loadBlock() also accepts a stored value equal to the one held.
  for (int f = 0; f < 2; ++f) {
    Block& b = blocks_[f];
    b.omfMode = f == 0 ? 0 : 1;
    b.effectMode = f == 0 ? 3 : 4;
    b.projectSelector = 2;
    b.compressionSelector = 1;
    b.videoMedia = 0;
    b.audioMedia = f == 0 ? 0 : 2;
    b.audioFormat = 2;
    b.sampleRate = 48000;
    b.sampleSize = 16;
    b.handleType = 2;
    b.handleSize = 30;
    b.mediaTcFps = 30;
  }
  // The types have to be read before the rebuild, which looks up the selected one among them.
  // Without a types file both lists stay empty and the lookups answer with the shared empty
  // objects.
  readProjectTypes(resourcesFolder_, kProjectTypesFile);
  rebuildCompressionList(0);
}

FcpPreferences::~FcpPreferences() {
  // Saving has to come before the wipe: save() detects a changed password by comparing these two
  // fields, and once both are cleared they would match and the change would be lost.
  saveIfDirty();
  for (Block& b : blocks_) {
    std::memset(b.editSharePasswd, 0, sizeof b.editSharePasswd);
    std::memset(b.storedPasswd, 0, sizeof b.storedPasswd);
  }
}

// A store given to the constructor wins; otherwise the current one is asked for on each call, so
// no pointer to it is kept.
PreferencesStore& FcpPreferences::prefsStore() { return store_ ? *store_ : PreferencesStore::current(); }

CredentialStore& FcpPreferences::credentialStore() { return credentials_ ? *credentials_ : CredentialStore::current(); }

// Null for a format outside 0 to 2. The setters rely on this to turn a bad format into a no-op
// that returns 0, false or "".
FcpPreferences::Block* FcpPreferences::block(int format) {
  return format >= 0 && format <= 2 ? &blocks_[format] : nullptr;
}

// The const form never returns null: a bad format gets one shared default block, so the getters
// need no check. That block is allocated once and kept until the process ends, so it is still
// valid for callers that run during static destruction.
const FcpPreferences::Block* FcpPreferences::block(int format) const {
  static const Block* empty = new Block();
  return format >= 0 && format <= 2 ? &blocks_[format] : empty;
}

// For example, format 1 with "prune" gives "Tarnwick:Vantrel:OMF:prune". The password key built
// here names both the old preference and the entry in the credential store.
CStr FcpPreferences::blockKey(int format, const char* optionName) {
  CStr key;
  key.format("%s%s:%s", kKeyPrefix, formatName(format), optionName ? optionName : "");
  return key;
}

// ---------------------------------------------------------------------------
// Project types

void FcpPreferences::readProjectTypes(const DFile& folder, const char* fileName) {
  DFile file(folder);
  file.append(fileName);
  CStr path(file.posixPath());
  // A missing or unreadable file is not an error: the list is left as it was, and the callers fall
  // back to the empty project.
  if (!file.exists()) return;
  TarnXmlDoc doc;
  TarnNode* root = doc.load(path.getString());
  if (!root) return;
  TListRef<TList<TarnNode>> entries(root->findAll("//entry"));
  if (!entries) return;
  for (int i = 0; i < entries->count(); ++i) {
    TarnNode* entry = entries->getAt(i);
    CStr name(entry->getValue("@name"));
    // Entries without a name or named "-" are no project types. Skipping them keeps them out of
    // the enabled count on which the selectors rest.
    if (name.isEmpty() || name == "-") continue;
    FcpProjectInfo* project = new FcpProjectInfo();
    project->name = name;
    project->enabled = 1;
    TarnNode* enable = entry->find("@enable");
    // A type is enabled unless it says otherwise: an absent or empty attribute leaves 1, a
    // positive number gives 1, and "0" or text that is no number gives 0.
    if (enable && *enable->getText()) project->enabled = std::atoi(enable->getText()) > 0 ? 1 : 0;
    project->editRate = entry->getDouble("editrate");
    project->width = entry->getInt("width");
    project->height = entry->getInt("height");
    project->fields = entry->getInt("fields");
    TListRef<TList<TarnNode>> list(entry->findAll("compression"));
    for (int j = 0; list && j < list->count(); ++j) {
      TarnNode* node = list->getAt(j);
      FcpCompressionInfo* c = new FcpCompressionInfo();
      c->name = node->getValue("@name");
      c->id = node->getInt("@id");
      c->codec = FcpCompressionInfo::codecFromText(node->getValue("@codec"));
      c->frame = node->getInt("frame");
      c->bits = node->getInt("bits");
      // A missing or zero bit depth means 8 bits.
      if (c->bits == 0) c->bits = 8;
      int a = 0;
      int b = 0;
      // Both numbers must be present: "21,283" sets the pair, while "21" alone leaves lineMap as
      // the constructor made it.
      if (std::sscanf(node->getValue("linemap"), "%d,%d", &a, &b) == 2) {
        c->lineMap[0] = a;
        c->lineMap[1] = b;
      }
      project->compressions.addTail(c);
    }
    projects_.addTail(project);
  }
}

// Counts enabled types only, from 1. With the types A (disabled), B and C, selector 2 gives C.
// Zero, a negative selector or one past the last enabled type gives null. Enabling or disabling a
// type therefore shifts what a stored selector means.
const FcpProjectInfo* FcpPreferences::findEnabledProject(int selector) const {
  int counted = 0;
  TListIterator<FcpProjectInfo> it(projects_);
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (!p->enabled) continue;
    if (++counted == selector) return p;
  }
  return nullptr;
}

int FcpPreferences::enabledProjectCount() const {
  int counted = 0;
  TListIterator<FcpProjectInfo> it(projects_);
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (p->enabled) ++counted;
  }
  return counted;
}

// The inverse of findEnabledProject(): the result can be stored as a project selector. 0 means not
// found, also for a null name or a disabled type; of several types with the same name the first
// one counts.
int FcpPreferences::enabledProjectIndex(const char* name) const {
  int counted = 0;
  TListIterator<FcpProjectInfo> it(projects_);
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (!p->enabled) continue;
    ++counted;
    if (name && p->name == name) return counted;
  }
  return 0;
}

// Gives the block's own adjusted copy of the selected type. The pointer stays inside the block, so
// a later call for the same format can change what it points to.
const FcpProjectInfo* FcpPreferences::projectInfo(int format) const {
  if (format < 0 || format > 2) return &FcpProjectInfo::sharedEmpty();
  Block& b = blocks_[format];
  const FcpProjectInfo* found = findEnabledProject(b.projectSelector);
  if (!found) {
    b.hasProject = false;
    return &FcpProjectInfo::sharedEmpty();
  }
  // The block keeps a copy: the height below depends on the block's own
  // compression and must not change the type that every block shares.
  if (b.resolvedFrom != found) {
    b.resolvedProject = *found;
    b.resolvedFrom = found;
  }
  // The height is reset on every call, not only when the type changes: the compression may have
  // changed since, and a 486 from the previous call must not stick.
  b.resolvedProject.height = found->height;
  b.hasProject = true;
  // A 480-line type becomes 486 lines unless the compression's name contains "DV", which keeps
  // 480. peekCompression() is used because looking up the project must not correct the stored
  // compression selector.
  if (found->height == 480 && !peekCompression(format)->name.contains("DV")) b.resolvedProject.height = 486;
  return &b.resolvedProject;
}

// Reads the compression without side effects: a selector out of range counts as 1 but is not
// corrected. The result can point straight into compressions_, so it must not be kept across a
// clear or rebuild of that list.
const FcpCompressionInfo* FcpPreferences::peekCompression(int format) const {
  const Block* b = block(format);
  int selector = b->compressionSelector;
  if (selector < 1 || selector > compressions_.count()) selector = 1;
  const FcpCompressionInfo* c = compressions_.getAt(selector - 1);
  return c ? c : &FcpCompressionInfo::sharedEmpty();
}

// Unlike peekCompression(), this writes a corrected selector back to the block, and it returns the
// block's copy, which stays usable after the list is rebuilt.
const FcpCompressionInfo* FcpPreferences::compressionInfo(int format) {
  Block* b = block(format);
  if (!b) return &FcpCompressionInfo::sharedEmpty();
  if (b->compressionSelector > compressions_.count() || b->compressionSelector < 1) {
    // With an empty list even selector 1 is out of range. Nothing changes then, so the options are
    // not marked for saving.
    if (b->compressionSelector != 1) dirty_ = 1;
    b->compressionSelector = 1;
  }
  const FcpCompressionInfo* c = compressions_.getAt(b->compressionSelector - 1);
  if (!c) {
    b->hasCompression = false;
    return &FcpCompressionInfo::sharedEmpty();
  }
  b->resolvedCompression = *c;
  b->hasCompression = true;
  return &b->resolvedCompression;
}

// Appends copies of the selected type's compressions to compressions_. It does not empty the list
// first, so callers use clearCompressionList() before it, or the old entries would stay in front
// and take the low selector numbers. All blocks index this one list.
void FcpPreferences::rebuildCompressionList(int format) {
  Block* b = block(format);
  if (!b) return;
  const FcpProjectInfo* project = findEnabledProject(b->projectSelector < 1 ? 1 : b->projectSelector);
  if (!project) {
    // With no enabled type at all nothing is done, the selector included.
    project = findEnabledProject(1);
    if (!project) return;
    if (b->projectSelector != 1) dirty_ = 1;
    // Reached when the selector lies past the enabled types: with a single enabled type the
    // default selector 2 moves to 1, and dirty_ is set so that the correction gets saved.
    b->projectSelector = 1;
  }
  TListIterator<FcpCompressionInfo> it(project->compressions);
  // The list owns copies, so clearing it cannot touch the compressions that belong to the project
  // type.
  for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) compressions_.addTail(new FcpCompressionInfo(*c));
}

void FcpPreferences::clearCompressionList() { compressions_.removeAll(1); }

// Adds a copy of the project as a new type at the end and selects it for the current format. A
// type of the same name is not looked for, so repeated calls add further entries.
void FcpPreferences::setCurrentProjectInfo(const FcpProjectInfo& project) {
  FcpProjectInfo* copy = new FcpProjectInfo(project);
  copy->enabled = 1;
  projects_.addTail(copy);
  // The new type is enabled and last, so its selector equals the number of enabled types. This
  // needs the entry to be in projects_ already, and it must come before the rebuild, which reads
  // the selector.
  setProjectSelector(fileFormat_, enabledProjectCount());
  clearCompressionList();
  rebuildCompressionList(fileFormat_);
}

// Takes a snapshot that restoreValues() can bring back, for instance after changes that were
// cancelled. The compressions are copied one by one because the live list may be cleared
// meanwhile. The project types are not part of it.
std::unique_ptr<FcpPreferences::Values> FcpPreferences::keepValues() const {
  std::unique_ptr<Values> v(new Values);
  for (int i = 0; i < 3; ++i) v->blocks[i] = blocks_[i];
  v->fileFormat = fileFormat_;
  v->updateCountDown = updateCountDown_;
  v->dirty = dirty_;
  TListIterator<FcpCompressionInfo> it(compressions_);
  for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) v->compressions.addTail(new FcpCompressionInfo(*c));
  return v;
}

void FcpPreferences::restoreValues(const Values& v) {
  for (int i = 0; i < 3; ++i) blocks_[i] = v.blocks[i];
  fileFormat_ = v.fileFormat;
  updateCountDown_ = v.updateCountDown;
  // The flag goes back with the values: if nothing was unsaved when the snapshot was taken,
  // nothing is unsaved after the restore.
  dirty_ = v.dirty;
  // The kept list replaces the live one instead of being rebuilt from the selector, so both
  // snapshot and object keep their own entries and the snapshot can be used again.
  clearCompressionList();
  TListIterator<FcpCompressionInfo> it(v.compressions);
  for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) compressions_.addTail(new FcpCompressionInfo(*c));
}

// ---------------------------------------------------------------------------
// Getters

int FcpPreferences::getEffectMode(int f) const { return block(f)->effectMode; }
int FcpPreferences::getProjectSelector(int f) const { return block(f)->projectSelector; }
int FcpPreferences::getCompressionSelector(int f) const { return block(f)->compressionSelector; }
int FcpPreferences::getHandleType(int f) const { return block(f)->handleType; }
int FcpPreferences::getHandleSize(int f) const { return block(f)->handleSize; }
int FcpPreferences::getSampleRate(int f) const { return block(f)->sampleRate; }
int FcpPreferences::getSampleSize(int f) const { return block(f)->sampleSize; }
int FcpPreferences::getAudioFormat(int f) const { return block(f)->audioFormat; }
int FcpPreferences::getMediaTcFps(int f) const { return block(f)->mediaTcFps; }
bool FcpPreferences::getEditShareMedia(int f) const { return block(f)->editShareMedia != 0; }
bool FcpPreferences::getAmaLink(int f) const { return block(f)->amaLink != 0; }
int FcpPreferences::getOmfMode(int f) const { return block(f)->omfMode; }
bool FcpPreferences::getPrune(int f) const { return block(f)->prune != 0; }
const char* FcpPreferences::getEditShareServer(int f) const { return block(f)->editShareServer; }
const char* FcpPreferences::getEditShareUser(int f) const { return block(f)->editShareUser; }
const char* FcpPreferences::getEditSharePasswd(int f) const { return block(f)->editSharePasswd; }

// With honourEditShare set, a block that uses EditShare media reports 0, "Link to existing",
// whatever it has stored; without it the caller sees the stored choice.
int FcpPreferences::getVideoMedia(int f, bool honourEditShare) const {
  const Block* b = block(f);
  return honourEditShare && b->editShareMedia ? 0 : b->videoMedia;
}

int FcpPreferences::getAudioMedia(int f, bool honourEditShare) const {
  const Block* b = block(f);
  return honourEditShare && b->editShareMedia ? 0 : b->audioMedia;
}

// The index is the one setSampleRateIndex() takes, from 1 for 32000 to 4 for 96000. 0 stands for
// any other rate, such as that of a block without one.
int FcpPreferences::getSampleRateIndex(int f) const {
  switch (block(f)->sampleRate) {
    case 32000:
      return 1;
    case 44100:
      return 2;
    case 48000:
      return 3;
    case 96000:
      return 4;
    default:
      return 0;
  }
}

int FcpPreferences::getSampleSizeIndex(int f) const {
  switch (block(f)->sampleSize) {
    case 16:
      return 1;
    case 24:
      return 2;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Setters

namespace {

// Stores a value and marks the options unsaved only when it differs, so setting the same value
// again causes no save. The previous value is returned. Field and value must have the same type T,
// which is why the bool setters cast to uint8_t.
template <class T>
T storeValue(T& field, T value, uint8_t& dirty) {
  T previous = field;
  if (field != value) {
    field = value;
    dirty = 1;
  }
  return previous;
}

}  // namespace

int FcpPreferences::setFileFormat(int format) {
  int previous = fileFormat_;
  // A number outside 0 to 2 is ignored. fileFormat_ is later used to pick a block and must stay in
  // that range.
  if (format >= 0 && format <= 2) storeValue(fileFormat_, format, dirty_);
  return previous;
}

int FcpPreferences::setEffectMode(int format, int mode) {
  Block* b = block(format);
  if (!b) return 0;
  int previous = b->effectMode;
  // Only AAF follows the request, held within 0 to 3, so 7 is stored as 3. OMF stores 4 and XML 0
  // whatever is asked.
  int stored = format == 1 ? 4 : format == 2 ? 0 : (mode < 0 ? 0 : mode > 3 ? 3 : mode);
  b->effectMode = stored;
  if (previous != mode) dirty_ = 1;
  return previous;
}

int FcpPreferences::setHandleType(int format, int type) {
  Block* b = block(format);
  if (!b) return 0;
  int previous = b->handleType;
  b->handleType = type < 0 ? 0 : type > 4 ? 4 : type;
  if (previous != type) dirty_ = 1;
  return previous;
}

int FcpPreferences::setHandleSize(int format, int frames) {
  Block* b = block(format);
  return b ? storeValue(b->handleSize, frames, dirty_) : 0;
}

// Changes the number only. The compression list still belongs to the earlier type until the caller
// clears and rebuilds it, as setCurrentProjectInfo() does.
int FcpPreferences::setProjectSelector(int format, int selector) {
  Block* b = block(format);
  return b ? storeValue(b->projectSelector, selector, dirty_) : 0;
}

int FcpPreferences::setCompressionSelector(int format, int selector) {
  Block* b = block(format);
  return b ? storeValue(b->compressionSelector, selector, dirty_) : 0;
}

int FcpPreferences::setAudioMedia(int format, int value) {
  Block* b = block(format);
  return b ? storeValue(b->audioMedia, value, dirty_) : 0;
}

int FcpPreferences::setOmfMode(int format, int mode) {
  Block* b = block(format);
  return b ? storeValue(b->omfMode, mode, dirty_) : 0;
}

bool FcpPreferences::setPrune(int format, bool on) {
  Block* b = block(format);
  return b ? storeValue(b->prune, static_cast<uint8_t>(on ? 1 : 0), dirty_) != 0 : false;
}

bool FcpPreferences::setEditShareMedia(int format, bool on) {
  Block* b = block(format);
  return b ? storeValue(b->editShareMedia, static_cast<uint8_t>(on ? 1 : 0), dirty_) != 0 : false;
}

bool FcpPreferences::setAmaLink(int format, bool on) {
  Block* b = block(format);
  return b ? storeValue(b->amaLink, static_cast<uint8_t>(on ? 1 : 0), dirty_) != 0 : false;
}

int FcpPreferences::setVideoMedia(int format, int value) {
  Block* b = block(format);
  if (!b) return 0;
  // The forced value is put in before the comparison, so choosing 1 again while embedding is
  // forced matches the held 2 and leaves dirty_ alone.
  if (value == 1 && getSettingForceVideoEmbedEnable()) value = 2;
  return storeValue(b->videoMedia, value, dirty_);
}

int FcpPreferences::setAudioFormat(int format, int value) {
  Block* b = block(format);
  if (!b) return 0;
  int previous = b->audioFormat;
  // A format the block cannot write is ignored, not clamped: 3 (PCM) leaves an OMF block
  // unchanged. The previous value is returned either way.
  if (value >= 0 && value <= highestAudioFormat(format)) storeValue(b->audioFormat, value, dirty_);
  return previous;
}

// Takes an index but returns the previous rate in Hz: index 4 on a block at 48000 stores 96000 and
// returns 48000. Any index outside 1 to 4 changes nothing.
int FcpPreferences::setSampleRateIndex(int format, int index) {
  Block* b = block(format);
  if (!b) return 0;
  static const int kRates[] = {32000, 44100, 48000, 96000};
  int previous = b->sampleRate;
  if (index >= 1 && index <= 4) storeValue(b->sampleRate, kRates[index - 1], dirty_);
  return previous;
}

int FcpPreferences::setSampleSizeIndex(int format, int index) {
  Block* b = block(format);
  if (!b) return 0;
  int previous = b->sampleSize;
  if (index == 1 || index == 2) storeValue(b->sampleSize, index == 1 ? 16 : 24, dirty_);
  return previous;
}

int FcpPreferences::setMediaTcFps(int format, int fps) {
  Block* b = block(format);
  if (!b) return 0;
  // An unsupported rate is replaced, not ignored: 29 is stored as 30.
  if (!isOneOf(fps, {24, 25, 30, 50, 60})) fps = 30;
  return storeValue(b->mediaTcFps, fps, dirty_);
}

const char* FcpPreferences::setText(char* field, const char* text) {
  char cut[kTextSize];
  // The text is cut to the field's size before it is compared. Otherwise a text too long for the
  // field would differ from its own stored form each time and keep setting dirty_.
  copyCut(cut, sizeof cut, text);
  if (std::strcmp(cut, field) != 0) {
    std::memcpy(field, cut, sizeof cut);
    dirty_ = 1;
  }
  // The same buffer carries passwords, so it is cleared before the function returns.
  std::memset(cut, 0, sizeof cut);
  // Returns the field with its new text, whereas the number setters return the previous value.
  return field;
}

const char* FcpPreferences::setEditShareServer(int format, const char* text) {
  Block* b = block(format);
  return b ? setText(b->editShareServer, text) : "";
}

const char* FcpPreferences::setEditShareUser(int format, const char* text) {
  Block* b = block(format);
  return b ? setText(b->editShareUser, text) : "";
}

const char* FcpPreferences::setEditSharePasswd(int format, const char* text) {
  Block* b = block(format);
  return b ? setText(b->editSharePasswd, text) : "";
}

// ---------------------------------------------------------------------------
// Load and save

CStr FcpPreferences::decodeLegacyPassword(const char* hexText) {
  std::string bytes;
  if (hexText) {
    size_t digits = std::strlen(hexText);
    // Limits the result to 39 bytes: the last pair that fits starts at index 76. An odd last digit
    // has no partner and is dropped, so "414" yields one byte.
    if (digits > 79) digits = 79;
    for (size_t i = 0; i + 1 < digits; i += 2) {
      int hi = hexDigit(hexText[i]);
      int lo = hexDigit(hexText[i + 1]);
      // Decoding stops at the first pair that is not hexadecimal; the bytes before it are kept.
      if (hi < 0 || lo < 0) break;
      bytes += static_cast<char>(hi * 16 + lo);
    }
  }
  std::string plain = scramble(bytes);
  // A NUL ends the text, as it ended it in the earlier versions' buffer.
  CStr result(plain.c_str());
  plain.assign(plain.size(), '\0');
  return result;
}

CStr FcpPreferences::encodeLegacyPassword(const char* password) {
  std::string scrambled = scramble(password ? password : "");
  CStr hex;
  for (char ch : scrambled) {
    char pair[3];
    // Without the cast a char above 0x7F could be negative and print as eight digits, of which the
    // buffer would keep the wrong two. Three chars hold the pair and its terminator.
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(ch));
    hex += pair;
  }
  return hex;
}

// Fills the password fields from the credential store or, when it has no entry, from the old
// preference. An entry in the credential store wins, so an old preference that turns up later
// cannot replace a newer password. With neither present the fields keep what they hold.
void FcpPreferences::migrateLegacyPassword(int format, FILE* log) {
  Block& b = blocks_[format];
  PreferencesStore& prefs = prefsStore();
  const std::string key = blockKey(format, "edit share passwd").getString();
  std::string legacy;
  bool haveLegacy = prefs.copyValue(key, &legacy);

  std::string secret;
  if (credentialStore().find(key, &secret)) {
    copyCut(b.editSharePasswd, sizeof b.editSharePasswd, secret.c_str());
    // storedPasswd mirrors what the credential store holds; save() writes to that store only when
    // the two fields differ.
    copyCut(b.storedPasswd, sizeof b.storedPasswd, secret.c_str());
  } else if (haveLegacy) {
    CStr plain = decodeLegacyPassword(legacy.c_str());
    copyCut(b.editSharePasswd, sizeof b.editSharePasswd, plain.getString());
    if (!plain.isEmpty()) {
      if (credentialStore().store(key, passwordLabel(format), b.editSharePasswd)) {
        // Only a successful store makes the fields equal. After a failure they differ, so the next
        // save() tries to store the password again.
        copyCut(b.storedPasswd, sizeof b.storedPasswd, b.editSharePasswd);
      }
      plog(log, "++ prefs: %s media-server password moved to the %s credential store\n", formatName(format),
           credentialStore().name());
      std::memset(&plain[0], 0, plain.getLength());
    }
  }
  secret.assign(secret.size(), '\0');
  if (haveLegacy) {
    // The scrambled form is as good as clear text: it never stays behind.
    legacy.assign(legacy.size(), '\0');
    prefs.removeValue(key);
    if (!prefs.synchronize()) plog(log, "** prefs: the old %s password entry could not be removed\n", formatName(format));
  }
}

void FcpPreferences::loadBlock(int format, FILE* log) {
  Block& b = blocks_[format];
  PreferencesStore& prefs = prefsStore();
  std::string text;

  // Reads an integer option; a value outside what the option accepts is
  // ignored and the current value kept.
  auto readInt = [&](const char* option, int32_t& field, auto valid) {
    if (!prefs.copyValue(blockKey(format, option).getString(), &text)) return;
    int v = 0;
    // A value equal to the one held is no change (the XML block holds zeros
    // that no range of the other blocks accepts).
    if (parseInt(text, &v) && (v == field || valid(v))) {
      // Values are written straight to the field without setting dirty_, since they already match
      // what is stored.
      field = v;
    } else {
      plog(log, "?? prefs: ignoring %s '%s' = '%.40s'\n", formatName(format), option, text.c_str());
    }
  };
  // Any integer counts, so "-3" reads as on; text that is no integer is logged and the current
  // value kept.
  auto readBool = [&](const char* option, uint8_t& field) {
    if (!prefs.copyValue(blockKey(format, option).getString(), &text)) return;
    int v = 0;
    if (parseInt(text, &v)) {
      field = v != 0 ? 1 : 0;
    } else {
      plog(log, "?? prefs: ignoring %s '%s' = '%.40s'\n", formatName(format), option, text.c_str());
    }
  };
  auto readText = [&](const char* option, char* field) {
    if (prefs.copyValue(blockKey(format, option).getString(), &text)) copyCut(field, kTextSize, text.c_str());
  };

  readInt("effect mode", b.effectMode, [format](int v) { return effectModeValid(format, v); });
  readBool("prune", b.prune);
  readInt("project selector", b.projectSelector, [](int v) { return v >= 1; });
  readInt("compression selector", b.compressionSelector, [](int v) { return v >= 1; });
  readInt("video media", b.videoMedia, [](int v) { return v >= 0 && v <= 2; });
  // While embedding is forced, a stored 1 is held as 2. save() turns it back into 1, so the user's
  // choice returns once the setting is switched off.
  if (b.videoMedia == 1 && getSettingForceVideoEmbedEnable()) b.videoMedia = 2;
  readInt("audio media", b.audioMedia, [](int v) { return v >= 0 && v <= 2; });
  readInt("audio format", b.audioFormat, [format](int v) { return v >= 1 && v <= highestAudioFormat(format); });
  readInt("omf mode", b.omfMode, [format](int v) { return format == 1 ? (v == 1 || v == 2) : v == 0; });
  readInt("handle type", b.handleType, [](int v) { return v >= 1 && v <= 3; });
  readInt("handle size", b.handleSize, [](int v) { return v >= 0 && v <= kMaxHandleSize; });
  readInt("sample rate", b.sampleRate, [](int v) { return isOneOf(v, {32000, 44100, 48000, 96000}); });
  readInt("sample size", b.sampleSize, [](int v) { return v == 16 || v == 24; });
  readInt("media tc fps", b.mediaTcFps, [](int v) { return isOneOf(v, {24, 25, 30, 50, 60}); });
  readBool("edit share media", b.editShareMedia);
  readText("edit share server", b.editShareServer);
  readText("edit share user", b.editShareUser);
  migrateLegacyPassword(format, log);
  readBool("ama link", b.amaLink);
}

int FcpPreferences::load(FILE* log) {
  PreferencesStore& prefs = prefsStore();
  prefs.invalidate();
  std::string text;
  int v = 0;
  if (prefs.copyValue(kUpdateCountDownKey, &text)) {
    // Any integer is accepted here, while the file format below must be a valid block number.
    if (parseInt(text, &v)) updateCountDown_ = v;
    else plog(log, "?? prefs: ignoring 'update count down' = '%.40s'\n", text.c_str());
  }
  if (prefs.copyValue(kFileFormatKey, &text)) {
    if (parseInt(text, &v) && v >= 0 && v <= 2) fileFormat_ = v;
    else plog(log, "?? prefs: ignoring 'file format' = '%.40s'\n", text.c_str());
  }
  for (int f = 0; f < 3; ++f) loadBlock(f, log);
  // The selectors have just been replaced, so the list built from the defaults no longer fits. The
  // rebuild must follow the loading of block 0, and it may itself set dirty_ when that block's
  // project selector finds no type.
  clearCompressionList();
  rebuildCompressionList(0);
  return 0;
}

int FcpPreferences::save() {
  PreferencesStore& prefs = prefsStore();
  CStr number;
  auto putInt = [&](const CStr& key, int value) { prefs.setValue(key.getString(), number.format("%d", value).getString()); };
  putInt(kUpdateCountDownKey, updateCountDown_);
  putInt(kFileFormatKey, fileFormat_);
  // All three blocks are written, not just the current format's, as each keeps its own options
  // when the user switches formats.
  for (int f = 0; f < 3; ++f) {
    Block& b = blocks_[f];
    putInt(blockKey(f, "effect mode"), b.effectMode);
    putInt(blockKey(f, "prune"), b.prune);
    putInt(blockKey(f, "project selector"), b.projectSelector);
    putInt(blockKey(f, "compression selector"), b.compressionSelector);
    // A forced embed keeps the user's own choice stored.
    putInt(blockKey(f, "video media"), b.videoMedia == 2 && getSettingForceVideoEmbedEnable() ? 1 : b.videoMedia);
    putInt(blockKey(f, "audio media"), b.audioMedia);
    putInt(blockKey(f, "audio format"), b.audioFormat);
    putInt(blockKey(f, "omf mode"), b.omfMode);
    putInt(blockKey(f, "handle type"), b.handleType);
    putInt(blockKey(f, "handle size"), b.handleSize);
    putInt(blockKey(f, "sample rate"), b.sampleRate);
    putInt(blockKey(f, "sample size"), b.sampleSize);
    putInt(blockKey(f, "media tc fps"), b.mediaTcFps);
    putInt(blockKey(f, "edit share media"), b.editShareMedia);
    prefs.setValue(blockKey(f, "edit share server").getString(), b.editShareServer);
    prefs.setValue(blockKey(f, "edit share user").getString(), b.editShareUser);
    // The password goes to the credential store only, and only when it
    // changed; its preference key is never written.
    const std::string passwdKey = blockKey(f, "edit share passwd").getString();
    // Removes the old clear preference entry if one is still there, so a save also finishes what
    // the migration began.
    if (prefs.hasValue(passwdKey)) prefs.removeValue(passwdKey);
    if (std::strcmp(b.editSharePasswd, b.storedPasswd) != 0) {
      // An emptied password deletes the entry instead of storing an empty one.
      bool ok = b.editSharePasswd[0] ? credentialStore().store(passwdKey, passwordLabel(f), b.editSharePasswd)
                                     : credentialStore().remove(passwdKey);
      // Copied only on success, so a refused store or remove is tried again by the next save().
      if (ok) std::memcpy(b.storedPasswd, b.editSharePasswd, sizeof b.storedPasswd);
    }
    putInt(blockKey(f, "ama link"), b.amaLink);
  }
  if (!prefs.synchronize()) return -36;  // ioErr: the options stay dirty
  dirty_ = 0;
  return 0;
}

// 0 when there was nothing to save; otherwise the result of save().
int FcpPreferences::saveIfDirty() { return dirty_ ? save() : 0; }

// ---------------------------------------------------------------------------
// The export option word, summary and dumps

uint32_t FcpPreferences::exportOptions(Rational* sampleRate, int32_t* sampleSize, int32_t* handleFrames, FILE* log) {
  // Builds the option word for the current format. The output pointers may be null. Besides
  // filling them it changes a process-wide setting and can correct the OMF effect mode, so it is
  // more than a query. XML gets OptXml alone.
  const int format = fileFormat_;
  Block* b = block(format);
  uint32_t word = 0;
  if (format == 0) word = OptAaf;
  if (format == 1) word = OptOmf;
  if (format == 2) word = OptXml;
  if (!b) {
    if (handleFrames) *handleFrames = -1;
    if (sampleRate) *sampleRate = intToRational(0);
    if (sampleSize) *sampleSize = 0;
    setSettingIgnoreReelNameEnable(false);
    return word;
  }
  // 0 means no handles and -1 entire clips. Type 3 with size 30 gives 30 and OptHandles, type 3
  // with size 0 counts as no handles, and type 1 gives -1, for which neither handle bit is set.
  int32_t handles = b->handleType == 2 ? 0 : b->handleType == 3 ? b->handleSize : -1;
  if (handleFrames) *handleFrames = handles;
  if (sampleRate) *sampleRate = intToRational(b->sampleRate);
  if (sampleSize) *sampleSize = b->sampleSize;
  // The setting outlives this call, so it is switched off first; otherwise an AAF export with
  // amaLink would leave it on for a following OMF or XML export.
  setSettingIgnoreReelNameEnable(false);

  auto addHandleBits = [&]() {
    if (handles == 0) word |= OptNoHandles;
    if (handles > 0) word |= OptHandles;
  };
  // Keeps the OMF block at its single mode, 4, and marks the options unsaved only if that changed
  // something.
  auto forceOmfEffectMode = [&]() {
    if (b->effectMode != 4) {
      b->effectMode = 4;
      dirty_ = 1;
    }
  };

  if (format == 0) {
    setSettingIgnoreReelNameEnable(b->amaLink != 0);
    if (b->editShareMedia) {
      // EditShare media is only linked: the sync bits are set and the bits for creating or
      // embedding media stay off, whatever the block's own media choices are.
      word |= OptVideoSync | OptAudioSync | OptAudio | OptVideo;
    } else {
      // The track bit is set in each of the three cases; only created or embedded media add the
      // media bits. So audioMedia 2 gives OptAudio, OptAudioEmbed and OptAudioMedia, and 0 gives
      // OptAudio alone.
      if (b->audioMedia == 1) word |= OptAudio | OptAudioCreate | OptAudioMedia;
      if (b->audioMedia == 2) word |= OptAudio | OptAudioEmbed | OptAudioMedia;
      if (b->audioMedia == 0) word |= OptAudio;
      if (b->videoMedia == 1) word |= OptVideo | OptVideoCreate | OptVideoMedia;
      if (b->videoMedia == 2) word |= OptVideo | OptVideoEmbed | OptVideoMedia;
      if (b->videoMedia == 0) word |= OptVideo;
    }
    if (b->effectMode == 0) word |= OptAafEffects;
    if (b->effectMode == 1 || b->effectMode == 2) word |= OptAafEffects | OptFcpEffects | OptFcpText;
    if (b->effectMode == 3) word |= OptAafEffects | OptAvidEffects;
    addHandleBits();
    CStr video;
    video.format("video%s %d,", b->editShareMedia ? kVideoMediaTexts[0] : videoMediaText(b->videoMedia),
                 b->compressionSelector);
    CStr audio;
    audio.format("audio%s", audioMediaText(audioMediaIndex(b->audioMedia, b->audioFormat, b->editShareMedia != 0)));
    plog(log, "\n>> AAF %s %s ...\n", video.getString(), audio.getString());
  } else if (format == 1) {
    // Any mode but 2 is the compatibility mode, which carries audio and video but sets no media or
    // handle bits. *handleFrames still holds the block's value then.
    if (b->omfMode != 2) {
      word |= OptOmfEffects | OptAudio | OptVideo;
      forceOmfEffectMode();
      plog(log, "\n>> OMF/Avid compatibility mode...\n");
    } else {
      // The audio mode sets no OptVideo. With audioMedia 0 or EditShare media neither the embed
      // nor the create bit is added, and the log calls it external.
      word |= OptAudioMedia | OptOmfEffects | OptAudio;
      if (!b->editShareMedia && b->audioMedia == 2) word |= OptAudioEmbed;
      if (!b->editShareMedia && b->audioMedia == 1) word |= OptAudioCreate;
      addHandleBits();
      forceOmfEffectMode();
      plog(log, "\n>> OMF %s audio mode...\n", b->audioMedia == 2 && !b->editShareMedia ? "embedded" : "external");
    }
  }
  return word;
}

// Appends to text, so a caller can put its own lines in front. An unknown format is described from
// the shared default objects.
void FcpPreferences::summaryText(CStr& text, int format) const {
  const Block* b = block(format);
  const FcpCompressionInfo* compression = peekCompression(format);
  const FcpProjectInfo* project = projectInfo(format);
  text += "Project: ";
  text += project->name;
  text += ", Compression: ";
  text += compression->name;
  text += "\n";
  text += "Video: ";
  text += b->editShareMedia ? kVideoMediaTexts[0] : videoMediaText(b->videoMedia);
  text += ", Audio: ";
  text += audioMediaText(audioMediaIndex(b->audioMedia, b->audioFormat, b->editShareMedia != 0));
  text += "\n";
  if (format == 0) {
    text += "Effect mode: ";
    text += effectModeText(b->effectMode);
    text += "\n";
  }
  CStr line;
  // Sample format and handles matter only when media is written, so the line is left out when
  // everything is linked.
  if (!b->editShareMedia && (b->audioMedia != 0 || b->videoMedia != 0)) {
    text += "Handles: ";
    text += line.format("%dHz, %dbits, %s (%d)\n", b->sampleRate, b->sampleSize, handleTypeText(b->handleType),
                        b->handleSize);
  }
  // The cast drops the fraction, so 23.976 becomes 23; testing for both 23 and 24 catches the two
  // film rates. With mediaTcFps at 30 the text then says "24fps TC converted to 30fps".
  int rate = static_cast<int>(project->editRate);
  if ((rate == 24 || rate == 23) && b->mediaTcFps != 24) {
    text += line.format("24fps TC converted to %dfps\n", b->mediaTcFps);
  }
}

// Logs the block without its server, user and password fields, so the log does not carry the
// login.
void FcpPreferences::dumpFormat(int format, FILE* log) const {
  const Block* b = block(format);
  const FcpProjectInfo* project = projectInfo(format);
  const FcpCompressionInfo* compression = peekCompression(format);
  plog(log, "++ prefs: %s\n\tEffect:%s\n\t%s%s project:'%s'[%d] compress:'%s'[%d]\n\t%s%s %s%d\n", formatName(format),
       effectModeText(b->effectMode), "VIDEO:", videoMediaText(b->videoMedia), project->name.getString(),
       b->projectSelector, compression->name.getString(), b->compressionSelector, "AUDIO:",
       audioMediaText(audioMediaIndex(b->audioMedia, b->audioFormat, b->editShareMedia != 0)), "TC_FPS:",
       b->mediaTcFps);
  if (!b->editShareMedia && (b->audioMedia != 0 || b->videoMedia != 0)) {
    plog(log, "\t%s:%d %d %d\n", handleTypeText(b->handleType), b->handleSize, b->sampleRate, b->sampleSize);
  }
  if (b->editShareMedia) plog(log, "\tEditShare\n");
  if (getSettingMxf4MacEnable()) plog(log, "\tMXF4mac\n");
  if (b->amaLink) plog(log, "\tAMA Link\n");
  plog(log, "\n");
}

void FcpPreferences::dump(FILE* log) const { dumpFormat(fileFormat_, log); }
