#include "tests/support/MediaJobFeeder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/FcpBaseExport.h"
#include "model/FcpMediaBlock.h"
#include "model/OpJob.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Wide = unsigned __int128;

// a * b / c rounded up, in integers (c > 0).
int64_t mulDivCeil(uint64_t a, uint64_t b, uint64_t c) {
  Wide n = Wide(a) * b;
  return int64_t((n + c - 1) / c);
}

int64_t mulDivFloor(uint64_t a, uint64_t b, uint64_t c) { return int64_t(Wide(a) * b / c); }

// The job's sample count at its destination rate.
int64_t defaultSoundLength(const OpJob& job) {
  uint64_t count = job.sampleCount;
  uint64_t sn = job.sourceRate[0], sd = job.sourceRate[1], dn = job.destRate[0], dd = job.destRate[1];
  if (sn == 0 || sd == 0 || dn == 0 || dd == 0 || sn * dd == dn * sd) return int64_t(count);
  // count x (dn / dd) / (sn / sd), to the nearest sample.
  Wide num = Wide(count) * dn * sd;
  Wide den = Wide(dd) * sn;
  return int64_t((num + den / 2) / den);
}

}  // namespace

MediaJobFeeder::MediaJobFeeder() { previous_ = FcpMediaJobRunner::install(this); }

MediaJobFeeder::~MediaJobFeeder() { FcpMediaJobRunner::install(previous_); }

int32_t MediaJobFeeder::writtenBits(const OpJob& job) { return job.destBits == 24 ? 24 : 16; }

void MediaJobFeeder::sineSamples(int32_t channel, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                                 int64_t start, uint32_t count, uint8_t* out) {
  double rate = rateDenominator ? double(rateNumerator) / rateDenominator : 0.0;
  double frequency = 250.0 * std::max(1, channel);
  double full = bits == 24 ? 8388607.0 : 32767.0;
  int bytes = bits == 24 ? 3 : 2;
  for (uint32_t i = 0; i < count; ++i) {
    int64_t n = start + i;
    // The phase of whole periods is taken out first, so that long sounds
    // keep their precision.
    double phase = 0.0;
    if (rate > 0) {
      double cycles = frequency * double(n) / rate;
      phase = 2.0 * kPi * (cycles - std::floor(cycles));
    }
    int32_t value = int32_t(std::lround(0.5 * full * std::sin(phase)));
    for (int b = 0; b < bytes; ++b) out[size_t(i) * bytes + b] = uint8_t(uint32_t(value) >> (8 * b));
  }
}

int32_t MediaJobFeeder::runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  if (!writer || !job) return 0;
  Job done;
  done.writer = writer->GetFormatName();
  done.path = job->path ? job->path : "";
  done.track = track;
  done.channel = job->channel;
  done.frameCount = job->frameCount;
  done.sampleCount = job->sampleCount;
  done.startFrame = job->startFrame;
  Rational edit = canonicalRate(int32_t(job->editRate[0]), int32_t(job->editRate[1]));
  done.editRate[0] = uint32_t(edit.numerator);
  done.editRate[1] = uint32_t(edit.denominator);
  done.rate[0] = job->destRate[0];
  done.rate[1] = job->destRate[1] ? job->destRate[1] : 1;
  done.bits = writtenBits(*job);
  const uint32_t bytes = uint32_t(done.bits / 8);
  done.delivered = std::max<int64_t>(0, soundLength ? soundLength(*job) : defaultSoundLength(*job));

  done.openResult = writer->OpenAudioMedia(job->masterMob, job->trackMob, job->sourceMob, uint32_t(track), 1,
                                           edit.numerator, edit.denominator, int32_t(done.rate[0]),
                                           int32_t(done.rate[1]), bytes);
  if (done.openResult != 0) plog(log, "** openAudioMedia failed %x\n", unsigned(done.openResult));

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
  for (int64_t at = 0; at < done.delivered && !cancelled;) {
    uint32_t count = uint32_t(std::min<int64_t>(block, done.delivered - at));
    if (soundSource) {
      soundSource(*job, at, count, done.bits, buffer.data());
    } else {
      sineSamples(job->channel, done.rate[0], done.rate[1], done.bits, at, count, buffer.data());
    }
    int32_t result = write(count);
    if (result != 0) plog(log, "** embed write failed %d\n", result);
    at += count;
    if (job->userAborted && job->userAborted()) {
      plog(log, "** user abort\n");
      cancelled = true;
    }
  }

  // The silence that makes the sound as long as the job's frames (not after
  // a cancel, whose media is thrown away).
  uint64_t en = done.editRate[0], ed = done.editRate[1], rn = done.rate[0], rd = done.rate[1];
  if (!cancelled && job->frameCount > 0 && en > 0 && ed > 0 && rn > 0) {
    int64_t frames = mulDivFloor(uint64_t(done.written), en * rd, ed * rn);
    if (frames != job->frameCount) {
      int64_t needed = mulDivCeil(uint64_t(job->frameCount), rn * ed, rd * en) - done.written;
      if (needed >= 1) {
        plog(log, "   padding %d samples to achieve %d len\n", int(needed), int(job->frameCount));
        std::fill(buffer.begin(), buffer.end(), 0);
        for (int64_t left = needed; left > 0;) {
          uint32_t count = uint32_t(std::min<int64_t>(block, left));
          int32_t result = write(count);
          if (result != 0) {
            plog(log, "** embed write pad failed %d\n", result);
            break;
          }
          done.padded += count;
          left -= count;
        }
      }
    }
  }
  plog(log, "   embed close total:%d\n", int(done.written));
  done.closeResult = writer->CloseAudioMedia();
  done.result = cancelled ? 1001 : 0;
  jobs.push_back(done);
  return done.result;
}

int32_t MediaJobFeeder::runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) {
  if (!writer || !job) return 0;
  Job done;
  done.video = true;
  done.writer = writer->GetFormatName();
  done.path = job->path ? job->path : "";
  done.track = track;
  done.frameCount = job->frameCount;
  done.sampleCount = job->sampleCount;
  done.startFrame = job->startFrame;
  Rational edit = canonicalRate(int32_t(job->editRate[0]), int32_t(job->editRate[1]));
  done.editRate[0] = uint32_t(edit.numerator);
  done.editRate[1] = uint32_t(edit.denominator);
  done.delivered = std::max<int64_t>(0, videoLength ? videoLength(*job) : job->frameCount);

  FcpVideoSourceDesc source;
  if (videoSource) {
    source = videoSource(*job);
  } else {
    source.codec = job->compressionCodec;
    source.width = job->projectWidth;
    source.height = job->projectHeight;
    source.depth = 24;
    if (!frames.empty()) {
      size_t size = frames.front().size();
      bool same = std::all_of(frames.begin(), frames.end(), [&](const std::vector<uint8_t>& f) {
        return f.size() == size;
      });
      source.dataSize = same ? int32_t(size) : 0;
    }
  }

  done.openResult =
      writer->OpenVideoMedia(job->masterMob, job->trackMob, job->sourceMob, uint32_t(track), edit.numerator,
                             edit.denominator, &source);
  bool cancelled = false;
  if (done.openResult != 0) {
    plog(log, "** OpenVideoMedia failed %x\n", unsigned(done.openResult));
  } else if (frames.empty() && source.dataSize <= 0) {
    plog(log, "** feeder: no frames for '%s'\n", done.path.c_str());
  } else {
    std::vector<uint8_t> scratch;
    for (int64_t i = 0; i < done.delivered && !cancelled; ++i) {
      // The writer may change the bytes it is given: each frame is a copy.
      if (frames.empty()) {
        scratch.assign(size_t(source.dataSize), 0);
      } else {
        const std::vector<uint8_t>& frame = frames[size_t(i % int64_t(frames.size()))];
        scratch.assign(frame.begin(), frame.end());
      }
      FcpMediaBlock media;
      media.bytes = scratch.data();
      media.size = scratch.size();
      int32_t result = writer->WriteVideoSamples(job->masterMob, 1, &media);
      ++done.written;
      if (result != 0) {
        if (done.writeResult == 0) done.writeResult = result;
        plog(log, "** embed write failed %d\n", result);
      }
      if (job->userAborted && job->userAborted()) {
        plog(log, "** user abort\n");
        cancelled = true;
      }
    }
  }
  plog(log, "   embed close total:%d\n", int(done.written));
  done.closeResult = writer->CloseVideoMedia();
  done.result = cancelled ? 1001 : 0;
  jobs.push_back(done);
  return done.result;
}
