#pragma once

// A media job runner for tests that moves media without reading any: it
// makes each sound job's samples (a sine at the job's destination rate and
// size) or hands over frames the test gives for video jobs, and drives the
// writer's media operations in the order the media chain's embedding
// operation does:
//
//   sound: OpenAudioMedia (one channel, the job's edit rate in canonical
//          form, the destination rate, bytes per sample), WriteAudioSamples
//          per block, the silence that pads the sound to the length of the
//          job's frames, CloseAudioMedia. A refused open does not stop the
//          writes, as it does not stop a sound chain.
//   video: OpenVideoMedia (the job's edit rate, the source description),
//          one WriteVideoSamples per frame, CloseVideoMedia. A refused
//          open writes no frames; the close still runs.
//
// Constructing one installs it in place of the chain runner (it stays in
// force through whole exports run in the process); destroying it puts the
// previous runner back. Every job it ran is kept in `jobs`.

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
    uint32_t editRate[2] = {0, 0};  // canonical, as handed to the open
    uint32_t rate[2] = {0, 0};      // sound: the sample rate handed to the open
    int32_t bits = 0;               // sound: bits of the samples written
    int64_t delivered = 0;  // samples or frames of the source
    int64_t padded = 0;     // silent samples added for the frames' length
    int64_t written = 0;    // samples or frames handed to the writer
    int32_t openResult = 0;
    int32_t writeResult = 0;  // the first non-zero write result
    int32_t closeResult = 0;
    int32_t result = 0;  // what the run answered (0, 1001 after a cancel)
  };
  std::vector<Job> jobs;

  // Sound: samples per WriteAudioSamples block.
  uint32_t blockSamples = 16384;
  // Sound: how many samples the source delivers before the padding; by
  // default the job's sample count at the destination rate.
  std::function<int64_t(const OpJob& job)> soundLength;
  // Sound: fills `count` samples from sample `start` of the job's sound as
  // the chain hands them over (little-endian, 16 or 24 bits); by default
  // the sine of sineSamples.
  std::function<void(const OpJob& job, int64_t start, uint32_t count, int32_t bits, uint8_t* out)> soundSource;

  // Video: the frames handed over in turn (the first again after the last)
  // until the job's frames are given; none: zero frames of the source
  // description's dataSize.
  std::vector<std::vector<uint8_t>> frames;
  // Video: how many frames the source delivers; by default the job's.
  std::function<int64_t(const OpJob& job)> videoLength;
  // Video: the source description handed to OpenVideoMedia (by default the
  // job's compression codec and project size, the frames' size when they
  // all have one).
  std::function<FcpVideoSourceDesc(const OpJob& job)> videoSource;

  // The sine the feeder makes: channel c sounds at 250 x c Hz at half of
  // full scale; sample `index` at `rate` (numerator / denominator) in 16 or
  // 24 bits (any other size is made as 16), little-endian.
  static void sineSamples(int32_t channel, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits,
                          int64_t start, uint32_t count, uint8_t* out);
  // The bits of the samples a job's sound is written in: 24 when its
  // destination has 24, else 16 (as the chain's embedding converts).
  static int32_t writtenBits(const OpJob& job);

 private:
  FcpMediaJobRunner* previous_ = nullptr;
};
