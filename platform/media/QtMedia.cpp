/*
 * Answers questions about the samples of one media from run-length tables. The raw runs have to be
 * in place first; regroupFramesAsPackets may turn frame counts into packet counts, and finish then
 * gives the runs their starting samples and times and settles sampleCount_. After that, lookups by
 * number or time find a run by binary search and compute the rest from it, and the two read calls
 * add the sizes of earlier samples in a chunk to the chunk's offset. Sample numbers in the public
 * calls count from 1, while runs and private helpers use indexes from 0.
 */
#include "platform/media/QtMedia.h"

#include <algorithm>
#include <cstring>

#include "platform/media/QtBytes.h"
#include "platform/media/QtDataFile.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtSoundDescription.h"

namespace {

// Sample counts and times beyond this are not followed: no real medium
// reaches them, and sums stay clear of overflow.
constexpr int64_t kLimit = int64_t(1) << 60;

// Needs runs sorted by firstSample, as finish leaves them. With runs starting at 0, 10 and 30,
// index 12 gives the run at 10. The end of the run is not checked: an index past the last run
// still gets that run, so callers have to bound the index themselves.
template <class Run>
const Run* runOf(const std::vector<Run>& runs, int64_t index) {
  // The last run that starts at or before the index.
  auto it = std::upper_bound(runs.begin(), runs.end(), index,
                             [](int64_t i, const Run& r) { return i < r.firstSample; });
  if (it == runs.begin()) return nullptr;
  return &*(it - 1);
}

}  // namespace

QtMedia::QtMedia() = default;
QtMedia::~QtMedia() = default;

const std::vector<uint8_t>* QtMedia::description(int32_t index) const {
  if (index < 1 || index > descriptionCount()) return nullptr;
  return &descriptions_[static_cast<size_t>(index - 1)];
}

bool QtMedia::soundDescriptionExtension(int32_t index, uint32_t type, std::vector<uint8_t>* out) const {
  const std::vector<uint8_t>* entry = description(index);
  if (!entry || !out) return false;
  QtSoundDescription sound;
  if (!parseSoundDescription(entry->data(), entry->size(), &sound)) return false;
  size_t at = 0, size = 0;
  if (findSoundExtension(entry->data(), entry->size(), sound, type, &at, &size)) {
    out->assign(entry->begin() + static_cast<long>(at), entry->begin() + static_cast<long>(at + size));
    return true;
  }
  if (type != qtFourCC("wave")) return false;
  // The ISO form: the atoms that stand after the fixed fields, gathered
  // into one 'wave' atom so that readers find them where the older form
  // keeps them.
  size_t from = sound.extensionsAt, end = sound.size;
  size_t pos = from;
  // An atom shorter than its 8-byte header, one longer than what is left, or one of type 0 ends
  // the walk; the atoms before it are still used.
  while (pos < end && end - pos >= 8) {
    uint32_t length = qtBe32(entry->data() + pos);
    if (length < 8 || length > end - pos || qtBe32(entry->data() + pos + 4) == 0) break;
    pos += length;
  }
  if (pos == from) return false;
  out->resize(8 + (pos - from));
  qtPutBe32(out->data(), static_cast<uint32_t>(out->size()));
  qtPutBe32(out->data() + 4, qtFourCC("wave"));
  std::memcpy(out->data() + 8, entry->data() + from, pos - from);
  return true;
}

// Has to run before finish, which derives run starts and the sample count from the counts changed
// here. With 1024 frames per packet, a run of 44100 frames of duration 1 becomes 43 packets of
// duration 1024, and the 68 frames left over drop out. Clearing sizes_ makes bytesPerPacket the
// size of each packet.
void QtMedia::regroupFramesAsPackets(int64_t framesPerPacket, uint32_t bytesPerPacket) {
  constantSize_ = bytesPerPacket;
  sizes_.clear();
  if (framesPerPacket <= 1) return;
  uint32_t fpp = static_cast<uint32_t>(framesPerPacket);
  for (TimeRun& run : times_) {
    run.count /= fpp;
    run.delta *= fpp;
  }
  listedSizes_ /= fpp;
  for (ChunkRun& run : chunks_) run.samplesPerChunk /= fpp;
}

bool QtMedia::finish() {
  // Times: zero-length samples are taken as one unit long, so that every
  // sample has a place on the time line.
  std::vector<TimeRun> times;
  int64_t sample = 0, time = 0;
  for (TimeRun run : times_) {
    if (run.count == 0) continue;
    if (run.delta == 0) run.delta = 1;
    if (sample >= kLimit || time >= kLimit) break;
    run.firstSample = sample;
    run.firstTime = time;
    sample += run.count;
    time += static_cast<int64_t>(run.count) * run.delta;
    times.push_back(run);
  }
  times_.swap(times);
  int64_t timedSamples = sample;

  // Chunks: runs in ascending order of their first chunk, each reaching to
  // the next one's.
  std::vector<ChunkRun> chunks;
  int64_t chunkSamples = 0;
  uint64_t chunkTotal = chunkOffsets_.size();
  for (size_t i = 0; i < chunks_.size(); ++i) {
    ChunkRun run = chunks_[i];
    // Compared with the table as stored, not with the runs kept, so an entry dropped for having no
    // samples still counts for the order. A repeated or falling first chunk is the one thing that
    // makes finish fail.
    if (i > 0 && run.firstChunk <= chunks_[i - 1].firstChunk) return false;
    if (run.firstChunk >= chunkTotal) break;
    // With 10 chunks and runs starting at 0 and 4, the chunk counts come to 4 and 6.
    uint64_t next = i + 1 < chunks_.size() ? std::min<uint64_t>(chunks_[i + 1].firstChunk, chunkTotal) : chunkTotal;
    run.chunkCount = static_cast<uint32_t>(next - run.firstChunk);
    // chunkOf divides by samplesPerChunk, so a run without samples must not stay in the list.
    if (run.samplesPerChunk == 0) continue;
    run.firstSample = chunkSamples;
    chunkSamples += static_cast<int64_t>(run.samplesPerChunk) * run.chunkCount;
    chunks.push_back(run);
    if (chunkSamples >= kLimit) break;
  }
  chunks_.swap(chunks);

  // A sample counts when it has a time, a chunk and a size: 100 timed, 90 in chunks and 95 listed
  // sizes give 90. The lookups check their index against this number to stay inside the tables.
  sampleCount_ = std::min(std::min(timedSamples, chunkSamples), listedSizes_);
  if (sampleCount_ < 0) sampleCount_ = 0;
  if (!sizes_.empty()) {
    if (static_cast<int64_t>(sizes_.size()) > sampleCount_) sizes_.resize(static_cast<size_t>(sampleCount_));
    // One entry more than sizes_, so that the bytes of samples [from, to) are one subtraction:
    // sizes 10, 20, 30 give 0, 10, 30, 60, and samples [1, 3) take 60 - 10 = 50.
    sizePrefix_.assign(sizes_.size() + 1, 0);
    for (size_t i = 0; i < sizes_.size(); ++i) sizePrefix_[i + 1] = sizePrefix_[i] + sizes_[i];
  }

  int64_t first = 0;
  std::vector<OffsetRun> offsets;
  for (OffsetRun run : offsets_) {
    if (run.count == 0) continue;
    run.firstSample = first;
    first += run.count;
    offsets.push_back(run);
    if (first >= kLimit) break;
  }
  offsets_.swap(offsets);
  std::sort(syncSamples_.begin(), syncSamples_.end());
  return true;
}

const QtMedia::TimeRun* QtMedia::timeRunOf(int64_t index) const { return runOf(times_, index); }
const QtMedia::ChunkRun* QtMedia::chunkRunOf(int64_t index) const { return runOf(chunks_, index); }

// In a run that starts at sample 20 with 8 samples per chunk, index 37 lies (37 - 20) / 8 = 2
// chunks into the run, and that chunk starts at sample 36.
bool QtMedia::chunkOf(int64_t index, uint64_t* chunk, int64_t* chunkFirst) const {
  if (index < 0 || index >= sampleCount_) return false;
  const ChunkRun* run = chunkRunOf(index);
  if (!run) return false;
  int64_t within = (index - run->firstSample) / run->samplesPerChunk;
  if (within >= run->chunkCount) return false;
  *chunk = run->firstChunk + static_cast<uint64_t>(within);
  *chunkFirst = run->firstSample + within * run->samplesPerChunk;
  return true;
}

uint64_t QtMedia::sizeBetween(int64_t from, int64_t to) const {
  if (to <= from) return 0;
  if (sizes_.empty()) return static_cast<uint64_t>(to - from) * constantSize_;
  return sizePrefix_[static_cast<size_t>(to)] - sizePrefix_[static_cast<size_t>(from)];
}

int64_t QtMedia::decodeTimeOfSample(int64_t n) const {
  int64_t index = n - 1;
  if (index < 0 || index >= sampleCount_) return -1;
  const TimeRun* run = timeRunOf(index);
  if (!run) return -1;
  return run->firstTime + (index - run->firstSample) * run->delta;
}

int64_t QtMedia::displayTimeOfSample(int64_t n) const {
  int64_t decode = decodeTimeOfSample(n);
  if (decode < 0) return -1;
  const OffsetRun* run = runOf(offsets_, n - 1);
  if (!run || n - 1 >= run->firstSample + run->count) return decode;
  return decode + run->offset;
}

int64_t QtMedia::sampleAtDecodeTime(int64_t time, int64_t* start, int64_t* duration) const {
  if (time < 0 || times_.empty()) return 0;
  auto it = std::upper_bound(times_.begin(), times_.end(), time,
                             [](int64_t t, const TimeRun& r) { return t < r.firstTime; });
  if (it == times_.begin()) return 0;
  const TimeRun& run = *(it - 1);
  int64_t within = (time - run.firstTime) / run.delta;
  if (within >= run.count) return 0;
  int64_t index = run.firstSample + within;
  if (index >= sampleCount_) return 0;
  if (start) *start = run.firstTime + within * run.delta;
  if (duration) *duration = run.delta;
  return index + 1;
}

// With samples of duration 100, time 150 falls in sample 2, which starts at 100, so the answer is
// sample 3; time 100 gives sample 2 itself.
int64_t QtMedia::sampleStartingAtOrAfter(int64_t time) const {
  if (sampleCount_ == 0) return 0;
  if (time <= 0) return 1;
  int64_t start = 0;
  int64_t n = sampleAtDecodeTime(time, &start);
  if (n == 0) return 0;
  if (start == time) return n;
  return n + 1 <= sampleCount_ ? n + 1 : 0;
}

int64_t QtMedia::durationOfSample(int64_t n) const {
  if (n < 1 || n > sampleCount_) return 0;
  const TimeRun* run = timeRunOf(n - 1);
  return run ? run->delta : 0;
}

uint32_t QtMedia::sizeOfSample(int64_t n) const {
  if (n < 1 || n > sampleCount_) return 0;
  return sizes_.empty() ? constantSize_ : sizes_[static_cast<size_t>(n - 1)];
}

uint64_t QtMedia::offsetOfSample(int64_t n) const {
  uint64_t chunk = 0;
  int64_t first = 0;
  if (!chunkOf(n - 1, &chunk, &first)) return 0;
  return chunkOffsets_[chunk] + sizeBetween(first, n - 1);
}

int32_t QtMedia::descriptionOfSample(int64_t n) const {
  if (n < 1 || n > sampleCount_) return 0;
  const ChunkRun* run = chunkRunOf(n - 1);
  return run ? static_cast<int32_t>(run->description) : 0;
}

bool QtMedia::isSyncSample(int64_t n) const {
  if (n < 1 || n > sampleCount_) return false;
  if (!hasSyncTable_) return true;
  return std::binary_search(syncSamples_.begin(), syncSamples_.end(), static_cast<uint32_t>(n));
}

// A number past the end counts as the last sample. With sync samples 1, 31 and 61, sample 40 gives
// 31.
int64_t QtMedia::syncSampleAtOrBefore(int64_t n) const {
  if (n < 1 || sampleCount_ < 1) return 0;
  if (n > sampleCount_) n = sampleCount_;
  if (!hasSyncTable_) return n;
  auto it = std::upper_bound(syncSamples_.begin(), syncSamples_.end(), static_cast<uint32_t>(n));
  if (it == syncSamples_.begin()) return 0;
  return *(it - 1);
}

// Each turn of the loop takes the stretch of samples that share a chunk, and so lie together in
// the file, and reads it with one call. The first sample fixes description and duration, and the
// loop ends where either changes, so that one format and one duration hold for the whole buffer.
int32_t QtMedia::readSamples(int64_t time, size_t maxBytes, int64_t maxSamples, uint8_t* out, size_t* bytes,
                             int64_t* samples, int64_t* firstTime, int64_t* sampleDuration) const {
  *bytes = 0;
  *samples = 0;
  *firstTime = -1;
  *sampleDuration = 0;
  if (!out || maxSamples <= 0) return qtParamErr;
  int64_t start = 0, delta = 0;
  int64_t n = sampleAtDecodeTime(time, &start, &delta);
  if (n == 0) return time < 0 ? qtParamErr : qtNoMoreSamples;
  if (!file_) return qtIoErr;
  int64_t index = n - 1;
  int32_t description = descriptionOfSample(n);
  size_t got = 0;
  int64_t count = 0;
  while (count < maxSamples && index < sampleCount_) {
    uint64_t chunk = 0;
    int64_t chunkFirst = 0;
    if (!chunkOf(index, &chunk, &chunkFirst)) break;
    const ChunkRun* chunkRun = chunkRunOf(index);
    if (static_cast<int32_t>(chunkRun->description) != description) break;
    const TimeRun* timeRun = timeRunOf(index);
    if (!timeRun || timeRun->delta != delta) break;
    int64_t end = std::min<int64_t>(chunkFirst + chunkRun->samplesPerChunk, timeRun->firstSample + timeRun->count);
    end = std::min(end, sampleCount_);
    end = std::min(end, index + std::min(maxSamples - count, sampleCount_ - index));
    size_t room = maxBytes - got;
    int64_t take;
    if (sizes_.empty()) {
      // The division counts whole samples: 1000 bytes of room hold 250 samples of 4 bytes. Samples
      // of size 0 take no room, so the whole stretch fits.
      take = constantSize_ ? std::min<int64_t>(end - index, static_cast<int64_t>(room / constantSize_)) : end - index;
    } else {
      // The last sample that still fits, by the running sizes.
      uint64_t base = sizePrefix_[static_cast<size_t>(index)];
      // Finds the first running sum above base + room. For sums 0, 10, 30, 60, index 0 and 35
      // bytes of room that is 60, so two samples fit.
      auto limit = std::upper_bound(sizePrefix_.begin() + index + 1, sizePrefix_.begin() + end + 1, base + room);
      take = (limit - (sizePrefix_.begin() + index + 1));
    }
    if (take <= 0) break;
    uint64_t at = chunkOffsets_[chunk] + sizeBetween(chunkFirst, index);
    uint64_t length = sizeBetween(index, index + take);
    int32_t err = file_->read(at, out + got, static_cast<size_t>(length));
    if (err != qtNoErr) {
      // Samples already read are still delivered; a call that starts at the failing stretch gets
      // the error.
      if (count == 0) return err;
      break;
    }
    got += static_cast<size_t>(length);
    count += take;
    index += take;
    if (index < end) break;  // the buffer is full
  }
  if (count == 0) return qtParamErr;
  *bytes = got;
  *samples = count;
  *firstTime = start;
  *sampleDuration = delta;
  return qtNoErr;
}

int32_t QtMedia::readSample(int64_t n, uint8_t* out, size_t capacity, size_t* size) const {
  *size = 0;
  if (n < 1 || n > sampleCount_) return qtBadSampleNumber;
  uint32_t length = sizeOfSample(n);
  if (length > capacity || (!out && length)) return qtParamErr;
  uint64_t chunk = 0;
  int64_t first = 0;
  if (!chunkOf(n - 1, &chunk, &first)) return qtBadSampleNumber;
  if (!file_) return qtIoErr;
  int32_t err = file_->read(chunkOffsets_[chunk] + sizeBetween(first, n - 1), out, length);
  if (err != qtNoErr) return err;
  *size = length;
  return qtNoErr;
}
