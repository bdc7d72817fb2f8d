#pragma once

// A media job runner for tests that moves media without reading any file:
// each sound job gets a sine at its destination rate and size (or sound the
// test makes), each video job the frames the test gives.
//
// Through the chain (the default) the feeder is the chains' first
// operation: its reader stands for the media readers (plan codes 1 and 2
// for sound, 16 and 17 for video) and the media chain's own runner and
// operations (resampling, speed change, the embedding) carry what it reads
// into the writer. Directly (throughChain false) the feeder itself drives
// the writer in the order of the chain's embedding operation:
//
//   sound: OpenAudioMedia (one channel, the job's edit rate in canonical
//          form, the destination rate, bytes per sample), WriteAudioSamples
//          per block, the silence that pads the sound to the length of the
//          job's frames (not after a cancel), CloseAudioMedia;
//   video: OpenVideoMedia (the job's edit rate, the source description),
//          one WriteVideoSamples per frame, CloseVideoMedia.
//   A refused open writes and closes nothing; a refused write ends the
//   writing (and the padding), and the close still runs.
//
// Constructing one installs it in place of the chain runner (it stays in
// force through whole exports run in the process); destroying it puts the
// previous runner back. Every job it ran is kept in `jobs`, with what the
// writer was asked and answered.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/FcpMediaJobRunner.h"
#include "model/FcpVideoSourceDesc.h"

struct OpJob;

class MediaJobFeeder : public FcpMediaJobRunner {
 public:
  MediaJobFeeder();
  ~MediaJobFeeder() override;
  MediaJobFeeder(const MediaJobFeeder&) = delete;
  MediaJobFeeder& operator=(const MediaJobFeeder&) = delete;

  int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;
  int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;

  // What one job did.
  struct Job {
    bool video = false;
    std::string writer;  // the writer's format name
    std::string path;    // the job's media path
    int32_t track = 0;
    int32_t channel = 0;
    int64_t frameCount = 0;    // the job's frames
    uint32_t sampleCount = 0;  // the job's samples
    uint32_t startFrame = 0;   // the job's timecode start
    uint32_t editRate[2] = {0, 0};  // as handed to the writer's open
    uint32_t rate[2] = {0, 0};      // sound: the sample rate handed to the open
    int32_t bits = 0;               // sound: bits of the samples handed over
    int64_t delivered = 0;  // samples (at the reader's rate) or frames the source gave
    int64_t written = 0;    // samples or frames handed to the writer
    int32_t openResult = 0;
    int32_t writeResult = 0;  // the first non-zero write result
    int32_t closeResult = 0;
    bool opened = false;  // the writer was asked to open
    bool closed = false;  // the writer was asked to close
    int32_t result = 0;   // what the run answered (0, 1001 after a cancel)
  };
  std::vector<Job> jobs;

  bool throughChain = true;

  // Sound: samples per block the reader delivers.
  uint32_t blockSamples = 16384;
  // Sound: how many samples the source delivers; by default the job's
  // sample count at the rate the reader delivers (the destination rate
  // unless the chain resamples after it).
  std::function<int64_t(const OpJob& job)> soundLength;
  // Sound: fills `count` samples from sample `start` (little-endian, 16 or
  // 24 bits, at `rate`); by default the sine of sineSamples.
  std::function<void(const OpJob& job, const uint32_t rate[2], int64_t start, uint32_t count, int32_t bits,
                     uint8_t* out)>
      soundSource;

  // Video: the frames handed over in turn (the first again after the last)
  // until the job's frames are given; none: zero frames of the source
  // description's dataSize.
  std::vector<std::vector<uint8_t>> frames;
  // Video: how many frames the source delivers; by default the job's.
  std::function<int64_t(const OpJob& job)> videoLength;
  // Video: the source description (by default the job's compression codec
  // and project size, the frames' size when they all have one).
  std::function<FcpVideoSourceDesc(const OpJob& job)> videoSource;

  // The sine the feeder makes: channel c sounds at 250 x c Hz at half of
  // full scale; samples from `start` at `rate` (numerator / denominator) in
  // 16 or 24 bits (any other size is made as 16), little-endian.
  static void sineSamples(int32_t channel, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                          int64_t start, uint32_t count, uint8_t* out);
  // The bits of the samples a job's sound is handed over in: 24 when its
  // destination has 24, else 16 (as the chain's embedding converts).
  static int32_t writtenBits(const OpJob& job);

  // What the readers of the chain use (the feeder's own code).
  int64_t soundLengthOf(const OpJob& job, const uint32_t rate[2]) const;
  void soundBlock(const OpJob& job, const uint32_t rate[2], int64_t start, uint32_t count, int32_t bits,
                  uint8_t* out) const;
  FcpVideoSourceDesc sourceOf(const OpJob& job) const;
  Job* current = nullptr;  // the job being run

 private:
  int32_t directSound(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log, Job& done);
  int32_t directVideo(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log, Job& done);
  Job begin(FcpBaseExport* writer, int32_t track, const OpJob& job, bool video);

  FcpMediaJobRunner* previous_ = nullptr;
};
