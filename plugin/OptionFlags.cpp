#include "plugin/OptionFlags.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/FcpPreferences.h"
#include "platform/CredentialStore.h"
#include "share/TListIterator.h"

namespace {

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
  const char* words;
};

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
    {{"--audio-file", fourCC("ATYP"), OF::InAaf | OF::InOmf, "wave|aifc|pcm", "the kind of audio file created"},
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
      "ask for the media server's password on the terminal (it is kept in the credential store)"},
     nullptr},
    {{"--prune", fourCC("PRUN"), OF::InXml, "on|off", "XML: prune to the workspace"}, "on=1,off=0"},
};
constexpr int kEntryCount = sizeof kEntries / sizeof kEntries[0];

const char* const kFormatNames[] = {"AAF", "OMF", "XML"};

// The value of a word in "word=value,..."; false when the word is not there.
bool lookupWord(const char* words, const std::string& word, int* value) {
  std::string list(words);
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(pos, comma - pos);
    size_t eq = item.find('=');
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
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::atoi(text.c_str());
  return true;
}

bool sameIgnoringCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The enabled project type at a 1-based position among the enabled ones.
const FcpProjectInfo* enabledProject(const FcpPreferences& prefs, int selector) {
  int counted = 0;
  TListIterator<FcpProjectInfo> it(prefs.projects());
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (p->enabled && ++counted == selector) return p;
  }
  return nullptr;
}

// A project type by number or name (exact first, then in any case).
int findProject(const FcpPreferences& prefs, const std::string& value) {
  int n = 0;
  int count = prefs.enabledProjectCount();
  if (parseCount(value, &n)) return n >= 1 && n <= count ? n : 0;
  int exact = prefs.enabledProjectIndex(value.c_str());
  if (exact) return exact;
  for (int i = 1; i <= count; ++i) {
    if (sameIgnoringCase(enabledProject(prefs, i)->name, value)) return i;
  }
  return 0;
}

// A compression of a project type by number or name.
int findCompression(const FcpProjectInfo* project, const std::string& value) {
  if (!project) return 0;
  int count = project->compressions.count();
  int n = 0;
  if (parseCount(value, &n)) return n >= 1 && n <= count ? n : 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      const char* name = project->compressions.getAt(i)->name;
      if (pass == 0 ? value == name : sameIgnoringCase(name, value)) return i + 1;
    }
  }
  return 0;
}

std::string namesOf(const FcpPreferences& prefs) {
  std::string s;
  for (int i = 1; i <= prefs.enabledProjectCount(); ++i) {
    if (!s.empty()) s += ", ";
    s += "'" + std::string(enabledProject(prefs, i)->name.getString()) + "'";
  }
  return s.empty() ? "none" : s;
}

std::string compressionNamesOf(const FcpProjectInfo* project) {
  std::string s;
  TListIterator<FcpCompressionInfo> it(project->compressions);
  for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) {
    if (!s.empty()) s += ", ";
    s += "'" + std::string(c->name.getString()) + "'";
  }
  return s.empty() ? "none" : s;
}

// A request checked against the options: the value its control writes.
struct Checked {
  const OF::Row* row;
  int value;
  std::string text;
};

}  // namespace

const OptionFlags::Row* OptionFlags::table(int* count) {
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
    if (flag == rows[i].flag) return &rows[i];
  }
  return nullptr;
}

const char* OptionFlags::passwordPrompt() { return "Media server password: "; }

bool OptionFlags::take(const std::vector<std::string>& args, size_t* index, std::vector<Request>* requests,
                       std::string* error) {
  const std::string& arg = args[*index];
  std::string flag = arg;
  std::string value;
  bool inlineValue = false;
  size_t eq = arg.find('=');
  if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
    flag = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    inlineValue = true;
  }
  const Row* row = find(flag);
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
    value = args[++*index];
  }
  requests->push_back(Request{row, value});
  return true;
}

bool OptionFlags::apply(FcpPreferences& prefs, int format, const std::vector<Request>& requests, std::string* error) {
  if (format < 0 || format > 2) {
    *error = "unknown format";
    return false;
  }
  const char* formatName = kFormatNames[format];
  const int formatBit = 1 << format;
  // What the checks see of the project type chosen so far in these flags.
  int pendingProject = prefs.getProjectSelector(format);
  bool projectChanged = false;

  std::vector<Checked> checked;
  for (const Request& r : requests) {
    const Row* row = r.row;
    if (!(row->formats & formatBit)) {
      *error = std::string(row->flag) + " is not an option of the " + formatName + " format";
      return false;
    }
    const Entry& entry = kEntries[row - table(nullptr)];
    Checked c{row, 0, std::string()};
    if (entry.words) {
      if (!lookupWord(entry.words, r.value, &c.value)) {
        *error = std::string(row->flag) + " takes " + row->argument + ", not '" + r.value + "'";
        return false;
      }
      if (row->command == fourCC("AAEX") && format == 1 && c.value == 0) {
        *error = "--audio-media of the OMF format is create or embed";
        return false;
      }
    } else if (row->command == fourCC("PMNU")) {
      c.value = findProject(prefs, r.value);
      if (!c.value) {
        *error = "no project type '" + r.value + "'; offered: " + namesOf(prefs);
        return false;
      }
      pendingProject = c.value;
      projectChanged = true;
    } else if (row->command == fourCC("CMNU")) {
      const FcpProjectInfo* project = enabledProject(prefs, pendingProject);
      if (!project && !projectChanged) project = enabledProject(prefs, 1);
      c.value = findCompression(project, r.value);
      if (!c.value) {
        *error = "no compression '" + r.value + "' in project type '" +
                 std::string(project ? project->name.getString() : "") +
                 "'; offered: " + (project ? compressionNamesOf(project) : std::string("none"));
        return false;
      }
    } else if (row->command == fourCC("FRSZ")) {
      if (!parseCount(r.value, &c.value)) {
        *error = "--handle-frames takes a number of frames, not '" + r.value + "'";
        return false;
      }
    } else if (row->command == kServerHost || row->command == kServerUser) {
      c.text = r.value;
      for (unsigned char ch : c.text) {
        if (ch < 0x20 || ch == 0x7F) {
          *error = std::string(row->flag) + " holds a control character";
          return false;
        }
      }
      if (c.text.size() > FcpPreferences::kTextSize - 1) {
        *error = std::string(row->flag) + " is longer than 39 bytes";
        return false;
      }
    }
    checked.push_back(c);
  }

  // The media server needs its host and user (the access dialog asks for
  // the texts that are missing; here they come as flags).
  std::string host = prefs.getEditShareServer(format);
  std::string user = prefs.getEditShareUser(format);
  bool serverOn = false;
  bool askPassword = false;
  for (const Checked& c : checked) {
    if (c.row->command == kServerHost) host = c.text;
    if (c.row->command == kServerUser) user = c.text;
    if (c.row->command == fourCC("EDSH")) serverOn = c.value != 0;
    if (c.row->command == kServerPasswd) askPassword = true;
  }
  if (serverOn && (host.empty() || user.empty())) {
    *error = "--media-server on needs --media-server-host and --media-server-user";
    return false;
  }

  // The password before anything changes: asked for when wanted, or when
  // the server is turned on without one. A prompt that gets no answer
  // refuses the flags, and a refusal leaves every option as it was.
  std::string secret;
  bool gotSecret = false;
  if (askPassword || (serverOn && !*prefs.getEditSharePasswd(format))) {
    std::string key = FcpPreferences::blockKey(format, "edit share passwd").getString();
    if (askPassword) {
      gotSecret = CredentialStore::askOnTerminal(passwordPrompt(), &secret);
    } else {
      gotSecret = CredentialStore::current().obtain(
          key, std::string("Vantrel media-server password (") + formatName + ")", passwordPrompt(), &secret);
    }
    if (!gotSecret && askPassword) {
      *error = "no terminal to ask for the media server's password";
      return false;
    }
  }

  for (const Checked& c : checked) {
    switch (c.row->command) {
      case fourCC("EFFE"):
        prefs.setEffectMode(format, c.value);
        break;
      case fourCC("PMNU"):
        // A changed project type brings its own compressions.
        prefs.setProjectSelector(format, c.value);
        prefs.clearCompressionList();
        prefs.rebuildCompressionList(format);
        break;
      case fourCC("CMNU"):
        prefs.setCompressionSelector(format, c.value);
        break;
      case fourCC("AVEX"):
        prefs.setVideoMedia(format, c.value);
        break;
      case fourCC("AAEX"):
        prefs.setAudioMedia(format, c.value);
        break;
      case fourCC("ATYP"):
        prefs.setAudioFormat(format, c.value);
        break;
      case fourCC("ASRT"):
        prefs.setSampleRateIndex(format, c.value);
        break;
      case fourCC("ASSZ"):
        prefs.setSampleSizeIndex(format, c.value);
        break;
      case fourCC("HNDL"):
        prefs.setHandleType(format, c.value);
        break;
      case fourCC("FRSZ"):
        prefs.setHandleSize(format, c.value);
        break;
      case fourCC("TCMN"):
        prefs.setMediaTcFps(format, c.value);
        break;
      case fourCC("ODAW"):
        prefs.setOmfMode(format, c.value);
        break;
      case fourCC("AMAL"):
        prefs.setAmaLink(format, c.value != 0);
        // Linking through AMA links every kind of media.
        if (c.value) {
          prefs.setVideoMedia(format, 0);
          prefs.setAudioMedia(format, 0);
        }
        break;
      case fourCC("EDSH"):
        prefs.setEditShareMedia(format, c.value != 0);
        break;
      case kServerHost:
        prefs.setEditShareServer(format, c.text.c_str());
        break;
      case kServerUser:
        prefs.setEditShareUser(format, c.text.c_str());
        break;
      case fourCC("PRUN"):
        prefs.setPrune(format, c.value != 0);
        break;
      default:
        break;
    }
  }

  if (gotSecret) prefs.setEditSharePasswd(format, secret.c_str());
  secret.assign(secret.size(), '\0');
  return true;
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
    if (rows[i].formats & InOmf) formats += formats.empty() ? "OMF" : ", OMF";
    if (rows[i].formats & InXml) formats += formats.empty() ? "XML" : ", XML";
    s += left + "\n      " + rows[i].help + " [" + formats + "]\n";
  }
  return s;
}
