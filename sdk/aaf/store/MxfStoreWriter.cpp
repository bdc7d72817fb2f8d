/*
 * Writes an object tree as an MXF file from front to back, with all offsets worked out beforehand.
 * write() has the tree checked, then plan() gives the objects ids through collect() and settles
 * the essence container, track number and index. setOf() turns each object into a local set, with
 * valueOf() and weakKeys() for the values, and notes the tags used in _primer; the primer can
 * therefore be made only after the last set, though it precedes them in the file. Output then
 * sends everything to a temporary file that replaces the target on success.
 */
#include "sdk/aaf/store/MxfStoreWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sdk/aaf/AAFResult.h"
#include "platform/PartFile.h"
#include "sdk/aaf/gen/AAFModelIds.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplMob.h"
#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmStream.h"
#include "sdk/aaf/om/OmText.h"
#include "sdk/aaf/store/AafStoreWriter.h"
#include "sdk/aaf/store/MxfLabels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keys and labels (all 16 bytes).
using mxf::kPartitionKey;
using mxf::kPrimerKey;
const uint8_t kRipKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                             0x0d, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
const uint8_t kIndexKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                               0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const uint8_t kFillKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01,
                              0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
const uint8_t kEssenceKeyPrefix[12] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02,
                                       0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
// Avid's private essence keys (the 0e.04 registry), as Motion JPEG has them.
const uint8_t kAvidEssenceKeyPrefix[12] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02,
                                           0x01, 0x01, 0x0e, 0x04, 0x03, 0x01};
const uint8_t kOpAtom[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02,
                             0x0d, 0x01, 0x02, 0x01, 0x10, 0x00, 0x00, 0x00};
// An essence container: its label (the partition packs', the Preface's and
// the file descriptor's), the essence element's key prefix and the last
// four key bytes, which are the file track's TrackNumber too.
struct Container {
  // Written big-endian after keyPrefix it completes the element's 16-byte key: 0x16010201 ends it
  // in 16 01 02 01.
  uint32_t trackNumber;
  // Twelve bytes, not owned; it points at one of the prefix tables above.
  const uint8_t* keyPrefix;
  uint8_t label[16];
};
// The labels made here differ only in byte 7 and bytes 13 to 15, and all go with the ordinary
// element key prefix.
constexpr Container generic(uint32_t trackNumber, uint8_t version, uint8_t b13, uint8_t b14, uint8_t b15) {
  return {trackNumber, kEssenceKeyPrefix, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, version,
                                           0x0d, 0x01, 0x03, 0x01, 0x02, b13, b14, b15}};
}
const Container kBwfClip = generic(0x16010201, 0x01, 0x06, 0x02, 0x00);
const Container kUncompressedClip = generic(0x15010301, 0x01, 0x05, 0x7f, 0x02);
const Container kDvClip = generic(0x18010201, 0x01, 0x02, 0x7f, 0x02);
const Container kVc3Clip = generic(0x15010d01, 0x0a, 0x11, 0x02, 0x00);
// D-10 (IMX): a CP picture element; the Avid form of the container label,
// whose byte 14 is the last byte of the D-10 coding label (01 50 Mbit/s
// 625 lines ... 06 30 Mbit/s 525 lines).
Container d10Clip(uint8_t kind) { return generic(0x05010101, 0x01, 0x01, kind, 0x7f); }
// Avid Motion JPEG: Avid's own container label and element key.
const Container kAvidMjpegClip = {0x15010101, kAvidEssenceKeyPrefix,
                                  {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                   0x0e, 0x04, 0x03, 0x01, 0x02, 0x01, 0x00, 0x00}};
// The AAF JPEG compression (the SDK's), known as Motion JPEG too.
constexpr aafUID_t kAafJpegCompression = {0xedb35383, 0x6d30, 0x11d3,
                                          {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const uint8_t kAafKlvLabel[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0xff,
                                  0x4b, 0x46, 0x41, 0x41, 0x00, 0x0d, 0x4d, 0x4f};

// Items MXF needs that the AAF model does not hold, with their ULs.
using mxf::kTagInstanceUID;
constexpr uint16_t kTagBodySID = 0x3f07;
constexpr uint16_t kTagIndexSID = 0x3f06;
constexpr uint16_t kTagEssenceContainers = 0x3b0a;
constexpr uint16_t kTagDMSchemes = 0x3b0b;
const uint8_t kUlInstanceUID[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01,
                                    0x01, 0x01, 0x15, 0x02, 0x00, 0x00, 0x00, 0x00};
const uint8_t kUlBodySID[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x04,
                                0x01, 0x03, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00};
const uint8_t kUlIndexSID[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x04,
                                 0x01, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00};
const uint8_t kUlEssenceContainers[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05,
                                          0x01, 0x02, 0x02, 0x10, 0x02, 0x01, 0x00, 0x00};
const uint8_t kUlDMSchemes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05,
                                  0x01, 0x02, 0x02, 0x10, 0x02, 0x02, 0x00, 0x00};

// Stream numbers that tie the parts together. The body partition, the essence data's set and the
// closing partition index must agree on the first, that set and the footer partition on the
// second.
constexpr uint32_t kBodySID = 1;
constexpr uint32_t kIndexSID = 2;
// The grid for the primer, the footer and the index. The body partition does not follow it,
// because the essence has a fixed offset instead.
constexpr uint64_t kKag = 0x100;
constexpr size_t kEssenceKL = 25;  // key and a 9-byte length
constexpr uint64_t kMinFill = kEssenceKL;  // a fill item's key and length

// Appends the low n bytes of v, highest first: be(b, 18, 4) gives 00 00 00 12. Higher bits are
// dropped without notice, so ranges must be checked before, as setOf() does for item lengths.
void be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Takes the struct's memory as the stored form, which holds on a little-endian machine.
Bytes ulOf(const aafUID_t& id) {
  Bytes b;
  mxf::ulFromAuid(reinterpret_cast<const uint8_t*>(&id), b);
  return b;
}

// Every length is written in the 9-byte form, as the essence element's must
// be: a reader can step from item to item reading 25 bytes of key and length.
void klv(Bytes& out, const uint8_t key[16], const Bytes& value) {
  out.insert(out.end(), key, key + 16);
  // 0x88 announces eight length bytes, so key and length take 16 + 1 + 8 = 25 bytes, the number
  // that kEssenceKL stands for in the layout.
  out.push_back(0x88);
  be(out, value.size(), 8);
  out.insert(out.end(), value.begin(), value.end());
}

// The caller must see to it that count times size is the length of elements. Two instance ids give
// 8 + 2 * 16 = 40 bytes.
Bytes batch(uint32_t count, uint32_t size, const Bytes& elements) {
  Bytes b;
  be(b, count, 4);
  be(b, size, 4);
  b.insert(b.end(), elements.begin(), elements.end());
  return b;
}

// The first offset at or after pos on the grid that a fill item can reach.
uint64_t nextSlot(uint64_t pos, uint64_t grid) {
  // Rounds up, then moves on by whole steps while the gap is too small for a fill item's 25 bytes.
  // On a grid of 256, 129 gives 256, 250 gives 512 because 6 bytes cannot hold a fill item, and
  // 256 stays where it is.
  uint64_t q = (pos + grid - 1) / grid * grid;
  while (q != pos && q - pos < kMinFill) q += grid;
  return q;
}

// Collects sequential output in 1 MiB blocks for a descriptor it does not own. There is no flush
// on destruction, so flush() has to be called after the last put(). pos() counts the bytes
// accepted, including those still in the buffer.
class Output {
 public:
  explicit Output(int fd) : _fd(fd) {}
  bool put(const uint8_t* p, size_t n) {
    while (n) {
      size_t room = kBuffer - _buf.size();
      size_t k = n < room ? n : room;
      _buf.insert(_buf.end(), p, p + k);
      p += k;
      n -= k;
      _pos += k;
      // Emptying the buffer as soon as it is full leaves room for the next round, so each turn of
      // the loop makes progress.
      if (_buf.size() == kBuffer && !flush()) return false;
    }
    return true;
  }
  bool put(const Bytes& b) { return put(b.data(), b.size()); }
  // Pads up to the offset with one fill item. The target must be the current position or at least
  // 25 bytes past it, or the unsigned subtraction wraps; nextSlot() and the header size check in
  // write() see to that. From 129 to 256 the item is 25 bytes of key and length and 102 zeros.
  bool fill(uint64_t to) {
    if (to == _pos) return true;
    uint64_t n = to - _pos;
    Bytes f(kFillKey, kFillKey + 16);
    uint64_t value = n - kMinFill;
    f.push_back(0x88);
    be(f, value, 8);
    if (!put(f)) return false;
    static const uint8_t zeros[4096] = {};
    while (value) {
      size_t k = value < sizeof zeros ? size_t(value) : sizeof zeros;
      if (!put(zeros, k)) return false;
      value -= k;
    }
    return true;
  }
  bool flush() {
    size_t done = 0;
    while (done < _buf.size()) {
      // write() may take only part of the buffer or be interrupted, so the loop goes on after the
      // bytes already taken. A return of zero counts as an error, or the loop could spin.
      ssize_t w = ::write(_fd, _buf.data() + done, _buf.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        _err = w < 0 ? errno : EIO;
        return false;
      }
      done += size_t(w);
    }
    _buf.clear();
    return true;
  }
  uint64_t pos() const { return _pos; }
  int err() const { return _err ? _err : EIO; }

 private:
  static constexpr size_t kBuffer = 1 << 20;
  int _fd;
  Bytes _buf;
  uint64_t _pos = 0;
  int _err = 0;
};

// The values that differ between the partition packs of a file. write() fills them by position, so
// the order of the fields matters. previous is 0 in the body pack because the header pack lies at
// offset 0.
struct Partition {
  uint8_t kind;  // 2 header, 3 body, 4 footer
  uint32_t kag;
  uint64_t self, previous, footer, headerBytes, indexBytes;
  uint32_t indexSID, bodySID;
};

}  // namespace

// The first UL given for a tag stays, so a tag used by many sets has one primer entry.
void MxfStoreWriter::useTag(uint16_t tag, const uint8_t ul[16]) {
  if (!_primer.count(tag)) _primer[tag] = Bytes(ul, ul + 16);
}

void MxfStoreWriter::useTag(uint16_t tag, const aafUID_t& propertyId) {
  if (!_primer.count(tag)) _primer[tag] = ulOf(propertyId);
}

// Walks the strong references depth first, parents before children. _uids doubles as the mark of
// objects already seen, so one reached twice gets one id and one set. The header is the first
// object collected, and setOf() and write() rely on it being _objects[0].
void MxfStoreWriter::collect(ImplObject* o) {
  if (_uids.count(o)) return;
  aafUID_t id = OmLibrary::instance().newAuid();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&id);
  _uids[o] = Bytes(p, p + 16);
  _objects.push_back(o);
  if (o->classDef()->isA(kAAFClassID_MobSlot)) {
    ImplObject* segment = o->child(PID_MobSlot_Segment);
    // A segment that stands directly in a track gets a second id, for the Sequence that setOf()
    // will write around it. The object tree itself is not changed.
    if (segment && !segment->classDef()->isA(kAAFClassID_Sequence)) {
      aafUID_t w = OmLibrary::instance().newAuid();
      const uint8_t* wp = reinterpret_cast<const uint8_t*>(&w);
      _wrappers[o] = Bytes(wp, wp + 16);
    }
  }
  for (const OmProperty& prop : o->properties()) {
    // The dictionary's definitions get no sets; weak references to them are written as keys.
    if (prop.def->pid() == PID_Header_Dictionary) continue;
    for (const auto& child : prop.value.objects) collect(child.get());
  }
}

// Settles what setOf() reads about the essence, so it must finish before the first set is made.
// With no essence data it stops after collect(): the container label stays empty and write()
// leaves out the body partition.
bool MxfStoreWriter::plan(ImplObject* header) {
  auto* h = dynamic_cast<ImplHeader*>(header);
  ImplObject* content = h ? h->content() : nullptr;
  if (!content) {
    _error = "the header has no content storage";
    return false;
  }
  std::vector<ImplObject*> essence = content->childList(PID_ContentStorage_EssenceData);
  if (essence.size() > 1) {
    _error = "an MXF OP-Atom file holds one essence stream; this file has " +
             std::to_string(essence.size());
    return false;
  }
  collect(header);
  if (essence.empty()) return true;

  _essence = essence[0];
  aafMobID_t id{};
  // getPod() and getInt() return nonzero on failure, so a missing id and an unknown mob both end
  // the save here.
  if (_essence->getPod(PID_EssenceData_MobID, &id) || !(_fileMob = h->findMob(id))) {
    _error = "the essence data's file mob is not in the file";
    return false;
  }
  std::vector<ImplObject*> slots = _fileMob->childList(PID_Mob_Slots);
  // The first slot is taken as the essence's track, and its track number will match the end of the
  // element's key.
  if (!slots.empty()) _fileSlot = slots[0];
  _descriptor = _fileMob->child(PID_SourceMob_EssenceDescription);

  // The essence container and element key from what the descriptor says.
  Container c{};
  bool known = false;
  ImplClassDef* dc = _descriptor ? _descriptor->classDef() : nullptr;
  if (dc && dc->isA(kAAFClassID_SoundDescriptor) && !dc->isA(kAAFClassID_WAVEDescriptor)) {
    c = kBwfClip, known = true;
  } else if (dc && dc->isA(kAAFClassID_DigitalImageDescriptor)) {
    aafUID_t compression{};
    known = true;
    if (_descriptor->getPod(PID_DigitalImageDescriptor_Compression, &compression) ||
        compression == aafUID_t{}) {
      c = kUncompressedClip;
    } else if (compression.Data1 == 0x04010202 && (compression.Data2 >> 8) == 0x02) {
      c = kDvClip;
    } else if (compression.Data1 == 0x04010202 && compression.Data2 == 0x0102 && (compression.Data3 >> 8) == 0x01 &&
               (compression.Data3 & 0xff) >= 1 && (compression.Data3 & 0xff) <= 6) {
      // The low byte, already held to 1 to 6, becomes byte 14 of the label: a Data3 of 0x0103
      // gives 3.
      c = d10Clip(uint8_t(compression.Data3 & 0xff));
    } else if ((compression.Data1 == 0x04010202 && (compression.Data2 >> 8) == 0x71) ||
               (compression.Data1 == 0x0e040201 && compression.Data2 == 0x0204)) {
      c = kVc3Clip;
    } else if ((compression.Data1 == 0x0e040201 && compression.Data2 == 0x0201) ||
               compression == kAafJpegCompression) {
      c = kAvidMjpegClip;
    } else {
      // A compression not listed above takes the same way as essence without a known descriptor,
      // to the AAF KLV label below.
      known = false;
    }
  }
  _keyPrefix = kEssenceKeyPrefix;
  if (known) {
    _trackNumber = c.trackNumber;
    _keyPrefix = c.keyPrefix;
    _containerLabel.assign(c.label, c.label + 16);
  } else {
    // Other essence: the AAF KLV container, the key compressed pictures get.
    _trackNumber = dc && dc->isA(kAAFClassID_DigitalImageDescriptor) ? 0x18010201 : 0;
    _containerLabel.assign(kAafKlvLabel, kAafKlvLabel + 16);
  }
  // A track number the caller set that is an essence element's own is kept.
  int64_t physical = 0;
  if (_fileSlot && !_fileSlot->getInt(PID_MobSlot_PhysicalTrackNumber, &physical)) {
    // The top byte decides: 0x15010201 gives 0x15 and is kept, while a plain track number 1 gives
    // 0 and leaves the container's own number in place.
    uint8_t item = uint8_t(uint64_t(physical) >> 24);
    if (item == 0x05 || item == 0x06 || (item >= 0x15 && item <= 0x18)) _trackNumber = uint32_t(physical);
  }

  // The stored sample index: whole index table segments.
  const OmProperty* si = _essence->find(PID_EssenceData_SampleIndex);
  // Without a stored index _index stays empty, and both the essence data's set and the footer then
  // give index stream number 0.
  if (si && si->value.stream && si->value.stream->size()) {
    OmStream* s = si->value.stream.get();
    if (s->size() > 0x4000000) {
      _error = "the sample index is larger than index table segments can be";
      return false;
    }
    _index.resize(size_t(s->size()));
    if (s->readAt(0, _index.data(), _index.size())) {
      _error = "the sample index cannot be read";
      return false;
    }
    // The bytes are later copied unchanged behind the footer pack, so here they are only walked.
    // Each segment must begin with the index key and end within the buffer; leftover bytes fail
    // the save.
    for (size_t at = 0; at < _index.size();) {
      bool ok = _index.size() - at >= 17 && std::memcmp(_index.data() + at, kIndexKey, 16) == 0;
      uint64_t len = 0;
      size_t ll = 1;
      if (ok) {
        uint8_t b = _index[at + 16];
        if (b < 0x80) {
          len = b;
        } else {
          // ll counts the first length byte too: 0x83 gives 4, so the value starts 20 bytes into
          // the segment.
          ll = 1 + (b & 0x7f);
          ok = (b & 0x7f) >= 1 && (b & 0x7f) <= 8 && _index.size() - at >= 16 + ll;
          for (size_t i = 1; ok && i < ll; ++i) len = len << 8 | _index[at + 16 + i];
        }
      }
      // ok has to be tested first: only when it holds are 16 + ll bytes known to remain, which
      // keeps the subtraction from wrapping.
      if (!ok || len > _index.size() - at - 16 - ll) {
        _error = "the sample index is not a sequence of index table segments";
        return false;
      }
      at += 16 + ll + size_t(len);
    }
  }
  return true;
}

// The counterpart of fromMxf() in the reader; a change to a type's form here needs the matching
// change there. It appends to out and may leave part of a value behind when it returns false.
bool MxfStoreWriter::valueOf(const ImplTypeDef* type, const uint8_t* p, size_t n, Bytes& out) const {
  const ImplTypeDef* t = type->resolved();
  switch (t->kind()) {
    case AafTypeKind::Integer:
    case AafTypeKind::Character:
    case AafTypeKind::Enum: {
      if (n != t->storedSize()) return false;
      // Stored numbers are little-endian, so 12 00 00 00 becomes 00 00 00 12.
      for (size_t i = n; i > 0; --i) out.push_back(p[i - 1]);
      return true;
    }
    case AafTypeKind::ExtEnum:
      if (n != 16) return false;
      mxf::ulFromAuid(p, out);
      return true;
    case AafTypeKind::Record: {
      const aafUID_t& id = t->auid();
      if (id == kAAFTypeID_AUID) {
        if (n != 16) return false;
        mxf::ulFromAuid(p, out);
        return true;
      }
      if (id == kAAFTypeID_MobIDType) {
        if (n != 32) return false;
        mxf::swapUmid(p, out);
        return true;
      }
      if (id == kAAFTypeID_TimeStamp) {
        // year, month, day, hour, minute, second, hundredths -> quarter milliseconds
        if (n != 8) return false;
        out.insert(out.end(), {p[1], p[0], p[2], p[3], p[4], p[5], p[6], uint8_t(p[7] * 250 / 100)});
        return true;
      }
      if (id == kAAFTypeID_ProductVersion) {
        // four 16-bit numbers and the release type, also as 16 bits
        if (n != 9) return false;
        for (int i = 0; i < 4; ++i) out.insert(out.end(), {p[2 * i + 1], p[2 * i]});
        out.insert(out.end(), {0, p[8]});
        return true;
      }
      size_t at = 0;
      // Other records are their members end to end, each at its stored size, and the members must
      // use up all n bytes.
      for (const auto& m : t->members()) {
        size_t size = m.second->storedSize();
        if (!size || at + size > n || !valueOf(m.second, p + at, size, out)) return false;
        at += size;
      }
      return at == n;
    }
    case AafTypeKind::FixedArray: {
      size_t size = t->element()->storedSize();
      if (!size || size * t->count() != n) return false;
      for (size_t at = 0; at < n; at += size)
        if (!valueOf(t->element(), p + at, size, out)) return false;
      return true;
    }
    case AafTypeKind::VariableArray:
    case AafTypeKind::Set: {
      const ImplTypeDef* e = t->element()->resolved();
      size_t size = e->storedSize();
      if (!size || n % size) return false;
      // These go out without a count and size in front; the reader makes the same exception.
      if (e->kind() == AafTypeKind::Integer && size == 1) {
        out.insert(out.end(), p, p + n);  // bytes as they are
        return true;
      }
      Bytes elements;
      // The element size is measured because the written form can be longer than the stored one: a
      // ProductVersion grows from 9 bytes to 10. An empty array has nothing to measure and gives
      // the stored size with a count of 0.
      size_t outSize = 0;
      for (size_t at = 0; at < n; at += size) {
        size_t before = elements.size();
        if (!valueOf(e, p + at, size, elements)) return false;
        outSize = elements.size() - before;
      }
      Bytes b = batch(uint32_t(n / size), uint32_t(outSize ? outSize : size), elements);
      out.insert(out.end(), b.begin(), b.end());
      return true;
    }
    case AafTypeKind::String: {
      const ImplTypeDef* e = t->element()->resolved();
      size_t size = e->storedSize();
      if (!size || n % size) return false;
      // Bytes are reversed within each character and the characters keep their order: with
      // two-byte characters 41 00 42 00 becomes 00 41 00 42.
      for (size_t at = 0; at < n; at += size)
        for (size_t i = size; i > 0; --i) out.push_back(p[at + i - 1]);
      return true;
    }
    default:
      return false;
  }
}

// A weak reference is written as its target's key and not as an instance id, because a target such
// as a definition in the dictionary has no set in the file.
bool MxfStoreWriter::weakKeys(const ImplTypeDef* type, const OmBytes& keys, bool single, Bytes& out) const {
  const ImplTypeDef* w = type->resolved();
  // A collection's type wraps the reference type, so the element must be resolved before its
  // target can be asked for.
  if (!single) w = w->element()->resolved();
  const ImplPropertyDef* k = w->target() ? w->target()->uniqueKey() : nullptr;
  // Where the target class has no unique key, a 16-byte AUID is assumed. The bytes must divide
  // evenly into keys, and a single reference must hold exactly one.
  size_t size = k ? k->type()->storedSize() : 16;
  if (!size || keys.size() % size || (single && keys.size() != size)) return false;
  Bytes elements;
  for (size_t at = 0; at < keys.size(); at += size) {
    if (k) {
      if (!valueOf(k->type(), keys.data() + at, size, elements)) return false;
    } else {
      mxf::ulFromAuid(keys.data() + at, elements);
    }
  }
  if (single) {
    out.insert(out.end(), elements.begin(), elements.end());
  } else {
    Bytes b = batch(uint32_t(keys.size() / size), uint32_t(size), elements);
    out.insert(out.end(), b.begin(), b.end());
  }
  return true;
}

// Appends the object's local set and, for a track whose segment stands alone, the Sequence around
// it. The model's properties come first, then the items that MXF needs, chosen by the object's
// role. On false the reason is in _error, and write() gives up before it creates a file.
bool MxfStoreWriter::setOf(ImplObject* o, Bytes& out) {
  ImplClassDef* c = o->classDef();
  bool isHeader = o == _objects[0];
  bool isEssence = o == _essence;
  bool isTrack = c->isA(kAAFClassID_MobSlot);
  bool isDescriptor = o == _descriptor && _descriptor;
  std::vector<Item> items;
  items.push_back(Item{kTagInstanceUID, _uids[o]});
  useTag(kTagInstanceUID, kUlInstanceUID);

  // Each call below gives either a UL or a property id, so every item's tag reaches the primer.
  auto add = [&](uint16_t tag, Bytes value, const uint8_t* ul, const aafUID_t* propertyId) {
    if (ul) useTag(tag, ul);
    if (propertyId) useTag(tag, *propertyId);
    items.push_back(Item{tag, std::move(value)});
  };

  for (const OmProperty& p : o->properties()) {
    const ImplPropertyDef* def = p.def;
    uint16_t pid = def->pid();
    const ImplTypeDef* type = def->type();
    // The set's key already names the class.
    if (pid == PID_InterchangeObject_ObjClass) continue;
    // The dictionary is left out of the file. The byte order and the essence containers are
    // written afresh below, since they describe this file and not the one the model came from.
    if (isHeader && (pid == PID_Header_Dictionary || pid == PID_Header_EssenceContainers ||
                     pid == PID_Header_ByteOrder))
      continue;
    // Added below with the number that ends the essence element's key; writing it here as well
    // would put the tag into the set twice. The container format on the next line is treated the
    // same way.
    if (isTrack && pid == PID_MobSlot_PhysicalTrackNumber && o == _fileSlot) continue;
    if (isDescriptor && pid == PID_FileDescriptor_ContainerFormat) continue;
    Bytes v;
    bool ok = true;
    switch (type->storedForm()) {
      case ImplTypeDef::kData:
        ok = valueOf(type, p.value.bytes.data(), p.value.bytes.size(), v);
        if (!ok) {
          AafTypeKind k = type->resolved()->kind();
          // Indirect and opaque values are left out without failing the save; other values that do
          // not convert stop it.
          if (k == AafTypeKind::Indirect || k == AafTypeKind::Opaque) continue;
        }
        break;
      case ImplTypeDef::kStrongRef:
        // A wrapped track points at its Sequence, whose one component is the real segment.
        v = isTrack && pid == PID_MobSlot_Segment && _wrappers.count(o) ? _wrappers[o]
                                                                        : _uids[p.value.objects[0].get()];
        break;
      case ImplTypeDef::kStrongRefVector:
      case ImplTypeDef::kStrongRefSet: {
        Bytes e;
        for (const auto& child : p.value.objects) {
          const Bytes& u = _uids[child.get()];
          e.insert(e.end(), u.begin(), u.end());
        }
        v = batch(uint32_t(p.value.objects.size()), 16, e);
        break;
      }
      case ImplTypeDef::kWeakRef:
        ok = weakKeys(type, p.value.bytes, true, v);
        break;
      case ImplTypeDef::kWeakRefVector:
      case ImplTypeDef::kWeakRefSet:
        ok = weakKeys(type, p.value.bytes, false, v);
        break;
      default:
        continue;  // streams: the essence and the index have places of their own
    }
    if (!ok) {
      _error = omUtf8(def->name()) + " of a " + omUtf8(c->name()) +
               " object has a value that cannot be written as MXF";
      return false;
    }
    // An item's length has two bytes. For a collection of references that allows 4095 entries (8 +
    // 4095 * 16 = 65528); one more would not fit.
    if (v.size() > 0xFFFF) {
      _error = omUtf8(def->name()) + " of a " + omUtf8(c->name()) +
               " object is longer than an MXF item can be";
      return false;
    }
    add(pid, std::move(v), nullptr, &def->auid());
  }

  if (isHeader) {
    Bytes order;
    be(order, 0x4d4d, 2);  // big-endian
    add(PID_Header_ByteOrder, order, nullptr, &kAAFPropID_Header_ByteOrder);
    // partition() falls back to the same label when the header has no pattern, so the packs and
    // this set agree.
    if (!o->has(PID_Header_OperationalPattern))
      add(PID_Header_OperationalPattern, Bytes(kOpAtom, kOpAtom + 16), nullptr,
          &kAAFPropID_Header_OperationalPattern);
    // This is the label that the partition packs and the descriptor carry; without essence the
    // batch has a count of 0.
    add(kTagEssenceContainers, batch(_containerLabel.empty() ? 0 : 1, 16, _containerLabel),
        kUlEssenceContainers, nullptr);
    if (!o->has(PID_Header_DescriptiveSchemes)) add(kTagDMSchemes, batch(0, 16, {}), kUlDMSchemes, nullptr);
  }
  // The essence's track gets the number that ends the element's key, whatever the model holds,
  // unless plan() kept the caller's own. Other tracks get 0 only if they have no number.
  if (isTrack && (o == _fileSlot || !o->has(PID_MobSlot_PhysicalTrackNumber))) {
    Bytes n;
    be(n, o == _fileSlot ? _trackNumber : 0, 4);
    add(PID_MobSlot_PhysicalTrackNumber, n, nullptr, &kAAFPropID_MobSlot_PhysicalTrackNumber);
  }
  if (isEssence) {
    Bytes sid;
    be(sid, kBodySID, 4);
    add(kTagBodySID, sid, kUlBodySID, nullptr);
    Bytes isid;
    be(isid, _index.empty() ? 0 : kIndexSID, 4);
    add(kTagIndexSID, isid, kUlIndexSID, nullptr);
  }
  if (isDescriptor) {
    add(PID_FileDescriptor_ContainerFormat, _containerLabel, nullptr,
        &kAAFPropID_FileDescriptor_ContainerFormat);
    int64_t slotId = 1;
    // Ties the descriptor to the essence's track when the model does not; a slot id already there
    // was written by the loop above.
    if (!o->has(PID_FileDescriptor_LinkedSlotID) && _fileSlot &&
        !_fileSlot->getInt(PID_MobSlot_SlotID, &slotId)) {
      Bytes linked;
      be(linked, uint64_t(slotId), 4);
      add(PID_FileDescriptor_LinkedSlotID, linked, nullptr, &kAAFPropID_FileDescriptor_LinkedSlotID);
    }
  }

  Bytes value;
  // Each item is a 2-byte tag, a 2-byte length and the value, so the instance id takes 20 bytes.
  for (const Item& i : items) {
    be(value, i.tag, 2);
    be(value, i.value.size(), 2);
    value.insert(value.end(), i.value.begin(), i.value.end());
  }
  Bytes key = ulOf(c->auid());
  // 0x53 in place of 0x06 marks the class's key as a local set; the reader changes it back to find
  // the class.
  if (key[4] == 0x02 && key[5] == 0x06) key[5] = 0x53;
  klv(out, key.data(), value);

  auto wrapper = _wrappers.find(o);
  if (wrapper != _wrappers.end()) {
    // The Sequence around the track's segment: its data kind and length, the
    // segment as its one component.
    ImplObject* segment = o->child(PID_MobSlot_Segment);
    Bytes seq;
    auto item = [&](uint16_t tag, const Bytes& v, const aafUID_t& propertyId) {
      useTag(tag, propertyId);
      be(seq, tag, 2);
      be(seq, v.size(), 2);
      seq.insert(seq.end(), v.begin(), v.end());
    };
    // Written without the lambda because the tag is already in the primer, from the start of this
    // method.
    be(seq, kTagInstanceUID, 2);
    be(seq, 16, 2);
    seq.insert(seq.end(), wrapper->second.begin(), wrapper->second.end());
    // The Sequence repeats these two from its segment; one that the segment lacks is left out here
    // too.
    for (uint16_t pid : {PID_Component_DataDefinition, PID_Component_Length}) {
      const OmProperty* p = segment->find(pid);
      if (!p) continue;
      Bytes v;
      bool ok = pid == PID_Component_Length
                    ? valueOf(p->def->type(), p->value.bytes.data(), p->value.bytes.size(), v)
                    : weakKeys(p->def->type(), p->value.bytes, true, v);
      if (!ok) {
        _error = "a track's segment has a data kind or length that cannot be written as MXF";
        return false;
      }
      item(pid, v, p->def->auid());
    }
    item(PID_Sequence_Components, batch(1, 16, _uids[segment]), kAAFPropID_Sequence_Components);
    Bytes skey = ulOf(kAAFClassID_Sequence);
    skey[5] = 0x53;
    klv(out, skey.data(), seq);
  }
  return true;
}

AAFRESULT MxfStoreWriter::write(ImplObject* header, const std::string& path) {
  {
    // The AAF store's writer is made only for its checks, so a tree that breaks them is refused
    // before planning starts.
    AafStoreWriter checker(_session, 512);
    if (!checker.validate(header)) {
      _error = checker.error();
      return AAFRESULT_INVALID_OBJ;
    }
  }
  if (!plan(header)) return AAFRESULT_INVALID_OBJ;

  // Header metadata: the Preface (Header) first, then the others as reached.
  Bytes sets;
  // setOf() adds to _primer as it goes, so the primer's value must not be built before this loop
  // ends.
  for (ImplObject* o : _objects)
    if (!setOf(o, sets)) return AAFRESULT_INVALID_OBJ;
  Bytes primerValue;
  be(primerValue, _primer.size(), 4);
  // The size of an entry: a 2-byte tag and a 16-byte UL.
  be(primerValue, 18, 4);
  for (const auto& e : _primer) {
    be(primerValue, e.first, 2);
    primerValue.insert(primerValue.end(), e.second.begin(), e.second.end());
  }
  Bytes metadata;
  klv(metadata, kPrimerKey, primerValue);
  metadata.insert(metadata.end(), sets.begin(), sets.end());

  // Layout.
  size_t labels = _containerLabel.empty() ? 0 : 1;
  // 88 is the pack's 80 bytes of fixed fields and the 8-byte head of the label batch, so it must
  // follow any change in partition(). With one label the pack takes 25 + 88 + 16 = 129 bytes and
  // the primer starts at 256.
  uint64_t packSize = kEssenceKL + 88 + 16 * labels;
  uint64_t primerAt = nextSlot(packSize, kKag);
  uint64_t metaEnd = primerAt + metadata.size();
  OmStream* essence = nullptr;
  if (_essence) {
    const OmProperty* d = _essence->find(PID_EssenceData_Data);
    essence = d ? d->value.stream.get() : nullptr;
  }
  uint64_t essenceSize = essence ? essence->size() : 0;
  uint64_t body = 0, footer;
  if (_essence) {
    // Counted back from the essence's fixed offset: with one label 524288 - 25 - 129 = 524134. The
    // body pack and the element's key and length then end exactly where the essence begins.
    body = kEssenceValueOffset - kEssenceKL - packSize;
    // Readers of these files (the MXF writer's index scan, the DataOffset
    // of the composition's descriptors) take the essence at 0x80000: a
    // header that does not leave room for it is refused, never moved.
    if (metaEnd > body || (metaEnd != body && body - metaEnd < kMinFill)) {
      _error = "the header metadata (" + std::to_string(metaEnd) +
               " bytes) leaves no room before the essence at byte 524288";
      return AAFRESULT_INVALID_OBJ;
    }
    // The header pack names the footer, so its place has to follow from the stream's size before
    // any essence is copied.
    footer = nextSlot(body + packSize + kEssenceKL + essenceSize, kKag);
  } else {
    footer = nextSlot(metaEnd, kKag);
  }
  // Counts from the primer to the next partition, so the fill after the sets is included.
  uint64_t headerBytes = (_essence ? body : footer) - primerAt;
  // Without an index this is the end of the footer pack, where fill() has nothing to do.
  uint64_t indexAt = _index.empty() ? footer + packSize : nextSlot(footer + packSize, kKag);
  uint64_t indexBytes = _index.size();

  // The reader's load() depends on this order and these widths: it takes the footer's offset from
  // byte 24 and the index byte count from byte 40 of the value.
  auto partition = [&](const Partition& p) {
    Bytes v;
    be(v, 1, 2);
    be(v, 2, 2);
    be(v, p.kag, 4);
    be(v, p.self, 8);
    be(v, p.previous, 8);
    be(v, p.footer, 8);
    be(v, p.headerBytes, 8);
    be(v, p.indexBytes, 8);
    be(v, p.indexSID, 4);
    be(v, 0, 8);
    be(v, p.bodySID, 4);
    aafUID_t op{};
    if (!_objects[0]->getPod(PID_Header_OperationalPattern, &op)) {
      Bytes u = ulOf(op);
      v.insert(v.end(), u.begin(), u.end());
    } else {
      v.insert(v.end(), kOpAtom, kOpAtom + 16);
    }
    Bytes b = batch(uint32_t(labels), 16, _containerLabel);
    v.insert(v.end(), b.begin(), b.end());
    Bytes out;
    uint8_t key[16];
    std::memcpy(key, kPartitionKey, 16);
    key[13] = p.kind;
    klv(out, key, v);
    return out;
  };

  // The temporary file beside the target, renamed over it when complete.
  PartFile part(path);
  if (int err = part.open()) {
    _error = "cannot create a file beside \"" + path + "\": " + std::strerror(err);
    return AAFRESULT_SAVE_FAILED;
  }
  const int fd = part.fd();
  Output out(fd);
  bool ok = out.put(partition({2, uint32_t(kKag), 0, 0, footer, headerBytes, 0, 0, 0})) &&
            out.fill(primerAt) && out.put(metadata);
  std::string what;
  if (ok && _essence) {
    ok = out.fill(body) && out.put(partition({3, 1, body, 0, footer, 0, 0, 0, kBodySID}));
    // Key and length are put together here and not by klv(), which would need the whole essence in
    // memory; this way it passes through in blocks of at most 1 MiB.
    Bytes kl(_keyPrefix, _keyPrefix + 12);
    be(kl, _trackNumber, 4);
    kl.push_back(0x88);
    be(kl, essenceSize, 8);
    ok = ok && out.put(kl);
    Bytes block(1 << 20);
    // The offsets already written rest on essenceSize, so exactly that many bytes are copied.
    // Without a data stream the size is 0 and the loop does not touch the null pointer.
    for (uint64_t at = 0; ok && at < essenceSize;) {
      size_t n = essenceSize - at < block.size() ? size_t(essenceSize - at) : block.size();
      if (essence->readAt(at, block.data(), n)) {
        what = "the essence cannot be read from its spool file";
        ok = false;
        break;
      }
      ok = out.put(block.data(), n);
      at += n;
    }
  }
  // The footer pack names the body as the partition before it, or offset 0, the header, when there
  // is no essence. The index segments follow as they were stored.
  if (ok)
    ok = out.fill(footer) &&
         out.put(partition({4, uint32_t(kKag), footer, body, footer, 0, indexBytes,
                            _index.empty() ? 0 : kIndexSID, 0})) &&
         out.fill(indexAt) && out.put(_index);
  if (ok) {
    Bytes rip;
    // Pairs of a stream number and a partition's offset, in file order. The header, at offset 0,
    // and the footer have stream number 0.
    be(rip, 0, 4);
    be(rip, 0, 8);
    if (_essence) {
      be(rip, kBodySID, 4);
      be(rip, body, 8);
    }
    be(rip, 0, 4);
    be(rip, footer, 8);
    // The item ends with its own full length, this field included, so its start can be found from
    // the end of the file. With essence that is 25 + 36 + 4 = 65 bytes.
    be(rip, kEssenceKL + rip.size() + 4, 4);
    Bytes k;
    klv(k, kRipKey, rip);
    // Up to 1 MiB may still wait in the buffer, so it must be flushed before the file is
    // committed.
    ok = out.put(k) && out.flush();
  }
  // err() does not return 0, so it is asked only after a failure. A failed commit gives its own
  // error, and a failed read of the essence is reported through what instead.
  int err = ok ? 0 : out.err();
  if (ok && (err = part.commit()) != 0) ok = false;
  if (!ok) {
    part.discard();
    _error = "writing " + path + " failed: " + (what.empty() ? std::strerror(err) : what);
    return AAFRESULT_SAVE_FAILED;
  }
  return AAFRESULT_SUCCESS;
}
