/*
 * Prepares a movie's frames for the export's compression before the inherited reader delivers
 * them. open lets OpQTVideoRead open the original, then either relabels its frames for the bypass
 * or calls convert. convert exports the footage's stretch to a temporary movie, points path at it
 * and runs the base open again, so the inherited execute reads either movie in the same way. Its
 * steps share one err value: the first failure skips the later steps and leads to a common
 * clean-up. The temporary movie has to stay until reading is over, so it is removed in close, in
 * the destructor or on failure.
 */
#include "media/OpQTVideoConvert.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "media/ExportSettingsInfo.h"
#include "media/OpStatus.h"
#include "model/FcpExportContext.h"
#include "model/OpJob.h"
#include "platform/PartFile.h"
#include "platform/media/QtAtomContainer.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtCodecNames.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMedia.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtMovieExporter.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"

namespace {

// Export results that convert tells apart: a cancel sets OpStatusExportCancelled, while a missing
// codec changes only the log line and sets OpStatusCodec like other failures.
constexpr int32_t kCancelled = -128;
constexpr int32_t kMissingCodec = -50;

// Shared by all converters of the process, not kept per object.
OpQTVideoConvert::TemporaryMovieHook gHook = nullptr;

std::string code(uint32_t c) {
  char text[5];
  // Returned as a std::string because the text lives in a local array that ends with this call.
  return qtFourCCText(c, text);
}

bool oneOf(uint32_t c, std::initializer_list<const char*> codes) {
  for (const char* s : codes) {
    // Packs the first character into the top byte, so "dvc " becomes 0x64766320. The casts through
    // uint8_t stop a negative char from spreading its sign over the higher bytes. Each string must
    // have at least four characters.
    if (c == (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
              static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
              static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]))) {
      return true;
    }
  }
  return false;
}

std::string codecName(uint32_t c) {
  std::string name;
  qtCodecName(c, &name);
  return name;
}

// The temporary movie's name: the media's leaf (after the last ":" or
// "/"), its extension ".mov".
std::string temporaryLeaf(const std::string& path) {
  // Examples: "Disk:clips/shot.01.mxf" gives "shot.01.mov", as only the last extension goes;
  // ".clip" gives ".clip.mov", as a leading dot does not count as an extension; a path ending in
  // "/" gives "media.mov".
  size_t cut = path.find_last_of(":/");
  std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
  size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0) leaf.erase(dot);
  if (leaf.empty()) leaf = "media";
  return leaf + ".mov";
}

}  // namespace

bool isCodecCompatible(uint32_t sourceCodec, uint32_t targetCodec) {
  // Has to stand before the equality test, which would otherwise accept 'AVDJ' for 'AVDJ'.
  if (targetCodec == fourCharCode("AVDJ")) return false;
  if (sourceCodec == targetCodec) return true;
  if (targetCodec == fourCharCode("AVdv")) return oneOf(sourceCodec, {"dvc ", "dvcp", "dvpp", "dv5n", "dv5p"});
  if (targetCodec == fourCharCode("AVmp")) return oneOf(sourceCodec, {"mx3n", "mx4n", "mx5n", "mx3p", "mx4p", "mx5p"});
  return false;
}

int16_t movieExportProgressProc(const QtMovie*, int16_t message, int16_t, int32_t percentDone, void* reference) {
  // reference is the address of a variable holding the callback, not the callback itself, so it is
  // dereferenced once. A null in either place answers 0, which lets the export go on.
  int16_t (*callback)(int32_t) = reference ? *static_cast<int16_t (**)(int32_t)>(reference) : nullptr;
  if (!callback) return 0;
  switch (message) {
    case qtMovieProgressOpen:
      return callback(0);
    case qtMovieProgressUpdatePercent:
      // percentDone is 16.16 fixed point with 65536 for the whole. Half done, 32768, gives
      // (3276800 + 32768) / 65536 = 50 after rounding.
      return callback(static_cast<int32_t>((static_cast<int64_t>(percentDone) * 100 + 32768) / 65536));
    case qtMovieProgressClose:
      return callback(100);
    default:
      return 0;
  }
}

OpQTVideoConvert::TemporaryMovieHook OpQTVideoConvert::setTemporaryMovieHook(TemporaryMovieHook hook) {
  // The previous hook is returned so that a caller can put it back afterwards.
  TemporaryMovieHook previous = gHook;
  gHook = hook;
  return previous;
}

OpQTVideoConvert::OpQTVideoConvert(OpJob* job, MovieSource* scratch, FILE* logStream)
    : OpQTVideoRead(job, scratch, logStream) {
  if (!job) return;
  projectName = job->projectName ? job->projectName : "";
  compressionName = job->compressionName ? job->compressionName : "";
  compressionCodec = job->compressionCodec;
  projectHeight = job->projectHeight;
  projectWidth = job->projectWidth;
  progress = job->progress;
}

// Defined here, where PartFile and QtMovieExporter are complete types, as the unique_ptr members
// need for deletion.
OpQTVideoConvert::~OpQTVideoConvert() { removeTemporaryMovie(); }

void OpQTVideoConvert::removeTemporaryMovie() {
  // Makes repeated calls harmless: close, the destructor and a failed convert may all come here
  // for the same object.
  if (!temporaryMovie) return;
  // The hook runs before discard, while the file still exists to be copied.
  if (gHook && !temporaryMovie->path().empty()) gHook(temporaryMovie->path().c_str());
  temporaryMovie->discard();
  temporaryMovie.reset();
}

bool OpQTVideoConvert::bypassFits(uint32_t c) const {
  // DV of another data rate or raster than the compression's would be
  // written under the compression's descriptor: it is made anew instead.
  if (compressionCodec != fourCharCode("AVdv")) return true;
  bool dv50 = oneOf(c, {"dv5n", "dv5p"});
  // The data rate is judged by the compression's name: 'dv5n' needs a name containing "DV50", and
  // the other DV codecs need one without it.
  if (dv50 != (compressionName.find("DV50") != std::string::npos)) return false;
  int32_t height = source.imageDescription.height();
  // A height that is unknown on either side does not prevent the bypass; 576 lines against a
  // project height of 480 do.
  return projectHeight <= 0 || height <= 0 || height == projectHeight;
}

bool OpQTVideoConvert::open(OpStack* stack) {
  if (!OpQTVideoRead::open(stack)) return false;
  name = "QTVideoConvert";
  uint32_t sourceCodec = source.imageDescription.codec();
  // Both tests are needed: the codec alone can match while the DV data rate or height does not.
  if (isCodecCompatible(sourceCodec, compressionCodec) && bypassFits(sourceCodec)) {
    bypass = 1;
    plog(log, "** bypassing conversion %s -> ", code(sourceCodec).c_str());
    plog(log, "%s\n", code(compressionCodec).c_str());
    // The writers see the frames as the compression's.
    qtPutBe32(source.imageDescription.bytes + 4, compressionCodec);
    publish(stack);
    return true;
  }
  return convert(stack);
}

bool OpQTVideoConvert::convert(OpStack* stack) {
  uint32_t sourceCodec = source.imageDescription.codec();
  int32_t err = QtMovieExporter::open(qtFourCC("spit"), qtFourCC("MooV"), qtFourCC("appl"), &exporter);
  if (err == 0) {
    Handle settings = chooseExportSettings(projectName.c_str(), compressionName.c_str(), compressionCodec,
                                           getSettingRgbColorSpaceEnable(), log);
    // A missing preset is logged but leaves err at 0, so the export still runs, only without
    // settings from here.
    if (!settings.valid()) {
      plog(log, "** no export setting '%s' '%s'\n", projectName.c_str(), compressionName.c_str());
    } else {
      uint32_t dest = 0;
      std::string destName;
      getSettingsCodec(settings, &dest, &destName);
      plog(log, "++ codecs: src=%s  ", codecName(sourceCodec).c_str());
      plog(log, "compr=%s  ", codecName(compressionCodec).c_str());
      plog(log, "dest=%s\n", destName.c_str());
      // The size is changed in the settings' bytes, so this must come before the container is
      // built from them.
      if (getSettingVideoScaleEnable() && setSettingsSize(&settings, projectWidth, projectHeight) == 0) {
        plog(log, "   new mov sz %dx%d\n", projectWidth, projectHeight);
      }
      QtAtomContainer container;
      if (QtAtomContainer::fromBytes(settings.bytes(), settings.size(), &container) == 0) {
        exporter->setSettingsFromAtomContainer(container);
      }
    }
    settings.dispose();
    if (getSettingQtExportMovieDialogEnable()) {
      // There is no settings dialog here: the preset stands.
      plog(log, "   movie export dialog not available; using the preset\n");
    }
  }

  // The temporary movie: made exclusively under a name nothing else holds.
  std::string temporaryPath;
  if (err == 0) {
    // The configured media folder is used only if it is set and really is a folder; otherwise the
    // temporary folder serves.
    DFile folder = FcpExportContext::instance().mediaFolder;
    if (folder.isEmpty() || !folder.isFolder()) folder = DFile(FolderTemp);
    std::string where = folder.posixPath();
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    std::string target = where + "/" + temporaryLeaf(path);
    temporaryMovie.reset(new PartFile(target));
    int made = temporaryMovie->open();
    if (made != 0) {
      // The errno value becomes a negative code, which the failure branch below logs and may store
      // in the 16-bit source.lastError.
      err = made == ENOSPC ? -34 : made == EACCES || made == EPERM ? -5000 : -36;
      plog(log, "** failed to get dataref %d\n", err);
      // With no file made there is nothing for removeTemporaryMovie to discard or show to the
      // hook.
      temporaryMovie.reset();
    } else {
      // Taken from the PartFile and not from target, because the file's own name may differ from
      // the one asked for.
      temporaryPath = temporaryMovie->path();
    }
  }

  if (err == 0) {
    // One frame of the source in the movie's time scale, exactly; a still
    // lasts frames of the job's rate.
    const QtMedia* media = source.media;
    double movieScale = source.movie ? source.movie->timeScale() : 0;
    double frame = 0.0;
    if (source.singleSample && opRate[0] && opRate[1]) {
      frame = movieScale * opRate[1] / opRate[0];
      exporter->setFrameRate(opRate[0], opRate[1]);
    } else if (media && media->timeScale()) {
      // Kept as a double: a duration of 1001 in a media scale of 30000 is 1001 * 600 / 30000 =
      // 20.02 units of a 600 movie scale. Rounded to 20, the start would be off by 2 units after
      // 100 frames.
      frame = static_cast<double>(source.sampleDuration) * movieScale / media->timeScale();
    }
    if (!(frame > 0.0)) frame = source.trackSampleDuration;
    // frameIndex and sampleCount come from the base open, which has already applied the handle
    // offset and the job's frame count when the job has handles.
    double start = source.frameIndex * frame;
    double duration = source.sampleCount * frame;
    char from[5], to[5];
    plog(log, "++ qt convert fmt[%s](%s) %dx%d %d[%d] [%d] '%s'\n", qtFourCCText(sourceCodec, from),
         qtFourCCText(compressionCodec, to), projectWidth, projectHeight, source.frameIndex, source.sampleCount,
         source.trackSampleDuration, temporaryPath.c_str());
    // Passes the address of the member, as movieExportProgressProc expects, so this object must
    // outlive the export.
    if (progress) exporter->setProgressProc(movieExportProgressProc, &progress);
    err = exporter->exportTrackRange(*source.movie, source.track, start, duration, temporaryMovie->fd());
    // Repeated frames do not fail the export; they only mark the result as padded.
    if (exporter->framesRepeated() > 0) {
      plog(log, "** MovieExport repeated %d frames it could not read\n", wholeInt(exporter->framesRepeated()));
      status |= OpStatusPadded;
    }
    if (err != 0 && !exporter->failureText().empty()) plog(log, "   %s\n", exporter->failureText().c_str());
  }

  if (err == 0) {
    closeMovieSource(&source);
    // The temporary movie holds the footage from its first frame.
    sourceStartFrame = startFrame;
    path = temporaryPath;
    if (OpQTVideoRead::open(stack)) return true;
    // The base open can also return false without an error code, for a movie without pictures; err
    // still has to be non-zero for the log.
    err = source.lastError ? static_cast<int32_t>(source.lastError) : static_cast<int32_t>(qtBadMovie);
    status |= OpStatusCodec;
  } else if (err == kCancelled) {
    closeMovieSource(&source);
    plog(log, "** MovieExport user abort %d\n", err);
    status |= OpStatusExportCancelled;
  } else {
    plog(log, err == kMissingCodec ? "** MovieExport missing codec (%d)\n" : "** MovieExport fatal %d\n", err);
    status |= OpStatusCodec;
    // An earlier error code is kept, as it is closer to the cause.
    if (source.lastError == 0) source.lastError = static_cast<int16_t>(err);
  }
  plog(log, "** unexpected err %d\n", err);
  // Source and exporter are let go before the temporary movie is discarded, and publish comes last
  // so that the chain sees the final lastError.
  closeMovieSource(&source);
  exporter.reset();
  removeTemporaryMovie();
  publish(stack);
  return false;
}

bool OpQTVideoConvert::close(OpStack* stack) {
  // The base closes the movie first, so the temporary file is no longer being read when it is
  // removed.
  bool result = OpQTVideoRead::close(stack);
  exporter.reset();
  removeTemporaryMovie();
  return result;
}
