/*
 * Every media operation first passes through begin, which counts the call and may answer a failure
 * code; a refused call returns there, before anything is stored. Accepted opens overwrite the
 * argument fields, while accepted writes append to the byte and size lists. Sound and video share
 * these fields and the running total, so one object suits one kind of media at a time. samples()
 * decodes the gathered bytes by the sample width of the last audio open.
 */
#include "tests/support/SampleKeepingExport.h"

#include <cstring>

SampleKeepingExport::SampleKeepingExport() : FcpBaseExport(nullptr, nullptr, 0) {}

SampleKeepingExport::~SampleKeepingExport() = default;

void SampleKeepingExport::failOn(const std::string& operation, int nth, int32_t code) {
  failures_.push_back(Failure{operation, nth, code});
}

// Refused calls count too: with nth 2 set, the first call passes, the second is refused and the
// third passes again.
int32_t SampleKeepingExport::begin(const char* operation) {
  int count = 0;
  for (auto& call : calls_) {
    if (call.first == operation) count = ++call.second;
  }
  if (count == 0) {
    calls_.emplace_back(operation, 1);
    count = 1;
  }
  // The first matching entry decides, in the order failOn added them, so an earlier entry with nth
  // 0 hides later ones for that operation.
  for (const Failure& f : failures_) {
    if (f.operation == operation && (f.nth == 0 || f.nth == count)) return f.code;
  }
  return 0;
}

int32_t SampleKeepingExport::OpenAudioMedia(uintptr_t master, uintptr_t trackObject, uintptr_t source,
                                            uint32_t masterSlotId, uint32_t channelCount, int32_t editN,
                                            int32_t editD, int32_t rateN, int32_t rateD, uint32_t bytes) {
  if (int32_t f = begin("OpenAudioMedia")) return f;
  ++opens;
  masterMob = master;
  trackMob = trackObject;
  sourceMob = source;
  slot = masterSlotId;
  channels = channelCount;
  editRate[0] = editN;
  editRate[1] = editD;
  sampleRate[0] = rateN;
  sampleRate[1] = rateD;
  bytesPerSample = bytes;
  return 0;
}

int32_t SampleKeepingExport::WriteAudioSamples(uintptr_t, uint32_t sampleCount, FcpMediaBlock* block) {
  if (int32_t f = begin("WriteAudioSamples")) return f;
  writeCounts.push_back(sampleCount);
  // A null block still counts as a write, with size 0 and no bytes.
  size_t size = block ? block->size : 0;
  writeBytes.push_back(size);
  if (block && block->bytes) bytes.insert(bytes.end(), block->bytes, block->bytes + size);
  samples_ += sampleCount;
  return 0;
}

int32_t SampleKeepingExport::CloseAudioMedia() {
  if (int32_t f = begin("CloseAudioMedia")) return f;
  ++closes;
  return 0;
}

int32_t SampleKeepingExport::OpenVideoMedia(uintptr_t master, uintptr_t trackObject, uintptr_t source,
                                            uint32_t masterSlotId, int32_t rateN, int32_t rateD,
                                            const FcpVideoSourceDesc* desc) {
  if (int32_t f = begin("OpenVideoMedia")) return f;
  ++opens;
  masterMob = master;
  trackMob = trackObject;
  sourceMob = source;
  slot = masterSlotId;
  editRate[0] = rateN;
  editRate[1] = rateD;
  if (desc) video = *desc;
  return 0;
}

int32_t SampleKeepingExport::WriteVideoSamples(uintptr_t, uint32_t frameCount, FcpMediaBlock* block) {
  if (int32_t f = begin("WriteVideoSamples")) return f;
  writeCounts.push_back(frameCount);
  size_t size = block ? block->size : 0;
  writeBytes.push_back(size);
  if (block && block->bytes) bytes.insert(bytes.end(), block->bytes, block->bytes + size);
  samples_ += frameCount;
  return 0;
}

int32_t SampleKeepingExport::CloseVideoMedia() {
  if (int32_t f = begin("CloseVideoMedia")) return f;
  ++closes;
  return 0;
}

std::vector<int32_t> SampleKeepingExport::samples() const {
  std::vector<int32_t> out;
  size_t width = bytesPerSample == 3 ? 3 : 2;
  out.reserve(bytes.size() / width);
  // An incomplete sample at the end is dropped: 7 bytes at width 3 give two samples.
  for (size_t at = 0; at + width <= bytes.size(); at += width) {
    if (width == 2) {
      out.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    } else {
      uint32_t u = bytes[at] | (bytes[at + 1] << 8) | (static_cast<uint32_t>(bytes[at + 2]) << 16);
      // Shifting up and back down copies bit 23 into the top byte: bytes 00 00 80 make 0x800000,
      // which becomes -8388608.
      out.push_back(static_cast<int32_t>(u << 8) >> 8);
    }
  }
  return out;
}
