#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An atom container in the movie toolbox's form, as movie-export settings
// are handed about: a 12-byte header (ten reserved bytes and a lock count,
// all zero), then the root atom 'sean' (id 1) whose children are the
// settings. Every atom has a 20-byte header (size, type, id, two reserved
// bytes, its child count, four reserved bytes, big-endian); a leaf atom's
// data follows its header, a parent's children follow it.
//
// Atoms are named by the offset of their header in the bytes; a change of
// size (setAtomData, insertChild) moves the atoms after it, so an atom
// found before a change is found again after it.
class QtAtomContainer {
 public:
  typedef int32_t Atom;  // 0: none

  // An empty container: the header and a root without children.
  QtAtomContainer();
  // The container of these bytes: 0, or -50 when they are not a well-formed
  // container (sizes or child counts that do not add up).
  static int32_t fromBytes(const uint8_t* bytes, size_t size, QtAtomContainer* out);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  Atom root() const { return kRootAt; }

  // The index-th (from 1) child of the parent with the type; 0 when none.
  // The child's id goes to id when asked.
  Atom findChildByIndex(Atom parent, uint32_t type, int32_t index, uint32_t* id = nullptr) const;
  int32_t countChildrenOfType(Atom parent, uint32_t type) const;
  uint32_t typeOf(Atom atom) const;
  // The data of a leaf atom (0 bytes for a parent).
  size_t dataSize(Atom atom) const;
  const uint8_t* data(Atom atom) const;
  // Copies at most capacity bytes of the atom's data: 0, or -50 for no
  // atom (size then 0).
  int32_t copyAtomData(Atom atom, uint8_t* out, size_t capacity, size_t* size) const;
  // Replaces a leaf atom's data: 0, or -50 for no atom or a parent.
  int32_t setAtomData(Atom atom, const uint8_t* data, size_t size);
  // Adds a leaf child (data, possibly none) at the end of the parent's
  // children: 0 and the new atom, or -50 when the parent is not an atom
  // or holds data.
  int32_t insertChild(Atom parent, uint32_t type, uint32_t id, const uint8_t* data, size_t size, Atom* made);

 private:
  static constexpr Atom kRootAt = 12;
  static constexpr size_t kHeader = 20;

  uint32_t sizeOf(Atom atom) const;
  uint16_t childCountOf(Atom atom) const;
  bool valid(Atom atom) const;
  // The atoms that hold this one, the root first; false when the offset is
  // not an atom's.
  bool ancestors(Atom atom, std::vector<Atom>* chain) const;
  void grow(const std::vector<Atom>& chain, int64_t delta);
  static bool check(const uint8_t* bytes, size_t begin, size_t end, int depth);

  std::vector<uint8_t> bytes_;
};
