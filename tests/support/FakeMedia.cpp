/*
 * Stands in for the code that runs media jobs, creates media writers and probes sound files, and
 * records as text what it was asked to do. The runner, the writer factory and the sound probe each
 * install themselves when constructed and put the previous one back when destroyed, so nested ones
 * must end in reverse order. The factory hands out FakeMediaWriter objects that share its
 * RecordingExport sink and note their own sync and end, so the sink must outlive them. Without a
 * sink the counters still run but nothing is noted. No media is read or written; the probe answers
 * from fixed values.
 */
#include "tests/support/FakeMedia.h"

#include <cstdio>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpFileInfo.h"
#include "model/OpJob.h"
#include "share/DFile.h"
#include "share/str/CStr.h"
#include "tests/support/RecordingExport.h"

namespace {

// Quoting keeps an empty string ('') apart from a null pointer (null) in the notes.
std::string q(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }

// Only the part after the last slash is noted, so "/tmp/x/a.mxf" gives "a.mxf" and the notes don't
// depend on the folder a test runs in. A path without a slash is taken whole.
std::string leaf(DFile* path) {
  if (!path) return "null";
  std::string text = path->posixPath();
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string recordName(FcpFileInfo* record) { return record ? q(record->name()) : "null"; }

// The media writers of a composition writer take its handle options.
uint32_t handleBits(FcpBaseExport* composition) {
  // The mask drops the composition's other options; without a composition no bits are set.
  return composition ? composition->options & (OptHandles | OptNoHandles) : 0;
}

}  // namespace

// --- runner ---------------------------------------------------------------

FakeMediaRunner::FakeMediaRunner() { previous_ = FcpMediaJobRunner::install(this); }

FakeMediaRunner::~FakeMediaRunner() { FcpMediaJobRunner::install(previous_); }

// Puts a job into one line: the common fields, then a video or an audio part, then the handles and
// flags. The job must not be null, which both callers check first; the writer may be.
std::string FakeMediaRunner::line(const char* kind, FcpBaseExport* writer, int32_t track, const OpJob* job) {
  char buf[1024];
  std::string target;
  // The cast gives null for a null writer as well as for one of another class, so the else branch
  // has to tell those two apart.
  if (FakeMediaWriter* media = dynamic_cast<FakeMediaWriter*>(writer)) {
    target = media->label();
  } else {
    target = writer ? writer->GetFormatName() : "null";
  }
  // Handles are shown by the names the sink knows them by. Without a sink only zero and non-zero
  // can be told apart, as "0" and "?".
  auto handle = [this](uintptr_t h) { return sink_ ? sink_->handleName(h) : std::string(h ? "?" : "0"); };
  // snprintf cuts the text at the size of buf and still ends it with a null, so long names shorten
  // the note but can't overrun it. The strings made by q live until the end of this statement,
  // long enough for their c_str pointers.
  std::snprintf(buf, sizeof buf,
                "job %s writer=%s track=%d path=%s offline=%d still=%d frames=%lld samples=%u start=%u "
                "sourcestart=%u rate=%u/%u handles=%d handleframes=%d",
                kind, target.c_str(), track, q(job->path).c_str(), job->offline, job->still,
                static_cast<long long>(job->frameCount), job->sampleCount, job->startFrame, job->sourceStartFrame,
                job->editRate[0], job->editRate[1], job->handles, job->handleFrames);
  // Copied out now, because buf is used again for the second part.
  std::string text = buf;
  // The job itself decides: no channels means the video fields are shown. The kind passed in has
  // no say, so a job handed to the wrong runner call shows up in its note.
  if (job->channels == 0) {
    std::snprintf(buf, sizeof buf, " project=%s compression=%s codec=%08x size=%dx%d rateconvert=%d factor=%g",
                  q(job->projectName).c_str(), q(job->compressionName).c_str(), job->compressionCodec,
                  job->projectWidth, job->projectHeight, job->rateConvert, job->rateFactor);
  } else {
    std::snprintf(buf, sizeof buf,
                  " channels=%d channel=%d source=%u/%u:%d dest=%u/%u:%d speedchange=%d speed=%d/%d", job->channels,
                  job->channel, job->sourceRate[0], job->sourceRate[1], job->sourceBits, job->destRate[0],
                  job->destRate[1], job->destBits, job->speedChange, job->speed[0], job->speed[1]);
  }
  text += buf;
  text += " master=" + handle(job->masterMob) + " trackmob=" + handle(job->trackMob) +
          " sourcemob=" + handle(job->sourceMob);
  // These two show only whether the field is set, not what it holds.
  text += job->userAborted ? " aborted?" : "";
  text += job->progress ? " progress" : "";
  return text;
}

// The job is counted even when there is no sink or the job is null. The result is videoResult, so
// a test can set what the caller gets back.
int32_t FakeMediaRunner::runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE*) {
  ++jobs;
  if (sink_ && job) sink_->note(line("video", writer, track, job));
  return videoResult;
}

// Works like the video call, but always reports 0.
int32_t FakeMediaRunner::runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE*) {
  ++jobs;
  if (sink_ && job) sink_->note(line("audio", writer, track, job));
  return 0;
}

// --- media writers --------------------------------------------------------

FakeMediaWriter::FakeMediaWriter(const std::string& label, RecordingExport* sink)
    : FcpBaseExport(nullptr, nullptr, 0), label_(label), sink_(sink) {}

FakeMediaWriter::~FakeMediaWriter() {
  // Noted on destruction, so the notes show when a writer was released in relation to the other
  // calls. The suffix appears if markFailed reached this writer before.
  if (sink_) sink_->note("end " + label_ + (failed ? " failed" : ""));
}

int32_t FakeMediaWriter::SyncMedia(FcpBaseExport*) {
  if (sink_) sink_->note("sync " + label_);
  return 0;
}

FakeMediaWriterFactory::FakeMediaWriterFactory() { previous_ = FcpMediaWriterFactory::install(this); }

FakeMediaWriterFactory::~FakeMediaWriterFactory() { FcpMediaWriterFactory::install(previous_); }

// The shared end of the four creating calls. It counts the file, adds its name to the
// space-separated list and returns a new writer that the factory keeps no pointer to. The details
// go only into the "new" note; the label, for example "MXF 'a.mxf'", is what later sync, end and
// job notes repeat.
FcpBaseExport* FakeMediaWriterFactory::make(const char* kind, DFile* path, const std::string& details,
                                            uint32_t options) {
  ++files;
  std::string label = std::string(kind) + " '" + leaf(path) + "'";
  if (!names.empty()) names += " ";
  names += leaf(path);
  if (sink_) sink_->note("new " + label + details);
  FakeMediaWriter* writer = new FakeMediaWriter(label, sink_);
  writer->options = options;
  return writer;
}

// The writer's options are just the handle bits of the composition, unlike the WAVE and AIFC
// writers, which take their flags as given.
FcpBaseExport* FakeMediaWriterFactory::newMxfVideo(FcpExportContext*, DFile* path, FcpFileInfo* copy, int32_t track,
                                                   FcpBaseExport* composition, FcpBaseFileClip*,
                                                   FcpFileInfo* record) {
  return make("MXF", path,
              " track=" + std::to_string(track) + " copy=" + recordName(copy) + " record=" + recordName(record),
              handleBits(composition));
}

FcpBaseExport* FakeMediaWriterFactory::newMxfAudio(FcpExportContext*, DFile* path, int32_t format, FcpFileInfo* copy,
                                                   int32_t channel, FcpBaseExport* composition, FcpBaseFileClip*,
                                                   FcpFileInfo* record) {
  return make("PCM", path,
              " format=" + std::to_string(format) + " channel=" + std::to_string(channel) + " copy=" +
                  recordName(copy) + " record=" + recordName(record),
              handleBits(composition));
}

FcpBaseExport* FakeMediaWriterFactory::newWave(FcpExportContext*, DFile* path, FcpFileInfo* copy, uint32_t flags) {
  char buf[32];
  // With %#x a zero is printed as "0" without the 0x, while 16 becomes "0x10".
  std::snprintf(buf, sizeof buf, "%#x", flags);
  return make("WAVE", path, std::string(" flags=") + buf + " copy=" + recordName(copy), flags);
}

FcpBaseExport* FakeMediaWriterFactory::newAifc(FcpExportContext*, DFile* path, FcpFileInfo* copy, uint32_t flags) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%#x", flags);
  return make("AIFC", path, std::string(" flags=") + buf + " copy=" + recordName(copy), flags);
}

void FakeMediaWriterFactory::markFailed(FcpBaseExport* mxfWriter) {
  // A writer of another class, or null, is passed over without a note.
  if (FakeMediaWriter* media = dynamic_cast<FakeMediaWriter*>(mxfWriter)) media->failed = true;
}

void FakeMediaWriterFactory::convertToOmf(FcpExportContext*, DFile* path, int32_t kind, FcpFileInfo* copy,
                                          int32_t channel, FcpBaseExport*, FcpBaseFileClip*, FcpFileInfo*,
                                          FcpBaseExport* mediaWriter) {
  FakeMediaWriter* media = dynamic_cast<FakeMediaWriter*>(mediaWriter);
  if (sink_) {
    char buf[160];
    // A null copy is shown as zeros. The 0.0 in the first choice makes its result a double, as
    // %.0f needs.
    std::snprintf(buf, sizeof buf, " kind=%d channel=%d samples=%.0f bits=%d rate=%.0f", kind, channel,
                  copy ? copy->sampleCount : 0.0, copy ? copy->sampleSize : 0,
                  copy ? static_cast<double>(copy->getSampleRate()) : 0.0);
    sink_->note("omf '" + leaf(path) + "'" + buf + " into=" + (media ? media->label() : std::string("null")));
  }
}

void FakeMediaWriterFactory::syncMxf(FcpExportContext*, DFile* path, FcpBaseExport*, FcpBaseFileClip*,
                                     FcpFileInfo* record, int32_t slotId, uint32_t what) {
  if (sink_) {
    sink_->note("mxf sync '" + leaf(path) + "' record=" + recordName(record) + " slot=" + std::to_string(slotId) +
                " what=" + std::to_string(what));
  }
}

void FakeMediaWriterFactory::inspectMxf(FcpExportContext*, DFile* path, uintptr_t mob, CStr* labels) {
  // The answer is whatever the test put into missingTracks. It is added after any text already in
  // labels, and the note shows it even when labels is null.
  if (labels) labels->append(missingTracks.c_str());
  if (sink_) sink_->note("mxf inspect '" + leaf(path) + "' mob=" + sink_->handleName(mob) + " -> '" + missingTracks + "'");
}

// --- sound probe ----------------------------------------------------------

FakeSoundProbe::FakeSoundProbe(Kind kind, int32_t frames) : kind_(kind), frames_(frames) {
  previous_ = FcpSoundFileProbe::install(this);
}

FakeSoundProbe::~FakeSoundProbe() { FcpSoundFileProbe::install(previous_); }

// Only this call raises the probes counter; the other three answer without counting. Each output
// pointer may be null, and the two answers are always opposites.
int32_t FakeSoundProbe::probeAiff(DFile*, bool* isAiff, bool* notIff) {
  ++probes;
  if (isAiff) *isAiff = kind_ == Aiff;
  if (notIff) *notIff = kind_ != Aiff;
  return 0;
}

// The rate and the bit depth are fixed and the frame count comes from the constructor. The kind
// isn't checked here, so the call answers the same for a probe set up as Wave.
int32_t FakeSoundProbe::readAiffFormat(DFile*, int32_t* rate, int32_t* bits, int32_t* frames) {
  if (rate) *rate = 48000;
  if (bits) *bits = 16;
  if (frames) *frames = frames_;
  return 0;
}

int32_t FakeSoundProbe::isWave(DFile*, bool* isWave, bool* notRiff) {
  if (isWave) *isWave = kind_ == Wave;
  if (notRiff) *notRiff = kind_ != Wave;
  return 0;
}

int32_t FakeSoundProbe::readWaveInfo(DFile*, int32_t* rate, int32_t* bits, int32_t* frames, FILE*) {
  if (rate) *rate = 48000;
  if (bits) *bits = 16;
  if (frames) *frames = frames_;
  return 0;
}
