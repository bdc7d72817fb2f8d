/*
 * Keeps a tree of atoms in one flat byte vector and edits it in place. An atom is the offset of
 * its header, so nothing but the bytes is stored, and each public call first walks down from the
 * root to prove that the offset still names an atom. The two edits look up the atom's ancestors,
 * change the bytes, then add the difference to every enclosing size. Bytes from outside are
 * checked once on entry, and the later walks rely on that.
 */
#include "platform/media/QtAtomContainer.h"

#include <cstring>

#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"

namespace {

// Bounds the recursion of check on nested input; the root counts as depth 0.
constexpr int kMaxDepth = 32;

}  // namespace

QtAtomContainer::QtAtomContainer() : bytes_(kRootAt + kHeader, 0) {
  qtPutBe32(&bytes_[kRootAt], kHeader);
  qtPutBe32(&bytes_[kRootAt + 4], qtFourCC("sean"));
  qtPutBe32(&bytes_[kRootAt + 8], 1);
}

bool QtAtomContainer::check(const uint8_t* bytes, size_t begin, size_t end, int depth) {
  // One atom from begin to end: its header, then its children when it has
  // any (they fill it exactly), else its data.
  if (depth > kMaxDepth || end - begin < kHeader) return false;
  uint32_t size = qtBe32(bytes + begin);
  if (size != end - begin) return false;
  uint16_t children = qtBe16(bytes + begin + 14);
  size_t at = begin + kHeader;
  for (uint16_t i = 0; i < children; ++i) {
    if (end - at < kHeader) return false;
    uint32_t child = qtBe32(bytes + at);
    // A child of at least a header's length keeps the walk moving forward, and one within the
    // remaining bytes keeps the recursive call inside the buffer.
    if (child < kHeader || child > end - at) return false;
    if (!check(bytes, at, at + child, depth + 1)) return false;
    at += child;
  }
  return children == 0 || at == end;
}

// The root must span everything after the 12 header bytes, so trailing bytes are refused. The
// container in out changes only on success.
int32_t QtAtomContainer::fromBytes(const uint8_t* bytes, size_t size, QtAtomContainer* out) {
  if (!bytes || !out || size < kRootAt + kHeader) return qtParamErr;
  if (!check(bytes, kRootAt, size, 0)) return qtParamErr;
  out->bytes_.assign(bytes, bytes + size);
  return qtNoErr;
}

uint32_t QtAtomContainer::sizeOf(Atom atom) const { return qtBe32(&bytes_[atom]); }
uint16_t QtAtomContainer::childCountOf(Atom atom) const { return qtBe16(&bytes_[atom + 14]); }
uint32_t QtAtomContainer::typeOf(Atom atom) const { return valid(atom) ? qtBe32(&bytes_[atom + 4]) : 0; }

bool QtAtomContainer::valid(Atom atom) const {
  std::vector<Atom> chain;
  return ancestors(atom, &chain);
}

// With leaves at 32 (24 bytes) and 56, asking for 56 pushes the root 12, skips the first leaf and
// matches. Asking for 40 descends into the leaf at 32, finds no children there and fails. The
// chain leaves out the atom itself.
bool QtAtomContainer::ancestors(Atom atom, std::vector<Atom>* chain) const {
  chain->clear();
  if (atom < kRootAt || static_cast<size_t>(atom) + kHeader > bytes_.size()) return false;
  Atom at = kRootAt;
  while (true) {
    if (at == atom) return true;
    chain->push_back(at);
    // Down into the child that spans the atom.
    Atom child = at + static_cast<Atom>(kHeader);
    uint16_t count = childCountOf(at);
    bool found = false;
    for (uint16_t i = 0; i < count; ++i) {
      uint32_t size = sizeOf(child);
      if (atom >= child && static_cast<int64_t>(atom) < static_cast<int64_t>(child) + size) {
        found = true;
        break;
      }
      child += static_cast<Atom>(size);
    }
    if (!found) return false;
    at = child;
  }
}

QtAtomContainer::Atom QtAtomContainer::findChildByIndex(Atom parent, uint32_t type, int32_t index,
                                                        uint32_t* id) const {
  if (index < 1 || !valid(parent)) return 0;
  Atom child = parent + static_cast<Atom>(kHeader);
  uint16_t count = childCountOf(parent);
  int32_t seen = 0;
  for (uint16_t i = 0; i < count; ++i) {
    // The type is compared first, so only matching children advance the count.
    if (qtBe32(&bytes_[child + 4]) == type && ++seen == index) {
      if (id) *id = qtBe32(&bytes_[child + 8]);
      return child;
    }
    child += static_cast<Atom>(sizeOf(child));
  }
  return 0;
}

int32_t QtAtomContainer::countChildrenOfType(Atom parent, uint32_t type) const {
  int32_t n = 0;
  while (findChildByIndex(parent, type, n + 1)) ++n;
  return n;
}

size_t QtAtomContainer::dataSize(Atom atom) const {
  if (!valid(atom) || childCountOf(atom) != 0) return 0;
  return sizeOf(atom) - kHeader;
}

// The pointer reaches into the container's bytes and does not survive setAtomData or insertChild.
const uint8_t* QtAtomContainer::data(Atom atom) const {
  if (!valid(atom) || childCountOf(atom) != 0) return nullptr;
  return bytes_.data() + atom + kHeader;
}

// The size reported is what fits, not what exists: 10 bytes of data with a capacity of 4 give 4. A
// parent atom succeeds with size 0.
int32_t QtAtomContainer::copyAtomData(Atom atom, uint8_t* out, size_t capacity, size_t* size) const {
  if (size) *size = 0;
  if (!valid(atom)) return qtParamErr;
  size_t n = dataSize(atom);
  if (n > capacity) n = capacity;
  if (n && out) std::memcpy(out, data(atom), n);
  if (size) *size = n;
  return qtNoErr;
}

void QtAtomContainer::grow(const std::vector<Atom>& chain, int64_t delta) {
  for (Atom a : chain) qtPutBe32(&bytes_[a], static_cast<uint32_t>(sizeOf(a) + delta));
}

// The root is refused even when it has no children. The new data must not lie in this container's
// own bytes, which move before it is copied.
int32_t QtAtomContainer::setAtomData(Atom atom, const uint8_t* newData, size_t size) {
  std::vector<Atom> chain;
  if (!ancestors(atom, &chain) || atom == kRootAt || childCountOf(atom) != 0) return qtParamErr;
  size_t old = sizeOf(atom) - kHeader;
  size_t at = static_cast<size_t>(atom) + kHeader;
  bytes_.erase(bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(at + old));
  bytes_.insert(bytes_.begin() + static_cast<long>(at), newData, newData + size);
  int64_t delta = static_cast<int64_t>(size) - static_cast<int64_t>(old);
  // The atom's own size changes too, and ancestors did not include it.
  chain.push_back(atom);
  grow(chain, delta);
  return qtNoErr;
}

int32_t QtAtomContainer::insertChild(Atom parent, uint32_t type, uint32_t id, const uint8_t* newData, size_t size,
                                     Atom* made) {
  if (made) *made = 0;
  std::vector<Atom> chain;
  if (!ancestors(parent, &chain)) return qtParamErr;
  // No children but more than a header means a leaf with data, which cannot also hold children.
  if (childCountOf(parent) == 0 && sizeOf(parent) != kHeader) return qtParamErr;
  size_t at = static_cast<size_t>(parent) + sizeOf(parent);
  std::vector<uint8_t> atom(kHeader + size, 0);
  qtPutBe32(atom.data(), static_cast<uint32_t>(kHeader + size));
  qtPutBe32(atom.data() + 4, type);
  qtPutBe32(atom.data() + 8, id);
  if (size) std::memcpy(atom.data() + kHeader, newData, size);
  bytes_.insert(bytes_.begin() + static_cast<long>(at), atom.begin(), atom.end());
  chain.push_back(parent);
  // The parents start before the insertion point, so their offsets still hold. In an empty
  // container, 4 bytes of data make a 24-byte atom at 32, and the root grows from 20 to 44.
  grow(chain, static_cast<int64_t>(atom.size()));
  qtPutBe16(&bytes_[parent + 14], static_cast<uint16_t>(childCountOf(parent) + 1));
  if (made) *made = static_cast<Atom>(at);
  return qtNoErr;
}
