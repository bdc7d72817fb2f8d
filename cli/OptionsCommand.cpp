#include "cli/OptionsCommand.h"

#include <cstdio>

#include "model/FcpPreferences.h"
#include "platform/PlatformFolders.h"
#include "platform/PreferencesStore.h"
#include "plugin/OptionFlags.h"
#include "share/TListIterator.h"
#include "share/str/CStr.h"

namespace {

const char* const kFormatNames[] = {"AAF", "OMF", "XML"};

const char kOptionsUsage[] = "usage: vantrel options [--format aaf|omf|xml] [--list] [option flags]\n";

int usage(const std::string& message) {
  std::fprintf(stderr, "vantrel: %s\n", message.c_str());
  std::fputs(kOptionsUsage, stderr);
  return 2;
}

void printList(FcpPreferences& prefs, int format) {
  std::printf("\nProject types (--project):\n");
  int chosen = prefs.getProjectSelector(format);
  int n = 0;
  TListIterator<FcpProjectInfo> it(prefs.projects());
  for (FcpProjectInfo* p = it.getFirst(); p; p = it.getNext()) {
    if (!p->enabled) continue;
    ++n;
    std::printf("%c %2d  %s\n", n == chosen ? '*' : ' ', n, p->name.getString());
  }
  const FcpProjectInfo* project = prefs.projectInfo(format);
  std::printf("\nCompressions of '%s' (--compression):\n", project->name.getString());
  const FcpCompressionInfo* current = prefs.compressionInfo(format);
  n = 0;
  TListIterator<FcpCompressionInfo> ci(prefs.compressions());
  for (FcpCompressionInfo* c = ci.getFirst(); c; c = ci.getNext()) {
    ++n;
    std::printf("%c %2d  %s\n", c->name == current->name ? '*' : ' ', n, c->name.getString());
  }
}

}  // namespace

int runOptionsCommand(const std::vector<std::string>& args) {
  int format = -1;
  bool list = false;
  std::vector<OptionFlags::Request> requests;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string error;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kOptionsUsage, stdout);
      std::fputs("\nShows the stored export options of a format (the current export format\n"
                 "without --format) and changes them with the option flags; --list also\n"
                 "shows the project types and compressions.\n\n",
                 stdout);
      std::fputs(OptionFlags::helpText().c_str(), stdout);
      return 0;
    }
    if (arg == "--format") {
      if (i + 1 >= args.size()) return usage("--format needs aaf, omf or xml");
      const std::string& v = args[++i];
      if (v == "aaf") format = 0;
      else if (v == "omf") format = 1;
      else if (v == "xml") format = 2;
      else return usage("unknown format '" + v + "'");
    } else if (arg == "--list") {
      list = true;
    } else if (OptionFlags::take(args, &i, &requests, &error)) {
      if (!error.empty()) return usage(error);
    } else {
      return usage("unknown option '" + arg + "'");
    }
  }

  FcpPreferences prefs(platformResourceFolder().c_str());
  prefs.load(nullptr);
  if (format < 0) format = prefs.getFileFormat();
  std::string error;
  if (!OptionFlags::apply(prefs, format, requests, &error)) return usage(error);
  // A project type chosen before may have gone from the file: the list
  // then follows the format's own project type.
  prefs.clearCompressionList();
  prefs.rebuildCompressionList(format);
  if (prefs.saveIfDirty() != 0) {
    std::fprintf(stderr, "vantrel: the options could not be saved in '%s'\n",
                 PreferencesStore::current().path().c_str());
    return 1;
  }

  CStr summary;
  prefs.summaryText(summary, format);
  std::printf("%s options:\n%s", kFormatNames[format], summary.getString());
  if (list) printList(prefs, format);
  std::printf("\nStored in %s (deleting the file restores the defaults).\n",
              PreferencesStore::current().path().c_str());
  return 0;
}
