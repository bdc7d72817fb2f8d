#include "plugin/PluginCallbacks.h"

#include <string>

#include "ProductSettings.h"
#include "media/MediaReaders.h"
#include "media/OpChainRunner.h"
#include "model/FcpExportContext.h"
#include "plugin/FcpExportDriver.h"
#include "plugin/HostLayer.h"
#include "plugin/QtmdMovieFacts.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "share/TarnXmlScope.h"

const char* const kPluginMenuEntryName = "Tarnwick Vantrel FCP...";

namespace {

PluginCallbackTable gTable = {0, nullptr, nullptr, nullptr};

// The settings file's section of this program.
const char* const kSettingsSection = "finalcutvantrel";

// The media chains that the media-file records run their jobs through.
OpChainRunner gChainRunner;

// Puts the chain runner and the media readers in force, unless the host
// (or a test) has put its own there already.
void installMediaChains() {
  FcpMediaJobRunner* previous = FcpMediaJobRunner::install(&gChainRunner);
  if (previous && previous != &gChainRunner) FcpMediaJobRunner::install(previous);
  installMediaReaders();
  // The QTMD codec takes its movies' facts from our movie reader.
  QtmdMovieReader reader = qtmdSetMovieReader(qtmdMovieFacts);
  if (reader && reader != qtmdMovieFacts) qtmdSetMovieReader(reader);
}

}  // namespace

const PluginCallbackTable* pluginCallbackTable() { return &gTable; }

int registerPlugin() {
  uint32_t system = 0;
  if (hostSystemVersion(&system) != 0 || system < 0x1030) {
    hostConsole(VANTREL_PRODUCT_NAME);
    hostConsole("Not supported on OSX < 10.3");
    return 4;
  }
  uint32_t a = 0, b = 0, c = 0, d = 0;
  hostApiVersion(&a, &b, &c, &d);
  if (a == 0 || c > 2 || d != 0) return 4;

  std::string name = kPluginMenuEntryName;
  gTable = PluginCallbackTable{0, pluginInit, pluginExecute, pluginTerminate};
  if (hostSetMenu(nullptr, name.c_str(), &gTable, nullptr, 3) == 0) hostRegisterCommand(nullptr, 3, nullptr);
  return 0;
}

int pluginInit(uintptr_t, uintptr_t) {
  TarnXmlScope scope;
  FcpExportContext& ctx = FcpExportContext::instance();
  bundleFSRef(nullptr, &ctx.bundleFile);
  bundleRef(nullptr, &ctx.bundle);
  // The bundle's resources are this program's resources folder; without
  // one, the resource strings and texts keep their built-in defaults.
  ctx.resourceRefNum = ctx.bundle.empty() ? -1 : 1;
  loadResourceStrings();
  loadSettings(kSettingsSection, ctx.log);
  ctx.start();
  installMediaChains();
  uint32_t a = 0, b = 0;
  hostApiVersion(&a, &b, nullptr, nullptr);
  ctx.hostApiVersion[0] = a;
  ctx.hostApiVersion[1] = b;
  runFcpExport(1);
  return 0;
}

int pluginExecute(uintptr_t, uintptr_t, uintptr_t) {
  runFcpExport(2);
  return 0;
}

int pluginTerminate(uintptr_t, uintptr_t) {
  TarnXmlScope scope;
  runFcpExport(3);
  FcpExportContext& ctx = FcpExportContext::instance();
  for (uint8_t& byte : ctx.sessionUuid) byte = 0;
  freeSettings();
  ctx.finish();
  return 0;
}
