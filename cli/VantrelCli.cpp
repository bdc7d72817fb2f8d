#include "cli/VantrelCli.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "ProductSettings.h"
#include "cli/OptionsCommand.h"
#include "model/FcpExportContext.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpPreferences.h"
#include "platform/PathStyles.h"
#include "platform/host/XmemlFileHost.h"
#include "platform/progress/ProgressDisplay.h"
#include "platform/progress/ProgressInterrupt.h"
#include "plugin/FcpWriterFactory.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/HostLayer.h"
#include "plugin/OptionFlags.h"
#include "plugin/fcpVANTREL.h"
#include "share/DFile.h"

namespace {

const char kUsage[] =
    "usage: vantrel export INPUT.xml [-o OUTPUT] [--format aaf|omf|xml] [--sequence NAME]\n"
    "                      [--overwrite] [--quiet] [--dump-xml] [--host-version V]\n"
    "                      [--media-root DIR]...\n"
    "                      [option flags]\n"
    "       vantrel options [--format aaf|omf|xml] [--list] [option flags]\n"
    "       vantrel --help | --version\n";

const char kHelp[] =
    "\n"
    "Exports one sequence of an xmeml file (the video editor's XML interchange\n"
    "format) as an AAF or OMF composition, with an HTML event log beside it.\n"
    "\n"
    "  -o OUTPUT          the file to write; without it, the sequence's name with\n"
    "                     \".aaf\" or \".omf\" in the current folder\n"
    "  --format F         aaf, omf or xml; without it, an OUTPUT ending in \".aaf\"\n"
    "                     or \".omf\" chooses, else the last export's format\n"
    "                     (aaf at first)\n"
    "  --sequence NAME    the sequence to export when the file holds several\n"
    "  --overwrite        replace an existing output file\n"
    "  --quiet            no progress display\n"
    "  --dump-xml         also write the sequence's XML to the Desktop\n"
    "  --host-version V   the host version the export answers to (default 7.0)\n"
    "  --media-root DIR   a folder to look for media files in when the path the\n"
    "                     XML gives does not exist here (repeatable; the setting\n"
    "                     \"mediasearchpaths\" may list more)\n"
    "\n"
    "Exit status: 0 done (warnings are printed), 1 an error, 2 bad usage,\n"
    "130 cancelled (Ctrl-C; a second Ctrl-C stops at once).\n"
    "\n"
    "The export options are kept per format and reused by the next export.\n"
    "\"vantrel options\" shows them (and changes them with the flags below);\n"
    "the option flags of \"vantrel export\" change them for this export and\n"
    "after it. Each flag sets an option of the export's format; NAME=VALUE\n"
    "may be written as --flag=VALUE.\n"
    "\n";

struct ExportArgs {
  std::string input;
  std::string output;
  int format = -1;
  std::string sequence;
  bool overwrite = false;
  bool quiet = false;
  bool dumpXml = false;
  std::string hostVersion = "7.0";
  std::vector<std::string> mediaRoots;
  std::vector<OptionFlags::Request> optionFlags;
};

// 0 for a name ending in ".aaf", 1 for ".omf" (any case), else -1.
int formatOfExtension(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return -1;
  std::string ext;
  for (size_t i = name.size() - 3; i < name.size(); ++i)
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  if (ext == "aaf") return 0;
  if (ext == "omf") return 1;
  return -1;
}

int usageError(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "vantrel: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// A name proposed from the host's XML becomes a plain file name in the
// current folder: no separators, no control characters.
std::string fileNameFrom(const std::string& proposed) {
  std::string s = proposed;
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7F) c = '-';
  }
  if (s.empty() || s[0] == '.') s = "sequence" + s;
  return s;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Lists the sequences of the file (for the message when one must be named).
void collectSequences(HostElement* e, std::vector<std::string>* names) {
  for (int i = 1; e && i <= e->childCount(); ++i) {
    HostElement* c = e->childByIndex(i);
    if (c->type(0) == "sequence") names->push_back(c->name());
    collectSequences(c, names);
  }
}

int runExport(const ExportArgs& args) {
  clearMediaRoots();
  for (const std::string& root : args.mediaRoots) addMediaRoot(root.c_str());
  XmemlFileHost host;
  if (!host.load(args.input, args.sequence)) {
    std::fprintf(stderr, "vantrel: cannot read '%s'\n", args.input.c_str());
    return 1;
  }
  if (host.wellFormed() && host.sequenceCount() > 1 && host.selectedCount() != 1) {
    std::vector<std::string> names;
    collectSequences(host.root(), &names);
    if (args.sequence.empty()) {
      std::fprintf(stderr, "vantrel: '%s' holds %d sequences; choose one with --sequence NAME:\n",
                   args.input.c_str(), host.sequenceCount());
    } else {
      std::fprintf(stderr, "vantrel: '%s' does not hold one sequence named '%s'; its sequences:\n",
                   args.input.c_str(), args.sequence.c_str());
    }
    for (const std::string& n : names) std::fprintf(stderr, "  %s\n", n.c_str());
  } else if (!args.sequence.empty() && host.selectedCount() == 0 && host.wellFormed()) {
    std::fprintf(stderr, "vantrel: '%s' holds no sequence named '%s'\n", args.input.c_str(), args.sequence.c_str());
  }

  if (args.quiet) {
    setProgressDisplay(ProgressDisplayMode::Quiet);
  } else if (isatty(STDERR_FILENO)) {
    setProgressDisplay(ProgressDisplayMode::Terminal, stderr);
  } else {
    setProgressDisplay(ProgressDisplayMode::Plain, stderr);
  }
  setHostApplicationVersion(args.hostVersion);

  // The save dialog's part: the output file and the dump-XML choice.
  bool refused = false;
  FcpxFileDialog::setHandler([&](const FcpxFileDialog::Request& request, FcpxFileDialog::Answer* answer) {
    std::string path = args.output.empty() ? fileNameFrom(request.proposedName) : args.output;
    // The output and the event log beside it (the export writes both): the
    // export also refuses to replace either unless told to, in the step
    // that renames its files into place.
    std::string full = absolutePosixPath(path);
    DFile page(full.c_str(), PathKindPosix);
    page.replaceExtension(".html");
    for (const std::string& p : {path, std::string(page.posixPath())}) {
      if (fileExists(p) && !args.overwrite) {
        std::fprintf(stderr, "vantrel: '%s' exists; add --overwrite to replace it\n", p.c_str());
        refused = true;
        return false;
      }
    }
    answer->path = full;
    answer->flags = args.dumpXml ? static_cast<uint32_t>(FcpxFileDialog::FlagDumpXml) : 0u;
    answer->replacing = args.overwrite;
    return true;
  });

  int status = 0;
  {
    fcpVANTREL plugin;
    plugin.dataInterchangePlugin(nullptr, &host);
    if (!host.commandRegistered()) {
      std::fprintf(stderr, "vantrel: the exporter did not register its command\n");
      status = 1;
    } else {
      FcpExportContext& ctx = FcpExportContext::instance();
      // The option flags act as the options panel would; a refused flag
      // changes nothing and ends the run.
      std::string flagError;
      if (ctx.preferences && !args.optionFlags.empty()) {
        int shown = args.format >= 0 ? args.format : ctx.preferences->getFileFormat();
        OptionFlags::apply(*ctx.preferences, shown, args.optionFlags, &flagError);
      }
      if (!flagError.empty()) {
        std::fprintf(stderr, "vantrel: %s\n", flagError.c_str());
        status = 2;
      } else {
        if (args.format >= 0 && ctx.preferences) ctx.preferences->setFileFormat(args.format);
        plugin.executeCommand(host.registeredCommand(), &host, host.retrieveDefaultElement(), nullptr);
      }
      int format = ctx.preferences ? ctx.preferences->getFileFormat() : 0;
      if (!flagError.empty()) {
        // status 2 already
      } else if (refused) {
        status = 1;
      } else if (ctx.aborted) {
        status = 130;
      } else if (format == 1 && !exportWriter(1)) {
        std::fprintf(stderr, "vantrel: this build has no OMF writer yet; nothing was written\n");
        status = 1;
      } else if (ctx.record.firstError != 0 || ctx.record.firstOsError != 0) {
        status = 1;
      } else if (format == 2) {
        std::fprintf(stderr, "vantrel: the XML format is not implemented; no output file was written (the event log was)\n");
        status = 1;
      }
    }
  }
  // The host goes with this function: nothing may reach it afterwards.
  setHostServices(nullptr);
  FcpxFileDialog::setHandler(nullptr);
  setProgressDisplay(ProgressDisplayMode::Quiet);
  return status;
}

}  // namespace

int vantrelMain(const std::vector<std::string>& args, const VantrelCliOptions& options) {
  // First of all, so that a Ctrl-C in the first moments cancels as any other.
  if (options.installSignalHandler) installInterruptHandler();
  if (args.empty()) return usageError("");
  const std::string& command = args[0];
  if (command == "--version") {
    std::printf("vantrel %s (%s)\n", VANTREL_VERSION_TEXT, VANTREL_BUILD_DATE);
    return 0;
  }
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    std::fputs(OptionFlags::helpText().c_str(), stdout);
    return 0;
  }
  if (command == "options") return runOptionsCommand(args);
  if (command != "export") return usageError("unknown command '" + command + "'");

  ExportArgs a;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "-o" || arg == "--output") {
      if (!value(&a.output) || a.output.empty()) return usageError(arg + " needs a file name");
    } else if (arg == "--format") {
      if (!value(&v)) return usageError("--format needs aaf, omf or xml");
      if (v == "aaf") a.format = 0;
      else if (v == "omf") a.format = 1;
      else if (v == "xml") a.format = 2;
      else return usageError("unknown format '" + v + "'");
    } else if (arg == "--sequence") {
      if (!value(&a.sequence)) return usageError("--sequence needs a name");
    } else if (arg == "--host-version") {
      if (!value(&a.hostVersion) || a.hostVersion.empty()) return usageError("--host-version needs a version");
    } else if (arg == "--overwrite" || arg == "-y") {
      a.overwrite = true;
    } else if (arg == "--quiet" || arg == "-q") {
      a.quiet = true;
    } else if (arg == "--dump-xml") {
      a.dumpXml = true;
    } else if (arg == "--media-root") {
      if (!value(&v) || v.empty()) return usageError("--media-root needs a folder");
      a.mediaRoots.push_back(v);
    } else if (OptionFlags::take(args, &i, &a.optionFlags, &v)) {
      if (!v.empty()) return usageError(v);
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'");
    } else if (a.input.empty()) {
      a.input = arg;
    } else {
      return usageError("one input file only");
    }
  }
  if (a.input.empty()) return usageError("no input file");
  // The output's extension says what the user asked for, over the format
  // the previous export left in the stored options.
  if (a.format < 0) a.format = formatOfExtension(a.output);
  return runExport(a);
}
