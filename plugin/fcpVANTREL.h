#pragma once

#include <cstdint>
#include <memory>
#include <string>

class HostElement;
class HostServices;

// The plug-in's principal class: the host makes one, sends it the
// registration message and one execute message per export, and deletes it
// when it lets the plug-in go (which runs the terminate callback).
class fcpVANTREL {
 public:
  using CommandExecuteFunction = int (*)(uintptr_t, uintptr_t, uintptr_t);

  // init: no menu entry name yet; the instance becomes the plug-in instance.
  fcpVANTREL();
  fcpVANTREL(const fcpVANTREL&) = delete;
  fcpVANTREL& operator=(const fcpVANTREL&) = delete;
  // dealloc: the terminate callback, then the name goes.
  virtual ~fcpVANTREL();

  // The registration message: keeps the host services, registers the
  // command, then runs the init callback whether or not that succeeded.
  long dataInterchangePlugin(void* pluginObject, HostServices* registrationServices);
  // The execute message: keeps the host services and runs the command's
  // execute function. The default element and user data are not used: the
  // element to export is the host's selection.
  long executeCommand(void* command, HostServices* services, HostElement* defaultElement, void* userData);

  long PRORegisterCommandPlugin();
  void setMenuLocation(int location) { menuLocation = location; }
  void setCommandExecuteFunction(CommandExecuteFunction f) { commandExecuteFunction = f; }
  void setPluginDataScope(int scope) { pluginDataScope = scope; }
  void setMenuEntryName(const char* name);

  // 0 -> 0, 1 -> 2, 7 -> 1, 23 -> 13, 24 -> 11, anything else -> 4.
  static int remapStatus(long status);
  // The selection walk: 0 when an element was delivered, else 1.
  long getSelectedItem(HostElement** element, bool findContainer, const char* type);
  HostElement* recurseToSelectedChild(HostElement* element, const char* type, int* count);
  void dbgDumpElement(HostElement* element);

  void* pluginManager = nullptr;
  int menuLocation = 0;
  std::unique_ptr<std::string> menuEntryName;
  int pluginDataScope = 0;
  CommandExecuteFunction commandExecuteFunction = nullptr;
};
