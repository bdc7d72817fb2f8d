#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/FcpErrorRecord.h"

// The end-of-export alert: the export's first error, else its first
// unexpected library or system error, else one alert per warning bit in the
// order of the bits (a cancel shows only its own alert), else nothing.
//
// The texts are the bundle's localised "InfoPlist" strings, looked up by
// message key (the key itself when the table has none).

struct FcpAlertErrorRow {
  int32_t code;
  const char* key;
};
struct FcpAlertWarningRow {
  uint32_t bit;
  const char* key;
  bool stop;  // this alert ends the series
};

// Searched in order; the row with code 0 closes the table and carries the
// key of every code it does not know.
extern const FcpAlertErrorRow FcpAlertErrorTable[];
extern const int FcpAlertErrorTableSize;
extern const FcpAlertWarningRow FcpAlertWarningTable[];
extern const int FcpAlertWarningTableSize;

using FcpAlertTextLookup = std::function<std::string(const char* key)>;

// The alert texts for the record, in the order they are shown (no alert:
// an empty list). A stop row clears the record's warnings. Messages are at
// most 259 bytes, cut at a whole UTF-8 character.
std::vector<std::string> composeExportAlerts(FcpErrorRecord* record, const FcpAlertTextLookup& lookup,
                                             const char* supportAddress);

// The localised text of a key: the "InfoPlist" table's text, else the key.
std::string alertText(const char* key);

// Shows the alerts of the record through the host's alert panel; returns 0.
int showExportResult(FcpErrorRecord* record);
