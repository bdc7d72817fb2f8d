/*
 * Collects the events of an export and turns a template into its page. Events are stored with a
 * clamped frame; write() then opens template and output, copies the lines through expandLine and
 * replays the body block for each event. Derived classes supply the macros and may change the
 * shown frame in prepareEvent, which runs before sorting for that reason. The output stream is
 * available to them only during the copying.
 */
#include "share/BaseEventLog.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "share/Plog.h"
#include "share/ResourceStrings.h"

namespace {

bool laterFrame(LogEvent* a, LogEvent* b) {
  return a->shownFrame > b->shownFrame;
}

bool beginsWith(const char* line, const char* marker) {
  return std::strncmp(line, marker, std::strlen(marker)) == 0;
}

}  // namespace

BaseEventLog::BaseEventLog() : m_addAtHead(true), m_log(nullptr), m_placeholder(nullptr) {}

BaseEventLog::~BaseEventLog() {
  // In a destructor this calls the version of this class, even when a derived class overrides
  // clear().
  clear();
}

uint32_t BaseEventLog::clampFrame(double frames) {
  // Written as a negated test so that not-a-number, which fails each comparison, also ends up as
  // 0.
  if (!(frames > 0.0)) return 0;
  // Checked before the cast, because converting a double that does not fit the integer is
  // undefined.
  if (frames >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(frames);
}

void BaseEventLog::init(const DFile& output, const char* title) {
  m_output = output;
  if (title) m_title = title;
  const char* name = getResourceString(17);
  // This replaces the template, so setTemplate has to be called after init to have an effect.
  m_template = *name ? DFile(FolderResources, "", name, PathKindPosix) : DFile();
}

void BaseEventLog::clear() {
  m_events.removeAll(1);
}

void BaseEventLog::sort() {
  m_events.sort(laterFrame);
}

bool BaseEventLog::expandLine(char*, int, LogEvent*) {
  return true;
}

bool BaseEventLog::prepareEvent(LogEvent* event) {
  if (event) event->shownFrame = event->frame;
  return true;
}

const char* BaseEventLog::getTemplatePath() {
  return m_template.posixPath();
}

const char* BaseEventLog::objectIdText(LogEvent*) {
  return "Unknown";
}

LogEvent* BaseEventLog::addEvent(uint32_t frame, uint32_t dropFrame, uint32_t fps, double offset,
                                 int code, EventLogObject* object, const char* text) {
  LogEvent* e = new LogEvent();
  // The sum is made in double and cannot wrap: frame 10 with offset -25 gives 0, and 100 with 2.75
  // gives 102.
  e->frame = clampFrame(double(frame) + offset);
  e->shownFrame = e->frame;
  e->dropFrame = dropFrame;
  e->fps = fps;
  e->code = code;
  e->object = object;
  e->text = text ? strdup(text) : nullptr;
  if (m_addAtHead) m_events.addHead(e);
  else m_events.addTail(e);
  return e;
}

bool BaseEventLog::write() {
  CStr templatePath(getTemplatePath());
  FILE* in = templatePath.isEmpty() ? nullptr : std::fopen(templatePath.getString(), "r");
  FILE* out = nullptr;
  // The page is written as a part file beside its name, renamed over it
  // when whole: by the set of the export's new files when there is one
  // (with the export's other files, when it succeeds), else at once. A
  // file or link of that name is never written through.
  std::string target;
  std::unique_ptr<PartFile> own;
  PartFile* part = nullptr;
  int partErr = 0;
  if (in) {
    if (m_output.isEmpty()) {
      plog(m_log, "** elog: template df ill defined\n");
    } else {
      target = m_output.posixPath();
      if (m_outputs) {
        part = m_outputs->create(target, &partErr);
      } else {
        own.reset(new PartFile(target));
        partErr = own->open();
        if (partErr == 0) part = own.get();
      }
      out = part ? part->stream() : nullptr;
      CStr leaf(out ? m_output.leafName(nullptr) : "NOT AVAIL");
      plog(m_log, "%s elog: '%s' %d entries\n", out ? "  " : "**", leaf.getString(),
           m_events.count());
    }
  } else {
    plog(m_log, "** elog: no template '%s'\n", templatePath.getString());
  }
  // Either file may be open at this point, so the template is closed and a part file of the set is
  // discarded before leaving.
  if (!in || !out) {
    CStr hfs(m_output.hfsPath());
    plog(m_log, "** '%s'\n", hfs.getString());
    if (!in) plog(m_log, "** elog: T'%s' %s\n", templatePath.getString(), "NOT AVAIL");
    if (partErr != 0) plog(m_log, "** elog: %s\n", std::strerror(partErr));
    if (in) std::fclose(in);
    if (m_outputs && part) m_outputs->discard(target);
    return false;
  }

  // A log without events shows one empty event (the "no events" text); it
  // is taken out again afterwards, so the log itself stays empty.
  if (m_events.count() == 0) {
    m_placeholder = new LogEvent();
    m_events.addTail(m_placeholder);
  }

  m_stream = out;
  char line[1024];
  // A template line longer than 1023 characters arrives in pieces, and each piece is expanded on
  // its own.
  while (std::fgets(line, sizeof line, in)) {
    if (!beginsWith(line, "<!--BODY-->")) {
      expandLine(line, sizeof line, nullptr);
      std::fputs(line, out);
      continue;
    }
    long blockStart = std::ftell(in);
    // Sorting compares shownFrame, so it has to be set for all events first.
    for (LogEvent* e = m_events.getFirst(); e; e = m_events.getNext()) prepareEvent(e);
    sort();
    long afterBlock = -1;
    bool first = true;
    // The placeholder ensures at least one pass here; without it the end of the block would never
    // be found.
    for (LogEvent* e = m_events.getFirst(); e; e = m_events.getNext()) {
      // Going back also clears the end-of-file state, so a block without an end line is still
      // repeated for each event.
      if (!first) std::fseek(in, blockStart, SEEK_SET);
      first = false;
      while (std::fgets(line, sizeof line, in)) {
        if (beginsWith(line, "<!--/BODY-->")) {
          if (afterBlock < 0) afterBlock = std::ftell(in);
          break;
        }
        expandLine(line, sizeof line, e);
        std::fputs(line, out);
      }
    }
    if (afterBlock < 0) break;  // no end line: the block ran to the end
    std::fseek(in, afterBlock, SEEK_SET);
  }

  // Taken out before the commit, so the log is empty again whether that succeeds or fails.
  if (m_placeholder) {
    m_events.remove(m_placeholder);
    delete m_placeholder;
    m_placeholder = nullptr;
  }
  std::fclose(in);
  m_stream = nullptr;
  const char* step = nullptr;
  // A page of its own replaces its file now; one that belongs to a set is only finished and waits
  // for the set.
  int rc = own ? own->commit(&step) : part->finish(&step);
  if (rc != 0) {
    CStr hfs(m_output.hfsPath());
    plog(m_log, "** elog: '%s' not written: %s (%s)\n", hfs.getString(), std::strerror(rc), step ? step : "");
    if (m_outputs) m_outputs->discard(target);
    return false;
  }
  return true;
}
