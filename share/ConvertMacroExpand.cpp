/*
 * Holds the texts of one event and puts them into a template line. The setters fill the values
 * before expand runs, mostly escaping them on the way in, so expand can insert them as they are.
 * expand handles one macro of its own table and then hands the line to the base level, whose
 * recursion comes back here through the virtual call.
 */
#include "share/ConvertMacroExpand.h"

#include "share/Rates.h"

#if __has_include("ProductSettings.h")
#include "ProductSettings.h"
#endif
#ifndef VANTREL_RIGHTS_TEXT
// Used when ProductSettings.h is absent or does not define the text.
#define VANTREL_RIGHTS_TEXT "(c) Tarnwick. All rights reserved."
#endif

const char* productRightsText() {
  return VANTREL_RIGHTS_TEXT;
}

const BaseMacroExpand::Macro ConvertMacroExpand::kConvertMacroTable[] = {
    {"$(INTROFILE)", 0},  {"$(INTROTIME)", 1},   {"$(PRODVERSION)", 2}, {"$(SEQUNAME)", 3},
    {"$(COPYRIGHT)", 4},  {"$(TIMECODE)", 5},    {"$(FRAMENUM)", 6},    {"$(TRACK)", 7},
    {"$(CLIPNAME)", 8},   {"$(FOOTAGENAME)", 9}, {"$(FOOTAGESIZE)", 10}, {"$(FOOTAGEPATH)", 11},
    {"$(EVENTSTR)", 12},  {"$(CLASS)", 13},
};
const int ConvertMacroExpand::kConvertMacroRows =
    int(sizeof kConvertMacroTable / sizeof kConvertMacroTable[0]);

bool ConvertMacroExpand::store(CStr& value, const char* text) {
  if (!text || !*text) {
    value = "";
    return false;
  }
  value = escapeText(text);
  return true;
}

bool ConvertMacroExpand::setSeqName(const char* text) {
  if (!text || !*text) return false;
  m_seqName = escapeText(text);
  return true;
}

void ConvertMacroExpand::setFrame(uint32_t frame, bool dropFrame, uint32_t fps) {
  m_frameNum.format("%u", frame);
  // The low 16 bits of fps are what counts as the rate here: 0x0001001E is passed on as 30.
  formatTimecode(static_cast<long long>(frame), dropFrame, static_cast<int>(fps & 0xFFFF), m_timecode);
  // Timecode of a rate of 0 is the text "<bad fps>": escaped like every
  // other value.
  m_timecode = escapeText(m_timecode.getString());
}

void ConvertMacroExpand::clearFrame() {
  m_timecode = "";
  m_frameNum = "";
}

bool ConvertMacroExpand::setClipName(const char* text) { return store(m_clipName, text); }
bool ConvertMacroExpand::setTrack(const char* text) { return store(m_track, text); }
bool ConvertMacroExpand::setFootageName(const char* text) { return store(m_footageName, text); }
bool ConvertMacroExpand::setFootagePath(const char* text) { return store(m_footagePath, text); }
bool ConvertMacroExpand::setFootageSize(const char* text) { return store(m_footageSize, text); }
bool ConvertMacroExpand::setEventStr(const char* text) { return store(m_eventStr, text); }

void ConvertMacroExpand::setFootageBytes(uint64_t bytes) {
  // Zero gives an empty text, so the macro vanishes from the line instead of showing a size of
  // nothing.
  if (bytes == 0) m_footageSize = "";
  else m_footageSize.format("%K", static_cast<unsigned long long>(bytes));
}

void ConvertMacroExpand::clearEventStr() {
  m_eventStr = "";
}

bool ConvertMacroExpand::appendEventStr(const char* text, bool escape) {
  if (!text || !*text) return false;
  // Without the escape the text goes in as markup, and a macro inside it can be replaced by a
  // later pass.
  if (escape) m_eventStr.append(escapeText(text));
  else m_eventStr.append(text);
  return true;
}

void ConvertMacroExpand::setClassName(const char* text) {
  m_className = text ? text : "";
}

bool ConvertMacroExpand::expand(char* line, int size, int depth) {
  // Each level adds one to depth, so this method runs at 0, 2, 4 and so on up to 10, where the
  // base level it calls gets 11 and stops.
  if (depth > 10) return false;
  int index = 0;
  if (findMacro(line, &index, kConvertMacroTable, kConvertMacroRows)) {
    const Macro& m = kConvertMacroTable[index];
    const char* value = nullptr;
    switch (m.id) {
      case 3: value = getSeqName(); break;
      case 4: value = productRightsText(); break;
      case 5: value = getTimecode(); break;
      case 6: value = getFrameNum(); break;
      case 7: value = getTrack(); break;
      case 8: value = getClipName(); break;
      case 9: value = getFootageName(); break;
      case 10: value = getFootageSize(); break;
      case 11: value = getFootagePath(); break;
      case 12: value = getEventStr(); break;
      case 13: value = getClassName(); break;
      default: break;  // no value at this level
    }
    // A null value leaves the macro's text in the line, while an empty one removes it.
    if (value) replaceFirst(line, size, m.text, value);
  }
  // The result is that of the base level: it is false when the line holds no base macro, even if a
  // macro was replaced above.
  return BaseMacroExpand::expand(line, size, depth + 1);
}
