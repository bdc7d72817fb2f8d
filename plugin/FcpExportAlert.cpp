/*
 * Turns an export's error record into alert texts and shows them one after another through the
 * host. composeExportAlerts picks one source, with the first error ahead of the system error and
 * that ahead of the warnings, and gets its texts through a lookup function, so it does no
 * displaying itself. showExportResult supplies the localised lookup and displays the list. The two
 * tables map codes and warning bits to message keys.
 */
#include "plugin/FcpExportAlert.h"

#include <cstdio>
#include <cstring>

#include "ProductSettings.h"
#include "platform/BundleStrings.h"
#include "plugin/HostLayer.h"
#include "share/str/CStr.h"
#include "share/TextConvert.h"

// The row with code 0 matches any code in errorKey, so it must stay last: a row placed after it
// would never be reached.
const FcpAlertErrorRow FcpAlertErrorTable[] = {
    {105, "FCPInvalidFCPRevision"},
    {106, "FCPPluginRevisionMismatch"},
    {112, "FCPSpeedOnSubmasterNotAllowed"},
    {119, "AAFLibsMissing"},
    {118, "AAFLibsMissing"},
    {120, "FCPSelectedSequenceNotFound"},
    {113, "FCPXmlExportFailed"},
    {114, "FCPOmfAafExportFailed"},
    {121, "FCPMedia2GLimit"},
    {122, "FCPGetXmlFailed"},
    {123, "FCPParseXmlFailed"},
    {124, "ErrMediaServerFailed"},
    {125, "ErrMediaServerFailed"},
    {126, "ErrMediaServerFailed"},
    {0, "fcpUnusualError"},
};
const int FcpAlertErrorTableSize = sizeof FcpAlertErrorTable / sizeof FcpAlertErrorTable[0];

// Each row holds a single bit, because the search compares for equality. Bits without a row, such
// as 0x20 or 0x4000, produce no alert.
const FcpAlertWarningRow FcpAlertWarningTable[] = {
    {0x1, "FCPWarnOperationAborted", true},
    {0x2, "FCPWarnVideoFilesMissing", false},
    {0x4, "FCPWarnVideoUnsupported", false},
    {0x8, "FCPWarnAudioUnsupported", false},
    {0x10, "FCPWarnAudioFilesMissing", false},
    {0x100, "FCPWarnSomeFootageInTrash", false},
    {0x200, "FCPWarnSomeFootageOffline", false},
    {0x400, "FCPWarnEmptySequence", false},
    {0x800, "FCPWarnUnsuppTransitionToDissolve", false},
    {0x1000, "FCPWarnDroppedEffects", false},
    {0x2000, "FCPWarnDroppedKeyframes", false},
    {0x8000, "FCPWarnEditOnSubmasterNotAllowed", false},
    {0x10000, "FCPWarneditrateChanged", false},
    {0x20000, "FCPWarnAudioInSubmasterLost", false},
    {0x40000, "FCPWarnAudioSpeedEffect", false},
    {0x80000, "UpdatePlugin", false},
    {0x100000, "negativespeedoffset", false},
    {0x200000, "audionegativespeed", false},
    {0x400000, "embedaudioevent", false},
    {0x800000, "embedvideoevent", false},
    {0x1000000, "FCPWarnAudioSubmasterNotAllowed", false},
    {0x2000000, "FCPWarnDropMismatch", false},
    {0x8000000, "FCPWarnTooManyChan", false},
    {0x10000000, "FCPWarnEditRateMismatch", false},
    {0x20000000, "WarnMediaServer", false},
    {0x40000000, "WarnMediaServer", false},
};
const int FcpAlertWarningTableSize = sizeof FcpAlertWarningTable / sizeof FcpAlertWarningTable[0];

namespace {

const size_t kMessageBytes = 259;  // a message holds at most 259 bytes

std::string cutMessage(const std::string& text) { return utf8Prefix(text, kMessageBytes); }

// The unusual-error text followed by the support line, composed whole and
// then cut, so that neither part can overrun the message.
std::string unusualMessage(const FcpAlertTextLookup& lookup, const char* supportAddress) {
  // The support line comes last, so a long localised text shortens or removes it when the whole is
  // cut.
  std::string text = lookup("fcpUnusualError");
  text += " ";
  text += supportAddress ? supportAddress : "";
  text += " with this\rinformation:";
  return cutMessage(text);
}

const char* errorKey(int32_t code) {
  for (int i = 0; i < FcpAlertErrorTableSize; ++i) {
    if (FcpAlertErrorTable[i].code == code || FcpAlertErrorTable[i].code == 0) return FcpAlertErrorTable[i].key;
  }
  // Reached only if the table loses its closing row; the caller then falls back to the
  // unusual-error text.
  return nullptr;
}

std::string number(const char* format, long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

std::vector<std::string> composeExportAlerts(FcpErrorRecord* record, const FcpAlertTextLookup& lookup,
                                             const char* supportAddress) {
  std::vector<std::string> alerts;
  if (!record) return alerts;

  if (record->firstError != 0) {
    int32_t code = record->firstError;
    const char* key = errorKey(code);
    std::string message;
    // Code 110 lies within the range but has no row, so it gets the closing row's key and the
    // unusual-error text, just like a code outside 101 to 127.
    if (code < 101 || code > 127 || !key || std::strcmp(key, "fcpUnusualError") == 0) {
      message = unusualMessage(lookup, supportAddress);
    } else if (code >= 124 && code <= 126) {
      std::string text = lookup(key);
      std::string code10 = number("%ld", code);
      // The search resumes behind the inserted digits: in "Error %d" with code 124 the match at 6
      // is replaced and the next search starts at 9.
      for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at + code10.size())) {
        text.replace(at, 2, code10);
      }
      CStr unescaped(text.c_str());
      unescaped.convert(ConvertXmlUnescape);
      message = cutMessage(unescaped.getString());
    } else {
      message = cutMessage(lookup(key));
    }
    // An empty text ends the matter here: the system error and the warnings are not tried instead.
    if (message.empty()) return alerts;
    std::string body = "\r" + message + "\r";
    // The numbers are added after the cut, so a long message cannot push them out. Sub-code 3 with
    // code 113 ends in "(3:113)".
    alerts.push_back(body + "\r\r(" + number("%ld", record->errorSubCode) + ":" + number("%ld", code) + ")");
    return alerts;
  }

  if (record->firstOsError != 0) {
    int32_t err = record->firstOsError;
    std::string message = unusualMessage(lookup, supportAddress);
    uint32_t bits = static_cast<uint32_t>(err);
    std::string pair;
    // A code with the top byte 0x80 is shown by its low 16 bits in hex: -2147467259 is 0x80004005
    // and gives "0:0x4005". Others stay decimal: -43 is 0xFFFFFFD5, top byte 0xFF, and gives
    // "0:-43". The first number is 0 here, since a nonzero firstError has already returned.
    if (err < 0 && (bits >> 24) == 0x80) {
      pair = number("%ld", record->firstError) + ":" + number("0x%04lx", static_cast<long>(bits & 0xFFFF));
    } else {
      pair = number("%ld", record->firstError) + ":" + number("%ld", err);
    }
    alerts.push_back("\r" + message + " (" + pair + ")");
    return alerts;
  }

  for (int i = 0; i < 32; ++i) {
    uint32_t bit = 1u << i;
    // The record is read afresh for each bit, which is how a stop row ends the series. With
    // warnings 0x401, bit 0x1 adds its alert and clears the field, so 0x400 is no longer found;
    // 0x6 gives two alerts.
    if ((record->warnings & bit) == 0) continue;
    const FcpAlertWarningRow* row = nullptr;
    for (int r = 0; r < FcpAlertWarningTableSize; ++r) {
      if (FcpAlertWarningTable[r].bit == bit) {
        row = &FcpAlertWarningTable[r];
        break;
      }
    }
    std::string message = row ? cutMessage(lookup(row->key)) : std::string();
    // Changes the caller's record, and does so even when the row's text is empty.
    if (row && row->stop) record->warnings = 0;
    if (!message.empty()) alerts.push_back("\r" + message);
  }
  return alerts;
}

std::string alertText(const char* key) {
  const std::string* text = platformLocalizedString("InfoPlist", key);
  // Falling back to the key keeps an alert visible when its translation is absent, as an empty
  // message would be dropped.
  return text ? *text : std::string(key);
}

int showExportResult(FcpErrorRecord* record) {
  // The whole list is composed before the first alert appears, so warnings may already be cleared
  // by then. A null record gives an empty list and shows nothing.
  for (const std::string& alert : composeExportAlerts(record, alertText, VANTREL_SUPPORT_ADDRESS)) {
    showHostAlert(alert.c_str());
  }
  return 0;
}
