/*
 * Connects the host's messages to the plug-in callbacks and finds the element that is selected in
 * the host. Registration and execution first store the services they were given, because the
 * command registration and the selection walk read them back from that shared holder. The
 * constructor publishes the instance, and the destructor withdraws it after the terminate callback
 * has run.
 */
#include "plugin/fcpVANTREL.h"

#include <string>

#include "platform/host/HostServices.h"
#include "plugin/HostLayer.h"
#include "plugin/PluginCallbacks.h"

fcpVANTREL::fcpVANTREL() { setPluginInstance(this); }

fcpVANTREL::~fcpVANTREL() {
  pluginTerminate(0, 0);
  menuEntryName.reset();
  // A later instance may have taken the place; it then stays published.
  if (pluginInstance() == this) setPluginInstance(nullptr);
}

long fcpVANTREL::dataInterchangePlugin(void*, HostServices* registrationServices) {
  setHostServices(registrationServices);
  hostConsole("FCP plugin registration:fcpVANTREL");
  registerPlugin();
  pluginInit(0, 0);
  return 0;
}

long fcpVANTREL::executeCommand(void*, HostServices* services, HostElement*, void*) {
  setHostServices(services);
  // Without a function the message still answers 0.
  if (commandExecuteFunction) commandExecuteFunction(0, 0, 0);
  return 0;
}

long fcpVANTREL::PRORegisterCommandPlugin() {
  HostServices* services = hostServices();
  if (!services) return -1;
  long commandId = 0;
  return services->registerDataInterchangeCommand(this, nullptr, menuEntryName ? *menuEntryName : std::string(),
                                                  menuLocation, pluginDataScope, 0, &commandId);
}

void fcpVANTREL::setMenuEntryName(const char* name) {
  if (!name) {
    menuEntryName.reset();
    return;
  }
  if (menuEntryName && *menuEntryName == name) return;
  menuEntryName.reset(new std::string(name));
}

int fcpVANTREL::remapStatus(long status) {
  switch (status) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 7:
      return 1;
    case 23:
      return 13;
    case 24:
      return 11;
    default:
      return 4;
  }
}

long fcpVANTREL::getSelectedItem(HostElement** element, bool findContainer, const char* type) {
  if (!element) return 1;
  HostServices* services = hostServices();
  if (!services) return 1;

  HostElement* found = nullptr;
  HostElement* root = services->retrieveRootElement();
  // Children count from 1. A selected child that has no children is passed over; if no child
  // qualifies, the default element is used.
  for (int i = 1; !found && root && i <= root->childCount(); ++i) {
    HostElement* child = root->childByIndex(i);
    if (child && child->childCount() != 0 && child->isSelected()) found = child;
  }
  if (!found) found = services->retrieveDefaultElement();
  *element = found;
  if (!found) return 1;

  if (!findContainer) {
    if (found->isContainer()) {
      int count = 0;
      found = recurseToSelectedChild(found, type, &count);
      if (count > 1) found = nullptr;  // more than one selected sequence counts as none
    }
  } else if (!found->isContainer()) {
    // A caller that wants the container gets the parent of a plain element; a null parent ends as
    // 1.
    found = found->parentElement();
  }
  *element = found;
  return found ? 0 : 1;
}

// The count is shared by the whole recursion and stops the loops at 2, enough to tell one match
// from several. A matching child is not searched further. Two selected children of the type give
// 2, which getSelectedItem turns into no element.
HostElement* fcpVANTREL::recurseToSelectedChild(HostElement* element, const char* type, int* count) {
  if (!count || !element) return nullptr;
  HostElement* result = nullptr;
  for (int i = 1; *count <= 1 && i <= element->childCount(); ++i) {
    HostElement* child = element->childByIndex(i);
    if (!child) continue;
    if (child->isSelected() && type && child->type(0) == type) {
      ++*count;
      result = child;
    } else if (child->hasPartialSelection()) {
      HostElement* deeper = recurseToSelectedChild(child, type, count);
      if (!result) result = deeper;
    }
  }
  return result;
}

void fcpVANTREL::dbgDumpElement(HostElement* element) {
  if (!element) return;
  hostConsole(element->name().c_str());
  hostConsole(element->type(1).c_str());
  hostConsole(element->type(0).c_str());
}
