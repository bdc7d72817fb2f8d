/*
 * Turns command-line flags into clicks and keystrokes on the options panel, so that options change
 * the way the panel changes them. One table drives it: arguments are matched to its rows and
 * collected as requests, which are checked against the format, sorted into a fixed click order and
 * played on the format's pane; the help and the rendering read the same rows. While the clicks
 * run, a modal driver answers the access dialog from a script. The preferences are saved before
 * the first click and restored when a step fails.
 */
#include "plugin/OptionFlags.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <memory>

#include "model/FcpPreferences.h"
#include "platform/CredentialStore.h"
#include "platform/ui/UiTextRenderer.h"
#include "platform/ui/UiWindow.h"
#include "plugin/FcpAccessDialog.h"
#include "plugin/FcpEditShareAccess.h"
#include "plugin/FcpOptionControls.h"
#include "plugin/FcpOptionsPanel.h"
#include "plugin/FcpxFileDialog.h"
#include "share/TListIterator.h"

namespace {

// Packs four characters into one number, the first one highest, so that commands can serve as case
// labels: "EFFE" gives 0x45464645. The parameter takes an array of exactly five, so a string
// literal of another length does not compile.
constexpr uint32_t fourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Commands of the rows that are not panel controls: the texts and the
// password of the media-server access dialog.
constexpr uint32_t kServerHost = fourCC("ESHT");
constexpr uint32_t kServerUser = fourCC("ESUS");
constexpr uint32_t kServerPasswd = fourCC("ESPW");

using OF = OptionFlags;

// The table of flags, in the order of the panel. The words of a choice map
// to the value the control writes ("word=value", comma-separated).
struct Entry {
  OF::Row row;
  // Null for a flag without a fixed word list; its value is then checked by command, or against
  // the items of the open pop-up.
  const char* words;
};

// A value is not always the part that is clicked: "wave=1" is passed on as it stands, while
// "avid=3" and "24=24" are both translated to part 1 in apply().
const Entry kEntries[] = {
    {{"--effects", fourCC("EFFE"), OF::InAaf, "avid|protocol",
      "AAF effects: Avid compatible, or the AAF edit protocol"},
     "avid=3,protocol=2"},
    {{"--project", fourCC("PMNU"), OF::InAaf | OF::InOmf, "NAME|N",
      "the project type, by name or by its number among the offered ones (see --list)"},
     nullptr},
    {{"--compression", fourCC("CMNU"), OF::InAaf | OF::InOmf, "NAME|N", "the compression of the project type"},
     nullptr},
    {{"--video-media", fourCC("AVEX"), OF::InAaf, "link|create", "video: link to existing media or create MXF media"},
     "link=0,create=1"},
    {{"--audio-media", fourCC("AAEX"), OF::InAaf | OF::InOmf, "link|create|embed",
      "audio: link to existing media (AAF only), create media files or embed"},
     "link=0,create=1,embed=2"},
    {{"--audio-file", fourCC("ATYP"), OF::InAaf | OF::InOmf, "wave|aifc|pcm",
      "the kind of audio file created (pcm: PCM in MXF files, AAF only)"},
     "wave=1,aifc=2,pcm=3"},
    {{"--sample-rate", fourCC("ASRT"), OF::InAaf | OF::InOmf, "32000|44100|48000|96000",
      "the sample rate of processed audio (Hz)"},
     "32000=1,44100=2,48000=3,96000=4"},
    {{"--sample-size", fourCC("ASSZ"), OF::InAaf | OF::InOmf, "16|24", "the sample size of processed audio (bits)"},
     "16=1,24=2"},
    {{"--handles", fourCC("HNDL"), OF::InAaf | OF::InOmf, "entire|none|frames",
      "processed media: whole clips, no handles, or handles of --handle-frames"},
     "entire=1,none=2,frames=3"},
    {{"--handle-frames", fourCC("FRSZ"), OF::InAaf | OF::InOmf, "N", "the handle length in frames"}, nullptr},
    {{"--media-tc-fps", fourCC("TCMN"), OF::InAaf, "24|30", "timecode of 24 fps media: kept at 24 or converted to 30"},
     "24=24,30=30"},
    {{"--omf-mode", fourCC("ODAW"), OF::InOmf, "composition|daw",
      "OMF: a composition for Avid systems, or one with audio media for audio workstations"},
     "composition=1,daw=2"},
    {{"--ama-link", fourCC("AMAL"), OF::InAaf, "on|off", "link to existing media through AMA"}, "on=1,off=0"},
    {{"--media-server", fourCC("EDSH"), OF::InAaf | OF::InOmf, "on|off",
      "media referenced on an EditShare server (needs the host and user)"},
     "on=1,off=0"},
    {{"--media-server-host", kServerHost, OF::InAaf | OF::InOmf, "HOST", "the media server's name"}, nullptr},
    {{"--media-server-user", kServerUser, OF::InAaf | OF::InOmf, "USER", "the user on the media server"}, nullptr},
    {{"--media-server-password-prompt", kServerPasswd, OF::InAaf | OF::InOmf, nullptr,
      "ask on the terminal for the media server's host, user and password (the password is kept in the "
      "credential store, never in a file)"},
     nullptr},
    {{"--prune", fourCC("PRUN"), OF::InXml, "on|off", "XML: prune to the workspace"}, "on=1,off=0"},
};
constexpr int kEntryCount = sizeof kEntries / sizeof kEntries[0];

const char* const kFormatNames[] = {"AAF", "OMF", "XML"};

// The value of a word in "word=value,..."; false when the word is not there.
bool lookupWord(const char* words, const std::string& word, int* value) {
  std::string list(words);
  size_t pos = 0;
  // After the last item pos becomes size + 1 and the loop ends. A position equal to the size, as
  // after a trailing comma, yields an empty item without '=', which is passed over.
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(pos, comma - pos);
    size_t eq = item.find('=');
    // The word has to cover everything before the '=': in "link=0,create=1" the word "create"
    // gives 1, while "creat" matches nothing.
    if (eq != std::string::npos && item.compare(0, eq, word) == 0 && eq == word.size()) {
      *value = std::atoi(item.c_str() + eq + 1);
      return true;
    }
    pos = comma + 1;
  }
  return false;
}

// A decimal count without sign or other characters.
bool parseCount(const std::string& text, int* value) {
  // Nine digits at most, so the largest result, 999999999, fits a 32-bit int and atoi cannot
  // overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::atoi(text.c_str());
  return true;
}

bool sameIgnoringCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  // Equal lengths let one index run over both texts. The casts below keep tolower defined for
  // bytes above 0x7F.
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// An item of a pop-up's menu by number or name (exact first, then in any
// case); 0 when there is none.
int findItem(const UiControl* popup, const std::string& value) {
  if (!popup) return 0;
  const std::vector<std::string>& items = popup->menuItems();
  int count = static_cast<int>(items.size());
  int n = 0;
  // A value of up to nine digits is taken as a position counted from 1 and not as a name: in a
  // menu of five items "6" gives 0, even if an item further on were called that.
  if (parseCount(value, &n)) return n >= 1 && n <= count ? n : 0;
  // Two whole passes, so that an exact name further down the menu wins over an earlier one that
  // differs only in case.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      if (pass == 0 ? value == items[static_cast<size_t>(i)] : sameIgnoringCase(items[static_cast<size_t>(i)].c_str(), value))
        return i + 1;
    }
  }
  return 0;
}

// The menu's items quoted for an error text, as 'A', 'B'. A null pop-up and an empty menu both
// give the bare word none.
std::string itemNames(const UiControl* popup) {
  std::string s;
  if (popup) {
    for (const std::string& item : popup->menuItems()) s += (s.empty() ? "'" : ", '") + item + "'";
  }
  return s.empty() ? "none" : s;
}

// A request checked against the format: the value its control takes.
struct Checked {
  const OF::Row* row;
  // The value as the user gave it, kept for the error texts.
  std::string word;
  // The number found for the word or parsed from the digits; it stays 0 for a flag that has
  // neither.
  int value;
  // Set for flags without a word list. The handle length is written anew from its number, so "007"
  // is typed as "7".
  std::string text;
  int order;
};

// The order of the clicks: format (before all), OMF mode, effects,
// project, compression, media server and AMA link (what is turned off
// first, then the access dialog's texts, then what is turned on), media,
// audio files, rates, handles, timecode, prune.
int orderOf(uint32_t command, int value) {
  switch (command) {
    case fourCC("ODAW"): return 10;
    case fourCC("EFFE"): return 20;
    case fourCC("PMNU"): return 30;
    case fourCC("CMNU"): return 40;
    case fourCC("EDSH"):
    // Turning off sorts to 50 and turning on to 52, with the access texts between them at 51. So
    // "--ama-link on --media-server off" clicks the server first, and a server is turned on only
    // after its host and user were given.
    case fourCC("AMAL"): return value ? 52 : 50;
    case kServerHost:
    case kServerUser:
    case kServerPasswd: return 51;
    case fourCC("AVEX"): return 60;
    case fourCC("AAEX"): return 61;
    case fourCC("ATYP"): return 70;
    case fourCC("ASRT"): return 80;
    case fourCC("ASSZ"): return 81;
    case fourCC("HNDL"): return 90;
    case fourCC("FRSZ"): return 91;
    case fourCC("TCMN"): return 100;
    case fourCC("PRUN"): return 110;
    default: return 120;
  }
}

// The row of a command, or null.
const OF::Row* rowOfCommand(uint32_t command) {
  for (const Entry& e : kEntries) {
    if (e.row.command == command) return &e.row;
  }
  return nullptr;
}

// What the user types into the access dialog while the media-server
// check box is clicked: the host and user of the flags; the dialog asks on
// the terminal for the password when it was asked for on purpose (the
// forced dialog), and for what is missing when the server is turned on
// without a password that the credential store holds.
struct AccessScript {
  // False when no flag gave the host; host then holds the stored text, which counts in the check
  // of apply() but is not pasted.
  bool haveHost = false;
  bool haveUser = false;
  std::string host;
  std::string user;
  bool prompt = false;    // --media-server-password-prompt
  bool serverOn = false;  // the media server is turned on (or, before an export, is on)
  // The credential store's key for this format's password, built in apply().
  std::string key;
  // This mark and the next are set before the terminal is asked, so that a further call of play()
  // on the same script does not ask again.
  bool prompted = false;
  bool askedMissing = false;
  std::string failure;  // why the flags are refused

  void play(UiWindow& w) {
    UiControl* root = w.root();
    UiControl* server = root->find(AccessDialogView::ServerField);
    UiControl* name = root->find(AccessDialogView::UserField);
    UiControl* password = root->find(AccessDialogView::PasswordField);
    // The flags' texts go in first, because the test for empty fields below reads the fields and
    // not the flags.
    if (haveHost && server) w.paste(server, host);
    if (haveUser && name) w.paste(name, user);
    if (prompt && !prompted) {
      prompted = true;
      // A requested prompt asks even when a password is already there. The driver has no answer to
      // give back, so a failure is only recorded here, and apply() looks at it after the click.
      switch (FcpEditShareAccess::AskOnTerminal(w)) {
        case FcpEditShareAccess::TerminalMissing:
          failure = "no terminal to ask for the media server's password";
          break;
        case FcpEditShareAccess::TerminalCancelled:
          failure = "the media server's password was not given: the input ended";
          break;
        default:
          break;
      }
      return;
    }
    // A field that the dialog does not have is not counted as missing, only one that is there and
    // empty.
    bool missing = (server && server->text().empty()) || (name && name->text().empty()) ||
                   (password && password->text().empty());
    if (serverOn && missing && !askedMissing) {
      askedMissing = true;
      std::string secret;
      // The credential store is tried only when the password is the one gap. With the host or user
      // empty as well, or with no stored password, the terminal is asked instead.
      bool onlyPassword = server && !server->text().empty() && name && !name->text().empty();
      if (onlyPassword && password && CredentialStore::current().find(key, &secret) && !secret.empty()) {
        w.paste(password, secret);
        secret.assign(secret.size(), '\0');
      } else {
        // A cancel (or no terminal) leaves the texts as they were.
        FcpEditShareAccess::AskOnTerminal(w);
        return;
      }
    }
    // Also reached with a text still empty, when the server is not being turned on or the terminal
    // was already asked once.
    w.click(root->find(AccessDialogView::SaveButton));
  }
};

// The command line's user of a started panel: it clicks the controls of
// one format's pane.
class PanelPlayer {
 public:
  // The panel is held by reference and has to outlive the player. The format indexes panes and
  // kFormatNames unchecked, so callers make sure first that it is 0 to 2.
  PanelPlayer(FcpOptionsPanel& panel, int format) : panel_(panel), format_(format) {}

  UiControl* control(uint32_t command) {
    UiControl* pane = panel_.panes[format_];
    // Null when the pane or the control is missing; the callers pass that on to refusal(), which
    // words it as an error.
    return pane ? pane->findByCommand(command) : nullptr;
  }

  // The settings window open on the format's pane.
  bool open() {
    UiControl* settings = panel_.customView ? panel_.customView->findByCommand(fourCC("SETG")) : nullptr;
    if (!panel_.dialogWindow || !settings || !panel_.dialogWindow->click(settings)) return false;
    // The tab takes the format counted from 1, so OMF, format 1, is part 2. The answer of this
    // click is not looked at; the comparison below decides whether the pane is really shown.
    if (panel_.shownFormat != format_ && panel_.tabControl) panel_.settingsWindow->click(panel_.tabControl, 0, format_ + 1);
    return panel_.shownFormat == format_;
  }
  void close() {
    UiWindow* w = panel_.settingsWindow.get();
    // Skipped when the window is absent or hidden, so close() may follow an open() that failed.
    if (w && w->isVisible()) w->click(w->root()->find(PanelView::OkButton));
  }

  // A click on the control of the command; false when it is not there or
  // disabled (why says which).
  bool click(const Checked& c, uint32_t command, int32_t part, std::string* error, uint32_t modifiers = 0) {
    UiControl* target = control(command);
    // The reason is worked out after the click has failed; refusal() tells a null target from a
    // disabled one.
    if (target && panel_.settingsWindow->click(target, modifiers, part)) return true;
    *error = refusal(c, command, target);
    return false;
  }

  // Builds the text from the flag and its word, then the first case that fits: no such control
  // ("--video-media link has no control in the AAF settings"), no reason known, or the reason
  // together with the flag that causes it.
  std::string refusal(const Checked& c, uint32_t command, const UiControl* target) {
    std::string what = c.row->flag;
    if (c.row->argument) what += " " + c.word;
    if (!target) return what + " has no control in the " + kFormatNames[format_] + " settings";
    uint32_t by = 0;
    std::string why;
    if (!disabledReason(*panel_.prefs, format_, command, &by, &why)) return what + " is not available";
    // Null when the disabling command has no row of its own; the flag in brackets is then left
    // out.
    const OF::Row* byRow = rowOfCommand(by);
    return what + " is not available: " + why + (byRow ? std::string(" (") + byRow->flag + ")" : std::string());
  }

  // A check box set to a value: clicked when it differs (and refused when
  // it is disabled either way).
  bool setCheckBox(const Checked& c, uint32_t command, bool on, std::string* error, uint32_t modifiers = 0) {
    UiControl* box = control(command);
    if (!box || !box->isActive()) {
      *error = refusal(c, command, box);
      return false;
    }
    // With the Option key the click is made even when the value already fits, since it is then
    // wanted for the access dialog it brings up and not for the value.
    if ((box->value() != 0) == on && !(modifiers & UiOptionKey)) return true;
    return click(c, command, 0, error, modifiers);
  }

  bool typeNumber(const Checked& c, std::string* error) {
    UiControl* field = control(fourCC("FRSZ"));
    UiWindow* w = panel_.settingsWindow.get();
    if (!field || !field->isActive() || !field->isShown()) {
      *error = refusal(c, fourCC("FRSZ"), field);
      return false;
    }
    // Key 8, the ASCII backspace, is typed once for each byte the field holds at the start, then
    // the new digits: going from "12" to "8" takes two backspaces and one digit.
    for (size_t n = field->text().size(); n > 0; --n) w->typeKey(field, 8);
    for (char digit : c.text) w->typeKey(field, digit);
    return true;
  }

 private:
  FcpOptionsPanel& panel_;
  int format_;
};
}  // namespace

const OptionFlags::Row* OptionFlags::table(int* count) {
  // Copied once from kEntries, in the same order. The array lives as long as the program, which
  // lets a Request keep a pointer to its row.
  static Row rows[kEntryCount];
  static bool filled = false;
  if (!filled) {
    for (int i = 0; i < kEntryCount; ++i) rows[i] = kEntries[i].row;
    filled = true;
  }
  if (count) *count = kEntryCount;
  return rows;
}

const OptionFlags::Row* OptionFlags::find(const std::string& flag) {
  int count = 0;
  const Row* rows = table(&count);
  for (int i = 0; i < count; ++i) {
    // The whole flag has to match, case included; abbreviations are not found.
    if (flag == rows[i].flag) return &rows[i];
  }
  return nullptr;
}

bool OptionFlags::take(const std::vector<std::string>& args, size_t* index, std::vector<Request>* requests,
                       std::string* error) {
  const std::string& arg = args[*index];
  std::string flag = arg;
  std::string value;
  bool inlineValue = false;
  size_t eq = arg.find('=');
  // Only an argument with two leading dashes is split, and at its first '=': "--project=A=B" gives
  // the value "A=B", and "--project=" an empty value that still counts as given.
  if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
    flag = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    inlineValue = true;
  }
  const Row* row = find(flag);
  // Neither the index nor the requests have been touched yet, so the caller can go on to try the
  // argument as something else.
  if (!row) return false;
  if (!row->argument) {
    if (inlineValue) *error = flag + " takes no value";
    else requests->push_back(Request{row, std::string()});
    return true;
  }
  if (!inlineValue) {
    if (*index + 1 >= args.size()) {
      *error = flag + " needs " + row->argument;
      return true;
    }
    // The next argument is taken whatever it looks like: after "--media-server-host", the word
    // "--prune" becomes the host.
    value = args[++*index];
  }
  requests->push_back(Request{row, value});
  return true;
}

bool OptionFlags::apply(FcpOptionsPanel& panel, const Target& target, const std::vector<Request>& requests,
                        std::string* error) {
  int format = target.format;
  if (format < 0 || format > 2) {
    *error = "unknown format";
    return false;
  }
  FcpPreferences* prefs = panel.prefs;
  if (!prefs || !panel.customView || !panel.settingsWindow) {
    *error = "there is no options panel";
    return false;
  }
  const char* formatName = kFormatNames[format];
  // Formats 0, 1 and 2 become 1, 2 and 4, the bits of FormatBits.
  const int formatBit = 1 << format;

  // The words first: nothing is clicked for a flag that is wrong in itself.
  std::vector<Checked> checked;
  for (const Request& r : requests) {
    const Row* row = r.row;
    if (!(row->formats & formatBit)) {
      *error = std::string(row->flag) + " is not an option of the " + formatName + " format";
      return false;
    }
    // The distance from the start of the table is the row's index, and kEntries has the same
    // order. This holds only for a row that came from table() or find(); a copy of a row would
    // give a meaningless index.
    const Entry& entry = kEntries[row - table(nullptr)];
    Checked c{row, r.value, 0, std::string(), 0};
    if (entry.words) {
      if (!lookupWord(entry.words, r.value, &c.value)) {
        *error = std::string(row->flag) + " takes " + row->argument + ", not '" + r.value + "'";
        return false;
      }
      // AAF and OMF share one word list, so a word that only AAF knows gets through the lookup and
      // has to be refused here.
      if (row->command == fourCC("AAEX") && format == 1 && c.value == 0) {
        *error = "--audio-media of the OMF format is create or embed";
        return false;
      }
      if (row->command == fourCC("ATYP") && format == 1 && c.value == 3) {
        *error =
            "--audio-file pcm is not an option of the OMF format: PCM audio is written as MXF files, which an OMF "
            "composition cannot describe (wave or aifc)";
        return false;
      }
    } else if (row->command == fourCC("FRSZ")) {
      if (!parseCount(r.value, &c.value)) {
        *error = "--handle-frames takes a number of frames, not '" + r.value + "'";
        return false;
      }
      c.text = std::to_string(c.value);
    } else if (row->command == kServerHost || row->command == kServerUser) {
      c.text = r.value;
      // Read as unsigned, the bytes of UTF-8 letters pass; as signed char they would be negative
      // and fall below 0x20.
      for (unsigned char ch : c.text) {
        if (ch < 0x20 || ch == 0x7F) {
          *error = std::string(row->flag) + " holds a control character";
          return false;
        }
      }
      // The message writes this limit out as a number, so the two have to be changed together.
      if (c.text.size() > FcpPreferences::kTextSize - 1) {
        *error = std::string(row->flag) + " is longer than 39 bytes";
        return false;
      }
    } else {
      // Project type and compression names cannot be judged yet: their menus are read from the
      // pop-ups at click time, the compressions after the project type has been clicked.
      c.text = r.value;
    }
    c.order = orderOf(row->command, c.value);
    checked.push_back(c);
  }

  // The media server needs its host and user (the access dialog asks for
  // the texts that are missing; here they come as flags).
  AccessScript script;
  // Starting from the stored texts lets "--media-server on" pass without the other flags when host
  // and user were saved earlier; each flag replaces just its own text.
  script.host = prefs->getEditShareServer(format);
  script.user = prefs->getEditShareUser(format);
  const Checked* serverTexts = nullptr;
  for (const Checked& c : checked) {
    if (c.row->command == kServerHost) script.haveHost = true, script.host = c.text;
    if (c.row->command == kServerUser) script.haveUser = true, script.user = c.text;
    if (c.row->command == kServerPasswd) script.prompt = true;
    if (c.row->command == fourCC("EDSH")) script.serverOn = c.value != 0;
    if (c.order == 51 && !serverTexts) serverTexts = &c;
  }
  // An absent password is no error here, since the script can take it from the credential store or
  // ask for it.
  if (script.serverOn && (script.host.empty() || script.user.empty())) {
    *error = "--media-server on needs --media-server-host and --media-server-user";
    return false;
  }
  script.key = FcpPreferences::blockKey(format, "edit share passwd").getString();

  // The sort is stable so that a repeated flag keeps its order: with "--effects avid --effects
  // protocol" both sort to 20, protocol is clicked last and wins.
  std::stable_sort(checked.begin(), checked.end(), [](const Checked& a, const Checked& b) { return a.order < b.order; });

  // Taken before the first click, because the rollback at the end has only this copy to go back
  // to.
  std::unique_ptr<FcpPreferences::Values> kept = prefs->keepValues();
  PanelPlayer player(panel, format);
  UiWindow::ModalDriver previous;
  // Called for a modal window that comes up while a click is still running. Windows other than the
  // access dialog go to the driver set before. That one is declared in a statement of its own
  // because the lambda refers to it and reads it later, when the assignment is done.
  previous = UiWindow::setModalDriver([&](UiWindow& w) {
    if (w.name() == AccessDialogView::kNib) {
      script.play(w);
    } else if (previous) {
      previous(w);
    }
  });

  bool ok = true;
  if (target.choose && panel.dialogWindow) {
    UiControl* choice = panel.customView->findByCommand(fourCC("FBTN"));
    // The click's answer alone is not enough: the preferences have to hold the new format
    // afterwards. The choice counts from 1, hence format + 1.
    ok = choice && panel.dialogWindow->click(choice, 0, format + 1) && prefs->getFileFormat() == format;
    if (!ok) *error = std::string("the ") + formatName + " format cannot be chosen";
  }
  // Without flags the settings window stays closed; choosing the format needs only the dialog
  // itself.
  if (ok && !checked.empty() && !player.open()) {
    ok = false;
    *error = std::string("the ") + formatName + " settings cannot be shown";
  }
  bool serverTextsDone = false;
  for (const Checked& c : checked) {
    if (!ok) break;
    switch (c.row->command) {
      case fourCC("EFFE"):
        // The control has the Avid choice as its first part and the protocol as its second, while
        // the table's values are 3 and 2.
        ok = player.click(c, c.row->command, c.value == 3 ? 1 : 2, error);
        break;
      case fourCC("PMNU"): {
        UiControl* popup = player.control(c.row->command);
        int item = findItem(popup, c.text);
        // When the pop-up itself is missing, the click is still tried with item 0, so that
        // refusal() words the error; the list of offered names is for a pop-up that is there.
        if (popup && !item) {
          *error = "no project type '" + c.text + "'; offered: " + itemNames(popup);
          ok = false;
        } else {
          ok = player.click(c, c.row->command, item, error);
        }
        break;
      }
      case fourCC("CMNU"): {
        UiControl* popup = player.control(c.row->command);
        int item = findItem(popup, c.text);
        if (popup && !item) {
          *error = "no compression '" + c.text + "' in project type '" +
                   std::string(prefs->projectInfo(format)->name.getString()) + "'; offered: " + itemNames(popup);
          ok = false;
        } else {
          ok = player.click(c, c.row->command, item, error);
        }
        break;
      }
      case fourCC("AVEX"):
        // The words stand for separate buttons with commands of their own, so the word picks the
        // command and the part stays 0.
        ok = player.click(c, c.value == 0 ? fourCC("AVRF") : fourCC("AVEX"), 0, error);
        break;
      case fourCC("AAEX"): {
        static const uint32_t kAaf[] = {fourCC("AARF"), fourCC("AAEX"), fourCC("AAEM")};
        // Indexed like the AAF row by link, create and embed. The 0 is a filler that is not
        // reached, as link was refused for OMF in the checks above.
        static const uint32_t kOmf[] = {0, fourCC("OAEX"), fourCC("OAEM")};
        ok = player.click(c, (format == 0 ? kAaf : kOmf)[c.value], 0, error);
        break;
      }
      case fourCC("ATYP"):
        ok = player.click(c, format == 0 ? fourCC("ATYP") : fourCC("OTYP"), c.value, error);
        break;
      case fourCC("ASRT"):
      case fourCC("ASSZ"):
      case fourCC("HNDL"):
        ok = player.click(c, c.row->command, c.value, error);
        break;
      case fourCC("FRSZ"):
        ok = player.typeNumber(c, error);
        break;
      case fourCC("TCMN"):
        // These values are frame rates and not positions: 24 is part 1 and 30 is part 2.
        ok = player.click(c, c.row->command, c.value == 24 ? 1 : 2, error);
        break;
      case fourCC("ODAW"):
        ok = player.click(c, c.value == 1 ? fourCC("COMP") : fourCC("ODAW"), 0, error);
        break;
      case fourCC("AMAL"):
      case fourCC("PRUN"):
        ok = player.setCheckBox(c, c.row->command, c.value != 0, error);
        break;
      case fourCC("EDSH"):
        ok = player.setCheckBox(c, c.row->command, c.value != 0, error);
        break;
      case kServerHost:
      case kServerUser:
      case kServerPasswd:
        // One Option-click on the check box: the access dialog, forced,
        // takes all three.
        if (serverTextsDone) break;
        serverTextsDone = true;
        ok = player.setCheckBox(*serverTexts, fourCC("EDSH"), false, error, UiOptionKey);
        break;
      default:
        break;
    }
    // The click that brought up the dialog may have succeeded although the prompt got no answer,
    // so the script's own failure is looked at after each step.
    if (ok && !script.failure.empty()) {
      *error = script.failure;
      ok = false;
    }
  }
  // Before an export: a media server that is on without all three texts
  // (the memory store keeps no password between runs) asks for them, as
  // turning it on would.
  if (ok && target.askMissingAccess && !script.askedMissing && prefs->getEditShareMedia(format) &&
      (!*prefs->getEditShareServer(format) || !*prefs->getEditShareUser(format) ||
       !*prefs->getEditSharePasswd(format))) {
    // play() asks only for a server it takes to be on; without this line it would click Save over
    // the empty texts.
    script.serverOn = true;
    // Has to run while the driver above is still set, since the script answers this dialog too.
    runMediaServerAccess(panel, format, false);
  }
  if (ok && !checked.empty()) player.close();
  // The driver refers to locals of this call and must be gone before either return below. That is
  // why a failed step sets ok and the code runs on to here; a return added in between would leave
  // the driver pointing at dead objects.
  UiWindow::setModalDriver(previous);

  if (!ok) {
    // Everything the clicks changed goes back, the controls with it.
    player.close();
    // Restored before the calls that follow, which bring the controls and the summary back in
    // line; the summary's format is itself read from the restored preferences.
    prefs->restoreValues(*kept);
    syncAllPanes(0, panel);
    syncAllPanes(1, panel);
    fillSummaryText(prefs->getFileFormat(), panel);
    return false;
  }
  return true;
}

namespace {

// Carries the arguments through the untyped pointer of runOptionsPanel() and the result back. It
// owns nothing: requests and error belong to the caller.
struct FlagsOnPanel {
  int format;
  const std::vector<OptionFlags::Request>* requests;
  std::string* error;
  bool ok;
};

void applyOnPanel(FcpOptionsPanel& panel, void* data) {
  FlagsOnPanel* f = static_cast<FlagsOnPanel*>(data);
  // The other members keep their false defaults, so the file format stays as it is and no access
  // dialog is run after the flags.
  OptionFlags::Target target;
  target.format = f->format;
  f->ok = OptionFlags::apply(panel, target, *f->requests, f->error);
}

}  // namespace

bool OptionFlags::apply(FcpPreferences& prefs, int format, const std::vector<Request>& requests, std::string* error) {
  // Comes before the check of the project types, so a run without option flags works without that
  // file.
  if (requests.empty()) return true;
  if (prefs.projects().count() == 0) {
    *error = "the option flags need the options panel, which needs the project types file 'FCPProjectTypes.xml'";
    return false;
  }
  FcpxFileDialog dialog("", navEventProc, navFilterProc, &prefs);
  FlagsOnPanel f{format, &requests, error, false};
  runOptionsPanel(dialog, applyOnPanel, &f);
  // The result starts as false and apply() writes a text with each failure, so a false result with
  // an empty text means that the callback was not reached.
  if (!f.ok && error->empty()) *error = "there is no options panel";
  return f.ok;
}

namespace {

// The word of a radio button of a flag that chooses among buttons.
const char* buttonWord(uint32_t command) {
  // Null for pop-ups, check boxes and fields, whose flag is then shown without a word.
  switch (command) {
    case fourCC("AVRF"):
    case fourCC("AARF"): return "link";
    case fourCC("AVEX"):
    case fourCC("AAEX"):
    case fourCC("OAEX"): return "create";
    case fourCC("AAEM"):
    case fourCC("OAEM"): return "embed";
    case fourCC("COMP"): return "composition";
    case fourCC("ODAW"): return "daw";
    default: return nullptr;
  }
}

// The flag that sets a control, for the rendering.
std::string flagOf(const UiControl& c) {
  uint32_t command = c.command();
  // Taken before the command is replaced below, because the replacement has a word of its own. The
  // OMF button OAEM gives "embed" and then becomes AAEX, which leads to "--audio-media embed";
  // looked up afterwards, the word would be "create".
  const char* word = buttonWord(command);
  switch (command) {
    case fourCC("AVRF"): command = fourCC("AVEX"); break;
    case fourCC("AARF"):
    case fourCC("AAEM"):
    case fourCC("OAEX"):
    case fourCC("OAEM"): command = fourCC("AAEX"); break;
    case fourCC("OTYP"): command = fourCC("ATYP"); break;
    case fourCC("COMP"): command = fourCC("ODAW"); break;
    default: break;
  }
  // A control without a command, or with one that no flag sets, gets an empty text.
  const OF::Row* row = command ? rowOfCommand(command) : nullptr;
  if (!row) return std::string();
  return word ? std::string(row->flag) + " " + word : std::string(row->flag);
}

}  // namespace

std::string OptionFlags::renderPanel(FcpOptionsPanel& panel, int format) {
  if (format < 0 || format > 2 || !panel.customView || !panel.prefs) return std::string();
  std::string out = std::string(kFormatNames[format]) + " options:\n";
  fillSummaryText(format, panel);
  size_t width = 0;
  std::vector<std::pair<std::string, std::string>> rows;
  // A label's value has the label's id plus 10, so 110 goes with 120. Rows are collected first
  // because the width of the longest label is known only at the end; empty labels are left out.
  for (int32_t id = 110; id <= 119; ++id) {
    UiControl* label = panel.customView->find(PanelView::Text(id));
    UiControl* value = panel.customView->find(PanelView::Text(id + 10));
    if (!label || label->text().empty()) continue;
    rows.emplace_back(label->text(), value ? value->text() : std::string());
    width = std::max(width, label->text().size());
  }
  for (const auto& r : rows) {
    // Labels are aligned to the right: with a width of 9, one of 5 bytes gets 4 spaces after the
    // indent of two.
    out += "  " + std::string(width - r.first.size(), ' ') + r.first + " " + r.second + "\n";
  }
  PanelPlayer player(panel, format);
  // When the settings cannot be opened, the text ends after the summary and no error is reported.
  if (player.open() && panel.panes[format]) {
    out += std::string("\n") + kFormatNames[format] + " settings:\n";
    out += UiTextRenderer::render(*panel.panes[format], flagOf, 2);
  }
  player.close();
  // The summary of the file format again, as the panel shows it.
  fillSummaryText(panel.prefs->getFileFormat(), panel);
  return out;
}

std::string OptionFlags::helpText() {
  std::string s;
  int count = 0;
  const Row* rows = table(&count);
  for (int i = 0; i < count; ++i) {
    std::string left = std::string("  ") + rows[i].flag;
    if (rows[i].argument) left += std::string(" ") + rows[i].argument;
    std::string formats;
    if (rows[i].formats & InAaf) formats += "AAF";
    // The comma is added only when a name stands before it: InAaf | InOmf gives "AAF, OMF", and
    // InXml alone gives "XML".
    if (rows[i].formats & InOmf) formats += formats.empty() ? "OMF" : ", OMF";
    if (rows[i].formats & InXml) formats += formats.empty() ? "XML" : ", XML";
    s += left + "\n      " + rows[i].help + " [" + formats + "]\n";
  }
  return s;
}
