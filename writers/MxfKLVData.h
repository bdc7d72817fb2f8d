#pragma once

#include <cstdint>
#include <vector>

#include "share/Rational.h"
#include "share/RootObject.h"
#include "share/TList.h"

// One KLV item of the index table the MXF writer adds to its files: either a
// packet (a 16-byte key, a BER-coded length, the value) or an item of a
// local set (a 2-byte tag, a 2-byte length, the value). An item holds its
// own value bytes, already big-endian, or children written one after the
// other as its value. Children are owned and deleted with the item.
class MxfKLVData : public RootObject {
 public:
  // Local items with a 4-byte, 8-byte or 1-byte big-endian value.
  MxfKLVData(uint16_t tag, uint32_t value);
  MxfKLVData(uint16_t tag, uint64_t value);
  MxfKLVData(uint16_t tag, uint8_t value);
  // A local item holding a rational: two big-endian 32-bit numbers.
  MxfKLVData(uint16_t tag, uint32_t numerator, uint32_t denominator);
  // A packet without a value of its own.
  explicit MxfKLVData(const uint8_t key[16]);
  // A local item holding a copy of the bytes.
  MxfKLVData(uint16_t tag, const uint8_t* bytes, uint32_t size);
  ~MxfKLVData() override;

  MxfKLVData(const MxfKLVData&) = delete;
  MxfKLVData& operator=(const MxfKLVData&) = delete;

  // Appends an item to the value (taken over); false for null.
  virtual bool AddChild(MxfKLVData* item);
  // The first item of that tag with an 8-byte value, this one or one among
  // the children in order, gets the value; false when there is none.
  virtual bool SetValue64(uint16_t tag, uint64_t value);
  // Grows the own value by count bytes. Answers 0.
  virtual int32_t AppendBytes(const uint8_t* bytes, uint32_t count);
  // Computes the value's length (the own bytes, else the children's sizes)
  // and answers the whole item's size: 4 more for a local item, 25 more for
  // a packet (key and the 9-byte length form).
  virtual uint32_t GetSize();
  // Writes the item (GetSize first); answers the bytes written. A local
  // item whose value passes the 16 bits of its length, or an item that does
  // not fit the capacity, is not written at all (0): never a cut length.
  virtual uint32_t Write(uint8_t* buffer, uint32_t capacity);

  bool isPacket() const { return tag_ == 0; }
  uint16_t tag() const { return tag_; }
  const uint8_t* key() const { return key_; }
  uint32_t valueLength() const { return valueLength_; }
  const std::vector<uint8_t>& value() const { return value_; }
  int childCount() const { return children_.count(); }
  MxfKLVData* childAt(int index) const { return children_.getAt(index); }
  // The BER length size a packet asks for (0: the 9-byte form).
  void setBerSize(uint16_t size) { berSize_ = size; }

 private:
  MxfKLVData();

  uint8_t key_[16] = {};
  uint32_t valueLength_ = 0;
  std::vector<uint8_t> value_;
  uint16_t tag_ = 0;
  uint16_t berSize_ = 0;
  TList<MxfKLVData> children_;
};

// The BER length of value in at most maximum bytes (length byte included):
// the wanted size (at most 9) when the value fits it, else 4 bytes for
// values up to 0xFFFFFF, 8 below 2^56, 9 above. Answers the bytes written.
int EncodeBerLength(uint8_t* buffer, int maximum, uint64_t value, int wanted);
// Big-endian numbers; answer 2, 4 and 8.
int WriteBE16(uint8_t* p, uint16_t value);
int WriteBE32(uint8_t* p, uint32_t value);
int WriteBE64(uint8_t* p, uint64_t value);

// The index table: Index Table Segments with the items the writer needs.
extern const uint8_t kMxfIndexSegmentKey[16];
// The InstanceUID of a file's first segment; the following segments of the
// same file change its bytes 2 and 3 to their number (unique in the file).
extern const uint8_t kMxfIndexInstanceUID[16];
// An IndexEntryArray's length is a local item's 16 bits: 8 + 11 x 5957 =
// 65535 bytes.
constexpr uint32_t kMxfMaxIndexEntries = 5957;
constexpr uint16_t kMxfTagIndexDuration = 0x3f0d;
constexpr uint16_t kMxfTagIndexStartPosition = 0x3f0c;

// The segment as the writer builds it when it opens media: InstanceUID,
// IndexEditRate, IndexStartPosition 0, IndexDuration 1, EditUnitByteCount
// (0 for frames of varying size), IndexSID 2, BodySID 1, SliceCount 0.
MxfKLVData* BuildIndexTableSegment(Rational editRate, uint32_t editUnitBytes, uint16_t number = 0);

// Completes the table when the media closes. Constant edit units: the
// segment's IndexDuration is the edit units written. Varying ones (offsets:
// where each frame starts in the essence value, and its end): one entry per
// offset, the last the end; IndexDuration = frames + 1. Offsets past what
// one segment holds go into further segments appended to following, each
// starting at its first frame (IndexStartPosition) and covering its own
// entries; the end entry is in the last. Nothing for a null segment.
void CompleteIndexTable(MxfKLVData* segment, Rational editRate, uint32_t editUnitBytes, uint64_t editUnits,
                        const std::vector<int64_t>& offsets, TList<MxfKLVData>* following);

// The bytes of the segment and those following it; false (out emptied)
// when an item cannot be written whole.
bool SerializeIndexTable(MxfKLVData* segment, TList<MxfKLVData>* following, std::vector<uint8_t>* out);

// Where the first Index Table Segment of a closed file lies, stepping item
// by item from the essence position given (the end of the essence, counted
// from the essence value at 0x80000): at most 5 items of 25-byte key and
// length. 0 and *found = the segment's offset less 0x80000; -1 when a step
// ends at or past the end of the file, the file cannot be read, or 5 steps
// find none (*found then keeps the position given).
int32_t LocateIndexTable(const char* path, int64_t position, int64_t* found);
