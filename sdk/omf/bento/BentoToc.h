#pragma once
// The table of contents of a Bento container, encoded value by value in object order:
// the 1.0d5 format (codes in blocks of 1024 bytes, OMF 2.x) or the 1.0d4 format (24-byte
// entries, OMF 1.x). Metadata is little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

struct BentoSegment {
  uint32_t offset;  // file offset, or the immediate bytes (little-endian, left-aligned)
  uint32_t length;
  bool immediate;
};

class BentoToc {
 public:
  static constexpr uint32_t kBlock = 1024;

  explicit BentoToc(bool format1d4) : _d4(format1d4) {}

  // One value of (object, property, type) made of its segments (at least one); refList is
  // the id of its references-recording object (0: none; ignored in 1.0d4).
  void value(uint32_t object, uint32_t property, uint32_t type, uint32_t refList,
             const BentoSegment* segs, size_t count);
  // Ends the last block on a multiple of 4; the bytes of the TOC.
  const std::vector<uint8_t>& finish();

 private:
  void item(const uint8_t* p, size_t n);  // one code and its payload, never across a block
  void newBlock();

  bool _d4;
  std::vector<uint8_t> _out;
  uint32_t _obj = 0, _prop = 0, _type = 0;
  bool _started = false;
  size_t _genBlock = 0;  // the block whose first triple carried the generation
};

// An immediate segment of up to 4 bytes.
BentoSegment bentoImmediate(const uint8_t* bytes, uint32_t length);
