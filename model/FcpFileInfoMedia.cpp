// The media phase of a media-file record: one job per video track or audio
// channel, run through the media chain into the composition writer
// (embedded media) or into a media writer of the record's own (a new MXF,
// Broadcast WAV or AIFC file in the media folder).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseExport.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpDumpText.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpMediaFileName.h"
#include "model/FcpMediaJobRunner.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "model/FcpSequence.h"
#include "model/OpJob.h"
#include "platform/progress/Progress2Bars.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"

namespace {

FcpExportContext& ctx() { return FcpExportContext::instance(); }

bool jobUserAborted() { return ctx().cancelRequested(); }

int16_t jobProgress(int32_t percent) {
  // A cancelled export answers -128 whether or not a progress window exists; otherwise the answer
  // is 0. The percentage is clamped before the unsigned cast, so -5 shows as 0 rather than as a
  // huge number.
  if (ctx().cancelRequested()) return -128;
  Progress2Bars* progress = ctx().progress;
  if (!progress) return 0;
  progress->setSecondValue(static_cast<uint32_t>(std::max(0, std::min(percent, 100))));
  return 0;
}

uint32_t clampFrame(double frames) {
  // Written as a negated test so that NaN also gives 0. Fractions are cut off, and the upper limit
  // keeps the cast within 32 bits.
  if (!(frames > 0)) return 0;
  if (frames >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(frames);
}


// Samples per edit unit of a sample rate at an edit rate.
double samplesPerUnit(double sampleRate, Rational editRate) {
  // 48000 Hz at 30000/1001 gives 48000 * 1001 / 30000 = 1601.6, so the result need not be whole. A
  // zero numerator gives 0, which runAudioJob tests for before it divides by the result.
  if (editRate.numerator == 0) return 0.0;
  return sampleRate * editRate.denominator / editRate.numerator;
}

void showStatus(const char* name, int number, int total) {
  Progress2Bars* progress = ctx().progress;
  if (!progress) return;
  char text[320];
  std::snprintf(text, sizeof text, "%s: %d of %d", leafName(name), number, total);
  progress->setStatus(text, false);
}

// The fields that video and audio jobs share.
void fillCommon(OpJob* job, FcpFileInfo* r, FcpBaseExport* w, FcpBaseFileClip* clip) {
  job->path = r->getPath();
  job->offline = (r->flags & FcpFileInfo::kOffline) ? 1 : 0;
  job->still = (r->flags & FcpFileInfo::kStillImage) ? 1 : 0;
  Rational footage = clip ? r->footageEditRate(clip) : r->rate;
  // The record's duration is scaled by the ratio of its own rate to the footage rate the clip asks
  // for. Rounding up keeps a last partial frame in the count.
  double ratio = rateRatio(r->rate.numerator, r->rate.denominator, footage.numerator, footage.denominator);
  job->frameCount = static_cast<int64_t>(std::ceil(r->getDuration(-1) * ratio));
  double samples = r->sampleCount;
  // The record's sample count is a double, so it is held to 0..4294967295 before it is narrowed.
  job->sampleCount = samples <= 0 ? 0u : samples >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(samples);
  job->editRate[0] = static_cast<uint32_t>(r->rate.numerator);
  job->editRate[1] = static_cast<uint32_t>(r->rate.denominator);
  // Either option sets this, OptNoHandles included, so handles can be 1 while handleFrames is 0.
  // runAudioJob looks for that combination.
  job->handles = (w->options & (OptHandles | OptNoHandles)) ? 1 : 0;
  job->handleFrames = ctx().handleFrames;
  job->masterMob = r->masterMob;
  job->log = ctx().log;
  job->userAborted = jobUserAborted;
}

}  // namespace

int32_t FcpFileInfo::exportMediaPhase(FcpBaseExport* w, FcpBaseFileClip* clip) {
  if (jobUserAborted()) return 0;
  int32_t status = 0;
  // Generated records get no media in the video pass; their audio pass still runs.
  if ((flags & kGenerated) && w->currentDataKind == w->videoDataKind) {
    plog(log, "   ignore media creation '%s'\n", name());
  } else {
    status = exportMedia(w, clip);
  }
  plog(log, "\n");
  return status;
}

int32_t FcpFileInfo::exportMedia(FcpBaseExport* w, FcpBaseFileClip* clip) {
  // Any data kind other than the writer's video kind goes to the audio path.
  if (w->currentDataKind == w->videoDataKind) return exportVideoMedia(w, clip);
  return exportAudioMedia(w, clip);
}

int32_t FcpFileInfo::exportVideoMedia(FcpBaseExport* w, FcpBaseFileClip* clip) {
  // Several clips may share a record, so the done flag lets its video be written once; later calls
  // return before any logging or counting.
  if ((flags & kVideoMediaDone) || !(w->options & OptVideoMedia)) return 0;
  plog(log, "   exporting media '%s' '%s' handle:%d %c[%lld] %s\n", leafName(getPath()), getReel(), ctx().handleFrames,
       'V', wholeCount(getDuration(-1)), ctx().timer.elapsedText());
  showStatus(name(), w->mediaNumber, w->estimatedTracks);

  int32_t status = 0;
  if (w->options & OptVideoCreate) {
    bool hasSlot = false;
    // A separate file is made only for a clip whose master mob already has slot 1. Without a clip
    // or a master mob hasSlot stays false and the file is skipped.
    if (clip && clip->masterMob) w->HasSlot(clip->masterMob, 1, &hasSlot);
    if (hasSlot) {
      DFile path = FcpMediaFileName::inFolder(ctx().mediaFolder, tempMediaName(1, true), ".mxf");
      plog(log, "\n>> creating '%s' MXF media\n", path.hfsPath());
      // The new file's writer and job work on a copy of the record, while the original is handed
      // to the factory as well. The copy belongs to this block and is deleted after the writer
      // that was given it.
      FcpFileInfo* copy = new FcpFileInfo(*this, parent());
      FcpMediaWriterFactory& factory = FcpMediaWriterFactory::installed();
      FcpBaseExport* mxf = factory.newMxfVideo(&ctx(), &path, copy, 1, w, clip, this);
      if (mxf) {
        status = runVideoJob(copy, mxf, clip, 1);
        // A failure has to be marked, and the media synchronized with the composition writer,
        // while the file's writer still exists.
        if (status != 0) factory.markFailed(mxf);
        mxf->SyncMedia(w);
        plog(log, ">> media done.\n");
        delete mxf;
      } else {
        reportWarning(321, path.hfsPath());
      }
      delete copy;
    } else {
      plog(log, "   skipping media '%s' MMOB[%d] undefined\n", leafName(getPath()), 1);
    }
  } else {
    runVideoJob(this, w, clip, 1);
  }
  // The number also advances when the file was skipped or could not be made, which keeps the "n of
  // total" status in step with the estimated tracks.
  ++w->mediaNumber;
  // Set whatever the outcome, so a failed or skipped record is not tried again for the next clip.
  flags |= kVideoMediaDone;
  return status;
}

int32_t FcpFileInfo::exportAudioMedia(FcpBaseExport* w, FcpBaseFileClip* clip) {
  if ((flags & kAudioMediaDone) || !(w->options & OptAudioMedia)) return 0;
  plog(log, "   exporting media '%s' '%s' handle:%d %c[%lld:%lld] %s\n", leafName(getPath()), getReel(),
       ctx().handleFrames, 'A', wholeCount(getDuration(-1)), wholeCount(sampleCount),
       ctx().timer.elapsedText());

  int limit = getSettingMaxAudioChannelCount();
  // The setting can lower the channel count but not raise it above 24: a setting of 100 gives 24,
  // and with a setting of 8 a stereo record still exports 2.
  int maximum = limit < 25 ? limit : 24;
  int channels = std::min(maximum, audioChannels);
  FcpSequence* seq = sequence();
  for (int c = 1; c <= channels; ++c) {
    if (seq && (seq->flags & 0x100000)) {
      plog(log, "** dropping audio A%d in nested sequence '%s'\n", c, seq->name());
      continue;
    }
    showStatus(name(), w->mediaNumber, w->estimatedTracks);
    if (jobUserAborted()) break;
    // With a refCount of 1, a record of two or more channels needs just the channel its clip
    // plays: for sourceChannel 1 of a stereo record, channel 2 is skipped. With a higher refCount
    // this test does not apply, and the channel's used mark decides.
    bool otherChannel = refCount == 1 && audioChannels >= 2 && clip && c != clip->sourceChannel;
    // A record with kFootageSpeed skips the used-channel test, so its channels are not dropped for
    // lacking a mark.
    bool unused = !(flags & kFootageSpeed) && !isChannelUsed(c);
    if (otherChannel || unused) {
      plog(log, "++ skipping chan %d  %d,%d\n", c, refCount, audioChannels);
      ++w->mediaNumber;
      continue;
    }
    // Track and channel are kept apart from here on: the track indexes trackMobs, and the channel
    // selects the sound within the source.
    int track = mobTrackForChannel(this, c);
    if (!(w->options & OptAudioCreate)) {
      runAudioJob(this, w, clip, track, c);
    } else {
      createAudioFile(w, clip, track, c);
    }
    ++w->mediaNumber;
  }
  // Also reached when a cancel breaks the loop, so the remaining channels are not taken up by a
  // later call.
  flags |= kAudioMediaDone;
  return 0;
}

// One new audio file for channel c, in the format the options choose.
void FcpFileInfo::createAudioFile(FcpBaseExport* w, FcpBaseFileClip* clip, int32_t track, int32_t c) {
  FcpPreferences* prefs = ctx().preferences;
  // Formats 1, 2 and 3 choose WAVE, AIFC and MXF. Missing preferences give 0, which has no
  // extension, so the function returns before anything is allocated.
  int format = prefs ? prefs->getAudioFormat(prefs->getFileFormat()) : 0;
  const char* extension = format == 1 ? ".wav" : format == 2 ? ".aif" : format == 3 ? ".mxf" : nullptr;
  if (!extension) return;
  DFile path = FcpMediaFileName::inFolder(ctx().mediaFolder, tempMediaName(c, false), extension);
  // Remembered because the conversion gets path by address and may rename it; comparing leaf names
  // later shows whether it did.
  const std::string tempLeaf = path.leafName();
  FcpMediaWriterFactory& factory = FcpMediaWriterFactory::installed();
  FcpFileInfo* copy = new FcpFileInfo(*this, parent());
  FcpBaseExport* media = nullptr;
  uint32_t mediaFlags = OptAudioEmbed;
  if (w->options & (OptNoHandles | OptHandles)) mediaFlags |= OptHandles;

  if (format == 1 || format == 2) {
    plog(log, "\n>> creating '%s' %s media %d\n", path.hfsPath(), format == 1 ? "WAVE" : "AIFC", format);
    media = format == 1 ? factory.newWave(&ctx(), &path, copy, mediaFlags)
                        : factory.newAifc(&ctx(), &path, copy, mediaFlags);
    if (media) {
      media->sequenceTimebase = w->sequenceTimebase;
      runAudioJob(copy, media, clip, track, c);
      if (getSettingMediaConvertOmfEnable()) {
        plog(log, "\n   converting '%s' to OMF\n", path.hfsPath());
        // The copy takes on the export's sample size and rate where these are set, since the job
        // was asked to write the file in them. The original record keeps its source values. The
        // sample count is updated after the rate has changed.
        if (ctx().sampleSize > 0) copy->sampleSize = ctx().sampleSize;
        if (ctx().sampleRate.numerator > 0 && ctx().sampleRate.denominator > 0) {
          copy->setSampleRate(static_cast<float>(static_cast<double>(ctx().sampleRate.numerator) /
                                                 ctx().sampleRate.denominator));
        }
        copy->updateSampleCount();
        // The conversion is given the writer itself, so media has to stay alive until this
        // returns.
        factory.convertToOmf(&ctx(), &path, format == 1 ? 1 : 2, copy, c, w, clip, this, media);
      }
    }
  } else {
    plog(log, "\n>> creating '%s' PCM/MXF media %d\n", path.hfsPath(), format);
    media = factory.newMxfAudio(&ctx(), &path, 3, copy, c, w, clip, this);
    if (media) runAudioJob(copy, media, clip, track, c);
  }
  if (!media) reportWarning(320, path.hfsPath());
  // Noted before the delete, because the pointer may not be examined afterwards. The writer goes
  // before the check for the file, so that the check sees what it left on disk.
  bool made = media != nullptr;
  delete media;
  // A WAVE or AIFC file that the OMF conversion did not name (it was not
  // run, or failed) is named and located here, as the conversion would
  // have; a file its writer removed after a failure gets neither.
  if (made && (format == 1 || format == 2) && path.exists() && tempLeaf == path.leafName()) {
    if (w->RenameMediaFile(&path, copy->name(), extension, 'A', c)) {
      // A track outside the table gives no file mob, and then the file is renamed but gets no
      // locator. The locator is set after the renaming, which is given path by address, so that it
      // uses the path as it then stands.
      uintptr_t fileMob = track >= 0 && track < kTrackMobCount ? trackMobs[track] : 0;
      if (fileMob) reportUnexpectedError(w->SetMediaLocator(fileMob, path.posixPath()), nullptr);
      plog(log, "   media named '%s'\n", path.hfsPath());
    }
  }
  delete copy;
  plog(log, ">> media done.\n");
}

int32_t FcpFileInfo::runVideoJob(FcpFileInfo* r, FcpBaseExport* w, FcpBaseFileClip* clip, int32_t track) {
  // A null record or writer counts as nothing to do and returns 0, which exportVideoMedia does not
  // treat as a failure.
  if (!r || !w) return 0;
  FcpExportContext& c = ctx();
  OpJob job;
  fillCommon(&job, r, w, clip);
  // The start as the host's XML gives it; a footage variant's own start.
  FcpFileInfo* source = r->footageSource();
  job.startFrame = clampFrame((r->flags & kIsFootage) ? r->getTimecode()->startFrame : r->xmlTimecode.startFrame);
  job.sourceStartFrame = source ? clampFrame(source->xmlTimecode.startFrame) : 0;
  // Project and compression details are optional: where either is absent, its job fields keep
  // their defaults.
  if (FcpPreferences* prefs = c.preferences) {
    const FcpProjectInfo* project = prefs->currentProjectInfo();
    const FcpCompressionInfo* compression = prefs->currentCompressionInfo();
    if (project) {
      job.projectName = project->name.getString();
      job.projectWidth = project->width;
      job.projectHeight = project->height;
    }
    if (compression) {
      job.compressionName = compression->name.getString();
      job.compressionCodec = compression->codec;
    }
  }
  // The clip's timebase is the divisor, so zero turns conversion off. A record at 60 in a clip at
  // 30 gives a factor of 2.0; the cast keeps 24 over 30 at 0.8 instead of an integer 0.
  if ((r->flags & kRateMismatch) && clip && clip->timebase() != 0) {
    job.rateConvert = 1;
    job.rateFactor = static_cast<double>(r->timebase()) / clip->timebase();
  }
  // A track outside the table leaves trackMob at its default instead of reading past the array.
  if (track >= 0 && track < kTrackMobCount) job.trackMob = r->trackMobs[track];
  job.progress = jobProgress;
  plog(c.log, "   %s: %s (%d) %s\n", leafName(r->getPath()), rationalToString(r->rate.numerator, r->rate.denominator),
       wholeInt(job.frameCount), job.still ? "STILL" : "");
  return runOpChainByFrames(w, track, &job, c.log);
}

int32_t FcpFileInfo::runAudioJob(FcpFileInfo* r, FcpBaseExport* w, FcpBaseFileClip* clip, int32_t track,
                                 int32_t channel) {
  // Fills a job from the record and the export's target format, then raises the sample count where
  // it falls short. The count is never lowered here, and both corrections come before the chain
  // runs, as it reads the finished job.
  if (!r || !w) return 0;
  FcpExportContext& c = ctx();
  OpJob job;
  fillCommon(&job, r, w, clip);
  FcpFileInfo* source = r->footageSource();
  job.startFrame = clampFrame(r->getTimecode()->startFrame);
  job.sourceStartFrame = source ? clampFrame(source->getTimecode()->startFrame) : 0;
  job.channels = r->audioChannels;
  job.channel = channel;
  Rational sourceRate = doubleToRational(r->getSampleRate());
  job.sourceRate[0] = static_cast<uint32_t>(sourceRate.numerator);
  job.sourceRate[1] = static_cast<uint32_t>(sourceRate.denominator);
  job.sourceBits = r->getSampleSize();
  // The target rate is used only if both its parts are positive; otherwise the source rate is
  // repeated, so no rate change is requested. The sample size falls back separately in the same
  // way.
  bool target = c.sampleRate.numerator >= 1 && c.sampleRate.denominator >= 1;
  job.destRate[0] = target ? static_cast<uint32_t>(c.sampleRate.numerator) : job.sourceRate[0];
  job.destRate[1] = target ? static_cast<uint32_t>(c.sampleRate.denominator) : job.sourceRate[1];
  job.destBits = c.sampleSize >= 1 ? c.sampleSize : job.sourceBits;
  job.speedChange = (r->flags & kFootageSpeed) ? 1 : 0;
  // Record over source, as footageSpeed holds it: 2/1 for a clip at 50 %.
  Rational speed = doubleToRational(r->footageSpeed);
  job.speed[0] = speed.numerator;
  job.speed[1] = speed.denominator;
  if (track >= 0 && track < kTrackMobCount) job.trackMob = r->trackMobs[track];
  job.sourceMob = r->sourceMob;

  // Whole samples for the drop-frame rates: the count is made up to the
  // end of the last edit unit.
  if (job.handles && c.handleFrames == 0 && r->ntsc) {
    // At 48000 Hz and 30000/1001 a unit is 1601.6 samples. A count of 158500 is about 98.96 units,
    // 58.4 samples short of 99, so delta is 59 and the count becomes 158559.
    double spf = samplesPerUnit(r->getSampleRate(), r->rate);
    if (spf > 0) {
      double q = job.sampleCount / spf;
      double delta = std::ceil((std::ceil(q) - q) * spf);
      // A shortfall that rounds up to one sample, or one of about a whole unit, is left alone.
      if (1 < delta && delta < std::floor(spf)) {
        job.sampleCount += static_cast<uint32_t>(delta);
        plog(c.log, "   sample count delta (%d) for drop editRate %d/%d\n", wholeInt(delta),
             r->rate.numerator, r->rate.denominator);
      }
    }
  }
  // Enough samples for every frame of the record.
  Rational footage = clip ? r->footageEditRate(clip) : r->rate;
  double sourceHz = sourceRate.denominator ? static_cast<double>(sourceRate.numerator) / sourceRate.denominator : 0;
  // This uses the footage rate the clip asks for, whereas the correction above used the record's
  // own rate, so the two unit lengths can differ.
  double spf = samplesPerUnit(sourceHz, footage);
  double frames = r->getDuration(-1);
  // The half sample forgives a count cut to a whole number: 99 units of 1601.6 are 158558.4
  // samples, and 158558 still passes as 99. At 48000 Hz and 25 fps a unit is 1920, so 191000
  // samples cover 99 frames; a record of 100 frames is raised to 192000.
  if (spf > 0 && std::floor((job.sampleCount + 0.5) / spf) < frames) {
    double wanted = std::ceil(frames * spf);
    // Held to the 32-bit maximum, because the cast of a larger double would be undefined.
    uint32_t adjusted = wanted >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(wanted);
    plog(c.log, "   adjusting numSamples %d -> %d to satisy frame len %lld  [%lld]\n", wholeInt(job.sampleCount),
         wholeInt(adjusted), wholeCount(frames), wholeCount(spf));
    job.sampleCount = adjusted;
  }

  double destHz = job.destRate[1] ? static_cast<double>(job.destRate[0]) / job.destRate[1] : 0;
  plog(c.log, "   %s: %dHz [%d] --> %dHz [%d]  (%d)\n", leafName(r->getPath()), wholeInt(sourceHz),
       job.sourceBits, wholeInt(destHz), job.destBits, wholeInt(job.sampleCount));
  return runOpChainBySamples(w, track, &job, c.log);
}
