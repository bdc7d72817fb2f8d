#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/NavServices.h"
#include "share/RootObject.h"
#include "share/TList.h"
#include "share/str/CStr.h"

class DFile;

// The platform's file dialogs: open one file, open several, choose a
// folder, save a file under a name. Each runs modally (NavDialog) and
// answers with DFile objects in POSIX path kind. A cancel, a dialog that
// could not run or a reply without a usable first item answers false and
// leaves the out file as it was.
//
// The four texts are only kept here (the options panel shows the message
// and the extra message). The save dialog of an export is the subclass
// FcpxFileDialog, which gives the dialog its event and filter procedures
// and its own client data.
class FileDialog : public RootObject {
 public:
  // The dialog's creation options: the platform's defaults with the option
  // flags 0x801 (no type pop-up, every readable item selectable) and the
  // title (UTF-8, or MacRoman when it is not valid UTF-8) as window title.
  FileDialog(const char* title, NavEventProc eventProc, NavObjectFilterProc filterProc);
  ~FileDialog() override;

  virtual bool chooseFile(DFile* out);
  // Appends a new DFile for every file taken; true when one was.
  virtual bool chooseFiles(TList<DFile>* out);
  virtual bool chooseFolder(DFile* out);
  // The proposed name is the dialog's save-file name; on confirmation the
  // out file is the chosen folder with the typed name as its last
  // component (a "/" in the name becomes ":").
  virtual bool saveFile(DFile* out, const char* proposedName);
  virtual void* getClientData();
  // Stores the client data; answers it as getClientData does.
  virtual void* setClientData(void* data);
  // The type list: the signature, the count and that many four-char types
  // (none of the dialogs here passes one).
  virtual void setTypeList(uint32_t signature, int count, ...);
  virtual const char* getLabel();
  virtual int setLabel(const char* text);
  virtual const char* getName();
  virtual int setName(const char* text);
  virtual const char* getMessage();
  virtual int setMessage(const char* text);
  virtual const char* getExtraMessage();
  virtual int setExtraMessage(const char* text);

  // The type list as built: {signature, 0, count, types...}.
  const std::vector<uint32_t>& typeList() const;
  // Whether the user of the last save agreed to replace a file of that name.
  bool replacing() const;
  const NavDialogCreationOptions* creationOptions() const;

 protected:
  struct State {
    NavDialogCreationOptions options;
    NavObjectFilterProc filterProc = nullptr;
    NavEventProc eventProc = nullptr;
    std::vector<uint32_t> typeList;
    void* clientData = nullptr;
    uint8_t replyValid = 0;
    NavReply reply;
  };

  // Runs a dialog of the kind; true with the reply kept in the state when
  // the user confirmed it.
  bool runDialog(NavDialogKind kind, uint32_t extraFlags, bool withFilter, NavReply* reply);

  CStr name_;
  CStr label_;
  CStr message_;
  CStr extraMessage_;
  std::unique_ptr<State> state_;
  int16_t saveResult_ = 0;
  uint8_t savePending_ = 0;
};
