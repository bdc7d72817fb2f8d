#include "plugin/FcpxFileDialog.h"

#include "share/DFile.h"

namespace {

FcpxFileDialog::Handler& handler() {
  static FcpxFileDialog::Handler h;
  return h;
}

}  // namespace

void FcpxFileDialog::setHandler(Handler h) { handler() = std::move(h); }

FcpxFileDialog::FcpxFileDialog(const char* title, EventProc eventProc, FilterProc filterProc) {
  request_.title = title ? title : "";
  request_.optionsPanel = eventProc != nullptr && filterProc != nullptr;
}

FcpxFileDialog::~FcpxFileDialog() = default;

bool FcpxFileDialog::saveFile(DFile* output, const char* proposedName) {
  request_.proposedName = proposedName ? proposedName : "";
  Answer answer;
  if (!handler() || !handler()(request_, &answer) || answer.path.empty()) return false;
  flags_ = answer.flags;
  replacing_ = answer.replacing;
  if (output) output->set(answer.path.c_str(), PathKindPosix);
  return true;
}
