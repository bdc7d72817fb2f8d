/*
 * Builds, copies and destroys the packets of a chain's stack, with ownsData deciding whether a
 * packet disposes of its samples.
 */
#include "media/OpStackData.h"

OpStackData::OpStackData(bool video) : isVideo(video ? 1 : 0) {}

OpStackData::OpStackData(const uint32_t r[2], int32_t b, int32_t n, uint32_t f, const Handle& h, bool owns)
    : OpStackData(r[0], r[1], b, n, f, h, owns) {}

OpStackData::OpStackData(uint32_t numerator, uint32_t denominator, int32_t b, int32_t n, uint32_t f,
                         const Handle& h, bool owns)
    : rate{numerator, denominator}, bits(b), count(n), data(h), ownsData(owns ? 1 : 0), flags(f) {}

OpStackData* OpStackData::videoFrame(const uint32_t r[2], int32_t n, uint32_t f, const Handle& h, bool owns) {
  OpStackData* packet = new OpStackData(r, 0, n, f, h, owns);
  packet->isVideo = 1;
  return packet;
}

// Both packets now refer to the same samples with the same ownsData. If it is 1, one of them has
// to clear it before they are destroyed, or the samples would be disposed of twice.
OpStackData::OpStackData(const OpStackData& other)
    : RootObject(other),
      isVideo(other.isVideo),
      rate{other.rate[0], other.rate[1]},
      bits(other.bits),
      count(other.count),
      data(other.data),
      ownsData(other.ownsData),
      flags(other.flags),
      status(other.status),
      source(other.source),
      job(other.job) {}

OpStackData::~OpStackData() {
  if (ownsData) data.dispose();
}
