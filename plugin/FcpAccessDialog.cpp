/*
 * Makes the access dialog through a replaceable function pointer: make calls the maker given to
 * setMaker, or makeOwn while none is set. The pointer is shared by the whole program, so code that
 * replaces it for a while should hand the returned one back to setMaker afterwards.
 */
#include "plugin/FcpAccessDialog.h"

#include "model/FcpExportContext.h"
#include "platform/PlatformFolders.h"
#include "plugin/FcpEditShareAccess.h"

namespace {

std::unique_ptr<FcpAccessDialog> makeOwn(const char* server, const char* user, const char* password, bool forced) {
  // The bundle the context found at init, else the resources folder.
  const std::string& bundle = FcpExportContext::instance().bundle;
  std::string folder = bundle.empty() ? platformResourceFolder() : bundle;
  return std::unique_ptr<FcpAccessDialog>(new FcpEditShareAccess(folder.c_str(), server, user, password, forced));
}

FcpAccessDialog::Maker g_maker = nullptr;

}  // namespace

FcpAccessDialog::~FcpAccessDialog() = default;

std::unique_ptr<FcpAccessDialog> FcpAccessDialog::make(const char* server, const char* user, const char* password,
                                                       bool forced) {
  return (g_maker ? g_maker : makeOwn)(server, user, password, forced);
}

FcpAccessDialog::Maker FcpAccessDialog::setMaker(Maker maker) {
  Maker previous = g_maker;
  g_maker = maker;
  return previous;
}
