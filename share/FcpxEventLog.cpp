/*
 * Turns posted conversion events into lines of the HTML event log. Posting stores a clamped frame
 * and a nominal rate; prepareEvent later derives the shown frame from the event's object, and
 * expandLine reads it, so prepareEvent has to come first. expandLine loads the expander with all
 * values of the event before it expands the line. The objects are borrowed, which is why a node
 * has to call forgetLogObject before it goes away.
 */
#include "share/FcpxEventLog.h"

#include <cstring>

#include "platform/BundleStrings.h"
#include "share/EventLogObject.h"
#include "share/TListIterator.h"

// Codes can share a message and differ in category: 310 and 311 both use FCPLogDroppedEffects, one
// as unsupported, the other as dropped.
const EventCodeRow kEventCodeTable[] = {
    {309, "FCPLogTransitionToDissolve", "TypeTransitionConverted"},
    {311, "FCPLogDroppedEffects", "TypeDroppedEffect"},
    {312, "FCPWarnDroppedKeyframes", nullptr},
    {313, "FCPWarnEditOnSubmasterNotAllowed", nullptr},
    {322, "FCPWarnAudioSubmasterNotAllowed", nullptr},
    {314, "FCPWarneditrateChanged", nullptr},
    {315, "FCPWarnAudioInSubmasterLost", nullptr},
    {316, "FCPWarnAudioSpeedEffect", "TypeDroppedEffect"},
    {310, "FCPLogDroppedEffects", "TypeUnsupportedEffect"},
    {319, "audionegativespeed", nullptr},
    {332, "audiozerohandles", nullptr},
    {333, "audiomingain", nullptr},
    {334, "textinfolost", nullptr},
    {335, "qtnotfound", nullptr},
    {336, "qtnoaccess", nullptr},
    {339, "audiopadded", nullptr},
    {340, "videopadded", nullptr},
    {341, "audiotrackempty", nullptr},
    {337, "qterror", nullptr},
    {338, "qtconvert", nullptr},
    {342, "audiopipebug", nullptr},
    {343, "aifismoov", nullptr},
    {344, "btonequiet", nullptr},
    {345, "mkrdropped", nullptr},
    {346, "avideffediscarded", "TypeDroppedEffect"},
    {324, "FCPLogDropMismatch", nullptr},
    {326, "FCPLogTooManyChan", nullptr},
    {347, "clipfileratemismatch", nullptr},
    {0, "noevents", nullptr},
};

int eventCodeCount() {
  return int(sizeof kEventCodeTable / sizeof kEventCodeTable[0]);
}

namespace {

// The search stops at the zero row, so a row placed after it would never be found. Code 320, which
// has no row, gives "noevents".
const EventCodeRow& rowOf(int code) {
  const int n = eventCodeCount();
  for (int i = 0; i < n; ++i) {
    if (kEventCodeTable[i].code == 0 || kEventCodeTable[i].code == code) return kEventCodeTable[i];
  }
  return kEventCodeTable[n - 1];
}

const char* localized(const char* key) {
  const std::string* text = platformLocalizedString("InfoPlist", key);
  return text ? text->c_str() : key;
}

}  // namespace

FcpxEventLog::FcpxEventLog(const char* productVersion)
    : m_expander(new FcpEventLogMacroExpand("Vantrel FCP", productVersion)) {}

FcpxEventLog::~FcpxEventLog() {
  delete m_expander;
}

// The text is kept in m_message and the next call replaces it; categoryText has its own buffer, so
// both results can be held together.
const char* FcpxEventLog::messageText(int code) {
  m_message = localized(rowOf(code).messageKey);
  return m_message.getString();
}

const char* FcpxEventLog::categoryText(int code) {
  const EventCodeRow& row = rowOf(code);
  // A row without a category still gives a link, with empty text.
  m_category.format("<a href='#footnotes'>%s</a>",
                    row.categoryKey ? BaseMacroExpand::escapeText(localized(row.categoryKey)).getString()
                                    : "");
  return m_category.getString();
}

void FcpxEventLog::setMacroFile(const DFile& file) {
  m_expander->setFile(file);
}

// False means that there is no event or no object; without an object the shown frame is the posted
// one.
bool FcpxEventLog::prepareEvent(LogEvent* event) {
  if (!event) return false;
  // Placed from the posted frame every time, so that writing twice never
  // adds an offset twice.
  event->shownFrame = event->frame;
  EventLogObject* object = event->object;
  if (!object) return false;
  switch (object->eventLogKind()) {
    case EventLogObject::KindSequence:
      // Only the sum is clamped, so a negative offset still counts: frame 100 with offset -20
      // shows 80.
      event->shownFrame = clampFrame(double(event->frame) + object->eventLogAbsoluteStart());
      return true;
    case EventLogObject::KindClip:
      // The posted frame plays no part for a clip. Each term is clamped before the sum, so a
      // record start of -5 with an absolute start of 100 shows 100, not 95.
      event->shownFrame = clampFrame(double(clampFrame(object->eventLogRecordStart())) +
                                     double(clampFrame(object->eventLogAbsoluteStart())));
      return true;
    default:
      return true;
  }
}

bool FcpxEventLog::expandLine(char* line, int size, LogEvent* event) {
  if (!m_expander) return false;
  if (event) {
    // A text of one blank changes the event's code for good. This has to precede the message and
    // category lookups below, which read the code.
    if (event->text && std::strcmp(event->text, " ") == 0) event->code = 310;
    if (isPlaceholder(event)) m_expander->clearFrame();
    else m_expander->setFrame(event->shownFrame, event->dropFrame != 0, event->fps);
    m_expander->setEventStr(messageText(event->code));
    if (event->text) {
      m_expander->appendEventStr(" <b>", false);
      m_expander->appendEventStr(event->text, true);
      m_expander->appendEventStr("</b>", false);
    }
    // The footnote link stands apart from the text before it.
    if (rowOf(event->code).categoryKey) m_expander->appendEventStr(" &ndash; ", false);
    m_expander->appendEventStr(categoryText(event->code), false);
  } else {
    m_expander->clearFrame();
    m_expander->setEventStr(" ");
  }
  EventLogObject* object = event ? event->object : nullptr;
  char label[256];
  // The label calls append to the buffer, so it must start as an empty string.
  std::memset(label, 0, sizeof label);
  if (object) object->eventLogTrackLabel(label, sizeof label);
  else std::strcpy(label, "  ");
  m_expander->setTrack(label);
  // Cleared again, or the clip label would follow the track label.
  std::memset(label, 0, sizeof label);
  if (object) object->eventLogClipLabel(label, sizeof label);
  else std::strcpy(label, "  ");
  m_expander->setClipName(label);
  m_expander->setSeqName(m_title.getString());
  // Comes last, since it uses the values set above.
  m_expander->expand(line, size, 0);
  return true;
}

int eventLogNominalFps(int timebase) {
  if (timebase == 0 || timebase == 2997) return 30;
  if (timebase == 2398) return 24;
  if (timebase == 5994) return 60;
  // Hundredths of a frame rate, rounded up to the whole rate (2500 is 25).
  if (timebase > 1000) return (timebase + 99) / 100;
  return timebase;
}

bool postLogEvent(ConvertEventLog* log, double time, int timebase, bool dropFrame, int code,
                  EventLogObject* object, const char* text) {
  if (!log) return false;
  log->addEvent(BaseEventLog::clampFrame(time), dropFrame ? 1 : 0,
                uint32_t(eventLogNominalFps(timebase)), 0.0, code, object, text);
  return true;
}

bool postLogMessage(ConvertEventLog* log, double time, int timebase, bool dropFrame, int code,
                    const char* text) {
  return postLogEvent(log, time, timebase, dropFrame, code, nullptr, text);
}

bool forgetLogObject(ConvertEventLog* log, EventLogObject* object) {
  return log ? log->removeObjectEvents(object) : false;
}

// Frame and object are not compared, so the same message about another clip is not new. Without a
// log everything is new.
bool isNewLogEvent(ConvertEventLog* log, int code, const char* text) {
  if (!log) return true;
  const char* wanted = text ? text : "";
  TListIterator<LogEvent> it(log->events());
  for (LogEvent* e = it.getFirst(); e; e = it.getNext()) {
    if (e->code == code && std::strcmp(e->text ? e->text : "", wanted) == 0) return false;
  }
  return true;
}
