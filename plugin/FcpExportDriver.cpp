#include "plugin/FcpExportDriver.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "effects/FcpEffectTranslator.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpPreferences.h"
#include "model/FcpSequence.h"
#include "model/FcpVersionInfo.h"
#include "model/FcpXmlAccess.h"
#include "platform/host/HostElement.h"
#include "platform/progress/Progress2Bars.h"
#include "plugin/FcpExportAlert.h"
#include "plugin/FcpWriterFactory.h"
#include "plugin/FcpxFileDialog.h"
#include "plugin/HostLayer.h"
#include "ProductSettings.h"
#include "share/DFile.h"
#include "share/FcpxEventLog.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "share/TarnNode.h"
#include "share/str/CStr.h"
#include "model/FcpxXmlDoc.h"
#include "share/TarnXmlDoc.h"
#include "share/TarnXmlScope.h"
#include "writers/FcpAafExport.h"
#include "writers/FcpWritersMediaFactory.h"
#include "share/TextConvert.h"

namespace {

const char* const kSettingsSection = "finalcutvantrel";

bool g_freesTree = true;

// The documents of exports that are left to the process's end.
std::vector<std::unique_ptr<FcpxXmlDoc>>& leftToExit() {
  // Never destroyed, so that what it holds stays reachable to the end.
  static auto* left = new std::vector<std::unique_ptr<FcpxXmlDoc>>();
  return *left;
}

const char* const kProjectTypesFile = "FCPProjectTypes.xml";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The leaf name of the path without its extension.
std::string leafWithoutExtension(DFile& file) {
  DFile copy(file);
  copy.stripExtension("*");
  return copy.leafName(nullptr);
}

// A Desktop file for the copy of the host's XML: "<name>.xml", or
// "<name> <n>.xml" when that name is taken, so that no file is replaced.
// The name is taken by creating the file exclusively, so a file that
// appears meanwhile is never overwritten. False when no name could be had
// (every name taken, or the folder refuses new files).
bool desktopCopyFile(DFile& output, DFile* copy) {
  std::string base = leafWithoutExtension(output);
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? base + ".xml" : base + " " + std::to_string(n) + ".xml";
    DFile candidate(FolderDesktop, "", name.c_str(), PathKindPosix);
    int fd = ::open(candidate.posixPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      *copy = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The media folder of an output: its path without the extension, or, where
// that is the output itself (an output without an extension), the name with
// " Media" added, so that the folder never takes the output's place.
DFile mediaFolderBeside(DFile& output) {
  DFile folder(output);
  folder.stripExtension("*");
  std::string path = folder.posixPath();
  if (path == output.posixPath()) folder.set((path + " Media").c_str(), PathKindPosix);
  return folder;
}

// Takes away the media folder that a failed export made, with the media
// files it wrote into it: the folder is the export's own, so nothing in it
// is anyone else's.
void removeMadeMediaFolder(DFile& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.posixPath(), ec)) {
    if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
  }
  folder.remove();
}

// The Desktop folder for the media when the one beside the output cannot be
// had: named after the output's leaf without its extension (with " Media"
// where that would be the output itself).
DFile desktopMediaFolder(DFile& output) {
  std::string leaf = leafWithoutExtension(output);
  DFile folder(FolderDesktop, "", leaf.c_str(), PathKindPosix);
  if (std::string(folder.posixPath()) == output.posixPath()) {
    folder = DFile(FolderDesktop, "", (leaf + " Media").c_str(), PathKindPosix);
  }
  return folder;
}

// Creates a folder: 0 or the creation's status; made says whether it did
// not exist before (only such a folder is taken away again).
int createMediaFolder(DFile& folder, bool* made) {
  bool existed = folder.isFolder();
  int status = folder.createFolder();
  *made = status == 0 && !existed;
  return status;
}

}  // namespace

void setExportFreesItsTree(bool frees) {
  g_freesTree = frees;
  // The composition file's objects too.
  FcpAafExport::setLeavesObjectsToProcessEnd(!frees);
}

std::string proposedOutputName(const char* elementName, int fileFormat) {
  std::string name = utf8Prefix(elementName, 27);
  while (!name.empty() && isBlank(name.back())) name.pop_back();
  while (!name.empty() && name.back() == '.') name.pop_back();
  size_t lead = 0;
  while (lead < name.size() && isBlank(name[lead])) ++lead;
  name.erase(0, lead);
  if (name.empty()) name = "sequence";
  name += fileFormat == 0 ? ".aaf" : ".omf";
  return name;
}

int xmemlVersionForHost(const char* hostVersion, int settingVersion) {
  int major = hostVersion ? std::atoi(hostVersion) : 0;
  return major <= 4 ? 1 : settingVersion;
}

int32_t runFcpExport(int32_t mode) {
  if (mode == 1 || mode == 3) return 0;
  if (mode != 2) return 5;

  // The model's effects are translated by the effects layer (unless a
  // test has put a factory of its own in place).
  FcpEffectTranslator::installUnlessInstalled();

  FcpExportContext& ctx = FcpExportContext::instance();
  FcpPreferences* prefs = ctx.preferences;
  Progress2Bars* progress = ctx.progress;
  FcpVersionInfo* version = ctx.versionInfo;

  // 1. The error record of this export.
  ctx.record.clear();
  ctx.report.clear();

  // 2. The log header.
  plog(ctx.log, "\n\n------------------------------------------\n");
  plog(ctx.log, ">> %s: %s [%s]\n", ctx.productName, VANTREL_RIGHTS_TEXT, version ? version->versionText() : "");
  plog(ctx.log, ">> FCP%s, %s, %s\n", ctx.hostVersion.getString(), version ? version->osVersion() : "",
       version ? version->qtVersion() : "");
  std::time_t now = std::time(nullptr);
  struct tm local;
  char stamp[64] = "\n";
  if (localtime_r(&now, &local)) asctime_r(&local, stamp);
  plog(ctx.log, ">> %s", stamp);

  // 3. Settings changed since the last load.
  reloadSettingsIfChanged(kSettingsSection, ctx.log);

  // 4. The selected sequence.
  HostElement* element = nullptr;
  if (hostSelectedSequence(&element) != 0) {
    ctx.record.firstError = 120;
  } else {
    // 5. The proposed name (the extension follows in step 9).
    int fileFormat = prefs ? prefs->getFileFormat() : 0;
    std::string outputName = proposedOutputName(hostElementName(element), fileFormat);

    // 6.-8. The save dialog, with the options panel when the project types
    // were read.
    bool panel = prefs && prefs->projects().count() > 0;
    if (!panel) std::printf("** %s: missing '%s'\n", ctx.productName, kProjectTypesFile);
    std::unique_ptr<FcpxFileDialog> dialog(
        new FcpxFileDialog(ctx.productName, panel ? navEventProc : nullptr, panel ? navFilterProc : nullptr));
    dialog->setLabel("Export");
    std::string message = version ? std::string(version->versionText()) + "\r" + VANTREL_RIGHTS_TEXT
                                  : std::string(VANTREL_RIGHTS_TEXT);
    dialog->setMessage(message.c_str());
    dialog->setExtraMessage("");

    // 9.-10. Run it. (There is no cursor to set here.)
    std::unique_ptr<DFile> output(new DFile());
    ctx.outputs.discardAll();
    if (dialog->saveFile(output.get(), outputName.c_str())) {
      // Whether the export's files may replace files of their names.
      ctx.outputs.setReplace(dialog->replacing());
      // 11. Settings changed while the dialog was open.
      reloadSettingsIfChanged(kSettingsSection, ctx.log);
      fileFormat = prefs ? prefs->getFileFormat() : 0;

      // 12. The option word of this export.
      ctx.options = prefs ? prefs->exportOptions(&ctx.sampleRate, &ctx.sampleSize, &ctx.handleFrames, ctx.log) : 0;
      if (prefs) prefs->dump(ctx.log);

      // 13. The media-server choices go to the settings; the password stays
      // in memory and is never logged.
      if (prefs) {
        setSettingEditShareEnable(prefs->getEditShareMedia(fileFormat));
        setSettingEditShareServerHost(prefs->getEditShareServer(fileFormat));
        setSettingEditShareServerUser(prefs->getEditShareUser(fileFormat));
        setSettingEditShareServerPasswd(prefs->getEditSharePasswd(fileFormat));
        prefs->save();
      }

      // 14.-15. The progress window.
      ctx.aborted = 0;
      if (progress) {
        progress->open(ctx.productName, true);
        progress->setTitle(getResourceString(26));
      }

      // 16.-17. The xmeml version to ask for.
      int xmlVersion = xmemlVersionForHost(ctx.hostVersion.getString(), getSettingFcpExportXmlVersion());
      plog(ctx.log, ">> retrieving XML v%d...\n", xmlVersion);
      if (progress) {
        progress->setDetail(getResourceString(36), true);
        progress->setStatus(outputName.c_str(), true);
      }

      // 18. The host's XML, read into a document. A host that has parsed
      // it already hands over the tree its data parses to (without layout);
      // a copy of the XML for the Desktop keeps the layout it came with, so
      // it is made from the data.
      bool keepLayout = (dialog->flags() & FcpxFileDialog::FlagDumpXml) != 0;
      xmlDocPtr parsed = keepLayout ? nullptr : hostRetrieveParsedXml(element, xmlVersion);
      std::unique_ptr<std::string> data;
      if (!parsed) hostRetrieveXml(element, &data, xmlVersion);
      std::unique_ptr<TarnXmlScope> scope(new TarnXmlScope());
      // Otherwise the document is built from the data scrubbed of the
      // control characters the host writes into empty names; its root is
      // the parse. The document takes the data over and lets it go once
      // parsed.
      bool retrieved = parsed || data != nullptr;
      std::unique_ptr<FcpxXmlDoc> doc(parsed ? new FcpxXmlDoc(parsed)
                                      : data ? new FcpxXmlDoc(std::move(*data), keepLayout)
                                             : new FcpxXmlDoc(nullptr, 0));
      data.reset();
      TarnNode* sequenceNode = nullptr;
      DFile madeFolder;  // the media folder this export created

      if (!retrieved) {
        // 19.
        plog(ctx.log, "** XML retrieval failure.\n");
        ctx.record.firstError = 122;
      } else {
        // 20.
        TarnNode* root = doc->root();
        if (!root) {
          plog(ctx.log, "** XML parse failure.\n");
          ctx.record.firstError = 123;
        } else {
          if (dialog->flags() & FcpxFileDialog::FlagDumpXml) {
            // A failed copy does not stop the export.
            DFile copy;
            if (desktopCopyFile(*output, &copy)) {
              plog(ctx.log, ">> dumping XML to '%s'\n", copy.hfsPath());
              doc->save(&copy, true);
              ctx.report.xmlCopy = copy.posixPath();
            } else {
              ctx.report.xmlCopyError = errno;
              plog(ctx.log, "** no Desktop file for the XML copy (%d)\n", errno);
            }
          }
          // The document's own version decides how some of its elements are
          // read (the audio channel counts of version 1).
          CStr versionText;
          ctx.xmlVersion = GetXmlText(root, versionText, "@version") == XmlFound ? versionText.toInt() : 0;
          sequenceNode = root->find("sequence");
          if (!sequenceNode) {
            plog(ctx.log, "** %s tag not found; %s\n", "sequence", "XML failed");
            ctx.record.firstError = 122;
          } else {
            if (progress) {
              progress->setDetail(getResourceString(37), true);
              progress->setStatus(outputName.c_str(), true);
            }
            plog(ctx.log, ">> preprocessing XML...\n");
            PreprocessXml(sequenceNode);
          }
        }
      }

      // 21.
      resetFileInfoCounters();
      plog(ctx.log, ">> parsing...\n");
      if (progress) {
        progress->setDetailF(getResourceString(27), (ctx.options & OptAaf) ? "AAF" : "OMF", true);
        progress->setStatus(outputName.c_str(), true);
      }

      // 22. The edit model (empty when the XML failed).
      std::unique_ptr<FcpSequence> sequence(new FcpSequence(sequenceNode, true, nullptr));
      ctx.report.sequenceTimebase = sequence->timebase();

      // 23. The writer of the file format (AAF 0, OMF 1) is looked up
      // first: a build without it writes nothing at all, not even the event
      // log or the media folder, and records the export as failed.
      const char* formatName = fileFormat == 0 ? "AAF" : "OMF";
      bool writerFormat = fileFormat == 0 || fileFormat == 1;
      FcpWriterRun run = writerFormat && ctx.record.firstError == 0 ? exportWriter(fileFormat) : FcpWriterRun();
      if (ctx.record.firstError != 0) {
        plog(ctx.log, "   ABORTING (ferr=%d)\n", ctx.record.firstError);
      } else if (writerFormat && !run) {
        plog(ctx.log, "** %s writer not available; nothing written\n", formatName);
        ctx.record.firstError = 114;
      } else {
        // The event log: the output's name with ".html".
        if (ctx.eventLog) {
          DFile page(*output);
          page.replaceExtension(".html");
          ctx.eventLog->init(page, sequence->name());
          ctx.eventLog->setMacroFile(*output);
          ctx.eventLog->setOutputs(&ctx.outputs);
        }
        if (progress) progress->setStageProgress(1, 100.0f);

        // The media folder: the output's path without its extension.
        ctx.mediaFolder = mediaFolderBeside(*output);
        if (prefs && (prefs->getVideoMedia(fileFormat, true) != 0 || prefs->getAudioMedia(fileFormat, true) != 0)) {
          bool made = false;
          int status = createMediaFolder(ctx.mediaFolder, &made);
          if (status != 0 || !ctx.mediaFolder.isWritable()) {
            plog(ctx.log, "** move output folder to Desktop (%d)\n", status);
            ctx.mediaFolder = desktopMediaFolder(*output);
            createMediaFolder(ctx.mediaFolder, &made);
          }
          if (made) madeFolder = ctx.mediaFolder;
        }

        if (writerFormat) {
          plog(ctx.log, ">> %s exporting...\n", formatName);
          if (fileFormat == 0 && prefs && prefs->getEffectMode(0) == 3) {
            setSettingAafLegacyDataDefs(true);
            setSettingDvCompressionType(1);
          }
          // New media files are written by this build's media writers
          // (unless a test has put its own in force).
          FcpMediaWriterFactory::setOwn(&FcpWritersMediaFactory::instance());
          ctx.commitsAtEnd = true;
          run(&ctx, output.get(), sequence.get(), ctx.options);
          ctx.commitsAtEnd = false;
        } else if (fileFormat == 2) {
          plog(ctx.log, ">> XML exporting...\n");
          plog(ctx.log, "NOT IMPLEMENTED...\n");
        }

        if (ctx.eventLog) {
          ctx.eventLog->write();
          ctx.eventLog->clear();
        }
      }
      // The event log joins the writer's files: renamed over its name when
      // the export succeeded, else removed, with a media folder that this
      // export made and the media it wrote there.
      if (!ctx.settleOutputs() && !madeFolder.isEmpty()) removeMadeMediaFolder(madeFolder);

      // 24. The model and the document go (the model first: it points into
      // the document), the document unless it is left to the process's end.
      plog(ctx.log, ">> cleanup...\n");
      // (The model's release is part of the export: its nodes give back
      // what they hold of the export context, whose flush tells what was
      // not.)
      sequence.reset();
      if (g_freesTree) {
        doc.reset();
      } else {
        leftToExit().push_back(std::move(doc));
      }
      scope.reset();
    }
    // 25. The dialog and the output file go when they leave this block.
  }

  // 26.-29.
  plog(ctx.log, ">> %s. %d 0x%08x\n\n", ctx.aborted ? "aborted" : "done", ctx.record.firstError, ctx.record.warnings);
  if (progress) progress->close();
  showExportResult(&ctx.record);
  ctx.flush();
  return 0;
}
