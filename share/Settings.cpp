/*
 * Holds the program's settings in file-scope variables and fills them from an XML file.
 * SettingsKeys.def is included several times under different macros, so that one list of rows
 * yields the storage, the loader's table, the accessors and the resets. A load resets texts and
 * lists, picks a section of the document and passes each element it finds through its table row to
 * the setter, so file values obey the same limits as values set by code. A later check reloads
 * only when the file's modification time has moved on. Nothing is locked, so loads, setters and
 * readers must not overlap.
 */
#include "share/Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "share/DFile.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "share/TList.h"
#include "share/TListRef.h"
#include "share/TarnNode.h"
#include "share/TarnXmlDoc.h"
#include "share/TextConvert.h"

namespace {

// Declared ahead of its definition because the destructor below calls it.
void clearTextList(TListValue<char*>& list);

// A list of owned text copies (strdup), freed with the list.
class OwnedTextList : public TListValue<char*> {
 public:
  // The texts have to go here, while the list still exists: the base destructor runs only after
  // this body.
  ~OwnedTextList() override { clearTextList(*this); }
};

// Storage, one value per row of the table.
#define SETTING_BOOL(key, Name, def) bool g_##Name = def;
#define SETTING_INT(key, Name, def) int g_##Name = def;
#define SETTING_DOUBLE(key, Name, def) double g_##Name = def;
// The default initialises the array directly, so it must be a string literal that fits in size
// with its terminator.
#define SETTING_TEXT(key, Name, size, def, reset) char g_##Name[size] = def;
#define SETTING_LIST(key, Name) OwnedTextList g_##Name;
// Special rows get no generated storage; their variables are written out below, since two keys can
// share one variable.
#define SETTING_SPECIAL(key, Name)
#include "share/SettingsKeys.def"
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL

// Backs both the disable key and the enable key, which is its negation, so the two cannot
// contradict each other.
bool g_MediaSearchDisable = false;
// The exception-log and HTML-log settings are two names for this one flag; setting either changes
// both.
bool g_ExceptionLogEnable = false;
int g_TimecodeType = 0;
TListValue<PixelAspectOverride> g_PixelAspectCorrections;
int g_FilmPerforationCount = 4;
int g_SystemVolumeReservedSpace = 1;
int g_AeClientServerPort = 4242;

// The record of the file.
DFile* g_settingsFile = nullptr;
struct timespec g_settingsTime = {0, 0};

// Frees the texts first and then drops the pointers, so the emptied list can be filled again and
// cleared twice without a double free.
void clearTextList(TListValue<char*>& list) {
  for (char** p = list.getFirst(); p; p = list.getNext()) std::free(*p);
  list.removeAll();
}

// Appends to the list without clearing it and returns how many entries were added. Calling a list
// setter twice with the same element therefore doubles its entries; a load avoids this by emptying
// the lists first.
int addTextEntries(TListValue<char*>& list, TarnNode* element, const char* childPath) {
  if (!element) return 0;
  TListRef<TList<TarnNode>> children(element->findAll(childPath));
  int added = 0;
  for (int i = 0; i < children->count(); ++i) {
    char* copy = strdup(children->getAt(i)->getText());
    // The copy lets the entry outlive the XML document, which is local to loadSettings and gone
    // when it returns.
    if (copy && list.add(copy)) ++added;
  }
  return added;
}

// The modification time to nanoseconds, so that a change within the same
// second as the last load is still seen.
struct timespec fileTime(DFile* file) {
  struct stat st;
  // A missing file gives the zero time, so deleting the settings file does not make it look newer
  // than the one loaded.
  if (!file || stat(file->posixPath(), &st) != 0) return {0, 0};
  return st.st_mtim;
}

bool later(const struct timespec& a, const struct timespec& b) {
  // Nanoseconds count only within the same second: 100 s 5 ns is later than 100 s 4 ns. Equal
  // times are not later, so an untouched file is not loaded again.
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// What the loader hands to a row's setter.
struct SettingInput {
  // The loader fills the member that matches the row's type and leaves the others neutral; node is
  // set for each row, and text is "" rather than null when unused.
  bool flag;
  int number;
  double real;
  const char* text;
  TarnNode* node;
};

struct SettingRow {
  const char* key;
  SettingType type;
  // A plain function pointer, so the lambdas in the table below must not capture anything.
  void (*apply)(const SettingInput& in);
};

// SETTING_SPECIAL builds the names kType... and apply... from the row's name, so a new special row
// needs both here. The type says how the element's text is read, not how the value is stored: the
// timecode type is read as text and kept as an int.
constexpr SettingType kTypeMediaSearchDisable = SettingBool;
constexpr SettingType kTypeMediaSearchEnable = SettingBool;
constexpr SettingType kTypeExceptionLogEnable = SettingBool;
constexpr SettingType kTypeHtmlLogEnable = SettingBool;
constexpr SettingType kTypeTimecodeType = SettingString;
constexpr SettingType kTypePixelAspectCorrections = SettingNode;
constexpr SettingType kTypeFilmPerforationCount = SettingInt;
constexpr SettingType kTypeSystemVolumeReservedSpace = SettingInt;
constexpr SettingType kTypeAeClientServerPort = SettingInt;

void applyMediaSearchDisable(const SettingInput& in) { setSettingMediaSearchDisable(in.flag); }
void applyMediaSearchEnable(const SettingInput& in) { setSettingMediaSearchEnable(in.flag); }
void applyExceptionLogEnable(const SettingInput& in) { setSettingExceptionLogEnable(in.flag); }
void applyHtmlLogEnable(const SettingInput& in) { setSettingHtmlLogEnable(in.flag); }
void applyTimecodeType(const SettingInput& in) { setSettingTimecodeType(timecodeTypeFromText(in.text)); }
void applyPixelAspectCorrections(const SettingInput& in) { setSettingPixelAspectCorrections(in.node); }
void applyFilmPerforationCount(const SettingInput& in) { setSettingFilmPerforationCount(in.number); }
void applySystemVolumeReservedSpace(const SettingInput& in) {
  setSettingSystemVolumeReservedSpace(in.number);
}
void applyAeClientServerPort(const SettingInput& in) { setSettingAeClientServerPort(in.number); }

// SettingsKeyTable: the loader's rows, in order.
#define SETTING_BOOL(key, Name, def) \
  {key, SettingBool, [](const SettingInput& in) { setSetting##Name(in.flag); }},
#define SETTING_INT(key, Name, def) \
  {key, SettingInt, [](const SettingInput& in) { setSetting##Name(in.number); }},
#define SETTING_DOUBLE(key, Name, def) \
  {key, SettingDouble, [](const SettingInput& in) { setSetting##Name(in.real); }},
#define SETTING_TEXT(key, Name, size, def, reset) \
  {key, SettingString, [](const SettingInput& in) { setSetting##Name(in.text); }},
#define SETTING_LIST(key, Name) \
  {key, SettingNode, [](const SettingInput& in) { setSetting##Name(in.node); }},
#define SETTING_SPECIAL(key, Name) {key, kType##Name, apply##Name},
// Rows are applied in this order, not in the order of the file. If a file has both keys of a
// shared variable, the one further down the table wins.
const SettingRow kSettingsKeyTable[] = {
#include "share/SettingsKeys.def"
};
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL

// Step 1 of a load: the text settings go back to their defaults (all but
// the ones that keep their value) and the lists are emptied, so that a
// reload never adds their entries twice.
void resetForLoad() {
// Flags and numbers are not reset: when an element is taken out of the file, a reload keeps its
// last value. Only resetSettingsToDefaults restores the default.
#define SETTING_BOOL(key, Name, def)
#define SETTING_INT(key, Name, def)
#define SETTING_DOUBLE(key, Name, def)
#define SETTING_TEXT(key, Name, size, def, reset) \
  if (reset) copyUtf8Prefix(g_##Name, size, def);
#define SETTING_LIST(key, Name) clearTextList(g_##Name);
#define SETTING_SPECIAL(key, Name)
#include "share/SettingsKeys.def"
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL
  // Cleared by hand because it is a special row, for which the macros above expand to nothing.
  g_PixelAspectCorrections.removeAll();
}

}  // namespace

// ---------------------------------------------------------------------------
// Getters and setters

#define SETTING_BOOL(key, Name, def)                 \
  bool getSetting##Name() { return g_##Name; }       \
  bool setSetting##Name(bool value) {                \
    bool previous = g_##Name;                        \
    g_##Name = value;                                \
    return previous;                                 \
  }
#define SETTING_INT(key, Name, def)                  \
  int getSetting##Name() { return g_##Name; }        \
  int setSetting##Name(int value) {                  \
    int previous = g_##Name;                         \
    g_##Name = value;                                \
    return previous;                                 \
  }
#define SETTING_DOUBLE(key, Name, def)               \
  double getSetting##Name() { return g_##Name; }     \
  double setSetting##Name(double value) {            \
    double previous = g_##Name;                      \
    g_##Name = value;                                \
    return previous;                                 \
  }
// Unlike the number setters, this returns the stored text after the change, not the previous one.
// The pointer is the same buffer each time, so a caller that wants to restore the old text must
// copy it before setting.
#define SETTING_TEXT(key, Name, size, def, reset)    \
  const char* getSetting##Name() { return g_##Name; } \
  const char* setSetting##Name(const char* value) {  \
    copyUtf8Prefix(g_##Name, size, value);                 \
    return g_##Name;                                 \
  }
#define SETTING_LIST(key, Name)                                           \
  TListValue<char*>* getSetting##Name() { return &g_##Name; }             \
  int setSetting##Name(TarnNode* element) {                               \
    return addTextEntries(g_##Name, element, kListChild_##Name);          \
  }
#define SETTING_SPECIAL(key, Name)
namespace {
// The setters generated by the include below paste these names together, so each SETTING_LIST row
// needs its constant here, ahead of that include.
const char* const kListChild_MediaSearchPaths = "./path";
const char* const kListChild_ExcludeUnsupportedEffects = "./name";
}  // namespace
#include "share/SettingsKeys.def"
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL

bool getSettingMediaSearchDisable() { return g_MediaSearchDisable; }
bool setSettingMediaSearchDisable(bool value) {
  bool previous = g_MediaSearchDisable;
  g_MediaSearchDisable = value;
  return previous;
}
bool getSettingMediaSearchEnable() { return !g_MediaSearchDisable; }
// Negated on the way in and out, so the result is the previous enable value: with search disabled,
// enabling stores false, gets true back and returns false.
bool setSettingMediaSearchEnable(bool value) { return !setSettingMediaSearchDisable(!value); }

bool getSettingExceptionLogEnable() { return g_ExceptionLogEnable; }
bool setSettingExceptionLogEnable(bool value) {
  bool previous = g_ExceptionLogEnable;
  g_ExceptionLogEnable = value;
  return previous;
}
bool getSettingHtmlLogEnable() { return g_ExceptionLogEnable; }
bool setSettingHtmlLogEnable(bool value) { return setSettingExceptionLogEnable(value); }

int getSettingTimecodeType() { return g_TimecodeType; }
int setSettingTimecodeType(int value) {
  int previous = g_TimecodeType;
  g_TimecodeType = value;
  return previous;
}

int timecodeTypeFromText(const char* text) {
  if (!text) return 0;
  if (strNCaseCompare(text, "aux1", 4) == 0) return 1;
  if (strNCaseCompare(text, "aux2", 4) == 0) return 2;
  // Null and unrecognised texts end up as 0, which is also the initial value.
  return 0;
}

TListValue<PixelAspectOverride>* getSettingPixelAspectCorrections() {
  return &g_PixelAspectCorrections;
}

int setSettingPixelAspectCorrections(TarnNode* element) {
  if (!element) return 0;
  TListRef<TList<TarnNode>> formats(element->findAll("./format"));
  int added = 0;
  for (int i = 0; i < formats->count(); ++i) {
    TarnNode* f = formats->getAt(i);
    PixelAspectOverride o;
    // The codec is assembled with |= below, so it has to start at zero.
    std::memset(&o, 0, sizeof o);
    o.width = f->getInt("@width");
    o.height = f->getInt("@height");
    o.pixelAspectRatio = f->getDouble("pixelaspectratio");
    // An entry without a usable size or ratio is skipped and not counted. The negated comparison
    // also rejects a ratio that is not a number.
    if (o.width == 0 || o.height == 0 || !(o.pixelAspectRatio > 0.0)) continue;
    const char* codec = f->getValue("@codec");
    // Packs up to four characters with the first in the highest byte: "avc1" becomes 0x61766331,
    // and the shorter "raw" becomes 0x72617700. The cast to unsigned char keeps bytes from 0x80 up
    // from spreading their sign into the higher bytes.
    for (int b = 0; b < 4 && codec[b]; ++b) {
      o.codec |= uint32_t(static_cast<unsigned char>(codec[b])) << (24 - 8 * b);
    }
    copyUtf8Prefix(o.name, sizeof o.name, f->getValue("@name"));
    // Read from the child element "width", whereas o.width above comes from the attribute of that
    // name. It takes no part in the check that skips entries.
    o.frameWidth = f->getInt("width");
    if (g_PixelAspectCorrections.add(o)) ++added;
  }
  return added;
}

int getSettingFilmPerforationCount() { return g_FilmPerforationCount; }
int setSettingFilmPerforationCount(int value) {
  int previous = g_FilmPerforationCount;
  // Only 3 and 4 are accepted; 5 or 0 is stored as 4.
  g_FilmPerforationCount = (value == 3 || value == 4) ? value : 4;
  return previous;
}

int getSettingSystemVolumeReservedSpace() { return g_SystemVolumeReservedSpace; }
int setSettingSystemVolumeReservedSpace(int value) {
  int previous = g_SystemVolumeReservedSpace;
  // Held to 1 to 500: 0 becomes 1 and 900 becomes 500. The result is the previous value, so the
  // getter has to be asked for what was really stored.
  g_SystemVolumeReservedSpace = value <= 0 ? 1 : value > 500 ? 500 : value;
  return previous;
}

int getSettingAeClientServerPort() { return g_AeClientServerPort; }
int setSettingAeClientServerPort(int value) {
  int previous = g_AeClientServerPort;
  // Held to 4000 to 8000: 80 becomes 4000 and 9000 becomes 8000.
  g_AeClientServerPort = value < 4000 ? 4000 : value > 8000 ? 8000 : value;
  return previous;
}

// ---------------------------------------------------------------------------
// Loading

int settingsKeyCount() {
  return int(sizeof kSettingsKeyTable / sizeof kSettingsKeyTable[0]);
}

const char* settingsKeyAt(int index, SettingType* type) {
  // An index out of range gives null and leaves *type untouched, so a caller can also walk the
  // table until null.
  if (index < 0 || index >= settingsKeyCount()) return nullptr;
  if (type) *type = kSettingsKeyTable[index].type;
  return kSettingsKeyTable[index].key;
}

// Returns 0 on every path, so the result does not tell success from failure; a missing or
// malformed file shows only in the log.
int loadSettings(const char* section, FILE* log) {
  // Runs before the file is looked at, so a missing or malformed file leaves the lists empty and
  // the resettable texts at their defaults, while flags and numbers keep their values.
  resetForLoad();

  // The file is recorded by its POSIX path and shown by its HFS path. An
  // HFS record would be resolved with the boot volume's name of the moment,
  // which this very file may change ("bootvolumename"), and a later check
  // for changes would then look for the file on another volume.
  if (!g_settingsFile) g_settingsFile = new DFile();
  *g_settingsFile = DFile(FolderSupportingFiles, "", getResourceString(16), PathKindPosix);
  CStr hfsPath(g_settingsFile->hfsPath());
  const char* sectionText = section ? section : "";
  if (!g_settingsFile->exists()) {
    plog(log, "   settings not avail '%s' %s\n", hfsPath.getString(), sectionText);
    return 0;
  }

  TarnXmlDoc doc;
  CStr posix(g_settingsFile->posixPath());
  TarnNode* root = doc.load(posix.getString());
  if (!root) plog(log, "** malformed XML '%s' %s\n\n", hfsPath.getString(), sectionText);
  // Recorded even when parsing failed, so a malformed file is not parsed and reported again until
  // it is changed. The return for a missing file comes earlier and leaves the old time, so a file
  // that appears after a first load without one counts as newer.
  g_settingsTime = fileTime(g_settingsFile);
  if (!root) return 0;

  TarnNode* sectionNode = nullptr;
  if (section && *section) sectionNode = root->find((std::string("./") + section).c_str());
  // An unknown section is not an error: the keys are then looked up directly below the root.
  if (!sectionNode) sectionNode = root;

  for (const SettingRow& row : kSettingsKeyTable) {
    TarnNode* element = sectionNode->find((std::string("./") + row.key).c_str());
    // A missing element leaves its setting as it is, whereas an empty one is applied.
    if (!element) continue;
    SettingInput in{false, 0, 0.0, "", element};
    const char* text = element->getText();
    switch (row.type) {
      case SettingBool:
        // Exactly "true" sets the flag; "True", "1" or an empty text clears it.
        in.flag = std::strcmp(text, "true") == 0;
        break;
      case SettingInt:
        // Text without leading digits gives 0, which a setter may still correct: "abc" for the
        // port becomes 0 here and 4000 in setSettingAeClientServerPort.
        in.number = std::atoi(text);
        break;
      case SettingDouble:
        // An empty text makes sscanf return EOF, not 0, hence the comparison with 1.
        if (std::sscanf(text, "%lf", &in.real) != 1) in.real = 0.0;
        break;
      case SettingString:
        in.text = text;
        break;
      case SettingNode:
        break;
    }
    row.apply(in);
  }
  return 0;
}

int reloadSettingsIfChanged(const char* section, FILE* log) {
  // There is no record before the first load or after freeSettings, so this never makes the first
  // load itself.
  if (!g_settingsFile) return 0;
  if (!later(fileTime(g_settingsFile), g_settingsTime)) return 0;
  loadSettings(section, log);
  // Says that a load was run, not that it worked: a newer but malformed file gives 1 as well.
  return 1;
}

// Releases what the settings own on the heap; flags, numbers and texts keep their values. The
// lists are named one by one, so a new SETTING_LIST row has to be added here too.
void freeSettings() {
  clearTextList(g_MediaSearchPaths);
  clearTextList(g_ExcludeUnsupportedEffects);
  g_PixelAspectCorrections.removeAll();
  delete g_settingsFile;
  // Null makes the next loadSettings create a new record and stops reloads until then.
  g_settingsFile = nullptr;
  g_settingsTime = {0, 0};
}

void resetSettingsToDefaults() {
  freeSettings();
// Assigns the variables directly, without the setters. Lists need nothing here, since freeSettings
// has already emptied them.
#define SETTING_BOOL(key, Name, def) g_##Name = def;
#define SETTING_INT(key, Name, def) g_##Name = def;
#define SETTING_DOUBLE(key, Name, def) g_##Name = def;
#define SETTING_TEXT(key, Name, size, def, reset) copyUtf8Prefix(g_##Name, size, def);
#define SETTING_LIST(key, Name)
#define SETTING_SPECIAL(key, Name)
#include "share/SettingsKeys.def"
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL
  // These repeat the initial values given where the special variables are defined; the two places
  // must be changed together.
  g_MediaSearchDisable = false;
  g_ExceptionLogEnable = false;
  g_TimecodeType = 0;
  g_FilmPerforationCount = 4;
  g_SystemVolumeReservedSpace = 1;
  g_AeClientServerPort = 4242;
}
