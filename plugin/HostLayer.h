#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct _xmlDoc;

class HostElement;
class HostServices;
class fcpVANTREL;
struct PluginCallbackTable;

// The plug-in's calls into the host: plain functions over the two
// process-wide references, the plug-in instance and the host services of the
// latest registration or execute message.

void setPluginInstance(fcpVANTREL* instance);
fcpVANTREL* pluginInstance();
void setHostServices(HostServices* services);
HostServices* hostServices();

// The host layer's interface version: 1, 0, 2, 0. Returns 0.
int hostApiVersion(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);
// Tests: other numbers (null restores 1, 0, 2, 0).
void setHostApiVersionForTests(const uint32_t* numbers);

// The host's menu location of a location code 1..8 (0, 1, 2, 3, 5, 4, 6, 7);
// -1 for any other code.
int hostMenuLocation(int locationCode);
// Sets the menu location, entry name and execute function of the plug-in
// instance; a code outside 1..8 sets nothing. Returns 0.
int hostSetMenu(void* ignored, const char* name, const PluginCallbackTable* table, void* ignored2, int locationCode);
// Sets the data scope (0..3) and registers the command with the host.
// Returns 0.
int hostRegisterCommand(void* ignored, int scope, void* ignored2);
// The element to export: 0 and the element, or 2 when there is none (or
// more than one sequence is selected).
int hostSelectedSequence(HostElement** element);
// The element's name, or null when it is empty.
const char* hostElementName(HostElement* element);
// The element's xmeml in the version asked for (0 asks for the host's
// current version, sent as -1), with the host's progress display open
// meanwhile. Returns 0; data is null when the host gave nothing.
int hostRetrieveXml(HostElement* element, std::unique_ptr<std::string>* data, int version);
// The same already parsed, when the host has the tree (HostElement::
// retrieveParsedXml): the document the caller takes over, or null (the
// caller then asks for the xmeml itself).
_xmlDoc* hostRetrieveParsedXml(HostElement* element, int version);
// The version number the host is asked for: -1.0 for 0, else the value.
double hostXmlVersionArgument(int version);
// A modal alert titled with the product name, with one "OK" button.
int showHostAlert(const char* message);
// The plug-in's own bundle: here the folder of its resources.
int bundleFSRef(void* ignored, std::string* file);
int bundleRef(void* ignored, std::string* bundle);
// A line on the system console (the host's console stream).
void hostConsole(const char* text);

// The system's version as the registration asks it: 0 and the version, or
// a failure status. Tests can replace the answer.
int hostSystemVersion(uint32_t* version);
void setHostSystemVersionForTests(int status, uint32_t version);
void clearHostSystemVersionForTests();
