/*
 * Runs media jobs on made-up sound and frames and keeps a record of each. While a feeder lives it
 * is the installed job runner. A job goes either through OpChainRunner, with the feeder's readers
 * registered for the reader codes and a WriterTap between chain and writer, or straight to the
 * writer through directSound or directVideo. Both ways fill a Job record that is appended to the
 * list when the job ends. The chain way finds the feeder through a file-level pointer and the
 * record through the feeder's current, so it handles one job at a time.
 */
#include "tests/support/MediaJobFeeder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/Handle.h"
#include "media/MovieSource.h"
#include "media/OpBase.h"
#include "media/OpChainRunner.h"
#include "media/OpEnum.h"
#include "media/OpInstantiate.h"
#include "model/FcpBaseExport.h"
#include "model/FcpMediaBlock.h"
#include "model/OpJob.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Wide = unsigned __int128;

// The product is taken in 128 bits so that large counts times rates do not overflow; c must not be
// zero. One frame at 30000/1001 and 48000 Hz is 48048000 / 30000 = 1601.6 samples, which gives
// 1602 here and 1601 in the floor version.
int64_t mulDivCeil(uint64_t a, uint64_t b, uint64_t c) { return int64_t((Wide(a) * b + c - 1) / c); }
int64_t mulDivFloor(uint64_t a, uint64_t b, uint64_t c) { return int64_t(Wide(a) * b / c); }

// A block that is both first and last has a flag of its own, so a one-block medium is not marked
// as first or last.
uint32_t blockFlags(bool first, bool last) {
  return last ? (first ? OpBlockOnly : OpBlockLast) : (first ? OpBlockFirst : OpBlockMiddle);
}

// The feeder whose job the chain is running.
MediaJobFeeder* g_feeder = nullptr;

// The writer as the chain sees it: every media call is handed on to the
// real writer and noted in the feeder's job.
class WriterTap : public FcpBaseExport {
 public:
  // The tap shares the target's context and options and copies its sequence timebase, so that code
  // reading these members of the tap finds the target's values.
  WriterTap(FcpBaseExport* target, MediaJobFeeder::Job* job)
      : FcpBaseExport(target->context, nullptr, target->options), target_(target), job_(job) {
    sequenceTimebase = target->sequenceTimebase;
  }
  // The format questions are passed on so that whatever the chain decides by them comes out as it
  // would for the target itself.
  const char* GetFormatName() override { return target_->GetFormatName(); }
  bool IsBigEndianAudio() override { return target_->IsBigEndianAudio(); }
  bool IsAaf() override { return target_->IsAaf(); }
  bool IsOmf() override { return target_->IsOmf(); }
  bool IsMxf() override { return target_->IsMxf(); }

  int32_t OpenAudioMedia(uintptr_t master, uintptr_t trackMob, uintptr_t source, uint32_t slot, uint32_t channels,
                         int32_t en, int32_t ed, int32_t sn, int32_t sd, uint32_t bytes) override {
    // Noted before the call, so opened means that an open was tried; whether it succeeded is in
    // openResult.
    job_->opened = true;
    job_->editRate[0] = uint32_t(en);
    job_->editRate[1] = uint32_t(ed);
    job_->rate[0] = uint32_t(sn);
    job_->rate[1] = uint32_t(sd);
    return job_->openResult =
               target_->OpenAudioMedia(master, trackMob, source, slot, channels, en, ed, sn, sd, bytes);
  }
  int32_t WriteAudioSamples(uintptr_t master, uint32_t count, FcpMediaBlock* block) override {
    // Counted before the outcome is known, so written includes the samples of a failed write.
    job_->written += count;
    return noteWrite(target_->WriteAudioSamples(master, count, block));
  }
  int32_t WriteMediaData(uintptr_t master, uint32_t count, uintptr_t reserved, FcpMediaBlock** block) override {
    return target_->WriteMediaData(master, count, reserved, block);
  }
  int32_t CloseAudioMedia() override {
    job_->closed = true;
    return job_->closeResult = target_->CloseAudioMedia();
  }
  int32_t OpenVideoMedia(uintptr_t master, uintptr_t trackMob, uintptr_t source, uint32_t slot, int32_t rn,
                         int32_t rd, const FcpVideoSourceDesc* desc) override {
    job_->opened = true;
    job_->editRate[0] = uint32_t(rn);
    job_->editRate[1] = uint32_t(rd);
    return job_->openResult = target_->OpenVideoMedia(master, trackMob, source, slot, rn, rd, desc);
  }
  int32_t WriteVideoSamples(uintptr_t master, uint32_t count, FcpMediaBlock* block) override {
    job_->written += count;
    return noteWrite(target_->WriteVideoSamples(master, count, block));
  }
  int32_t WriteVideoMediaData(uintptr_t master, uint32_t count, uintptr_t reserved, FcpMediaBlock** block) override {
    return target_->WriteVideoMediaData(master, count, reserved, block);
  }
  int32_t CloseVideoMedia() override {
    job_->closed = true;
    return job_->closeResult = target_->CloseVideoMedia();
  }

 private:
  // Keeps the first failure for the record but hands each result back to the chain: after 0, 5 and
  // 7 the record still says 5.
  int32_t noteWrite(int32_t result) {
    if (result != 0 && job_->writeResult == 0) job_->writeResult = result;
    return result;
  }
  FcpBaseExport* target_;
  MediaJobFeeder::Job* job_;
};

// The reader of a sound job: the feeder's sound in blocks, at the
// destination rate when it is to convert the rate itself (code 2), else at
// the source rate.
class FeederSoundReader : public OpBase {
 public:
  // The rate has to be settled first, because the length is worked out at that rate. The 64-bit
  // total drives the reading, while opCount is a 32-bit figure and is held at its largest value
  // for longer sounds.
  FeederSoundReader(MediaJobFeeder* feeder, OpJob* job, bool forced, FILE* logStream)
      : OpBase(logStream, "FeederRead"), feeder_(feeder), job_(job) {
    const uint32_t* r = forced ? job->destRate : job->sourceRate;
    rate_[0] = r[0];
    rate_[1] = r[1] ? r[1] : 1;
    bits_ = MediaJobFeeder::writtenBits(*job);
    total_ = feeder->soundLengthOf(*job, rate_);
    opRate[0] = rate_[0];
    opRate[1] = rate_[1];
    opBits = bits_;
    opCount = int32_t(std::min<int64_t>(total_, 0x7FFFFFFF));
  }

  bool open(OpStack* stack) override {
    OpStackData* top = stack ? stack->top() : nullptr;
    if (top && top->source) {
      MovieSource& source = *top->source;
      source.rate[0] = rate_[0];
      source.rate[1] = rate_[1];
      source.bits = bits_;
      source.channels = 1;
      source.sampleCount = opCount;
      source.soundFormat.format = fourCharCode(bits_ == 24 ? "in24" : "sowt");
      source.soundFormat.sampleSize = int16_t(bits_);
    }
    OpBase::open(stack);
    // A block size of 0 is raised to 1, since execute would otherwise make no progress.
    block_ = std::max<uint32_t>(1, feeder_->blockSamples);
    buffer_ = Handle::allocate(size_t(block_) * uint32_t(bits_ / 8), true);
    // This is the length the reader sets out to deliver, noted at open; a chain that stops early
    // does not lower it.
    if (feeder_->current) feeder_->current->delivered = total_;
    return buffer_.valid();
  }

  // With 5000 samples and blocks of 2048 the packets hold 2048, 2048 and 904 samples. A sound of
  // no length returns false at the first call and pushes nothing. The packets share one buffer,
  // which the next call overwrites.
  bool execute(OpStack* stack) override {
    if (next_ >= total_ || !buffer_.valid()) return false;
    uint32_t n = uint32_t(std::min<int64_t>(block_, total_ - next_));
    feeder_->soundBlock(*job_, rate_, next_, n, bits_, buffer_.bytes());
    bool first = next_ == 0;
    next_ += n;
    stack->push(new OpStackData(rate_, bits_, int32_t(n), blockFlags(first, next_ == total_), buffer_, false));
    return true;
  }

 private:
  MediaJobFeeder* feeder_;
  OpJob* job_;
  uint32_t rate_[2] = {0, 1};
  int32_t bits_ = 16;
  int64_t total_ = 0;
  int64_t next_ = 0;
  uint32_t block_ = 1;
  Handle buffer_;
};

// The reader of a video job: the feeder's frames, one per cycle.
class FeederVideoReader : public OpBase {
 public:
  // The length comes from the feeder's videoLength hook if there is one, else from the job's frame
  // count, and a negative length counts as 0. The source description is asked for once and kept
  // for open and execute.
  FeederVideoReader(MediaJobFeeder* feeder, OpJob* job, MovieSource* source, FILE* logStream)
      : OpBase(logStream, "FeederVideoRead"), feeder_(feeder), job_(job), source_(source) {
    Rational edit = canonicalRate(int32_t(job->editRate[0]), int32_t(job->editRate[1]));
    rate_[0] = uint32_t(edit.numerator);
    rate_[1] = uint32_t(edit.denominator);
    total_ = std::max<int64_t>(0, feeder->videoLength ? feeder->videoLength(*job) : job->frameCount);
    desc_ = feeder->sourceOf(*job);
  }

  bool open(OpStack* stack) override {
    if (source_) {
      source_->rate[0] = rate_[0];
      source_->rate[1] = rate_[1];
      source_->channels = 1;
      source_->sampleCount = int32_t(std::min<int64_t>(total_, 0x7FFFFFFF));
      uint8_t* d = source_->imageDescription.bytes;
      // Writes the low bytes of v with the highest first, as the image description needs: 576 in
      // two bytes is 02 40.
      auto be = [d](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) d[at + i] = uint8_t(v >> (8 * (bytes - 1 - i)));
      };
      be(4, desc_.codec, 4);
      be(32, uint32_t(desc_.width), 2);
      be(34, uint32_t(desc_.height), 2);
      be(44, uint32_t(desc_.dataSize), 4);
      be(82, uint32_t(desc_.depth), 2);
    }
    OpBase::open(stack);
    if (feeder_->current) feeder_->current->delivered = total_;
    return true;
  }

  // The feeder's frames are used in rotation: three frames for a length of five give 0, 1, 2, 0,
  // 1. Without frames the size comes from the source description. A size of 0 ends the reading
  // even if the length is not reached.
  bool execute(OpStack* stack) override {
    if (next_ >= total_) return false;
    const std::vector<std::vector<uint8_t>>& frames = feeder_->frames;
    size_t size = frames.empty() ? size_t(std::max(0, desc_.dataSize)) : frames[size_t(next_ % int64_t(frames.size()))].size();
    if (size == 0) return false;
    Handle frame = Handle::allocate(size, true);
    if (!frame.valid()) return false;
    if (!frames.empty()) {
      const std::vector<uint8_t>& f = frames[size_t(next_ % int64_t(frames.size()))];
      std::memcpy(frame.bytes(), f.data(), f.size());
    }
    bool first = next_ == 0;
    ++next_;
    stack->push(OpStackData::videoFrame(rate_, 1, blockFlags(first, next_ == total_), frame, true));
    return true;
  }

 private:
  MediaJobFeeder* feeder_;
  OpJob* job_;
  MovieSource* source_;
  uint32_t rate_[2] = {0, 1};
  int64_t total_ = 0;
  int64_t next_ = 0;
  FcpVideoSourceDesc desc_;
};

OpBase* makeSound(const OpMakeArgs& a) { return g_feeder ? new FeederSoundReader(g_feeder, a.job, false, a.log) : nullptr; }
// Differs from makeSound in the forced flag alone, which makes the reader deliver at the job's
// destination rate.
OpBase* makeSoundForced(const OpMakeArgs& a) {
  return g_feeder ? new FeederSoundReader(g_feeder, a.job, true, a.log) : nullptr;
}
OpBase* makeVideo(const OpMakeArgs& a) {
  return g_feeder ? new FeederVideoReader(g_feeder, a.job, a.source, a.log) : nullptr;
}

// The feeder's readers in place of the media readers while one job runs
// (the media layer may register its own at start-up).
class ReadersInForce {
 public:
  explicit ReadersInForce(MediaJobFeeder* feeder) {
    // Set before the factories are registered, as they return null without a feeder.
    g_feeder = feeder;
    previous_[0] = OpInstantiate::registerOperation(OpCodeQTConvert, makeSound);
    previous_[1] = OpInstantiate::registerOperation(OpCodeQTConvertForced, makeSoundForced);
    previous_[2] = OpInstantiate::registerOperation(OpCodeQTVideoRead, makeVideo);
    previous_[3] = OpInstantiate::registerOperation(OpCodeQTVideoConvert, makeVideo);
  }
  // Puts back the four earlier factories before the pointer is cleared, so a factory of the feeder
  // is not left registered without one.
  ~ReadersInForce() {
    OpInstantiate::registerOperation(OpCodeQTConvert, previous_[0]);
    OpInstantiate::registerOperation(OpCodeQTConvertForced, previous_[1]);
    OpInstantiate::registerOperation(OpCodeQTVideoRead, previous_[2]);
    OpInstantiate::registerOperation(OpCodeQTVideoConvert, previous_[3]);
    g_feeder = nullptr;
  }
  ReadersInForce(const ReadersInForce&) = delete;
  ReadersInForce& operator=(const ReadersInForce&) = delete;

 private:
  OpFactory previous_[4];
};

}  // namespace

// The runner in force before is kept and put back by the destructor, so nested feeders must be
// destroyed in the reverse order of their making.
MediaJobFeeder::MediaJobFeeder() { previous_ = FcpMediaJobRunner::install(this); }

MediaJobFeeder::~MediaJobFeeder() { FcpMediaJobRunner::install(previous_); }

// Any depth other than 24 is written as 16 bits, so a job asking for 8 or 32 gets 16. The readers,
// the direct way and the record all rely on this one answer.
int32_t MediaJobFeeder::writtenBits(const OpJob& job) { return job.destBits == 24 ? 24 : 16; }

// Each channel has its own pitch, 250 Hz times its number, and numbers below 1 count as 1. At
// 48000 Hz channel 1 repeats every 192 samples; sample 48 is a quarter period in, so 16 bits give
// 16383.5, rounded to 16384. A rate of zero gives silence.
void MediaJobFeeder::sineSamples(int32_t channel, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                                 int64_t start, uint32_t count, uint8_t* out) {
  double rate = rateDenominator ? double(rateNumerator) / rateDenominator : 0.0;
  double frequency = 250.0 * std::max(1, channel);
  double full = bits == 24 ? 8388607.0 : 32767.0;
  int bytes = bits == 24 ? 3 : 2;
  for (uint32_t i = 0; i < count; ++i) {
    // The phase depends on the absolute sample position, so blocks join without a break however
    // the sound is cut up.
    int64_t n = start + i;
    // Whole periods are taken out first, so that long sounds keep their
    // precision.
    double phase = 0.0;
    if (rate > 0) {
      double cycles = frequency * double(n) / rate;
      phase = 2.0 * kPi * (cycles - std::floor(cycles));
    }
    int32_t value = int32_t(std::lround(0.5 * full * std::sin(phase)));
    // Low byte first at both depths; 16384 becomes 00 40.
    for (int b = 0; b < bytes; ++b) out[size_t(i) * bytes + b] = uint8_t(uint32_t(value) >> (8 * b));
  }
}

int64_t MediaJobFeeder::soundLengthOf(const OpJob& job, const uint32_t rate[2]) const {
  // The hook's answer is taken as a count at the given rate and is not converted.
  if (soundLength) return std::max<int64_t>(0, soundLength(job));
  // The job's sample count at the given rate, to the nearest sample.
  uint64_t count = job.sampleCount;
  uint64_t sn = job.sourceRate[0], sd = job.sourceRate[1], dn = rate[0], dd = rate[1];
  // Rates are compared by cross-multiplying, so 48000/1 and 96000/2 count as equal. With equal
  // rates, or a zero in either one, the count stays as it is.
  if (sn == 0 || sd == 0 || dn == 0 || dd == 0 || sn * dd == dn * sd) return int64_t(count);
  Wide num = Wide(count) * dn * sd;
  Wide den = Wide(dd) * sn;
  // Adding half the divisor rounds to the nearest: 1000 samples at 48000 Hz are 918.75 at 44100
  // Hz, which gives 919.
  return int64_t((num + den / 2) / den);
}

// A hook has to fill out with count samples of bits / 8 bytes from position start; the buffers of
// the callers are sized for just that.
void MediaJobFeeder::soundBlock(const OpJob& job, const uint32_t rate[2], int64_t start, uint32_t count,
                                int32_t bits, uint8_t* out) const {
  if (soundSource) {
    soundSource(job, rate, start, count, bits, out);
  } else {
    sineSamples(job.channel, rate[0], rate[1], bits, start, count, out);
  }
}

FcpVideoSourceDesc MediaJobFeeder::sourceOf(const OpJob& job) const {
  if (videoSource) return videoSource(job);
  FcpVideoSourceDesc source;
  source.codec = job.compressionCodec;
  source.width = job.projectWidth;
  source.height = job.projectHeight;
  source.depth = 24;
  if (!frames.empty()) {
    size_t size = frames.front().size();
    // A data size is given only if the frames all have the same one: two of 100 bytes give 100,
    // while 100 and 120 give 0.
    bool same = std::all_of(frames.begin(), frames.end(), [&](const std::vector<uint8_t>& f) { return f.size() == size; });
    source.dataSize = same ? int32_t(size) : 0;
  }
  return source;
}

// Notes what is known before the job runs, with a null path as an empty string. The rest of the
// record is filled in by the tap and the readers or by the direct methods.
MediaJobFeeder::Job MediaJobFeeder::begin(FcpBaseExport* writer, int32_t track, const OpJob& job, bool video) {
  Job done;
  done.video = video;
  done.writer = writer->GetFormatName();
  done.path = job.path ? job.path : "";
  done.track = track;
  done.channel = job.channel;
  done.frameCount = job.frameCount;
  done.sampleCount = job.sampleCount;
  done.startFrame = job.startFrame;
  if (!video) done.bits = writtenBits(job);
  return done;
}

int32_t MediaJobFeeder::runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  // Without a writer or a job there is nothing to run, and no record is added.
  if (!writer || !job) return 0;
  Job done = begin(writer, track, *job, false);
  if (throughChain) {
    // current points at a local record, so it must be cleared before this method returns. The tap
    // and the readers live just for this block, which puts the earlier factories back before the
    // record is stored.
    current = &done;
    WriterTap tap(writer, &done);
    ReadersInForce readers(this);
    OpChainRunner chain;
    done.result = chain.runOpChainBySamples(&tap, track, job, log);
    current = nullptr;
  } else {
    done.result = directSound(writer, track, job, log, done);
  }
  jobs.push_back(done);
  return done.result;
}

int32_t MediaJobFeeder::runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  if (!writer || !job) return 0;
  Job done = begin(writer, track, *job, true);
  if (throughChain) {
    current = &done;
    WriterTap tap(writer, &done);
    ReadersInForce readers(this);
    OpChainRunner chain;
    done.result = chain.runOpChainByFrames(&tap, track, job, log);
    current = nullptr;
  } else {
    done.result = directVideo(writer, track, job, log, done);
  }
  jobs.push_back(done);
  return done.result;
}

// Returns 1001 for a user abort and 0 otherwise, even when the open or a write failed; a test
// finds those failures in the record and the log.
int32_t MediaJobFeeder::directSound(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log, Job& done) {
  Rational edit = canonicalRate(int32_t(job->editRate[0]), int32_t(job->editRate[1]));
  done.editRate[0] = uint32_t(edit.numerator);
  done.editRate[1] = uint32_t(edit.denominator);
  done.rate[0] = job->destRate[0];
  done.rate[1] = job->destRate[1] ? job->destRate[1] : 1;
  const uint32_t bytes = uint32_t(done.bits / 8);
  done.delivered = soundLengthOf(*job, done.rate);

  done.opened = true;
  done.openResult = writer->OpenAudioMedia(job->masterMob, job->trackMob, job->sourceMob, uint32_t(track), 1,
                                           edit.numerator, edit.denominator, int32_t(done.rate[0]),
                                           int32_t(done.rate[1]), bytes);
  // A medium that did not open is not closed either, so closed keeps its initial value.
  if (done.openResult != 0) {
    plog(log, "** openAudioMedia failed %x\n", unsigned(done.openResult));
    return 0;
  }

  const uint32_t block = std::max<uint32_t>(1, blockSamples);
  std::vector<uint8_t> buffer(size_t(block) * bytes);
  auto write = [&](uint32_t count) {
    FcpMediaBlock media;
    media.bytes = buffer.data();
    media.size = size_t(count) * bytes;
    done.written += count;
    int32_t result = writer->WriteAudioSamples(job->masterMob, count, &media);
    if (result != 0 && done.writeResult == 0) done.writeResult = result;
    return result;
  };

  bool cancelled = false;
  // The first failed write ends the loop. The abort question is put after each block, so at least
  // one block is written before an abort can take effect.
  for (int64_t at = 0; at < done.delivered && !cancelled && done.writeResult == 0;) {
    uint32_t count = uint32_t(std::min<int64_t>(block, done.delivered - at));
    soundBlock(*job, done.rate, at, count, done.bits, buffer.data());
    if (write(count) != 0) plog(log, "** embed write failed %d\n", done.writeResult);
    at += count;
    if (job->userAborted && job->userAborted()) {
      plog(log, "** user abort\n");
      cancelled = true;
    }
  }

  // The silence that makes the sound as long as the job's frames.
  uint64_t en = done.editRate[0], ed = done.editRate[1], rn = done.rate[0], rd = done.rate[1];
  if (!cancelled && done.writeResult == 0 && job->frameCount > 0 && en > 0 && ed > 0 && rn > 0) {
    int64_t framesWritten = mulDivFloor(uint64_t(done.written), en * rd, ed * rn);
    // Whole frames are compared, not samples. At 25 frames and 48000 Hz, 19000 samples make 9 full
    // frames; a job of 10 needs 19200, so 200 are added. A sound that is too long gives a negative
    // need and is not cut.
    if (framesWritten != job->frameCount) {
      // Rounded up, because one sample fewer would leave the last frame incomplete when the rates
      // do not divide evenly.
      int64_t needed = mulDivCeil(uint64_t(job->frameCount), rn * ed, rd * en) - done.written;
      if (needed >= 1) {
        plog(log, "   padding %lld samples to achieve %lld len\n", static_cast<long long>(needed),
             static_cast<long long>(job->frameCount));
        // Zero bytes are silence at both signed depths, and the padding goes out in the same block
        // size as the sound.
        std::fill(buffer.begin(), buffer.end(), 0);
        for (int64_t left = needed; left > 0;) {
          uint32_t count = uint32_t(std::min<int64_t>(block, left));
          if (write(count) != 0) {
            plog(log, "** embed write pad failed %d\n", done.writeResult);
            break;
          }
          left -= count;
        }
      }
    }
  }
  plog(log, "   embed close total:%lld\n", static_cast<long long>(done.written));
  // Reached after an abort or a failed write too, so a medium that was opened is also closed.
  done.closed = true;
  done.closeResult = writer->CloseAudioMedia();
  return cancelled ? 1001 : 0;
}

// Follows the same course as directSound, one frame per write, but adds nothing when fewer frames
// are delivered than the job counts.
int32_t MediaJobFeeder::directVideo(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log, Job& done) {
  Rational edit = canonicalRate(int32_t(job->editRate[0]), int32_t(job->editRate[1]));
  done.editRate[0] = uint32_t(edit.numerator);
  done.editRate[1] = uint32_t(edit.denominator);
  done.delivered = std::max<int64_t>(0, videoLength ? videoLength(*job) : job->frameCount);
  FcpVideoSourceDesc source = sourceOf(*job);

  done.opened = true;
  done.openResult =
      writer->OpenVideoMedia(job->masterMob, job->trackMob, job->sourceMob, uint32_t(track), edit.numerator,
                             edit.denominator, &source);
  if (done.openResult != 0) {
    plog(log, "** OpenVideoMedia failed %x\n", unsigned(done.openResult));
    return 0;
  }
  bool cancelled = false;
  std::vector<uint8_t> scratch;
  for (int64_t i = 0; i < done.delivered && !cancelled && done.writeResult == 0; ++i) {
    // The writer may change the bytes it is given: each frame is a copy.
    if (frames.empty()) {
      scratch.assign(size_t(std::max(0, source.dataSize)), 0);
    } else {
      const std::vector<uint8_t>& frame = frames[size_t(i % int64_t(frames.size()))];
      scratch.assign(frame.begin(), frame.end());
    }
    // A frame without bytes ends the job early without counting as a write or a failure; closing
    // still follows.
    if (scratch.empty()) break;
    FcpMediaBlock media;
    media.bytes = scratch.data();
    media.size = scratch.size();
    ++done.written;
    int32_t result = writer->WriteVideoSamples(job->masterMob, 1, &media);
    if (result != 0) {
      done.writeResult = result;
      plog(log, "** embed write failed %d\n", result);
    }
    if (job->userAborted && job->userAborted()) {
      plog(log, "** user abort\n");
      cancelled = true;
    }
  }
  plog(log, "   embed close total:%lld\n", static_cast<long long>(done.written));
  done.closed = true;
  done.closeResult = writer->CloseVideoMedia();
  return cancelled ? 1001 : 0;
}
