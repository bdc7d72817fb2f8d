/*
 * Shows the platform's modal file dialogs and turns confirmed replies into POSIX paths. The choose
 * and save methods all go through runDialog, which builds a dialog from the stored creation
 * options, runs it and keeps the confirmed reply in the shared state, where replacing() reads it
 * afterwards.
 */
#include "plugin/FileDialog.h"

#include <cstdarg>

#include "share/DFile.h"
#include "share/TextConvert.h"

namespace {

// A text as the platform's strings take it: UTF-8 when it is valid, else
// read as MacRoman; back as UTF-8.
std::string platformText(const char* text) {
  std::optional<std::u16string> wide = createCFString(text ? text : "", true);
  if (!wide) return std::string();
  // Three bytes are enough for each UTF-16 unit: a surrogate pair takes four bytes in UTF-8 but
  // has six reserved. With one more for a terminator, five units get 16 bytes.
  std::string out(wide->size() * 3 + 1, '\0');
  int n = cfStringToCString(&*wide, &out[0], static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

FileDialog::FileDialog(const char* title, NavEventProc eventProc, NavObjectFilterProc filterProc)
    : state_(new State) {
  state_->options = navDefaultCreationOptions();
  state_->options.optionFlags = kNavNoTypePopup | kNavSelectAllReadableItem;
  state_->options.windowTitle = platformText(title);
  state_->eventProc = eventProc;
  state_->filterProc = filterProc;
}

FileDialog::~FileDialog() {
  state_->typeList.clear();
  // A save that was begun and never completed is completed here; nothing
  // here begins one, so there is nothing to write.
  if (savePending_ && saveResult_ == 0) saveResult_ = 1;
  state_->replyValid = 0;
  state_.reset();
}

bool FileDialog::runDialog(NavDialogKind kind, uint32_t extraFlags, bool withFilter, NavReply* reply) {
  // Works on a copy, so that flags for one run, such as kNavAllowMultipleFiles, do not carry over
  // to the next dialog.
  NavDialogCreationOptions options = state_->options;
  options.optionFlags |= extraFlags;
  // The virtual getClientData lets a subclass decide what the event and filter procedures receive.
  NavDialog dialog(kind, options, state_->eventProc, withFilter ? state_->filterProc : nullptr, getClientData());
  if (dialog.run() != 0) return false;
  NavReply r;
  if (dialog.getReply(&r) != 0) return false;
  // Reached only when both the run and the reply succeeded; a cancel leaves the previously kept
  // reply in place.
  state_->reply = r;
  state_->replyValid = 1;
  *reply = r;
  return true;
}

bool FileDialog::chooseFile(DFile* out) {
  NavReply reply;
  if (!runDialog(NavDialogKind::GetFile, 0, true, &reply) || reply.selection.empty() || reply.selection[0].empty())
    return false;
  if (out) out->set(reply.selection.front().c_str(), PathKindPosix);
  return true;
}

bool FileDialog::chooseFiles(TList<DFile>* out) {
  NavReply reply;
  if (!runDialog(NavDialogKind::GetFile, kNavAllowMultipleFiles, true, &reply)) return false;
  // Counts usable paths even when the list is null: a selection of "/a", "" and "/b" gives 2.
  int taken = 0;
  for (const std::string& path : reply.selection) {
    if (path.empty()) continue;
    if (out) out->addTail(new DFile(path.c_str(), PathKindPosix));
    ++taken;
  }
  return taken > 0;
}

bool FileDialog::chooseFolder(DFile* out) {
  NavReply reply;
  if (!runDialog(NavDialogKind::ChooseFolder, 0, true, &reply) || reply.selection.empty() ||
      reply.selection[0].empty())
    return false;
  if (out) out->set(reply.selection.front().c_str(), PathKindPosix);
  return true;
}

bool FileDialog::saveFile(DFile* out, const char* proposedName) {
  // Must come before runDialog, which copies the stored options.
  state_->options.saveFileName = platformText(proposedName);
  NavReply reply;
  if (!runDialog(NavDialogKind::PutFile, 0, false, &reply)) return false;
  if (reply.selection.empty() || reply.selection.front().empty() || reply.saveFileName.empty()) return false;
  if (out) {
    // The selection holds the folder alone, so the typed name is appended once the folder is set.
    out->set(reply.selection.front().c_str(), PathKindPosix);
    out->appendComponent(CStr(reply.saveFileName.c_str()), true);
  }
  return true;
}

void* FileDialog::getClientData() { return state_ ? state_->clientData : nullptr; }

void* FileDialog::setClientData(void* data) {
  if (state_) state_->clientData = data;
  // Answers through the virtual getter, so a subclass with its own getClientData may return
  // something other than the pointer just stored.
  return getClientData();
}

// The caller must pass at least count further uint32_t arguments, since va_arg cannot check them.
// Signature s with count 2 and types a, b gives {s, 0, 2, a, b}; a negative count is stored as 0.
void FileDialog::setTypeList(uint32_t signature, int count, ...) {
  state_->typeList.clear();
  if (count < 0) count = 0;
  state_->typeList.push_back(signature);
  state_->typeList.push_back(0);
  state_->typeList.push_back(static_cast<uint32_t>(count));
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) state_->typeList.push_back(va_arg(args, uint32_t));
  va_end(args);
}

const std::vector<uint32_t>& FileDialog::typeList() const { return state_->typeList; }
bool FileDialog::replacing() const { return state_->replyValid && state_->reply.replacing; }
const NavDialogCreationOptions* FileDialog::creationOptions() const { return state_ ? &state_->options : nullptr; }

const char* FileDialog::getLabel() { return label_.getString(); }
int FileDialog::setLabel(const char* text) {
  label_ = text ? text : "";
  return 0;
}
const char* FileDialog::getName() { return name_.getString(); }
int FileDialog::setName(const char* text) {
  name_ = text ? text : "";
  return 0;
}
const char* FileDialog::getMessage() { return message_.getString(); }
int FileDialog::setMessage(const char* text) {
  message_ = text ? text : "";
  return 0;
}
const char* FileDialog::getExtraMessage() { return extraMessage_.getString(); }
int FileDialog::setExtraMessage(const char* text) {
  extraMessage_ = text ? text : "";
  return 0;
}
