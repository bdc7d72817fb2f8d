/*
 * Plays the host for a plug-in by recording what it is told (progress state, registered command,
 * number of alerts) and printing alerts and console lines to C streams. The version text is one
 * for the whole process; the other state belongs to each object.
 */
#include "platform/host/HostServices.h"

#include <vector>

namespace {

std::string& applicationVersion() {
  static std::string v = "7.0";
  return v;
}

}  // namespace

// The pointer leads into the shared string, so a later setHostApplicationVersion may leave it
// dangling.
const char* hostApplicationVersion() { return applicationVersion().c_str(); }

void setHostApplicationVersion(const std::string& version) { applicationVersion() = version; }

HostServices::HostServices() : root_(new HostElement("", "root", true)) {}

HostServices::~HostServices() = default;

void HostServices::openHostProgressDisplay(int, const char*, const char*) { progressOpen_ = true; }

void HostServices::closeHostProgressDisplay() { progressOpen_ = false; }

long HostServices::registerDataInterchangeCommand(void* command, void*, const std::string& name, int location, int scope,
                                                  int, long* commandId) {
  command_ = command;
  commandName_ = name;
  commandLocation_ = location;
  commandScope_ = scope;
  // The id is the same for each registration, and a second one replaces the first.
  if (commandId) *commandId = 1;
  return 0;
}

void HostServices::runAlertPanel(const std::string& title, const std::string& message, const std::string&) {
  ++alertCount_;
  FILE* out = alertOut_ ? alertOut_ : stderr;
  // Carriage returns separate the alert's lines; runs of empty lines shrink
  // to one and the ends lose theirs.
  std::vector<std::string> lines(1);
  for (char c : message) {
    if (c == '\r' || c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  std::string text;
  bool pendingBlank = false;
  for (const std::string& line : lines) {
    if (line.empty()) {
      // Blank lines are only noted here and written once more text follows: "\ra\r\r\rb\r" prints
      // as a, one empty line, then b.
      pendingBlank = !text.empty();
      continue;
    }
    if (pendingBlank) text += "\n";
    pendingBlank = false;
    text += line + "\n";
  }
  std::fprintf(out, "%s:\n%s", title.c_str(), text.c_str());
  std::fflush(out);
}

void HostServices::console(const std::string& line) {
  if (!consoleOut_) return;
  std::fprintf(consoleOut_, "%s\n", line.c_str());
  std::fflush(consoleOut_);
}
