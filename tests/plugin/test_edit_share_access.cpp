/*
 * Checks the dialog that asks for the media server's host, user and password, with a terminal
 * answering in place of a person. A modal driver passes the open window to AskOnTerminal, which
 * puts three questions and fills the fields from the answers. Most tests use a scripted terminal;
 * two start a child on a pseudo terminal to see what is really echoed. The last group goes through
 * the command line's flags, both directly on the preferences and on the options panel before an
 * export, and follows the password to the credential store.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/FcpPreferences.h"
#include "platform/CredentialStoreMemory.h"
#include "platform/PreferencesStore.h"
#include "platform/TerminalPrompt.h"
#include "platform/ui/UiWindow.h"
#include "plugin/FcpEditShareAccess.h"
#include "plugin/FcpOptionsPanel.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/OptionFlags.h"
#include "share/Settings.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

namespace V = AccessDialogView;

// A terminal of the test: the answers it gives in turn (an answer of
// NoTerminal or EndOfInput ends it), and the questions it was asked.
struct FakeTerminal {
  // The text counts only together with Answered.
  struct Reply {
    TerminalPrompt::Answer answer;
    std::string text;
  };
  std::vector<Reply> replies;
  // Also the position in the script: the number of questions so far picks the next reply.
  std::vector<std::string> asked;
  // Runs parallel to asked, one entry for each question.
  std::vector<bool> secret;

  // The object must be current before the asker is installed, because ask uses current() without a
  // null check.
  FakeTerminal() {
    current() = this;
    previous_ = TerminalPrompt::setAsker(ask);
  }
  // Clears current rather than going back to an earlier terminal, so two of these must not be
  // alive at once; the tests below give each its own block.
  ~FakeTerminal() {
    TerminalPrompt::setAsker(previous_);
    current() = nullptr;
  }
  // The asker is a static function with no parameter for the object, so this is how it finds the
  // terminal in use.
  static FakeTerminal*& current() {
    static FakeTerminal* t = nullptr;
    return t;
  }
  static TerminalPrompt::Answer ask(const char* prompt, bool isSecret, std::string* answer) {
    FakeTerminal* t = current();
    t->asked.push_back(prompt);
    t->secret.push_back(isSecret);
    size_t i = t->asked.size() - 1;
    // An empty or used-up script acts as the end of input. Tests that want a cancel can simply
    // leave the replies empty, and a question too many can't wait for an answer.
    if (i >= t->replies.size()) return TerminalPrompt::EndOfInput;
    // On any other outcome the caller's string is left untouched.
    if (t->replies[i].answer == TerminalPrompt::Answered) *answer = t->replies[i].text;
    return t->replies[i].answer;
  }

 private:
  TerminalPrompt::Asker previous_ = nullptr;
};

const TerminalPrompt::Answer kAnswered = TerminalPrompt::Answered;

// Runs the dialog with the terminal as its user; whether its window was
// shown.
int32_t runOnTerminal(FcpEditShareAccess& dialog, bool* shown) {
  *shown = false;
  // The driver runs only if the dialog opens its window, so shown stays false when Run finds
  // nothing to ask.
  UiWindow::ModalDriver previous = UiWindow::setModalDriver([shown](UiWindow& w) {
    *shown = w.isVisible() && w.isFront() && w.name() == V::kNib;
    FcpEditShareAccess::AskOnTerminal(w);
  });
  // The result tells whether the dialog was shown, not whether it was accepted: a cancelled one
  // also gives 1.
  int32_t result = dialog.Run();
  UiWindow::setModalDriver(previous);
  return result;
}

TEST(EditShareAccess, ShowsWhenForcedOrATextIsMissingAndKeepsWhatTheTerminalGives) {
  struct Case {
    const char* what;
    const char* server;
    const char* user;
    const char* password;
    bool forced;
    std::vector<FakeTerminal::Reply> replies;
    int32_t run;
    const char* server2;  // the texts afterwards
    const char* user2;
    const char* password2;
  } cases[] = {
      {"all three, not forced: not shown", "media.example", "editor", "pw", false, {}, 0, "media.example", "editor",
       "pw"},
      {"no password: shown; Enter keeps server and user", "media.example", "editor", "", false,
       {{kAnswered, ""}, {kAnswered, ""}, {kAnswered, "typed"}}, 1, "media.example", "editor", "typed"},
      {"no server: shown; all three answered", "", "editor", "pw", false,
       {{kAnswered, "other.example"}, {kAnswered, "ed"}, {kAnswered, "new"}}, 1, "other.example", "ed", "new"},
      {"forced with all three: shown; Enter keeps the password", "media.example", "editor", "pw", true,
       {{kAnswered, ""}, {kAnswered, "second"}, {kAnswered, ""}}, 1, "media.example", "second", "pw"},
      {"the input ends at the password: cancelled, nothing changes", "media.example", "editor", "", false,
       {{kAnswered, "other.example"}, {kAnswered, "ed"}, {TerminalPrompt::EndOfInput, ""}}, 1, "media.example",
       "editor", ""},
      {"the input ends at once: cancelled", "media.example", "editor", "pw", true,
       {{TerminalPrompt::EndOfInput, ""}}, 1, "media.example", "editor", "pw"},
      {"no terminal: cancelled", "media.example", "", "", false, {{TerminalPrompt::NoTerminal, ""}}, 1,
       "media.example", "", ""},
  };
  // The first row has no replies and must not open the window. In the row that ends at the
  // password, the host and user were already answered, yet the old texts must remain: answers are
  // taken over together or not at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh in each round, so the message count below belongs to one case.
    TestLog log;
    FakeTerminal terminal;
    terminal.replies = c.replies;
    FcpEditShareAccess dialog("", c.server, c.user, c.password, c.forced);
    bool shown = false;
    EXPECT_EQ(runOnTerminal(dialog, &shown), c.run);
    EXPECT_EQ(shown, c.run == 1);
    EXPECT_STREQ(dialog.GetServer(), c.server2);
    EXPECT_STREQ(dialog.GetUser(), c.user2);
    EXPECT_STREQ(dialog.GetPassword(), c.password2);
    // As many questions as replies: a cancel must end the questioning at once, and no question may
    // come twice.
    EXPECT_EQ(terminal.asked.size(), c.replies.size());
    // Three replies mean that the dialog got as far as the password. The prompts are built from
    // the texts it started with, and the password alone is asked as a secret.
    if (c.replies.size() == 3) {
      EXPECT_EQ(terminal.asked[0], FcpEditShareAccess::serverPrompt(c.server));
      EXPECT_EQ(terminal.asked[1], FcpEditShareAccess::userPrompt(c.user));
      EXPECT_EQ(terminal.secret, (std::vector<bool>{false, false, true}));
    }
    bool noTerminal = !c.replies.empty() && c.replies[0].answer == TerminalPrompt::NoTerminal;
    // A missing terminal is logged, unlike an end of input, which the user caused.
    EXPECT_EQ(log.count("** EditShare access: no terminal to ask on; cancelled\n"), noTerminal ? 1 : 0);
    // "typed" is the password in the second case; it must not turn up in the log.
    EXPECT_EQ(log.text().find("typed"), std::string::npos);
  }
}

TEST(EditShareAccess, TheWindowHasTheFieldsAndButtonsOfTheNib) {
  FcpEditShareAccess dialog("", "media.example", "editor", "pw", true);
  ASSERT_NE(dialog.window(), nullptr);
  UiWindow& w = *dialog.window();
  EXPECT_EQ(w.name(), "EditShareAccess");
  struct Item {
    UiControlId id;
    UiControlKind kind;
    const char* text;
  } items[] = {{V::ServerField, UiControlKind::EditText, "media.example"},
               {V::UserField, UiControlKind::EditText, "editor"},
               {V::PasswordField, UiControlKind::PasswordField, "pw"},
               {V::SaveButton, UiControlKind::PushButton, "Save"},
               {V::CancelButton, UiControlKind::PushButton, "Cancel"},
               {V::HelpButton, UiControlKind::PushButton, "?"}};
  for (const Item& i : items) {
    UiControl* c = w.root()->find(i.id);
    ASSERT_NE(c, nullptr) << i.text;
    EXPECT_EQ(c->kind(), i.kind) << i.text;
    // The items share the number 101, so it is the rest of the id that tells them apart in find.
    EXPECT_EQ(c->id().id, 101) << i.text;
    EXPECT_EQ(c->text(), i.text);
  }
  // Shown over a parent window: centred on it, with its default and cancel
  // buttons.
  UiWindow parent("Parent", UiRect{100, 100, 500, 700});
  dialog.SetParentWindow(&parent);
  UiWindow::ModalDriver previous = UiWindow::setModalDriver([&](UiWindow& shown) {
    EXPECT_EQ(shown.defaultButton(), shown.root()->find(V::SaveButton));
    EXPECT_EQ(shown.cancelButton(), shown.root()->find(V::CancelButton));
    const UiRect& b = shown.bounds();
    // The parent reaches from 100 to 700 across and from 100 to 500 down, which puts its centre at
    // 400, 300.
    EXPECT_EQ((b.left + b.right) / 2, 400);
    EXPECT_EQ((b.top + b.bottom) / 2, 300);
    // Ends the modal run; with no click and no terminal nothing else here would answer the window.
    shown.click(shown.root()->find(V::CancelButton));
  });
  // 1 again, although it was cancelled: the window was shown.
  EXPECT_EQ(dialog.Run(), 1);
  UiWindow::setModalDriver(previous);
  EXPECT_FALSE(w.isVisible());
}

// The dialog on a real terminal of its own: the child runs it with the
// terminal as its user and writes the texts it kept to a pipe.
TEST(EditShareAccess, OnAPseudoTerminalThePasswordIsNotEchoed) {
  // A text unlikely to occur in the output by chance, so finding it there means that the password
  // was echoed.
  const std::string marker = "Pty-Marker-93a7";
  int fds[2];
  // The child has its own memory, so the texts it kept must come back through a pipe; its exit
  // status only tells how it went.
  ASSERT_EQ(pipe(fds), 0);
  PseudoTerminal pty;
  ASSERT_TRUE(pty.start([&]() {
    close(fds[0]);
    FcpEditShareAccess dialog("", "media.example", "editor", "", false);
    // Not restored: the setting is made in the child and goes away with it.
    UiWindow::setModalDriver([](UiWindow& w) { FcpEditShareAccess::AskOnTerminal(w); });
    int32_t shown = dialog.Run();
    std::string kept = std::string(dialog.GetServer()) + "|" + dialog.GetUser() + "|" + dialog.GetPassword();
    // Exit codes: 2 when the texts couldn't be written, 1 when the dialog wasn't shown, 0 when all
    // went well.
    if (write(fds[1], kept.data(), kept.size()) < 0) return 2;
    close(fds[1]);
    return shown == 1 ? 0 : 1;
  }));
  // The parent's copy of the write end has to go, or the read loop below would never see the end
  // of the data.
  close(fds[1]);
  // Each answer waits for its prompt. A terminal echoes input as it arrives, so a password typed
  // too early could show before echo was switched off.
  ASSERT_TRUE(pty.waitFor("Media server host [media.example]: ")) << pty.output();
  // An empty line keeps the host offered in brackets.
  pty.type("\n");
  ASSERT_TRUE(pty.waitFor("Media server user [editor]: ")) << pty.output();
  pty.type("colourist\n");
  ASSERT_TRUE(pty.waitFor("Media server password: ")) << pty.output();
  pty.type(marker + "\n");
  // The child may finish before anything is read, since its short text fits in the pipe's buffer.
  EXPECT_EQ(pty.finish(), 0) << pty.output();
  std::string kept;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) kept.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(kept, "media.example|colourist|" + marker);
  // What the terminal showed: the user name typed, echoed; the password not.
  EXPECT_NE(pty.output().find("colourist"), std::string::npos) << pty.output();
  // The pipe has shown that the password arrived, so its absence here comes from the echo and not
  // from lost input.
  EXPECT_EQ(pty.output().find(marker), std::string::npos) << pty.output();
}

TEST(EditShareAccess, OnAPseudoTerminalTheEndOfInputCancels) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.start([]() {
    FcpEditShareAccess dialog("", "media.example", "editor", "pw", true);
    UiWindow::setModalDriver([](UiWindow& w) {
      // The driver's result doesn't reach Run's caller, so a wrong answer ends the child on the
      // spot with a code of its own. Code 1 means not shown, and 2 that the user or password
      // changed.
      if (FcpEditShareAccess::AskOnTerminal(w) != FcpEditShareAccess::TerminalCancelled) _exit(3);
    });
    if (dialog.Run() != 1) return 1;
    return std::string(dialog.GetUser()) == "editor" && std::string(dialog.GetPassword()) == "pw" ? 0 : 2;
  }));
  ASSERT_TRUE(pty.waitFor("Media server host [media.example]: ")) << pty.output();
  // The host is answered and the input then ends at the user, so the cancel comes in the middle of
  // the questions.
  pty.type("typed.example\n");
  ASSERT_TRUE(pty.waitFor("Media server user [editor]: ")) << pty.output();
  pty.endInput();
  EXPECT_EQ(pty.finish(), 0) << pty.output();
}

// The command line's flags on the panel, with the dialog asking on the
// terminal: the host and user of the flags are its defaults, the password
// is typed, and it reaches the options and (saved) the credential store.
class AccessFlags : public ::testing::Test {
 protected:
  // Settings are shared by the whole process and would carry over from earlier tests. The store
  // and the credentials are set up first because the preferences keep pointers to them.
  void SetUp() override {
    resetSettingsToDefaults();
    store_.reset(PreferencesStore::onFile(home_.file("prefs.plist")));
    prefs_.reset(new FcpPreferences(VANTREL_RESOURCE_DIR, store_.get(), &credentials_));
    previousStore_ = CredentialStore::setCurrent(&credentials_);
  }
  // The preferences go first, while the stores they point to still exist; the stores themselves
  // are destroyed later as members.
  void TearDown() override {
    prefs_.reset();
    CredentialStore::setCurrent(nullptr);
  }
  // Parses the words as the command line does and applies them to format 0. beforeExport chooses
  // the way: straight to the preferences, or through the options panel as in an export. False
  // means refused, with the reason in error.
  bool flags(const std::vector<std::string>& words, bool beforeExport, std::string* error) {
    std::vector<OptionFlags::Request> requests;
    for (size_t i = 0; i < words.size(); ++i) {
      std::string takeError;
      // take gets the index by pointer so that it can step over a flag's value: "--media-server
      // on" is two words but one request.
      if (!OptionFlags::take(words, &i, &requests, &takeError) || !takeError.empty()) {
        *error = "bad flag " + words[i];
        return false;
      }
    }
    if (!beforeExport) return OptionFlags::apply(*prefs_, 0, requests, error);
    // As the export command applies them: on the panel of the save dialog.
    return applyBeforeExport(requests, error);
  }
  bool applyBeforeExport(const std::vector<OptionFlags::Request>& requests, std::string* error);

  TempHome home_;
  CredentialStoreMemory credentials_;
  CredentialStore* previousStore_ = nullptr;
  std::unique_ptr<PreferencesStore> store_;
  std::unique_ptr<FcpPreferences> prefs_;
};

// Carries the requests in and the outcome out through the single data pointer that the panel's
// callback receives.
struct BeforeExport {
  const std::vector<OptionFlags::Request>* requests;
  std::string* error;
  bool ok;
};

void applyOnPanel(FcpOptionsPanel& panel, void* data) {
  BeforeExport* b = static_cast<BeforeExport*>(data);
  OptionFlags::Target target;
  target.format = 0;
  // Makes the panel ask for a missing password even when there are no requests; the test of an
  // export without flags depends on it.
  target.askMissingAccess = true;
  b->ok = OptionFlags::apply(panel, target, *b->requests, b->error);
}

bool AccessFlags::applyBeforeExport(const std::vector<OptionFlags::Request>& requests, std::string* error) {
  FcpxFileDialog dialog("", navEventProc, navFilterProc, prefs_.get());
  // Starts as not ok, so a callback that never runs counts as a refusal. The struct lives on the
  // stack and is read right after the call, so the callback must be done by then.
  BeforeExport b{&requests, error, false};
  runOptionsPanel(dialog, applyOnPanel, &b);
  return b.ok;
}

// The blocks build on one another: the password saved in the first is found again in the third and
// removed in the fourth, so their order matters.
TEST_F(AccessFlags, ThePromptIsTheForcedDialogAndTurningOnAsksForWhatIsMissing) {
  std::string error;
  {
    // The forced dialog: the flags' host and user offered, the password typed.
    FakeTerminal terminal;
    // The two empty answers accept the host and user, which come from the flags and not from
    // earlier preferences.
    terminal.replies = {{kAnswered, ""}, {kAnswered, ""}, {kAnswered, "typed-secret"}};
    ASSERT_TRUE(flags({"--media-server-host", "media.example", "--media-server-user", "ed",
                       "--media-server-password-prompt"},
                      false, &error))
        << error;
    ASSERT_EQ(terminal.asked.size(), 3u);
    EXPECT_EQ(terminal.asked[0], FcpEditShareAccess::serverPrompt("media.example"));
    EXPECT_EQ(terminal.asked[1], FcpEditShareAccess::userPrompt("ed"));
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "typed-secret");
    EXPECT_STREQ(prefs_->getEditShareUser(0), "ed");
    // Giving the access data doesn't turn the media server on; that takes its own flag.
    EXPECT_FALSE(prefs_->getEditShareMedia(0));
    // Saving is what takes the password to the credential store, and the third block finds it
    // there. The preferences file must not contain it.
    ASSERT_EQ(prefs_->save(), 0);
    std::string stored;
    ASSERT_TRUE(credentials_.find("Tarnwick:Vantrel:AAF:edit share passwd", &stored));
    EXPECT_EQ(stored, "typed-secret");
    EXPECT_EQ(TempHome::readFile(home_.file("prefs.plist")).find("typed-secret"), std::string::npos);
  }
  {
    // The input ends: the flags are refused, nothing changes.
    FakeTerminal terminal;
    // A new host is answered before the input ends, so this also shows that a half-finished dialog
    // changes nothing.
    terminal.replies = {{kAnswered, "other.example"}, {TerminalPrompt::EndOfInput, ""}};
    EXPECT_FALSE(flags({"--media-server-password-prompt"}, false, &error));
    EXPECT_EQ(error, "the media server's password was not given: the input ended");
    EXPECT_STREQ(prefs_->getEditShareServer(0), "media.example");
  }
  {
    // Turned on, with the password in the store: nothing is asked.
    FakeTerminal terminal;
    // Only the copy in the preferences is emptied; turning the server on must fetch the saved one
    // from the store.
    prefs_->setEditSharePasswd(0, "");
    ASSERT_TRUE(flags({"--media-server", "on"}, false, &error)) << error;
    EXPECT_TRUE(terminal.asked.empty());
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "typed-secret");
  }
  {
    // Turned on without one anywhere: asked, as the dialog asks.
    FakeTerminal terminal;
    terminal.replies = {{kAnswered, ""}, {kAnswered, ""}, {kAnswered, "second"}};
    // Gone from the store, and emptied in the preferences below, so that no place is left to take
    // the password from.
    credentials_.remove("Tarnwick:Vantrel:AAF:edit share passwd");
    // Switched off first, so that the next call really goes from off to on.
    ASSERT_TRUE(flags({"--media-server", "off"}, false, &error)) << error;
    prefs_->setEditSharePasswd(0, "");
    ASSERT_TRUE(flags({"--media-server", "on"}, false, &error)) << error;
    EXPECT_EQ(terminal.asked.size(), 3u);
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "second");
    EXPECT_TRUE(prefs_->getEditShareMedia(0));
  }
}

TEST_F(AccessFlags, BeforeAnExportAServerWithoutItsPasswordAsksOnce) {
  // Server, user and the switch are set but no password, which is the state that makes an export
  // ask.
  prefs_->setEditShareServer(0, "media.example");
  prefs_->setEditShareUser(0, "ed");
  prefs_->setEditShareMedia(0, true);
  std::string error;
  {
    // No flags: the dialog, not forced, asks; a cancel leaves the texts
    // and the export goes on.
    FakeTerminal terminal;
    // With no replies the first question meets the end of input: one question, no password, and
    // the call still succeeds. Here a cancel doesn't stop the export, whereas the explicit
    // password prompt is refused.
    ASSERT_TRUE(flags({}, true, &error)) << error;
    EXPECT_EQ(terminal.asked.size(), 1u);
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "");
    EXPECT_STREQ(prefs_->getEditShareServer(0), "media.example");
  }
  {
    FakeTerminal terminal;
    terminal.replies = {{kAnswered, ""}, {kAnswered, ""}, {kAnswered, "third"}};
    ASSERT_TRUE(flags({}, true, &error)) << error;
    EXPECT_EQ(terminal.asked.size(), 3u);
    EXPECT_STREQ(prefs_->getEditSharePasswd(0), "third");
  }
  {
    // With the password: nothing asked. Turned on by the flags without
    // one: asked once only.
    FakeTerminal terminal;
    // The password from the block before is still in the preferences, so there is nothing to ask.
    ASSERT_TRUE(flags({}, true, &error)) << error;
    EXPECT_TRUE(terminal.asked.empty());
    prefs_->setEditSharePasswd(0, "");
    ASSERT_TRUE(flags({"--media-server", "on"}, true, &error)) << error;
    // Both the flag and the panel have a reason to ask here. The cancelled first question must
    // settle it; a second dialog would make the count 2.
    EXPECT_EQ(terminal.asked.size(), 1u);
  }
}

}  // namespace
