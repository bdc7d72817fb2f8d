/*
 * Builds, completes and serializes the MXF index table as a tree of KLV items, and finds such a
 * table again in a file on disk. BuildIndexTableSegment makes a packet with its fixed local items,
 * CompleteIndexTable patches the duration and adds the entry arrays once the frame offsets are
 * known, and SerializeIndexTable turns the segments into bytes. Sizes are computed bottom-up
 * through GetSize, then Write recurses top-down using the lengths GetSize stored. LocateIndexTable
 * works apart from the tree, on raw item heads, and relies on the 9-byte length form that Write
 * uses by default.
 */
#include "writers/MxfKLVData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "writers/MediaBytes.h"

// The same bytes serve as the packet key on writing and as the pattern LocateIndexTable compares
// in full, so a change here stops it from finding tables in existing files.
const uint8_t kMxfIndexSegmentKey[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                         0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const uint8_t kMxfIndexInstanceUID[16] = {0xAA, 0x09, 0x00, 0x00, 0xFF, 0xC0, 0x25, 0x00,
                                          0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80};

namespace {

constexpr uint16_t kTagInstanceUID = 0x3c0a;
constexpr uint16_t kTagEditRate = 0x3f0b;
constexpr uint16_t kTagEditUnitByteCount = 0x3f05;
constexpr uint16_t kTagIndexSID = 0x3f06;
constexpr uint16_t kTagBodySID = 0x3f07;
constexpr uint16_t kTagSliceCount = 0x3f08;
constexpr uint16_t kTagDeltaEntryArray = 0x3f09;
constexpr uint16_t kTagIndexEntryArray = 0x3f0a;
// One index entry: temporal offset, key-frame offset and flags of one byte each, then an 8-byte
// stream offset, 3 + 8 = 11.
constexpr uint32_t kEntrySize = 11;
constexpr uint8_t kRandomAccess = 0x80;

// Where the essence value of the files of the KLV kind starts.
constexpr int64_t kEssenceStart = 0x80000;
constexpr int kScanSteps = 5;

}  // namespace

// ---------------------------------------------------------------------------
// Items.

MxfKLVData::MxfKLVData() = default;

// The tag is also copied into the first two bytes of key_, but Write takes it from tag_. The tag
// must not be 0, because that value marks a packet.
MxfKLVData::MxfKLVData(uint16_t tag, uint32_t value) : tag_(tag) {
  value_.resize(4);
  WriteBE32(value_.data(), value);
  WriteBE16(key_, tag);
}

MxfKLVData::MxfKLVData(uint16_t tag, uint64_t value) : tag_(tag) {
  value_.resize(8);
  WriteBE64(value_.data(), value);
  WriteBE16(key_, tag);
}

MxfKLVData::MxfKLVData(uint16_t tag, uint8_t value) : value_(1, value), tag_(tag) { WriteBE16(key_, tag); }

MxfKLVData::MxfKLVData(uint16_t tag, uint32_t numerator, uint32_t denominator) : tag_(tag) {
  value_.resize(8);
  WriteBE32(value_.data(), numerator);
  WriteBE32(value_.data() + 4, denominator);
  WriteBE16(key_, tag);
}

// tag_ stays 0, which is what makes isPacket() true.
MxfKLVData::MxfKLVData(const uint8_t key[16]) { std::memcpy(key_, key, 16); }

MxfKLVData::MxfKLVData(uint16_t tag, const uint8_t* bytes, uint32_t size) : tag_(tag) {
  // Null or empty input leaves no value, and the item is then written as its tag and a zero
  // length, 4 bytes.
  if (bytes && size) value_.assign(bytes, bytes + size);
  WriteBE16(key_, tag);
}

MxfKLVData::~MxfKLVData() = default;

// Children count only while the item has no value bytes of its own: GetSize and Write both prefer
// value_ and then ignore them.
bool MxfKLVData::AddChild(MxfKLVData* item) {
  if (!item) return false;
  children_.addTail(item);
  return true;
}

bool MxfKLVData::SetValue64(uint16_t tag, uint64_t value) {
  // The width test keeps the 8-byte write inside the value; an item with this tag but another size
  // is passed over and the search goes on.
  if (tag_ != 0 && tag_ == tag && value_.size() == 8) {
    WriteBE64(value_.data(), value);
    return true;
  }
  for (int i = 0; i < children_.count(); ++i)
    if (children_.getAt(i)->SetValue64(tag, value)) return true;
  return false;
}

int32_t MxfKLVData::AppendBytes(const uint8_t* bytes, uint32_t count) {
  if (bytes && count) value_.insert(value_.end(), bytes, bytes + count);
  return 0;
}

uint32_t MxfKLVData::GetSize() {
  if (!value_.empty()) {
    valueLength_ = uint32_t(value_.size());
  } else {
    uint64_t sum = 0;
    for (int i = 0; i < children_.count(); ++i) sum += children_.getAt(i)->GetSize();
    // The sum is kept in 64 bits and capped so that adding the 25 bytes of key and length cannot
    // wrap around to a small size.
    valueLength_ = sum > 0xFFFFFFFFull - 25 ? 0xFFFFFFFFu - 25 : uint32_t(sum);
  }
  return valueLength_ + (isPacket() ? 25 : 4);
}

uint32_t MxfKLVData::Write(uint8_t* buffer, uint32_t capacity) {
  // This call also refreshes valueLength_, which the length fields below are written from.
  uint32_t size = GetSize();
  if (!buffer) return 0;
  uint32_t at = 0;
  if (!isPacket()) {
    if (valueLength_ > 0xFFFF || capacity < valueLength_ + 4) return 0;
    at += uint32_t(WriteBE16(buffer, tag_));
    at += uint32_t(WriteBE16(buffer + at, uint16_t(valueLength_)));
  } else {
    // The size assumes the 9-byte length form, so the check also covers a shorter form chosen
    // through berSize_.
    if (capacity < size) return 0;
    std::memcpy(buffer, key_, 16);
    at = 16;
    if (berSize_ == 0) {
      // 0x88 announces eight length bytes: four zeros, then the 32-bit length. A value of 85 bytes
      // gives 88 00 00 00 00 00 00 00 55.
      buffer[at++] = 0x88;
      at += uint32_t(WriteBE32(buffer + at, 0));
      at += uint32_t(WriteBE32(buffer + at, valueLength_));
    } else {
      at += uint32_t(EncodeBerLength(buffer + at, 9, valueLength_, berSize_));
    }
  }
  if (!value_.empty()) {
    std::memcpy(buffer + at, value_.data(), value_.size());
    return at + uint32_t(value_.size());
  }
  for (int i = 0; i < children_.count(); ++i) {
    MxfKLVData* child = children_.getAt(i);
    uint32_t wanted = child->GetSize();
    // The child may use only what is left of the capacity. If it fails, the buffer already holds
    // this item's head and earlier children, so a result of 0 means its contents must be
    // discarded.
    uint32_t written = child->Write(buffer + at, capacity - at);
    // A child that cannot be written whole spoils the item.
    if (written == 0 && wanted != 0) return 0;
    at += written;
  }
  return at;
}

// ---------------------------------------------------------------------------
// Numbers.

int EncodeBerLength(uint8_t* buffer, int maximum, uint64_t value, int wanted) {
  auto fits = [&](int n) {
    if (n == 1) return value < 0x80;
    // Nine bytes hold any 64-bit value; answering here also avoids a shift by 64, which is
    // undefined.
    if (n >= 9) return true;
    return value < (uint64_t(1) << (8 * (n - 1)));
  };
  int n = 0;
  if (wanted > 0) {
    int w = wanted > 9 ? 9 : wanted;
    if (fits(w)) n = w;
  }
  // A wanted size that is too small falls back to these: 300 with 2 wanted needs more than one
  // length byte, so 4 are used and the result is 83 00 01 2C.
  if (n == 0) n = value <= 0xFFFFFF ? 4 : value < (uint64_t(1) << 56) ? 8 : 9;
  if (n > maximum) n = maximum;
  if (n < 1 || !buffer) return 0;
  if (n == 1) {
    buffer[0] = uint8_t(value);
    return 1;
  }
  buffer[0] = uint8_t(0x80 + (n - 1));
  for (int i = 1; i < n; ++i) {
    int shift = 8 * (n - 1 - i);
    buffer[i] = shift < 64 ? uint8_t(value >> shift) : 0;
  }
  return n;
}

int WriteBE16(uint8_t* p, uint16_t value) {
  put16be(p, value);
  return 2;
}

int WriteBE32(uint8_t* p, uint32_t value) {
  put32be(p, value);
  return 4;
}

int WriteBE64(uint8_t* p, uint64_t value) {
  put64be(p, value);
  return 8;
}

// ---------------------------------------------------------------------------
// The index table.

MxfKLVData* BuildIndexTableSegment(Rational editRate, uint32_t editUnitBytes, uint16_t number) {
  auto* segment = new MxfKLVData(kMxfIndexSegmentKey);
  uint8_t uid[16];
  std::memcpy(uid, kMxfIndexInstanceUID, 16);
  // Number 0 keeps the UID as it is; number 1 sets bytes 2 and 3 to 00 01.
  if (number) WriteBE16(uid + 2, number);
  segment->AddChild(new MxfKLVData(kTagInstanceUID, uid, 16));
  segment->AddChild(new MxfKLVData(kTagEditRate, uint32_t(editRate.numerator), uint32_t(editRate.denominator)));
  // The casts select the constructor by width. Start position and duration must be 8 bytes wide,
  // or SetValue64 would not find them later.
  segment->AddChild(new MxfKLVData(kMxfTagIndexStartPosition, uint64_t(0)));
  segment->AddChild(new MxfKLVData(kMxfTagIndexDuration, uint64_t(1)));
  segment->AddChild(new MxfKLVData(kTagEditUnitByteCount, editUnitBytes));
  segment->AddChild(new MxfKLVData(kTagIndexSID, uint32_t(2)));
  segment->AddChild(new MxfKLVData(kTagBodySID, uint32_t(1)));
  segment->AddChild(new MxfKLVData(kTagSliceCount, uint8_t(0)));
  return segment;
}

namespace {

// The delta and entry arrays of entries [from, to) of the offsets.
void addEntries(MxfKLVData* segment, const std::vector<int64_t>& offsets, size_t from, size_t to) {
  // An array head with a count of 0 and an element size of 6, with no elements after it.
  const uint8_t delta[8] = {0, 0, 0, 0, 0, 0, 0, 6};
  segment->AddChild(new MxfKLVData(kTagDeltaEntryArray, delta, 8));
  uint32_t count = uint32_t(to - from);
  // Two 32-bit numbers, count and entry size, precede the entries: 2 entries take 8 + 22 = 30
  // bytes.
  std::vector<uint8_t> entries(8 + size_t(kEntrySize) * count);
  WriteBE32(entries.data(), count);
  WriteBE32(entries.data() + 4, kEntrySize);
  uint8_t* p = entries.data() + 8;
  for (size_t i = from; i < to; ++i, p += kEntrySize) {
    p[0] = 0;  // temporal offset
    p[1] = 0;  // key-frame offset
    p[2] = kRandomAccess;
    WriteBE64(p + 3, uint64_t(offsets[i]));
  }
  segment->AddChild(new MxfKLVData(kTagIndexEntryArray, entries.data(), uint32_t(entries.size())));
}

}  // namespace

// Meant to run once per segment: with varying units each call appends another pair of arrays.
// Without offsets the duration stays at the 1 it was built with.
void CompleteIndexTable(MxfKLVData* segment, Rational editRate, uint32_t editUnitBytes, uint64_t editUnits,
                        const std::vector<int64_t>& offsets, TList<MxfKLVData>* following) {
  if (!segment) return;
  if (editUnitBytes != 0) {
    segment->SetValue64(kMxfTagIndexDuration, editUnits);
    return;
  }
  if (offsets.empty()) return;
  // One entry per frame and one for the end: IndexDuration = frames + 1,
  // spread over segments of at most kMxfMaxIndexEntries entries.
  size_t total = offsets.size();
  size_t first = total < kMxfMaxIndexEntries ? total : kMxfMaxIndexEntries;
  segment->SetValue64(kMxfTagIndexDuration, first);
  addEntries(segment, offsets, 0, first);
  uint16_t number = 1;
  // With 6000 offsets the first segment takes 0 to 5956; segment number 1 then starts at 5957 with
  // a duration of 43.
  for (size_t from = first; from < total; from += kMxfMaxIndexEntries, ++number) {
    size_t to = total - from < kMxfMaxIndexEntries ? total : from + kMxfMaxIndexEntries;
    MxfKLVData* next = BuildIndexTableSegment(editRate, 0, number);
    next->SetValue64(kMxfTagIndexStartPosition, from);
    next->SetValue64(kMxfTagIndexDuration, to - from);
    addEntries(next, offsets, from, to);
    if (following) {
      following->addTail(next);
    } else {
      delete next;
    }
  }
}

// A null segment gives empty output and true, even if following holds items.
bool SerializeIndexTable(MxfKLVData* segment, TList<MxfKLVData>* following, std::vector<uint8_t>* out) {
  out->clear();
  if (!segment) return true;
  std::vector<MxfKLVData*> all{segment};
  for (int i = 0; following && i < following->count(); ++i) all.push_back(following->getAt(i));
  size_t size = 0;
  for (MxfKLVData* s : all) size += s->GetSize();
  out->assign(size, 0);
  size_t at = 0;
  for (MxfKLVData* s : all) {
    uint32_t wanted = s->GetSize();
    uint32_t written = s->Write(out->data() + at, uint32_t(size - at));
    // Comparing with the computed size catches both a refused item and a short one, so the output
    // never holds a partial table.
    if (written != wanted) {
      out->clear();
      return false;
    }
    at += written;
  }
  return true;
}

int32_t LocateIndexTable(const char* path, int64_t position, int64_t* found) {
  if (found) *found = position;
  if (!path || position < 0) return -1;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  off_t end = ::lseek(fd, 0, SEEK_END);
  int32_t result = -1;
  // Unsigned arithmetic keeps the sum from overflowing even for a position near the 64-bit signed
  // limit.
  uint64_t offset = uint64_t(position) + uint64_t(kEssenceStart);
  for (int step = 0; step < kScanSteps && end >= 0; ++step) {
    // A step at or past the end of the file is a seek that fails.
    if (offset + 25 > uint64_t(end)) break;
    uint8_t head[25];
    ssize_t got = ::pread(fd, head, sizeof head, off_t(offset));
    if (got != ssize_t(sizeof head)) break;
    if (std::memcmp(head, kMxfIndexSegmentKey, 16) == 0) {
      if (found) *found = int64_t(offset) - kEssenceStart;
      result = 0;
      break;
    }
    uint64_t length = 0;
    // Bytes 17 to 24 are the length after the lead byte at 16, which is not examined, so stepping
    // works only over items with the 9-byte form.
    for (int i = 17; i < 25; ++i) length = length << 8 | head[i];
    // Offset and length are then both at most the file size, so the addition below cannot wrap.
    // From position 1000, an item with a 75-byte value leads to position 1100.
    if (length > uint64_t(end)) break;
    offset += length + 25;
  }
  ::close(fd);
  return result;
}
