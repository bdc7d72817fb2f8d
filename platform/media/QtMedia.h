#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QtDataFile;

// The media of one track: its time scale and duration, its sample
// descriptions and its sample table (the times, sizes and places of its
// samples in the file). Sample numbers count from 1, as the movie toolbox
// counts them. Lookups by number or time take logarithmic time in the
// number of table runs; no call walks the samples one by one, except the
// reads, which visit only the samples they deliver.
//
// For sound, a sample is what the table lists: one frame (one sample of
// every channel) for uncompressed sound, one packet for compressed sound.
// Tables that count the frames of packet-compressed sound one by one (the
// older form, sample size 1) are read as packets of the description's
// frames per packet.
class QtMedia {
 public:
  QtMedia();
  ~QtMedia();
  QtMedia(const QtMedia&) = delete;
  QtMedia& operator=(const QtMedia&) = delete;

  uint32_t handlerType() const { return handlerType_; }  // 'soun', 'vide', ...
  uint32_t timeScale() const { return timeScale_; }
  int64_t duration() const { return duration_; }
  int64_t sampleCount() const { return sampleCount_; }

  // The sample descriptions, from 1: each stored entry whole (its size and
  // format first). Null beyond the count.
  int32_t descriptionCount() const { return static_cast<int32_t>(descriptions_.size()); }
  const std::vector<uint8_t>* description(int32_t index) const;
  // The extension atom of the given type ('wave') of a sound description,
  // whole (size and type first), into out; false when there is none. A
  // description of the ISO form (its extensions, such as 'esds', stand
  // directly after the fixed fields) answers 'wave' with those atoms put
  // inside one 'wave' atom, as the older form stores them.
  bool soundDescriptionExtension(int32_t index, uint32_t type, std::vector<uint8_t>* out) const;

  // Times of sample n (from 1) in the media's time scale: its decode time,
  // and its display time (the decode time plus its composition offset);
  // -1 when there is no such sample.
  int64_t decodeTimeOfSample(int64_t n) const;
  int64_t displayTimeOfSample(int64_t n) const;
  // The sample whose decoding span holds the time, with that span's start
  // and length; 0 when the time lies outside every sample.
  int64_t sampleAtDecodeTime(int64_t time, int64_t* start = nullptr, int64_t* duration = nullptr) const;
  // The first sample that starts at or after the time (at its start when
  // one starts there); 0 when none.
  int64_t sampleStartingAtOrAfter(int64_t time) const;
  int64_t durationOfSample(int64_t n) const;  // 0 when none
  uint32_t sizeOfSample(int64_t n) const;     // 0 when none
  uint64_t offsetOfSample(int64_t n) const;   // 0 when none
  int32_t descriptionOfSample(int64_t n) const;  // 0 when none
  // Every sample is a sync sample when the table lists none.
  bool isSyncSample(int64_t n) const;
  // The last sync sample at or before sample n (n itself when every sample
  // is one); 0 when none.
  int64_t syncSampleAtOrBefore(int64_t n) const;
  // Some sample is displayed at another time than it is decoded.
  bool hasCompositionOffsets() const { return !offsets_.empty(); }
  // Every sample has the same size.
  bool constantSampleSize() const { return sizes_.empty(); }

  // Sound: reads whole samples from the one whose span holds the time, at
  // most maxSamples and maxBytes, into out (its capacity at least maxBytes).
  // One read keeps to samples of one duration and one description. Gives
  // the bytes and samples read, the decode time of the first and the
  // duration of each. -2015 when the time lies at or past the end, -50
  // when not even one sample fits, -39 or a read error when the file ends
  // or fails before the first sample (a later failure ends the read early).
  int32_t readSamples(int64_t time, size_t maxBytes, int64_t maxSamples, uint8_t* out, size_t* bytes,
                      int64_t* samples, int64_t* firstTime, int64_t* sampleDuration) const;
  // Reads sample n whole into out (capacity bytes): -2037 for a number
  // outside the media, -50 when it does not fit, or the read's error.
  int32_t readSample(int64_t n, uint8_t* out, size_t capacity, size_t* size) const;

 private:
  friend class QtAtomReader;
  friend class QtSoundFileImporter;

  struct TimeRun {
    uint32_t count;
    uint32_t delta;
    int64_t firstSample;  // from 0
    int64_t firstTime;
  };
  struct OffsetRun {
    uint32_t count;
    int32_t offset;
    int64_t firstSample;
  };
  struct ChunkRun {
    uint32_t firstChunk;  // from 0
    uint32_t samplesPerChunk;
    uint32_t description;
    int64_t firstSample;
    uint32_t chunkCount;
  };

  // Completes the tables after reading: run starts, the sample count that
  // every table covers, packet grouping of frame-counted sound and the
  // offsets of variable-sized samples. False when they cannot describe
  // any sample consistently.
  bool finish();
  void regroupFramesAsPackets(int64_t framesPerPacket, uint32_t bytesPerPacket);
  const TimeRun* timeRunOf(int64_t index) const;
  const ChunkRun* chunkRunOf(int64_t index) const;
  // The chunk of sample index (from 0) and the index of that chunk's first
  // sample; false when none.
  bool chunkOf(int64_t index, uint64_t* chunk, int64_t* chunkFirst) const;
  uint64_t sizeBetween(int64_t from, int64_t to) const;  // sizes of samples [from, to)

  const QtDataFile* file_ = nullptr;
  uint32_t handlerType_ = 0;
  uint32_t timeScale_ = 0;
  int64_t duration_ = 0;
  int64_t sampleCount_ = 0;
  std::vector<std::vector<uint8_t>> descriptions_;
  std::vector<TimeRun> times_;
  std::vector<OffsetRun> offsets_;
  std::vector<ChunkRun> chunks_;
  std::vector<uint64_t> chunkOffsets_;
  uint32_t constantSize_ = 0;
  int64_t listedSizes_ = 0;            // the sample count of the size table
  std::vector<uint32_t> sizes_;        // empty when every sample has constantSize_
  std::vector<uint64_t> sizePrefix_;   // sizes_[0..i) summed, for variable sizes
  std::vector<uint32_t> syncSamples_;  // from 1, ascending
  bool hasSyncTable_ = false;
};
