#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/NavServices.h"
#include "platform/ui/UiWindow.h"

// Plays the user of the file dialogs in a test: while it lives, each
// dialog that runs takes the next answer of its queue (a dialog with none
// left is cancelled); windows that are not file dialogs go to the driver
// that was in place before (or end as cancelled). Each answer may first act
// on the dialog (clicks on the options panel, typing the name).
class ScriptedNavUser {
 public:
  struct Answer {
    enum class Kind { Cancel, Save, Choose } kind = Kind::Cancel;
    std::string folder;              // Save: the folder
    std::string name;                // Save: the typed name (empty: keep the proposed one)
    std::vector<std::string> items;  // Choose: the items
    bool replacing = false;
    std::function<void(NavDialog&)> before;
  };

  ScriptedNavUser() {
    previous_ = UiWindow::setModalDriver([this](UiWindow& w) { play(w); });
  }
  ~ScriptedNavUser() { UiWindow::setModalDriver(previous_); }
  ScriptedNavUser(const ScriptedNavUser&) = delete;
  ScriptedNavUser& operator=(const ScriptedNavUser&) = delete;

  void push(Answer answer) { answers_.push_back(std::move(answer)); }
  // Saves as the path (folder and name split at its last "/").
  static Answer save(const std::string& path) {
    Answer a;
    a.kind = Answer::Kind::Save;
    size_t slash = path.rfind('/');
    a.folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    a.name = slash == std::string::npos ? path : path.substr(slash + 1);
    return a;
  }
  static Answer choose(const std::vector<std::string>& items) {
    Answer a;
    a.kind = Answer::Kind::Choose;
    a.items = items;
    return a;
  }

  // What the dialogs showed: their kinds and the names they proposed.
  const std::vector<NavDialogKind>& kinds() const { return kinds_; }
  const std::vector<std::string>& proposedNames() const { return proposed_; }

 private:
  void play(UiWindow& w) {
    NavDialog* nav = NavDialog::of(w);
    if (!nav) {
      if (previous_) previous_(w);
      return;
    }
    kinds_.push_back(nav->kind());
    proposed_.push_back(nav->editFileName());
    if (answers_.empty()) {
      nav->cancel();
      return;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    if (a.before) a.before(*nav);
    if (!w.inModalLoop()) return;
    switch (a.kind) {
      case Answer::Kind::Cancel:
        nav->cancel();
        break;
      case Answer::Kind::Save:
        if (!a.name.empty()) nav->setEditFileName(a.name);
        nav->confirm(a.folder, a.replacing);
        break;
      case Answer::Kind::Choose:
        nav->choose(a.items);
        break;
    }
  }

  UiWindow::ModalDriver previous_;
  std::deque<Answer> answers_;
  std::vector<NavDialogKind> kinds_;
  std::vector<std::string> proposed_;
};
