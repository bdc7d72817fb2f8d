/*
 * Turns values into table-of-contents bytes in _out. The 1.0d4 form writes one fixed entry per
 * segment. The 1.0d5 form writes only what changed since the previous value, so _obj, _prop and
 * _genBlock carry over between calls and the order of the calls shapes the output. Codes are kept
 * whole within 1024-byte blocks, and finish pads the end after the last value.
 */
#include "sdk/omf/bento/BentoToc.h"

namespace {

// The codes for immediates of 1 to 4 bytes are consecutive, 10 to 13, and value() computes them
// from kImmediate1.
enum : uint8_t {
  kNewObject = 1,
  kNewProperty = 2,
  kNewType = 3,
  kExplicitGen = 4,
  kOffset4Len4 = 5,
  kContdOffset4Len4 = 6,
  kImmediate0 = 9,
  kImmediate1 = 10,
  kContdImmediate4 = 14,
  kReferenceListID = 15,
  kEndOfBufr = 24,
  kNop = 0xFF,
};

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

BentoSegment bentoImmediate(const uint8_t* bytes, uint32_t length) {
  BentoSegment s{0, length, true};
  // The first byte goes lowest: bytes 01 02 become 0x0201, and put32 later writes them back in
  // their original order.
  for (uint32_t i = 0; i < length && i < 4; ++i) s.offset |= uint32_t(bytes[i]) << (8 * i);
  return s;
}

void BentoToc::newBlock() {
  size_t used = _out.size() % kBlock;
  // A block that is exactly full needs no end code.
  if (used == 0 && !_out.empty()) return;
  _out.push_back(kEndOfBufr);
  while (_out.size() % kBlock) _out.push_back(kNop);
}

void BentoToc::item(const uint8_t* p, size_t n) {
  // With 1020 bytes used, a 9-byte code does not fit: one end code and three fillers complete the
  // block, and the code starts at 1024.
  if (_out.size() % kBlock + n > kBlock) newBlock();
  _out.insert(_out.end(), p, p + n);
}

void BentoToc::value(uint32_t object, uint32_t property, uint32_t type, uint32_t refList,
                     const BentoSegment* segs, size_t count) {
  if (_d4) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t e[24];
      put32(e, object);
      put32(e + 4, property);
      put32(e + 8, type);
      put32(e + 12, segs[i].offset);
      put32(e + 16, segs[i].length);
      e[20] = 1;  // generation 1
      e[21] = 0;
      // Bit 0 marks an immediate and bit 1 says more segments follow, so two segments at file
      // offsets get the flags 2 and 0.
      uint16_t flags = (segs[i].immediate ? 1 : 0) | (i + 1 < count ? 2 : 0);
      e[22] = uint8_t(flags);
      e[23] = uint8_t(flags >> 8);
      _out.insert(_out.end(), e, e + 24);
    }
    return;
  }
  // The triple code, the generation when it is the block's first, the recording object
  // and the first segment stay together in one block.
  uint8_t head[13 + 5 + 5 + 9];
  size_t n = 0;
  // Picks the shortest code for what changed: object, property or only the type. It resets n, so
  // it can run again when the head moves to a new block.
  auto build = [&](bool withGen) {
    n = 0;
    if (!_started || object != _obj) {
      head[n++] = kNewObject;
      put32(head + n, object);
      put32(head + n + 4, property);
      put32(head + n + 8, type);
      n += 12;
    } else if (property != _prop) {
      head[n++] = kNewProperty;
      put32(head + n, property);
      put32(head + n + 4, type);
      n += 8;
    } else {
      head[n++] = kNewType;
      put32(head + n, type);
      n += 4;
    }
    if (withGen) {
      head[n++] = kExplicitGen;
      put32(head + n, 1);
      n += 4;
    }
    if (refList) {
      head[n++] = kReferenceListID;
      put32(head + n, refList);
      n += 4;
    }
  };
  auto segment = [&](const BentoSegment& s, bool contd, uint8_t* p) -> size_t {
    if (s.immediate) {
      if (contd) {
        // A continued immediate has no length in its code and stands for 4 full bytes. Six bytes
        // split as 4 and 2 give code 14 and then 11.
        p[0] = kContdImmediate4;
      } else {
        p[0] = s.length == 0 ? uint8_t(kImmediate0) : uint8_t(kImmediate1 + s.length - 1);
      }
      if (s.length == 0) return 1;
      put32(p + 1, s.offset);
      return 5;
    }
    p[0] = contd ? kContdOffset4Len4 : kOffset4Len4;
    put32(p + 1, s.offset);
    put32(p + 5, s.length);
    return 9;
  };
  // The generation is forgotten at every block start, as readers expect.
  size_t block = _out.size() / kBlock;
  build(!_started || _genBlock != block);
  size_t first = segment(segs[0], count > 1, head + n);
  // If the head and first segment do not fit together, the head is rebuilt in the new block with
  // the generation, which may also change its length.
  if (_out.size() % kBlock + n + first > kBlock) {
    newBlock();
    build(true);
    first = segment(segs[0], count > 1, head + n);
  }
  _genBlock = _out.size() / kBlock;
  _out.insert(_out.end(), head, head + n + first);
  _started = true;
  _obj = object;
  _prop = property;
  _type = type;
  // Later segments may spill into a new block without a generation; the next value then sees that
  // _genBlock differs and writes one.
  for (size_t i = 1; i < count; ++i) {
    uint8_t p[9];
    size_t len = segment(segs[i], i + 1 < count, p);
    item(p, len);
  }
}

const std::vector<uint8_t>& BentoToc::finish() {
  // 1021 bytes get an end code and two fillers to reach 1024. The 1.0d4 entries of 24 bytes are
  // aligned already.
  if (!_d4 && (_out.size() & 3)) {
    _out.push_back(kEndOfBufr);
    while (_out.size() & 3) _out.push_back(kNop);
  }
  return _out;
}
