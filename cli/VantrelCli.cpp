/*
 * Turns the command line into one command and its exit status. Version and help are answered here,
 * "options" is handed the whole argument list, and the arguments of "export" are gathered in an
 * ExportArgs for runExportCommand. Parsing runs to its end before the export starts, so a usage
 * error found here returns 2 with nothing exported. The option flags are not interpreted here:
 * OptionFlags::take collects them as requests that travel with the other arguments.
 */
#include "cli/VantrelCli.h"

#include <cctype>
#include <cstdio>

#include "ProductSettings.h"
#include "cli/ExportCommand.h"
#include "cli/OptionsCommand.h"
#include "platform/progress/ProgressInterrupt.h"
#include "plugin/FcpExportDriver.h"
#include "plugin/OptionFlags.h"

namespace {

// Printed by "export --help" only; usage errors print kUsage below. The export lines stand in both
// texts and have to be changed together.
const char kExportUsage[] =
    "usage: vantrel export INPUT.xml [-o OUTPUT] [--format aaf|omf|xml] [--sequence NAME]\n"
    "                      [--overwrite] [--quiet] [--verbose] [--defaults] [--dump-xml]\n"
    "                      [--host-version V] [--media-root DIR]...\n"
    "                      [option flags]\n";
const char kUsage[] =
    "usage: vantrel export INPUT.xml [-o OUTPUT] [--format aaf|omf|xml] [--sequence NAME]\n"
    "                      [--overwrite] [--quiet] [--verbose] [--defaults] [--dump-xml]\n"
    "                      [--host-version V] [--media-root DIR]...\n"
    "                      [option flags]\n"
    "       vantrel options [--format aaf|omf|xml] [--list] [option flags]\n"
    "       vantrel --help | --version\n";

// Printed between a usage text and OptionFlags::helpText(), for the general help and for "export
// --help" alike; the blank lines at its ends separate the three.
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
    "  --overwrite        replace an existing output file and its event log\n"
    "  --quiet            no progress display\n"
    "  -v, --verbose      also the XML parser's own messages\n"
    "  --defaults         this export with the default options: the stored ones\n"
    "                     are neither used nor changed\n"
    "  --dump-xml         also write the sequence's XML to the Desktop\n"
    "  --host-version V   the host version the export answers to (default 7.0)\n"
    "  --media-root DIR   a folder to look for media files in when the path the\n"
    "                     XML gives does not exist here (repeatable; the setting\n"
    "                     \"mediasearchpaths\" may list more)\n"
    "\n"
    "Exit status: 0 done (warnings are printed), 1 an error, 2 bad usage,\n"
    "130 cancelled (Ctrl-C, SIGTERM or SIGHUP; a second one stops at once).\n"
    "A failed or cancelled export leaves the files it would have replaced as\n"
    "they were and no new file.\n"
    "\n"
    "The export options are kept per format and reused by the next export.\n"
    "\"vantrel options\" shows them (and changes them with the flags below);\n"
    "the option flags of \"vantrel export\" change them for this export and,\n"
    "when it succeeds, after it. Each flag sets an option of the export's\n"
    "format; NAME=VALUE may be written as --flag=VALUE. The flags are\n"
    "clicks on the options panel, made in the panel's order whatever their\n"
    "order here; a flag whose setting the other choices leave disabled is\n"
    "refused with the choice that disables it (\"vantrel options\" shows which\n"
    "settings are disabled).\n"
    "\n";

// 0 for a name ending in ".aaf", 1 for ".omf" (any case), else -1.
int formatOfExtension(const std::string& name) {
  // The dot must be fourth from the end: "Cut.AAF" has it at index 3 and gives 0, and a bare
  // ".omf" is just long enough and gives 1. An ".xml" ending gives -1 like any other, so it does
  // not choose that format.
  if (name.size() < 4 || name[name.size() - 4] != '.') return -1;
  std::string ext;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which the bytes of a non-ASCII name can be where char is signed.
  for (size_t i = name.size() - 3; i < name.size(); ++i)
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  if (ext == "aaf") return 0;
  if (ext == "omf") return 1;
  return -1;
}

// An empty message prints the usage alone, as for a call without arguments. The result is the exit
// status, so callers return it directly.
int usageError(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "vantrel: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// args does not hold the program's name: args[0] is the command, and its own arguments start at
// index 1.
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
  // Help is looked for in all the arguments before any is parsed, so it wins over a mistake
  // standing earlier: "export --bogus -h" prints the help and returns 0. A flag's value that reads
  // "-h" counts as well.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kExportUsage, stdout);
      std::fputs(kHelp, stdout);
      std::fputs(OptionFlags::helpText().c_str(), stdout);
      return 0;
    }
  }
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the flag's value and moves i onto it, so the loop's own step goes
    // on behind it. arg was bound before the move and still names the flag in messages. Returns
    // false, with out untouched, when the flag comes last. The value is taken as it stands, even
    // when it starts with a dash.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    // Must be empty for each new argument: take() below reports its error in it, and a text left
    // from an earlier value would read as a failure.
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
      // An empty name is accepted and amounts to leaving the flag out, since sequence is empty by
      // default.
      if (!value(&a.sequence)) return usageError("--sequence needs a name");
    } else if (arg == "--host-version") {
      if (!value(&a.hostVersion) || a.hostVersion.empty()) return usageError("--host-version needs a version");
    } else if (arg == "--overwrite" || arg == "-y") {
      a.overwrite = true;
    } else if (arg == "--quiet" || arg == "-q") {
      a.quiet = true;
    } else if (arg == "--verbose" || arg == "-v") {
      a.verbose = true;
    } else if (arg == "--defaults") {
      a.defaults = true;
    } else if (arg == "--dump-xml") {
      a.dumpXml = true;
    } else if (arg == "--media-root") {
      if (!value(&v) || v.empty()) return usageError("--media-root needs a folder");
      // Repeated folders add up in the order given, whereas a repeated -o or --format keeps the
      // last value.
      a.mediaRoots.push_back(v);
    } else if (OptionFlags::take(args, &i, &a.optionFlags, &v)) {
      if (!v.empty()) return usageError(v);
    } else if (!arg.empty() && arg[0] == '-') {
      // Tested after the known flags and before the input file, so a file whose name starts with a
      // dash has to be given with a path, as in "./-cut.xml".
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
  // Set anew for each export, so a choice made by an earlier call in the same process does not
  // linger. With processEndsAfter true, as main sets it, this passes false; the default options
  // pass true.
  setExportFreesItsTree(!options.processEndsAfter);
  // a.format can still be -1 here, when neither --format nor the output's ending gave one.
  return runExportCommand(a);
}
