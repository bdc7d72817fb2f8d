#include "cli/ExportCommand.h"

#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>

#include "model/FcpEditShare.h"
#include "model/FcpExportContext.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "model/FcpXmlAccess.h"
#include "platform/HeapPrefault.h"
#include "platform/PathStyles.h"
#include "platform/PreferencesStore.h"
#include "platform/host/XmemlFileHost.h"
#include "platform/progress/ProgressDisplay.h"
#include "platform/progress/ProgressInterrupt.h"
#include "platform/ui/NavServices.h"
#include "platform/ui/UiWindow.h"
#include "plugin/FcpOptionsPanel.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/OptionFlags.h"
#include "plugin/HostLayer.h"
#include "plugin/fcpVANTREL.h"
#include "share/DFile.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "share/TListIterator.h"
#include "share/str/CStr.h"

namespace {

const char* const kFormatNames[] = {"AAF", "OMF", "XML"};
const size_t kMaxListed = 20;  // files listed on the terminal, then a count

// Warning bits of the error record that the command line explains.
const uint32_t kVideoFilesMissing = 0x2;
const uint32_t kAudioFilesMissing = 0x10;
const uint32_t kEditRateMismatch = 0x10000000;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  std::fputs("vantrel: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

std::string slashToColon(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    if (c == '/') c = ':';
  }
  return s;
}

// A name proposed from the host's XML becomes a plain file name in the
// current folder: no control characters, no hidden file, and a "/" written
// as ":" as the save dialog writes it.
std::string fileNameFrom(const std::string& proposed) {
  std::string s = slashToColon(proposed);
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '-';
  }
  if (s.empty() || s[0] == '.') s = "sequence" + s;
  return s;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A path as the user sees it: relative to the current folder when it lies
// below it.
std::string shown(const std::string& path) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  std::string base = std::string(cwd) + "/";
  return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

// Lists the sequences of the file (for the message when one must be named).
void collectSequences(HostElement* e, std::vector<std::string>* names) {
  for (int i = 1; e && i <= e->childCount(); ++i) {
    HostElement* c = e->childByIndex(i);
    if (c->type(0) == "sequence") names->push_back(c->name());
    collectSequences(c, names);
  }
}

// The parser's messages while an export runs: the first is kept for the
// line after the alert; all of them reach the terminal only when asked.
struct XmlMessages {
  bool verbose = false;
  bool have = false;
  int line = 0;
  int column = 0;
  std::string message;
  std::string file;

  static void take(void* data, xmlErrorPtr e) {
    XmlMessages* self = static_cast<XmlMessages*>(data);
    if (!e) return;
    std::string text = e->message ? e->message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (self->verbose) std::fprintf(stderr, "vantrel: %s:%d:%d: %s\n", self->file.c_str(), e->line, e->int2, text.c_str());
    if (self->have || e->level < XML_ERR_ERROR) return;
    self->have = true;
    self->line = e->line;
    self->column = e->int2;
    self->message = text;
  }
};

// The stored options of this run: options given with the export are kept
// only when it succeeds, and with --defaults the stored ones are neither
// read nor changed.
class OptionsSession {
 public:
  explicit OptionsSession(bool defaults) : defaults_(defaults) {
    PreferencesStore::holdChanges(true);
    if (defaults_) PreferencesStore::ignoreFiles(true);
  }
  ~OptionsSession() {
    PreferencesStore::holdChanges(false);
    if (keep_ && !defaults_) {
      if (!PreferencesStore::current().synchronize()) {
        say("the options could not be saved in '%s'", PreferencesStore::current().path().c_str());
      }
    } else {
      PreferencesStore::current().discardChanges();
      PreferencesStore::current().invalidate();
    }
    if (defaults_) PreferencesStore::ignoreFiles(false);
  }
  void keep() { keep_ = true; }

 private:
  bool defaults_;
  bool keep_ = false;
};

// Rates of project types as the end-of-export check compares them.
int wholeRate(double editRate) {
  int rate = static_cast<int>(editRate);
  if (rate == 29 || rate == 59 || rate == 23) ++rate;
  return rate;
}

std::string rateText(double editRate) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", editRate);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// After the rate warning: both rates, and the project types that run at
// the sequence's rate.
void explainRates(FcpPreferences& prefs, int format, int timebase) {
  const FcpProjectInfo* project = prefs.projectInfo(format);
  if (!project || timebase <= 0) return;
  std::string matching;
  TListIterator<FcpProjectInfo> it(prefs.projects());
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (!p->enabled || wholeRate(p->editRate) != timebase) continue;
    matching += (matching.empty() ? "'" : ", '") + std::string(p->name.getString()) + "'";
  }
  say("the sequence runs at %d fps, the project type '%s' at %s fps; %s", timebase, project->name.getString(),
      rateText(project->editRate).c_str(),
      matching.empty() ? "no project type runs at the sequence's rate"
                       : ("project types at its rate: " + matching + " (--project NAME)").c_str());
}

// After the missing-media warnings: the files, as the XML names them and
// where they were looked for.
void listMissingFiles(const FcpExportContext::Report& report) {
  const auto& files = report.missingFiles;
  if (files.empty()) return;
  say("%zu media file%s not found:", files.size(), files.size() == 1 ? " was" : "s were");
  for (size_t i = 0; i < files.size() && i < kMaxListed; ++i) {
    const auto& f = files[i];
    if (f.resolved.empty() || f.resolved == f.given) {
      std::fprintf(stderr, "  %s\n", f.given.c_str());
    } else {
      std::fprintf(stderr, "  %s (looked for '%s')\n", f.given.c_str(), f.resolved.c_str());
    }
  }
  if (files.size() > kMaxListed) std::fprintf(stderr, "  ... and %zu more\n", files.size() - kMaxListed);
  std::fputs("  (--media-root DIR looks for them in another folder)\n", stderr);
}

// Numbers of the XML that no use can hold: each element and its text.
void listOutOfRange(const FcpExportContext::Report& report) {
  const auto& values = report.outOfRange;
  if (values.empty()) return;
  say("%zu number%s of the XML %s out of range, read as the limit (%.0f) or a default:", values.size(),
      values.size() == 1 ? "" : "s", values.size() == 1 ? "was" : "were", kXmlNumberLimit);
  for (size_t i = 0; i < values.size() && i < kMaxListed; ++i) {
    std::fprintf(stderr, "  %s '%s'\n", values[i].element.c_str(), values[i].text.c_str());
  }
  if (values.size() > kMaxListed) std::fprintf(stderr, "  ... and %zu more\n", values.size() - kMaxListed);
}

// The line after the alert of a failed export: which file and why.
void explainError(const FcpExportContext& ctx, const XmemlFileHost& host, const ExportArgs& args, int format,
                  const XmlMessages& xml) {
  const FcpErrorRecord& r = ctx.record;
  const std::string in = args.input;
  switch (r.firstError) {
    case 0:
      break;
    case 120:
      return;  // the sequences were listed before the export
    case 122:
      if (!host.rootElementName().empty() && host.rootElementName() != "xmeml") {
        say("'%s' is not an xmeml file: its root element is <%s>, not <xmeml>", in.c_str(),
            host.rootElementName().c_str());
      } else {
        say("'%s' holds no sequence", in.c_str());
      }
      return;
    case 123: {
      // The file's own parse knows the file (the sequence's parse sees
      // the same bytes, as the XML the host hands over).
      const XmemlFileHost::ParseError& e = host.parseError();
      bool own = !e.message.empty();
      int line = own ? e.line : xml.line;
      int column = own ? e.column : xml.column;
      std::string message = own ? e.message : xml.message;
      if (own && e.refused) {
        say("'%s' cannot be read: line %d: %s", in.c_str(), line, message.c_str());
      } else {
        say("'%s' is not well-formed XML: line %d, column %d: %s", in.c_str(), line, column, message.c_str());
      }
      return;
    }
    case 124:
      // Most often the password: the memory store keeps none between runs.
      say("the media server '%s' refused the connection for user '%s' (see the diagnostic log); give its "
          "password with --media-server-password-prompt",
          ctx.preferences ? ctx.preferences->getEditShareServer(format) : "",
          ctx.preferences ? ctx.preferences->getEditShareUser(format) : "");
      return;
    case 125:
      say("the media server's query library could not be loaded from '%s' (see the diagnostic log)",
          FcpEditShare::libraryPath(ctx.bundle).c_str());
      return;
    case 126:
      say("the media server answered with an error (see the diagnostic log)");
      return;
    default:
      break;
  }
  if (!ctx.report.failedFile.empty()) {
    say("cannot write '%s': %s", shown(ctx.report.failedFile).c_str(), ctx.report.failure.c_str());
  } else if (r.firstError == 0 && r.firstOsError != 0) {
    // The OMF toolkit's codes are small numbers, the AAF library's results
    // are read in hexadecimal.
    if (format == 1) {
      say("a call of the %s library failed (%d); nothing was written", kFormatNames[format], int(r.firstOsError));
    } else {
      say("a call of the %s library failed (0x%08x); nothing was written", kFormatNames[format],
          static_cast<unsigned>(r.firstOsError));
    }
  }
}

bool folderHoldsFiles(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      any = true;
      break;
    }
  }
  closedir(d);
  return any;
}

int countBits(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// The line of a finished export: what was written, and how many warnings.
void summarize(FcpExportContext& ctx, const std::string& output, int warnings) {
  std::string line = "wrote '" + shown(output) + "'";
  if (ctx.eventLog) {
    std::string page = ctx.eventLog->getOutputFile().posixPath();
    if (exists(page)) line += ", the event log '" + shown(page) + "'";
  }
  std::string media = ctx.mediaFolder.isEmpty() ? std::string() : std::string(ctx.mediaFolder.posixPath());
  if (!media.empty() && folderHoldsFiles(media)) line += ", the media folder '" + shown(media) + "'";
  if (!ctx.report.xmlCopy.empty()) line += ", the XML copy '" + shown(ctx.report.xmlCopy) + "'";
  line += warnings == 0 ? "; no warnings" : "; " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  std::printf("vantrel: %s\n", line.c_str());
}

}  // namespace

int runExportCommand(const ExportArgs& args) {
  // An interrupt before anything started: nothing to undo.
  if (interruptRequested()) return 130;
  clearMediaRoots();
  // A root given relative to the current folder is that folder's.
  for (const std::string& root : args.mediaRoots) addMediaRoot(absolutePosixPath(root).c_str());
  // The document, model and composition of an export take some fourteen
  // times the size of its input; most of that memory is faulted in on
  // another core while this one parses.
  struct stat input {};
  HeapPrefault prefault(::stat(args.input.c_str(), &input) == 0 && S_ISREG(input.st_mode)
                            ? size_t(input.st_size) * 14
                            : 0);
  XmemlFileHost host;
  if (!host.load(args.input, args.sequence)) {
    int err = errno;
    if (err == EISDIR) {
      say("'%s' is a folder", args.input.c_str());
    } else if (err == EINVAL) {
      say("'%s' is not a file", args.input.c_str());
    } else {
      say("cannot read '%s': %s", args.input.c_str(), std::strerror(err));
    }
    return 1;
  }
  if (host.wellFormed() && !args.sequence.empty() && host.selectedCount() != 1) {
    std::vector<std::string> names;
    collectSequences(host.root(), &names);
    if (host.selectedCount() == 0) {
      say("'%s' holds no sequence named '%s'; its sequences:", args.input.c_str(), args.sequence.c_str());
    } else {
      say("'%s' does not hold one sequence named '%s'; its sequences:", args.input.c_str(), args.sequence.c_str());
    }
    for (const std::string& n : names) std::fprintf(stderr, "  %s\n", n.c_str());
  } else if (host.wellFormed() && host.sequenceCount() > 1 && host.selectedCount() != 1) {
    std::vector<std::string> names;
    collectSequences(host.root(), &names);
    say("'%s' holds %d sequences; choose one with --sequence NAME:", args.input.c_str(), host.sequenceCount());
    for (const std::string& n : names) std::fprintf(stderr, "  %s\n", n.c_str());
  }

  if (args.quiet) {
    setProgressDisplay(ProgressDisplayMode::Quiet);
  } else if (isatty(STDERR_FILENO)) {
    setProgressDisplay(ProgressDisplayMode::Terminal, stderr);
  } else {
    setProgressDisplay(ProgressDisplayMode::Plain, stderr);
  }
  setHostApplicationVersion(args.hostVersion);

  // The command line plays the user of the save dialog: the format and the
  // option flags are clicks on its options panel, --dump-xml the logo's
  // hidden gesture, and the file is -o's folder and name (else the proposed
  // name in the current folder). An output that is a folder or exists
  // (without --overwrite) is a cancel; so is a flag the panel refuses.
  bool refused = false;
  std::string flagError;
  std::string outputPath;
  UiWindow::ModalDriver previousDriver = UiWindow::setModalDriver([&](UiWindow& window) {
    NavDialog* nav = NavDialog::of(window);
    if (!nav) return;
    if (nav->kind() != NavDialogKind::PutFile) {
      nav->cancel();
      return;
    }
    FcpOptionsPanel* panel = static_cast<FcpOptionsPanel*>(nav->clientData());
    bool started = panel && panel->customView;
    if (started) {
      OptionFlags::Target target;
      target.format = args.format >= 0 ? args.format : panel->prefs->getFileFormat();
      target.choose = args.format >= 0;
      target.askMissingAccess = true;
      if (!OptionFlags::apply(*panel, target, args.optionFlags, &flagError)) {
        nav->cancel();
        return;
      }
      if (args.dumpXml) {
        UiControl* logo = panel->customView->find(PanelView::Logo);
        if (logo) nav->mouseDown(logo, UiCmdKey | UiOptionKey);
      }
    }
    // Without the panel the dialog's flag word is set as the gesture would.
    if (args.dumpXml && panel && panel->dialog && !(panel->dialog->flags() & FcpxFileDialog::FlagDumpXml)) {
      panel->dialog->setFlags(panel->dialog->flags() | FcpxFileDialog::FlagDumpXml);
    }
    std::string given = args.output.empty() ? fileNameFrom(nav->editFileName()) : args.output;
    std::string full = absolutePosixPath(given);
    if (isFolder(full)) {
      say("'%s' is a folder; name the file to write with -o", given.c_str());
      refused = true;
      nav->cancel();
      return;
    }
    size_t slash = full.rfind('/');
    std::string folder = slash == 0 ? "/" : full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    const std::string& target = full;
    // The output and the event log beside it (the export writes both): the
    // export also refuses to replace either unless told to, in the step
    // that renames its files into place.
    DFile page(target.c_str(), PathKindPosix);
    page.replaceExtension(".html");
    if (isFolder(page.posixPath())) {
      say("'%s' is a folder where the event log would go; name another output with -o", shown(page.posixPath()).c_str());
      refused = true;
      nav->cancel();
      return;
    }
    for (const std::string& p : {target, std::string(page.posixPath())}) {
      if (exists(p) && !args.overwrite) {
        say("'%s' exists; add --overwrite to replace it", shown(p).c_str());
        refused = true;
        nav->cancel();
        return;
      }
    }
    outputPath = target;
    nav->setEditFileName(name);
    nav->confirm(folder, args.overwrite);
  });

  XmlMessages xml;
  xml.verbose = args.verbose;
  xml.file = args.input;
  xmlSetStructuredErrorFunc(&xml, &XmlMessages::take);

  int status = 0;
  {
    OptionsSession session(args.defaults);
    fcpVANTREL plugin;
    plugin.dataInterchangePlugin(nullptr, &host);
    if (!host.commandRegistered()) {
      say("the exporter did not register its command");
      status = 1;
    } else {
      FcpExportContext& ctx = FcpExportContext::instance();
      // Without the project types there is no options panel: the flags
      // have no controls to act on, and only the format can be chosen.
      bool panel = ctx.preferences && ctx.preferences->projects().count() > 0;
      if (!panel && !args.optionFlags.empty()) {
        flagError = "the option flags need the options panel, which needs the project types file "
                    "'FCPProjectTypes.xml' in the resources";
      }
      if (!flagError.empty()) {
        say("%s", flagError.c_str());
        status = 2;
      } else {
        if (!panel && args.format >= 0 && ctx.preferences) ctx.preferences->setFileFormat(args.format);
        plugin.executeCommand(host.registeredCommand(), &host, host.retrieveDefaultElement(), nullptr);
        int format = ctx.preferences ? ctx.preferences->getFileFormat() : 0;
        const FcpErrorRecord& r = ctx.record;
        if (!flagError.empty()) {
          // The panel refused a flag: the dialog was cancelled.
          say("%s", flagError.c_str());
          status = 2;
        } else if (refused) {
          status = 1;
        } else if (ctx.aborted) {
          status = 130;
        } else if (r.firstError != 0 || r.firstOsError != 0) {
          status = 1;
          explainError(ctx, host, args, format, xml);
        } else if (format == 2) {
          say("the XML format is not implemented; no output file was written (the event log was)");
          status = 1;
        }
        if (status == 0 || status == 1) {
          listOutOfRange(ctx.report);
          if (r.warnings & (kVideoFilesMissing | kAudioFilesMissing)) listMissingFiles(ctx.report);
          if ((r.warnings & kEditRateMismatch) && ctx.preferences) {
            explainRates(*ctx.preferences, format, ctx.report.sequenceTimebase);
          }
          if (args.dumpXml && ctx.report.xmlCopy.empty() && ctx.report.xmlCopyError != 0 && !refused) {
            DFile desktop(FolderDesktop);
            say("no copy of the XML was written on the Desktop '%s': %s", desktop.posixPath(),
                std::strerror(ctx.report.xmlCopyError));
          }
        }
        if (status == 0) {
          summarize(ctx, outputPath, countBits(r.warnings));
          session.keep();
        }
      }
    }
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // The host goes with this function: nothing may reach it afterwards.
  setHostServices(nullptr);
  UiWindow::setModalDriver(previousDriver);
  setProgressDisplay(ProgressDisplayMode::Quiet);
  return status;
}
