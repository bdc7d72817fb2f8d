#pragma once

#include <cstdio>

#include "share/PixelAspectOverride.h"
#include "share/TListValue.h"

class TarnNode;

// The advanced settings: an optional XML file of switches a user or
// support engineer edits by hand, "TWSettings.xml" in the supporting-files
// folder (FolderSupportingFiles):
//   <finalcutvantrel> <progressbarenable>false</progressbarenable> ... </finalcutvantrel>
// Read at start-up into one process-wide value per key, read again when the
// file has changed; absent file, section or key leave the defaults. The
// keys, types, defaults and text sizes are one table (SettingsKeys.def).
//
// The media-server password ("editshareserverpasswd") is still read from
// the file, since existing files carry it, but it is never logged or shown.

// How a key's element text is read.
enum SettingType : int {
  SettingBool = 0,    // the text equals "true" (case-sensitive)
  SettingInt = 1,     // decimal integer, atoi rules, 0 when empty
  SettingDouble = 2,  // "%lf", 0.0 when empty
  SettingString = 3,  // the text, cut to its buffer
  SettingNode = 4,    // the element itself (list settings)
};

// Reads the file; the section is the root's child element of that name (the
// root itself when absent or when no name is given). Always returns 0.
int loadSettings(const char* section, FILE* log);
// Reads the file again when its modification time is later than at the
// last load; 1 when it did, else 0.
int reloadSettingsIfChanged(const char* section, FILE* log);
// Empties the list settings and forgets the settings file.
void freeSettings();
// Every value back to its default, lists emptied, no file recorded.
void resetSettingsToDefaults();
// The key texts of the table in the loader's order (120 rows: the 116 rows
// of the file's table, among them two of "maxaudiochannelcount", and four
// of this build), for tests and documentation.
int settingsKeyCount();
const char* settingsKeyAt(int index, SettingType* type);

// "timecodetype": 1 for a text that begins with "aux1", 2 for "aux2" (any
// case), else 0.
int timecodeTypeFromText(const char* text);

#define SETTING_BOOL(key, Name, def) \
  bool getSetting##Name();           \
  bool setSetting##Name(bool value);
#define SETTING_INT(key, Name, def) \
  int getSetting##Name();           \
  int setSetting##Name(int value);
#define SETTING_DOUBLE(key, Name, def) \
  double getSetting##Name();           \
  double setSetting##Name(double value);
#define SETTING_TEXT(key, Name, size, def, reset) \
  const char* getSetting##Name();                 \
  const char* setSetting##Name(const char* value);
// Each child element adds one owned text; the setter returns the count added.
#define SETTING_LIST(key, Name)           \
  TListValue<char*>* getSetting##Name(); \
  int setSetting##Name(TarnNode* element);
#define SETTING_SPECIAL(key, Name)
#include "share/SettingsKeys.def"
#undef SETTING_BOOL
#undef SETTING_INT
#undef SETTING_DOUBLE
#undef SETTING_TEXT
#undef SETTING_LIST
#undef SETTING_SPECIAL

// The rows with rules of their own.
// "mediasearchdisable" and "mediasearchenable" are one flag: the enable
// key stores the inverse of its value and returns the inverse of the
// previous one.
bool getSettingMediaSearchDisable();
bool setSettingMediaSearchDisable(bool value);
bool getSettingMediaSearchEnable();
bool setSettingMediaSearchEnable(bool value);
// "exceptionlogenable" and "htmllogenable" are one flag set by either key.
bool getSettingExceptionLogEnable();
bool setSettingExceptionLogEnable(bool value);
bool getSettingHtmlLogEnable();
bool setSettingHtmlLogEnable(bool value);
// "timecodetype": the text is kept as its number (timecodeTypeFromText).
int getSettingTimecodeType();
int setSettingTimecodeType(int value);
// "pixelaspectcorrections": each "format" child with non-zero "@width" and
// "@height" and a "pixelaspectratio" above 0.0 adds one entry; the setter
// returns the count added.
TListValue<PixelAspectOverride>* getSettingPixelAspectCorrections();
int setSettingPixelAspectCorrections(TarnNode* element);
// "filmperforationcount": values other than 3 and 4 become 4 (default 4).
int getSettingFilmPerforationCount();
int setSettingFilmPerforationCount(int value);
// "systemvolumereservedspace": kept within 1 to 500 (default 1).
int getSettingSystemVolumeReservedSpace();
int setSettingSystemVolumeReservedSpace(int value);
// "aeclientserverport": kept within 4000 to 8000 (default 4242).
int getSettingAeClientServerPort();
int setSettingAeClientServerPort(int value);
