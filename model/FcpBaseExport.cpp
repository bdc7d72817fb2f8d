/*
 * Drives an export from start to end, while the format-specific calls have defaults here that
 * write nothing. ExportSequence sends the sequence through numbered phases in a fixed order and
 * hands it the writer each time. Errors and cancels are kept in the export context, and
 * FinishExport reads them there to discard the output files or put them in place, so it belongs
 * after ExportSequence. The remaining methods are helpers for media file names, sample byte order,
 * mob identities and progress.
 */
#include "model/FcpBaseExport.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "model/FcpSequence.h"
#include "model/ExportOptionWord.h"
#include "platform/MacErrors.h"
#include "platform/PartFile.h"
#include "platform/progress/Progress2Bars.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "share/TarnMobID.h"
#include "share/TextConvert.h"

// Without a sequence the timebase is 0, which FinishExport would then compare with the project's
// edit rate.
FcpBaseExport::FcpBaseExport(FcpExportContext* ctx, FcpSequence* sequence, uint32_t opts)
    : FcpRoot("BASE_EXPORT"), context(ctx), options(opts), sequenceTimebase(sequence ? sequence->timebase() : 0) {
  writer = this;
}

FcpBaseExport::~FcpBaseExport() = default;

int32_t FcpBaseExport::AdjustEffectScale(FcpBaseEffect*) { return 0; }
bool FcpBaseExport::IsBigEndianAudio() { return false; }
bool FcpBaseExport::IsAaf() { return false; }
bool FcpBaseExport::IsOmf() { return false; }
bool FcpBaseExport::IsMxf() { return false; }
const char* FcpBaseExport::GetFormatName() { return "?"; }
int32_t FcpBaseExport::GetOmfRevision() { return -1; }

// This default and the ones after it that return 0 leave their output arguments untouched, so a
// handle holds whatever the caller put there before the call.
int32_t FcpBaseExport::CreateMasterMob(const char*, const char*, uintptr_t*, bool) { return 0; }
int32_t FcpBaseExport::AddCommentMarker(uintptr_t, uint32_t, Rational, const char*, int64_t, uint32_t, uint32_t) {
  return 0;
}
int32_t FcpBaseExport::CreateCompositionMob(const char*, uintptr_t*, bool, int32_t, int64_t) { return 0; }
int32_t FcpBaseExport::CreateTapeMob(int32_t, const char*, const char*, const char*, uintptr_t*) { return 0; }
int32_t FcpBaseExport::CreateFileMob(uint32_t, const char*, Rational, FcpFileInfo*, const char*, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::CreateSequence(uint32_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::CreateFiller(uint32_t, int64_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::CreateScopeReference(uint32_t, uint32_t, uint32_t, int64_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::CreateNestedScope(uintptr_t*, const char*, int64_t, uint32_t) { return 0; }
int32_t FcpBaseExport::CreateTransition(uint32_t, int64_t, int64_t, uintptr_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::LookupDataDef(const char*, uintptr_t*) { return 0; }
int32_t FcpBaseExport::AppendTimelineSlot(uintptr_t, Rational, uintptr_t, int64_t, uint32_t, uint32_t, uint32_t,
                                          uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::AddMasterMobSlot(uintptr_t, uint32_t, Rational, uint32_t, uint32_t, const char*, int64_t,
                                        uintptr_t, Rational) {
  return 0;
}
int32_t FcpBaseExport::SetMediaLocator(uintptr_t, const char*) { return 0; }
int32_t FcpBaseExport::CreateSourceClip(uint32_t, int64_t, const FcpSourceRef*, uintptr_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::CreateSourceClipFromRef(uint32_t, int64_t, const FcpSourceRef*, uintptr_t, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::CloneSourceClip(uintptr_t, int64_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::AppendComponent(uintptr_t, uintptr_t) { return 0; }
int32_t FcpBaseExport::SetPhysicalTrackNumber(uintptr_t, uint32_t) { return 0; }
int32_t FcpBaseExport::NameSlot(uintptr_t, uint32_t, uint32_t) { return 0; }
int32_t FcpBaseExport::AddTimecodeSlot(uintptr_t, Rational, uint32_t*, uint32_t, bool, uint16_t, int64_t, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::AppendCompositionSlot(uintptr_t, Rational, uintptr_t, int64_t, uint32_t, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::HasSlot(uintptr_t, uint32_t, bool*) { return 0; }
int32_t FcpBaseExport::CreatePulldownSourceClip(uintptr_t, uintptr_t, uint32_t, int64_t, const FcpSourceRef*,
                                                Rational, int64_t, uint32_t, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::AppendNestedScopeSegment(uintptr_t, uintptr_t) { return 0; }
int32_t FcpBaseExport::CreateOperationGroup(int64_t, const char*, uint32_t, uintptr_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::LookupOperationDef(const char*, const char*, const char*, bool, uint32_t, int32_t*, uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::AddOperationInput(uintptr_t, uintptr_t, int32_t) { return 0; }
int32_t FcpBaseExport::CreateVaryingValue(uintptr_t, uintptr_t, int32_t, int32_t, int64_t, int32_t, uintptr_t,
                                          uintptr_t*) {
  return 0;
}
int32_t FcpBaseExport::AddControlPoint(uintptr_t, int32_t, int32_t, int32_t, const void*, uintptr_t) { return 0; }
int32_t FcpBaseExport::CreateConstantValue(uintptr_t, const FcpValueRecord*, int32_t, int32_t, double) { return 0; }
int32_t FcpBaseExport::WrapInSubmaster(uintptr_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::LookupSlot(uintptr_t, uint32_t, uintptr_t*) { return 0; }
int32_t FcpBaseExport::AddAttribute(uintptr_t, const char*, const char*) { return 0; }
int32_t FcpBaseExport::ReplacePlaceholderSegment(uintptr_t, uintptr_t, int32_t, uintptr_t, uintptr_t*, FcpPlugin*) {
  return 0;
}
int32_t FcpBaseExport::SetClipCommentInfo(uintptr_t, const char*, int32_t, const int32_t*) { return 0; }
int32_t FcpBaseExport::SetInt32ArrayProperty(uintptr_t, uint32_t, const int32_t*) { return 0; }
int32_t FcpBaseExport::SetCompositionStartEnd(uintptr_t, int64_t, int64_t) { return 0; }
int32_t FcpBaseExport::SetClipComment(uintptr_t, const char*) { return 0; }
int32_t FcpBaseExport::SetPrivateEffectId(uintptr_t, uint32_t, const char*) { return 0; }
int32_t FcpBaseExport::SetCompositionRaster(uintptr_t, int32_t, int32_t, int32_t, int32_t, bool) { return 0; }
int32_t FcpBaseExport::SetStartEndAttributes(uintptr_t, int64_t, int64_t) { return 0; }
void FcpBaseExport::DumpNestedScope(int32_t, uintptr_t, uintptr_t) {}

int32_t FcpBaseExport::GetErrorText(int32_t, char*, int16_t) { return 0; }
int32_t FcpBaseExport::GetRefCount(uintptr_t) { return 0; }
void FcpBaseExport::ReleaseObject(uintptr_t*) {}
// Unlike its neighbours this default answers -1, so it can be told apart from a reference count of
// 0.
int32_t FcpBaseExport::RetainObject(uintptr_t) { return -1; }

int32_t FcpBaseExport::OpenAudioMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, uint32_t, int32_t, int32_t, int32_t,
                                      int32_t, uint32_t) {
  return 0;
}
int32_t FcpBaseExport::WriteAudioSamples(uintptr_t, uint32_t, FcpMediaBlock*) { return 0; }
int32_t FcpBaseExport::WriteMediaData(uintptr_t, uint32_t, uintptr_t, FcpMediaBlock**) { return 0; }
int32_t FcpBaseExport::CloseAudioMedia() { return 0; }
int32_t FcpBaseExport::OpenVideoMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, int32_t, int32_t,
                                      const FcpVideoSourceDesc*) {
  return 0;
}
int32_t FcpBaseExport::WriteVideoSamples(uintptr_t, uint32_t, FcpMediaBlock*) { return 0; }
int32_t FcpBaseExport::WriteVideoMediaData(uintptr_t, uint32_t, uintptr_t, FcpMediaBlock**) { return 0; }
int32_t FcpBaseExport::CloseVideoMedia() { return 0; }
int32_t FcpBaseExport::SyncMedia(FcpBaseExport*) { return 0; }

int32_t FcpBaseExport::GetCDCIDescriptorSettings(uintptr_t, FcpCdciSettings*) { return 0; }
int32_t FcpBaseExport::SetCDCIDescriptorSettings(uintptr_t, const FcpCdciSettings*) { return 0; }
int32_t FcpBaseExport::SetAudioSummary(uintptr_t, const void*, int32_t) { return 0; }
int32_t FcpBaseExport::GetMobID(uintptr_t, TarnMobID*, TarnMobID*) { return 0; }
int32_t FcpBaseExport::SetMobID(uintptr_t, const TarnMobID*, const TarnMobID*) { return 0; }

namespace {

// The OMF size limit: an estimate of this many bytes or more stops an OMF
// export.
const int64_t kOmfSizeLimit = 0x7FF00000;

}  // namespace

// Returns the status of the last phase that ran before the release, or 121 when the size estimate
// stops the export. A cancel does not show in that value, only in the context's aborted field.
int32_t FcpBaseExport::ExportSequence(FcpExportContext* ctx, DFile*, FcpSequence* sequence) {
  FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
  Progress2Bars* progress = c.progress;
  int32_t status = 0;
  bool releaseRan = false;

  // Each phase overwrites status, so an earlier phase's code is lost unless the walk stops there;
  // what ends the walk is firstError in the context. With no sequence the phases do nothing and
  // status stays 0.
  auto phase = [&](int n) {
    if (phaseObserver) phaseObserver(n);
    if (sequence) status = sequence->exportPhase(this, n, nullptr, 0.0);
    if (n == 12) releaseRan = true;
  };
  auto stage = [&](float percent) {
    if (progress) progress->setStageProgress(2, percent);
  };
  // Without a progress window an interrupt is a cancel all the same.
  auto cancelled = [&]() {
    // The answer is stored in the context as well as returned, because FinishExport looks at
    // aborted there.
    c.aborted = c.cancelRequested() ? 1 : 0;
    return c.aborted != 0;
  };
  auto detail = [&](int id) {
    if (progress) progress->setDetailF(getResourceString(id), GetFormatName(), true);
  };
  bool media = (options & (OptVideoMedia | OptAudioMedia)) != 0;
  bool sync = (options & (OptVideoSync | OptAudioSync)) != 0;

  // The loop runs once; it exists so that a break from any step lands on the release below.
  do {
    plog(c.log, ">> begin export '%s'...\n", sequence ? sequence->name() : "");
    detail(28);
    phase(0);
    stage(25);
    if (cancelled()) break;
    // Phase 2 comes before phase 1 on purpose: transitions fill in the undefined edges of their
    // neighbours in phase 2, and until then a clip beside one may still have -1.0 as its start or
    // end.
    phase(2);
    stage(50);
    if (cancelled()) break;
    phase(1);
    stage(75);
    if (cancelled()) break;

    if (media) {
      plog(c.log, "\n>> prepare footage...\n");
      phase(3);
      plog(c.log, "\n>> estimate footage...\n");
      phase(4);
      // The check has to wait for phase 4, the estimating pass. The limit is 2146435072 bytes, 1
      // MiB below 2 GiB, and other formats are not held to it.
      if (IsOmf() && estimatedBytes >= kOmfSizeLimit) {
        plog(c.log, "** 2Gb file estimate exceeded %1.4fGb\n", static_cast<double>(estimatedBytes) / 1e9);
        // Recording the error in the context, and not just in status, is what makes FinishExport
        // discard the files.
        c.record.firstError = 121;
        status = 121;
        break;
      }
      plog(c.log, "   file est %4.2fMb\n", static_cast<double>(estimatedBytes) / 1e6);
    }

    stage(100);
    if (cancelled()) break;
    detail(30);
    plog(c.log, "\n>> exporting mobs...\n");
    phase(5);
    if (cancelled()) break;

    if (c.record.firstError) break;
    // Only the video phase is decided here. Phase 7 is sent whatever the options are, and the
    // audio node turns it away itself when OptAudio is not set.
    if (options & OptVideo) {
      detail(31);
      plog(c.log, "\n>> exporting video...\n");
      phase(6);
      if (cancelled()) break;
      if (c.record.firstError) break;
    } else {
      plog(c.log, "\n>> video ignored...\n");
    }

    detail(32);
    plog(c.log, "\n>> exporting audio...\n");
    phase(7);
    if (cancelled()) break;
    if (c.record.firstError) break;

    detail(33);
    plog(c.log, "\n>> exporting timecode...\n");
    phase(8);

    // Writing media takes precedence over syncing: with both kinds of option set only phase 9
    // runs, and with neither set both are passed over.
    if (media) {
      detail(35);
      plog(c.log, "\n>> exporting media...\n");
      // The timer is started again right before the phase, so the logged time covers the media
      // alone and not the preparation.
      c.timer.restart();
      phase(9);
      plog(c.log, "\n>> exporting media complete. %s\n", c.timer.elapsedText());
    } else if (sync) {
      detail(38);
      plog(c.log, "\n>> syncing media...\n");
      c.timer.restart();
      phase(10);
      plog(c.log, "\n>> syncing media complete. %s\n", c.timer.elapsedText());
    }

    if (cancelled()) break;
    if (c.record.firstError) break;

    detail(34);
    plog(c.log, "\n>> exporting comp...\n");
    phase(11);
    if (cancelled()) break;

    phase(12);
  } while (false);

  // Phase 12 has already run when the walk reached its end, and this keeps it from running twice.
  if (!releaseRan) {
    // The walk ended early: the writer objects that nodes hold are released
    // all the same, so that nothing outlives the writer.
    int32_t kept = status;
    plog(c.log, "++ walk ended early; releasing writer objects\n");
    phase(12);
    // The release overwrote status through the phase helper. Without this line an export stopped
    // by the size estimate would return the release's result instead of 121.
    status = kept;
  }

  // Asks once more, so that a cancel made during the last phase or the release is still noticed.
  c.aborted = c.cancelRequested() ? 1 : 0;
  if (c.aborted) plog(c.log, "**** user aborted.\n");
  return status;
}

// Returns 0 on all paths; how the export ended has to be read from the context. A cancel is looked
// at first, then a fatal error, and either one returns before the warnings about the content.
int32_t FcpBaseExport::FinishExport(FcpExportContext* ctx, DFile* output) {
  FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
  if (c.progress) c.progress->setStageProgress(4, 100.0f);
  // The output and the media files are written as part files beside the
  // files they will replace (the context's outputs): deleting the output
  // removes them, and the files that were there before stay as they were.
  // A cancel during the save still counts.
  if (!c.aborted && c.cancelRequested()) {
    c.aborted = 1;
    plog(c.log, "**** user aborted.\n");
  }
  if (c.aborted) {
    plog(c.log, "** user abort; rm '%s'\n", output ? output->hfsPath() : "");
    c.outputs.discardAll();
    reportWarning(302, nullptr);
    return 0;
  }
  if (c.record.firstError) {
    plog(c.log, "** fatal err %d; rm '%s'\n", c.record.firstError, output ? output->hfsPath() : "");
    c.outputs.discardAll();
    return 0;
  }
  if (c.record.firstOsError) {
    // An unexpected library error leaves a file that may lack what failed:
    // it is not kept either.
    plog(c.log, "** unexpected err %d; rm '%s'\n", c.record.firstOsError, output ? output->hfsPath() : "");
    // There is no return here, unlike the two cases above: the checks below still run and can
    // still give their warnings.
    c.outputs.discardAll();
  }
  // What is left of the export's files goes in place after the checks (the
  // event log follows when the driver has written it).
  if (sourceClipCount == 0) {
    // Nothing of the sequence reached the file: no clip refers to media.
    reportWarning(301, nullptr);
  } else if (IsAaf()) {
    // The preferences and the current project may both be missing, and then the rate check is
    // passed over.
    const FcpProjectInfo* project = c.preferences ? c.preferences->currentProjectInfo() : nullptr;
    // Without a project type there is no rate to compare with.
    if (project && project->editRate > 0.0) {
      int rate = static_cast<int>(project->editRate);
      // Truncation turns fractional rates into the number below their timebase: 29.97 becomes 29
      // and is raised to 30, 59.94 ends as 60 and 23.976 as 24, while 25 stays 25. Without the
      // step each of the fractional ones would be reported as a mismatch.
      if (rate == 29 || rate == 59 || rate == 23) ++rate;
      // A mismatch is only a warning; the files are still put in place.
      if (rate != sequenceTimebase) {
        reportWarning(327, nullptr);
        plog(c.log, "** edit rate %d != %d\n", rate, sequenceTimebase);
      }
    }
  }
  c.settleOutputs();
  return 0;
}

namespace {

// A name from the host's XML becomes a plain file name: no separators, no
// characters that other systems refuse in names, no control characters.
std::string sanitizedName(const std::string& name) {
  std::string s = name;
  for (char& ch : s) {
    unsigned char u = static_cast<unsigned char>(ch);
    // Works byte by byte and keeps the length, so "A/B:1" becomes "A-B-1". Bytes of 0x80 and above
    // pass unchanged, which leaves multi-byte UTF-8 characters whole; the unsigned copy keeps them
    // from comparing as negative.
    if (u < 0x20 || u == 0x7F || std::strchr(":/\"*?<>|", ch)) ch = '-';
  }
  return s;
}

std::string randomSuffix() {
  // The generator is seeded once and lives on between calls, so that successive suffixes continue
  // one random sequence.
  static std::mt19937 generator{std::random_device{}()};
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The array's size is 63 with its terminator, and the range includes both ends, so the highest
  // index is 61, the digit 9.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string s;
  for (int i = 0; i < 6; ++i) s += kChars[pick(generator)];
  return s;
}

}  // namespace

// Moves the file to a new name in its own folder and returns 1, or returns 0 when there is no file
// or the move fails. Base "Clip", letter V and number 3 give "Clip.V03.", then six random
// characters, then the extension as passed, with no dot added before it.
int FcpBaseExport::RenameMediaFile(DFile* file, const char* base, const char* extension, char letter, int number) {
  if (!file) return 0;
  size_t maxBase = getSettingMediaLongFileNameEnable() ? 128 : 16;
  // Sixteen bytes hold the longest result: two dots, the letter, eleven characters for the lowest
  // int and the terminator make 15.
  char tail[16];
  std::snprintf(tail, sizeof tail, ".%c%02d.", letter, number);
  // The base is shortened before the tail is added, so the letter and number survive however long
  // the name is.
  std::string stem = sanitizedName(utf8Prefix(base, maxBase) + tail);
  std::string ext = sanitizedName(extension ? extension : "");

  std::string from = file->posixPath();
  std::string folder = file->parentPath(PathKindPosix);
  std::string name;
  // Starting from EEXIST lets the loop run the first time.
  int err = EEXIST;
  // Only a name already taken is worth another suffix; any other error ends the loop at once, and
  // 64 tries bound it.
  for (int attempt = 0; attempt < 64 && err == EEXIST; ++attempt) {
    name = stem + randomSuffix() + ext;
    // The folder and name are joined as they are, so the folder path has to end with its
    // separator. The rename refuses an existing target, which keeps another clip's media from
    // being overwritten.
    err = renameNoReplace(from, folder + name);
  }
  if (err != 0) {
    plog(context ? context->log : FcpExportContext::instance().log, "** file '%s' rename '%s', %d\n", file->hfsPath(),
         name.c_str(), macErrorFromErrno(err));
    return 0;
  }
  // Until the export is committed the file is one of its new files: a
  // failed or cancelled export takes it away again.
  (context ? context : &FcpExportContext::instance())->outputs.adopt(folder + name, from);
  // The caller's file object follows the move only after it succeeded; after a failure it still
  // names the old file.
  file->set((folder + name).c_str(), PathKindPosix);
  return 1;
}

// Reverses the bytes of each sample in place. The count is of single samples, so the buffer must
// hold two or three bytes for each; other sample sizes are left as they are, and the result is 0
// in every case.
int FcpBaseExport::SwapAudioBytes(int bitsPerSample, uint32_t sampleCount, void* samples) {
  uint8_t* p = static_cast<uint8_t*>(samples);
  if (!p) return 0;
  if (bitsPerSample == 16) {
    for (uint32_t i = 0; i < sampleCount; ++i, p += 2) std::swap(p[0], p[1]);
  } else if (bitsPerSample == 24) {
    // The middle byte of three keeps its place: 01 02 03 becomes 03 02 01.
    for (uint32_t i = 0; i < sampleCount; ++i, p += 3) std::swap(p[0], p[2]);
  }
  return 0;
}

bool FcpBaseExport::ParseMobId(const char* text, TarnMobID* out) {
  if (!text || !out) return false;
  int prefix = 0;
  unsigned major = 0, minor = 0;
  // All three numbers are required, so "42.7.9" is read as 42, 7 and 9 while "42.7" fails and
  // leaves the output untouched. Text after the third number is ignored.
  if (std::sscanf(text, "%d.%u.%u", &prefix, &major, &minor) != 3) return false;
  out->setOmfID(static_cast<uint32_t>(prefix), major, minor);
  return true;
}

uint32_t FcpBaseExport::stagePercent() const {
  // Before phase 0 has counted any steps the total is 0, and this avoids dividing by it.
  if (progressTotal == 0) return 0;
  // Adding a half before truncating rounds to the nearest percent: 1 step of 6 is 16.67, becomes
  // 17.17 and gives 17.
  double x = static_cast<double>(progressDone) * 100.0 / static_cast<double>(progressTotal) + 0.5;
  uint32_t p = static_cast<uint32_t>(x);  // truncation of x + 0.5
  // More steps may be taken than were counted, and the bar must not pass its end.
  return p > 100 ? 100 : p;
}

void FcpBaseExport::stepProgress(const char* clipName) {
  Progress2Bars* progress = context ? context->progress : FcpExportContext::instance().progress;
  // Without a progress window the step is not counted either, so progressDone means something only
  // when there is one.
  if (!progress) return;
  // An item without a name leaves the previous one on display but still advances the bar.
  if (clipName && *clipName) progress->setStatus(clipName, false);
  ++progressDone;
  progress->setStageProgress(4, static_cast<float>(stagePercent()));
}
