#pragma once

#include <cstdint>
#include <functional>
#include <string>

class DFile;

// The save dialog of an export: it proposes the output's name, lets the
// user choose the file (and the options), and carries the dump-XML choice
// in its flag word.
//
// There is no window here: the dialog hands its request to the host's save
// handler (the command line plays the user, from its arguments) and takes
// the answer back. Without a handler the dialog answers as cancelled.
class FcpxFileDialog {
 public:
  using EventProc = void (*)();
  using FilterProc = void (*)();

  // Flag word bits.
  enum : uint32_t { FlagDumpXml = 0x1 };

  struct Request {
    std::string title;
    std::string label;
    std::string message;
    std::string proposedName;
    bool optionsPanel = false;
  };
  struct Answer {
    std::string path;  // POSIX path of the output file
    uint32_t flags = 0;
    bool replacing = false;  // the user chose to replace an existing file
  };
  // False: the user cancelled.
  using Handler = std::function<bool(const Request&, Answer*)>;
  static void setHandler(Handler handler);

  FcpxFileDialog(const char* title, EventProc eventProc, FilterProc filterProc);
  virtual ~FcpxFileDialog();

  void setLabelText(const char* text) { request_.label = text ? text : ""; }
  void setMessageText(const char* text) { request_.message = text ? text : ""; }
  void setExtraMessageText(const char* text) { extraMessage_ = text ? text : ""; }

  // Runs the dialog with the proposed name; true and the chosen file in
  // output, or false when cancelled.
  bool saveFile(DFile* output, const char* proposedName);

  uint32_t flags() const { return flags_; }
  // Whether the user agreed to replace the files of that name.
  bool replacing() const { return replacing_; }

 private:
  Request request_;
  std::string extraMessage_;
  uint32_t flags_ = 0;
  bool replacing_ = false;
};
