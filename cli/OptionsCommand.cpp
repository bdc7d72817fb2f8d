/*
 * Parses the arguments of "vantrel options", applies the option flags to the stored preferences
 * and prints the result. The loop only collects the flags; they are played on an options panel
 * afterwards, through the callback playAndRender, which shares a PanelRun with runOptionsCommand.
 * When the preferences hold no project types, a text summary takes the panel's place. The text is
 * kept in a string until the save has succeeded, so after a refused flag or a failed save the
 * settings are not printed.
 */
#include "cli/OptionsCommand.h"

#include <cstdio>

#include "model/FcpPreferences.h"
#include "platform/PlatformFolders.h"
#include "platform/PreferencesStore.h"
#include "ProductSettings.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/OptionFlags.h"
#include "share/TListIterator.h"
#include "share/str/CStr.h"

namespace {

// Indexed by the format number, so the order must match the parsing below: 0 aaf, 1 omf, 2 xml.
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
    // Disabled types are skipped before counting, so the numbers run over the enabled ones: with
    // the second of three disabled, the third is listed as 2 and gets the star when the selector
    // is 2.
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
    // The current compression is found by its name, not by its number as the project type is
    // above.
    std::printf("%c %2d  %s\n", c->name == current->name ? '*' : ' ', n, c->name.getString());
  }
}

// The flags clicked on the panel, then the panel as the terminal shows it.
struct PanelRun {
  int format;
  const std::vector<OptionFlags::Request>* requests;
  std::string error;
  // Set to false by the caller first, so a panel that never calls back counts as a failure.
  bool ok;
  // The caller's string; written only when the flags were applied.
  std::string* shown;
};

void playAndRender(FcpOptionsPanel& panel, void* data) {
  PanelRun* run = static_cast<PanelRun*>(data);
  OptionFlags::Target target;
  target.format = run->format;
  run->ok = OptionFlags::apply(panel, target, *run->requests, &run->error);
  // Rendered after the flags are applied and from the same panel, so the text shows their effect.
  if (run->ok) *run->shown = OptionFlags::renderPanel(panel, run->format);
}

}  // namespace

int runOptionsCommand(const std::vector<std::string>& args) {
  int format = -1;
  bool list = false;
  std::vector<OptionFlags::Request> requests;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string error;
    // Help is answered where it is met: a bad option standing before it ends the command with
    // status 2 first.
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
      // take() also returns true for a flag it knows but cannot accept; a text in error tells the
      // two apart.
      if (!error.empty()) return usage(error);
    } else {
      return usage("unknown option '" + arg + "'");
    }
  }

  FcpPreferences prefs(platformResourceFolder().c_str());
  prefs.load(nullptr);
  // Needs the loaded preferences; a negative format means that no --format was given.
  if (format < 0) format = prefs.getFileFormat();
  std::string shown;
  if (prefs.projects().count() == 0) {
    // Without the project types there is no options panel to show or click.
    if (!requests.empty()) {
      return usage("the option flags need the options panel, which needs the project types file "
                   "'FCPProjectTypes.xml' in the resources");
    }
    CStr summary;
    prefs.summaryText(summary, format);
    shown = std::string(kFormatNames[format]) + " options:\n" + summary.getString();
  } else {
    FcpxFileDialog dialog(VANTREL_PRODUCT_NAME, navEventProc, navFilterProc, &prefs);
    PanelRun run{format, &requests, std::string(), false, &shown};
    runOptionsPanel(dialog, playAndRender, &run);
    // Leaves before saveIfDirty below, so one refused flag keeps this command from saving the
    // others. The fixed message covers a run that failed without giving a reason.
    if (!run.ok) return usage(run.error.empty() ? std::string("the options panel could not be shown") : run.error);
  }
  // A project type chosen before may have gone from the file: the list
  // then follows the format's own project type.
  prefs.clearCompressionList();
  // printList walks this list, so it has to be rebuilt for the format before the listing is
  // printed.
  prefs.rebuildCompressionList(format);
  if (prefs.saveIfDirty() != 0) {
    std::fprintf(stderr, "vantrel: the options could not be saved in '%s'\n",
                 PreferencesStore::current().path().c_str());
    return 1;
  }

  std::fputs(shown.c_str(), stdout);
  if (list) printList(prefs, format);
  std::printf("\nStored in %s (deleting the file restores the defaults).\n",
              PreferencesStore::current().path().c_str());
  return 0;
}
