#pragma once
// The bytes of a property value. Most values are small (integers, lengths,
// rationals, identifiers, mob ids, references' keys): up to kInline bytes
// are held in the value itself, so that setting one takes no heap block of
// its own; longer values (texts, arrays, indirect values) go to the heap.
// The interface is the part of std::vector<uint8_t> that values use.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

class OmBytes {
 public:
  static constexpr uint32_t kInline = 32;

  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  OmBytes() = default;
  OmBytes(size_t n, uint8_t v) { assign(n, v); }
  OmBytes(const uint8_t* first, const uint8_t* last) { assign(first, last); }
  // From a vector a caller made (the library's own values are built in place).
  OmBytes(const std::vector<uint8_t>& v) { assign(v.data(), v.data() + v.size()); }  // NOLINT
  OmBytes(const OmBytes& other) { assign(other.begin(), other.end()); }
  OmBytes(OmBytes&& other) noexcept { take(other); }
  OmBytes& operator=(const OmBytes& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  OmBytes& operator=(OmBytes&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  OmBytes& operator=(const std::vector<uint8_t>& v) {
    assign(v.data(), v.data() + v.size());
    return *this;
  }
  ~OmBytes() { release(); }

  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  size_t capacity() const { return _cap; }
  uint8_t* data() { return onHeap() ? _heap : _inline; }
  const uint8_t* data() const { return onHeap() ? _heap : _inline; }
  iterator begin() { return data(); }
  iterator end() { return data() + _size; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + _size; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  const uint8_t& operator[](size_t i) const { return data()[i]; }
  uint8_t& back() { return data()[_size - 1]; }

  void clear() { _size = 0; }
  void reserve(size_t n) {
    if (n > _cap) grow(n, false);
  }
  // New bytes are zero.
  void resize(size_t n) {
    reserve(n);
    if (n > _size) std::memset(data() + _size, 0, n - _size);
    _size = uint32_t(n);
  }
  void assign(size_t n, uint8_t v) {
    _size = 0;
    reserve(n);
    if (n) std::memset(data(), v, n);
    _size = uint32_t(n);
  }
  void assign(const uint8_t* first, const uint8_t* last) {
    size_t n = size_t(last - first);
    _size = 0;
    reserve(n);
    if (n) std::memmove(data(), first, n);
    _size = uint32_t(n);
  }
  template <class It>
  void assign(It first, It last) {
    if (first == last) {
      _size = 0;
      return;
    }
    const uint8_t* p = &*first;
    assign(p, p + std::distance(first, last));
  }
  void push_back(uint8_t b) {
    if (_size == _cap) grow(size_t(_size) + 1, true);
    data()[_size++] = b;
  }
  // The bytes [first, last) go in before pos; they may not lie in this value.
  iterator insert(const_iterator pos, const uint8_t* first, const uint8_t* last) {
    size_t at = size_t(pos - data());
    size_t n = size_t(last - first);
    if (n == 0) return data() + at;
    if (_size + n > _cap) grow(_size + n, true);
    uint8_t* p = data();
    std::memmove(p + at + n, p + at, _size - at);
    std::memcpy(p + at, first, n);
    _size += uint32_t(n);
    return p + at;
  }
  template <class It>
  iterator insert(const_iterator pos, It first, It last) {
    if (first == last) return data() + (pos - data());
    const uint8_t* p = &*first;
    return insert(pos, p, p + std::distance(first, last));
  }
  iterator erase(const_iterator first, const_iterator last) {
    uint8_t* p = data();
    size_t at = size_t(first - p);
    size_t n = size_t(last - first);
    std::memmove(p + at, p + at + n, _size - at - n);
    _size -= uint32_t(n);
    return p + at;
  }

  bool operator==(const OmBytes& other) const {
    return _size == other._size && (_size == 0 || std::memcmp(data(), other.data(), _size) == 0);
  }
  bool operator!=(const OmBytes& other) const { return !(*this == other); }
  bool operator<(const OmBytes& other) const {
    size_t n = _size < other._size ? _size : other._size;
    int c = n ? std::memcmp(data(), other.data(), n) : 0;
    return c < 0 || (c == 0 && _size < other._size);
  }
  std::vector<uint8_t> toVector() const { return std::vector<uint8_t>(begin(), end()); }

 private:
  bool onHeap() const { return _cap > kInline; }
  void grow(size_t n, bool doubling) {
    size_t cap = n;
    if (doubling && cap < size_t(_cap) * 2) cap = size_t(_cap) * 2;
    uint8_t* p = new uint8_t[cap];
    if (_size) std::memcpy(p, data(), _size);
    release();
    _heap = p;
    _cap = uint32_t(cap);
  }
  void release() {
    if (onHeap()) delete[] _heap;
    _cap = kInline;
  }
  void take(OmBytes& other) {
    _size = other._size;
    _cap = other._cap;
    if (other.onHeap()) {
      _heap = other._heap;
    } else {
      // The whole buffer, a copy of fixed size the compiler makes inline.
      std::memcpy(_inline, other._inline, kInline);
    }
    other._size = 0;
    other._cap = kInline;
  }

  union {
    uint8_t _inline[kInline];
    uint8_t* _heap;
  };
  uint32_t _size = 0;
  uint32_t _cap = kInline;
};
