#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/FcpAccessDialog.h"

// The media server's access dialogs of a test: while it lives, the panel's
// dialogs are made here. Run shows a dialog (as the dialog does) when it is
// forced or a text is missing; a shown dialog answers the script's texts
// (or, cancelled, the texts it was given). Every dialog run is recorded.
class ScriptedAccessDialogs {
 public:
  struct Run {
    std::string server, user, password;  // what it was given
    bool forced;
    bool shown;
  };
  std::string server, user, password;  // what a shown dialog answers
  bool cancel = false;
  std::vector<Run> runs;

  ScriptedAccessDialogs() {
    current() = this;
    previous_ = FcpAccessDialog::setMaker(make);
  }
  ~ScriptedAccessDialogs() {
    FcpAccessDialog::setMaker(previous_);
    current() = nullptr;
  }
  ScriptedAccessDialogs(const ScriptedAccessDialogs&) = delete;
  ScriptedAccessDialogs& operator=(const ScriptedAccessDialogs&) = delete;

 private:
  class Dialog : public FcpAccessDialog {
   public:
    Dialog(ScriptedAccessDialogs* script, const char* s, const char* u, const char* p, bool forced)
        : script_(script), server_(s), user_(u), password_(p), forced_(forced) {}
    int32_t Run() override {
      bool shown = forced_ || server_.empty() || user_.empty() || password_.empty();
      script_->runs.push_back(ScriptedAccessDialogs::Run{server_, user_, password_, forced_, shown});
      if (!shown) return 0;
      if (!script_->cancel) {
        server_ = script_->server;
        user_ = script_->user;
        password_ = script_->password;
      }
      return 1;
    }
    const char* GetServer() const override { return server_.c_str(); }
    const char* GetUser() const override { return user_.c_str(); }
    const char* GetPassword() const override { return password_.c_str(); }
    void SetParentWindow(UiWindow*) override {}

   private:
    ScriptedAccessDialogs* script_;
    std::string server_, user_, password_;
    bool forced_;
  };

  static ScriptedAccessDialogs*& current() {
    static ScriptedAccessDialogs* script = nullptr;
    return script;
  }
  static std::unique_ptr<FcpAccessDialog> make(const char* s, const char* u, const char* p, bool forced) {
    return std::unique_ptr<FcpAccessDialog>(new Dialog(current(), s, u, p, forced));
  }

  FcpAccessDialog::Maker previous_ = nullptr;
};
