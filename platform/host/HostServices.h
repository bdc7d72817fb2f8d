#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/HostElement.h"

// The host application as a data-interchange plug-in sees it: the element
// tree and the element the host offers by default, its own progress display
// for the time it builds XML, command registration and the alert panel.
class HostServices {
 public:
  HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;
  virtual ~HostServices();

  virtual HostElement* retrieveRootElement() { return root_.get(); }
  virtual HostElement* retrieveDefaultElement() { return defaultElement_.get(); }

  virtual void openHostProgressDisplay(int kind, const char* caption, const char* text);
  virtual void closeHostProgressDisplay();
  bool hostProgressOpen() const { return progressOpen_; }

  // The plug-in registers its command; the answer is 0 (registered).
  virtual long registerDataInterchangeCommand(void* command, void* userData, const std::string& name, int location,
                                              int scope, int flags, long* commandId);
  bool commandRegistered() const { return command_ != nullptr; }
  void* registeredCommand() const { return command_; }
  const std::string& commandName() const { return commandName_; }
  int commandLocation() const { return commandLocation_; }
  int commandScope() const { return commandScope_; }

  // A modal alert: here the title and the message, each carriage return a
  // new line and without empty lines at its ends, on the alert stream.
  virtual void runAlertPanel(const std::string& title, const std::string& message, const std::string& button);
  void setAlertStream(FILE* out) { alertOut_ = out; }
  int alertCount() const { return alertCount_; }

  // The system console (where a Mac's NSLog and CFShow lines go): a line on
  // the console stream, or nowhere when there is none (the default).
  virtual void console(const std::string& line);
  void setConsoleStream(FILE* out) { consoleOut_ = out; }

  // The tree the host shows (for hosts built in tests).
  HostElement* root() { return root_.get(); }
  void setDefaultElement(std::unique_ptr<HostElement> element) { defaultElement_ = std::move(element); }

 protected:
  std::unique_ptr<HostElement> root_;
  std::unique_ptr<HostElement> defaultElement_;

 private:
  bool progressOpen_ = false;
  void* command_ = nullptr;
  std::string commandName_;
  int commandLocation_ = -1;
  int commandScope_ = -1;
  FILE* alertOut_ = nullptr;
  int alertCount_ = 0;
  FILE* consoleOut_ = nullptr;
};

// The version text of the host application (its "CFBundleVersion"); a
// setting of the host, "7.0" unless changed.
const char* hostApplicationVersion();
void setHostApplicationVersion(const std::string& version);
