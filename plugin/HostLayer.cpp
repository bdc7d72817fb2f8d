/*
 * Passes the plug-in's requests to the host through two process-wide pointers. Menu setup, command
 * registration and the selection lookup go through the plug-in instance; progress displays, alerts
 * and console lines go through the host services. Both pointers may be null, and the functions
 * that use them check first, so a call made before they are set does no host work.
 */
#include "plugin/HostLayer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>

#include "ProductSettings.h"
#include "platform/PlatformFolders.h"
#include "platform/host/HostServices.h"
#include "plugin/PluginCallbacks.h"
#include "plugin/fcpVANTREL.h"

namespace {

// Neither object is deleted here: whoever sets a pointer must keep its object alive until the
// pointer is replaced.
fcpVANTREL* gInstance = nullptr;
HostServices* gServices = nullptr;

const uint32_t kApiVersion[4] = {1, 0, 2, 0};
const uint32_t* gApiVersion = kApiVersion;
uint32_t gApiVersionForTests[4];

bool gSystemVersionOverride = false;
int gSystemVersionStatus = 0;
uint32_t gSystemVersion = 0;

}  // namespace

void setPluginInstance(fcpVANTREL* instance) { gInstance = instance; }
fcpVANTREL* pluginInstance() { return gInstance; }
void setHostServices(HostServices* services) { gServices = services; }
HostServices* hostServices() { return gServices; }

int hostApiVersion(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  if (a) *a = gApiVersion[0];
  if (b) *b = gApiVersion[1];
  if (c) *c = gApiVersion[2];
  if (d) *d = gApiVersion[3];
  return 0;
}

void setHostApiVersionForTests(const uint32_t* numbers) {
  if (!numbers) {
    gApiVersion = kApiVersion;
    return;
  }
  // The numbers are copied, so the caller's array of four need not outlive the call.
  for (int i = 0; i < 4; ++i) gApiVersionForTests[i] = numbers[i];
  gApiVersion = gApiVersionForTests;
}

int hostMenuLocation(int code) {
  // Indexed by code - 1. Codes 5 and 6 are the swapped pair: 5 gives location 5 and 6 gives 4.
  static const int kLocations[8] = {0, 1, 2, 3, 5, 4, 6, 7};
  return code >= 1 && code <= 8 ? kLocations[code - 1] : -1;
}

int hostSetMenu(void*, const char* name, const PluginCallbackTable* table, void*, int locationCode) {
  int location = hostMenuLocation(locationCode);
  if (location < 0 || !gInstance) return 0;
  gInstance->setMenuLocation(location);
  gInstance->setMenuEntryName(name);
  if (table) gInstance->setCommandExecuteFunction(table->execute);
  return 0;
}

int hostRegisterCommand(void*, int scope, void*) {
  if (!gInstance) return 0;
  // A scope outside 0..3 leaves the data scope as it was, but the command is still registered.
  if (scope >= 0 && scope <= 3) gInstance->setPluginDataScope(scope);
  gInstance->PRORegisterCommandPlugin();
  return 0;
}

int hostSelectedSequence(HostElement** element) {
  if (!element || !gInstance) return 2;
  HostElement* found = nullptr;
  long answer = gInstance->getSelectedItem(&found, false, "sequence");
  int status = fcpVANTREL::remapStatus(answer);
  // Without an element the answer is 2, whatever status the host's answer maps to.
  if (!found) return 2;
  *element = found;
  return status;
}

const char* hostElementName(HostElement* element) {
  if (!element || element->name().empty()) return nullptr;
  return element->name().c_str();
}

double hostXmlVersionArgument(int version) {
  // The cast through unsigned keeps a negative version from turning into the -1.0 that stands for
  // the current version: -1 becomes 4294967295.0.
  return version == 0 ? -1.0 : static_cast<double>(static_cast<unsigned>(version));
}

int hostRetrieveXml(HostElement* element, std::unique_ptr<std::string>* data, int version) {
  // Cleared first and filled only on success. The return value is 0 either way, so callers must
  // test the data for null.
  if (data) data->reset();
  if (gServices) gServices->openHostProgressDisplay(1, VANTREL_PRODUCT_NAME, nullptr);
  std::unique_ptr<std::string> bytes(new std::string());
  if (element && element->retrieveXMLRepresentation("xmeml", hostXmlVersionArgument(version), 0, bytes.get())) {
    if (data) *data = std::move(bytes);
  }
  if (gServices) gServices->closeHostProgressDisplay();
  return 0;
}

_xmlDoc* hostRetrieveParsedXml(HostElement* element, int version) {
  // Returns before the progress display opens, so each open below is matched by its close.
  if (!element) return nullptr;
  if (gServices) gServices->openHostProgressDisplay(1, VANTREL_PRODUCT_NAME, nullptr);
  _xmlDoc* parsed = element->retrieveParsedXml("xmeml", hostXmlVersionArgument(version));
  if (gServices) gServices->closeHostProgressDisplay();
  return parsed;
}

int showHostAlert(const char* message) {
  if (gServices) {
    gServices->runAlertPanel(VANTREL_PRODUCT_NAME, message ? message : "", "OK");
  } else {
    std::fprintf(stderr, "%s:\n%s\n", VANTREL_PRODUCT_NAME, message ? message : "");
  }
  return 0;
}

int bundleFSRef(void*, std::string* file) {
  if (file) *file = platformResourceFolder();
  return 0;
}

int bundleRef(void*, std::string* bundle) {
  if (bundle) *bundle = platformResourceFolder();
  return 0;
}

void hostConsole(const char* text) {
  if (gServices) gServices->console(text ? text : "");
}

int hostSystemVersion(uint32_t* version) {
  if (gSystemVersionOverride) {
    if (version) *version = gSystemVersion;
    return gSystemVersionStatus;
  }
  struct utsname u {};
  if (uname(&u) != 0) return -1;
  unsigned parts[3] = {0, 0, 0};
  // Parts that the release text lacks stay 0.
  std::sscanf(u.release, "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
  // Release 5.15.2 packs to 0x050F02. The second and third parts keep only their low eight bits,
  // so 300 would become 44.
  if (version) *version = (parts[0] & 0xFFFF) << 16 | (parts[1] & 0xFF) << 8 | (parts[2] & 0xFF);
  return 0;
}

void setHostSystemVersionForTests(int status, uint32_t version) {
  // Stays in force until cleared; meanwhile the version is handed out even with a failure status.
  gSystemVersionOverride = true;
  gSystemVersionStatus = status;
  gSystemVersion = version;
}

void clearHostSystemVersionForTests() { gSystemVersionOverride = false; }
