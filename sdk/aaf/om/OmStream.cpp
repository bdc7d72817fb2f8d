/*
 * Maps offsets in a stream to places in a spool that other streams may share. Reads and rewrites
 * both go through eachPiece, which splits a range at the piece borders, while writeAt alone adds
 * or lengthens pieces. The pieces lie end to end from offset 0 and their lengths add up to _size;
 * eachPiece relies on that. read and write do the same work at _position, which they move only on
 * success.
 */
#include "sdk/aaf/om/OmStream.h"

#include <algorithm>

#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/om/OmSpool.h"

OmStream::OmStream(OmSpool* spool) : _spool(spool) {}

// Defined here, where OmSpool is a complete type, because destroying _spool calls its Release.
OmStream::~OmStream() = default;

template <class F>
AAFRESULT OmStream::eachPiece(uint64_t offset, size_t size, F&& f) const {
  // The last piece starting at or before offset.
  auto it = std::upper_bound(_pieces.begin(), _pieces.end(), offset,
                             [](uint64_t o, const Piece& p) { return o < p.start; });
  // With pieces starting at 0 and 100, offset 120 makes upper_bound return the end; the step back
  // gives the second piece, with from = 20. Any further piece begins with from = 0.
  if (it != _pieces.begin()) --it;
  size_t done = 0;
  for (; done < size && it != _pieces.end(); ++it) {
    uint64_t from = offset + done - it->start;
    size_t n = size_t(std::min<uint64_t>(size - done, it->length - from));
    AAFRESULT r = f(it->at + from, done, n);
    if (r) return r;
    done += n;
  }
  return done == size ? AAFRESULT_SUCCESS : AAFRESULT_EOF;
}

AAFRESULT OmStream::writeAt(uint64_t offset, const void* bytes, size_t size) {
  if (offset > _size) return AAFRESULT_BADINDEX;
  if (!size) return AAFRESULT_SUCCESS;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // The part over bytes the stream holds is rewritten in place.
  size_t inside = size_t(std::min<uint64_t>(size, _size - offset));
  if (inside) {
    AAFRESULT r = eachPiece(offset, inside, [&](uint64_t at, size_t from, size_t n) {
      return _spool->writeAt(at, p + from, n);
    });
    if (r) return r;
  }
  if (inside == size) return AAFRESULT_SUCCESS;
  // The rest is appended to the spool: to this stream's last piece when
  // nothing else was appended since.
  uint64_t at = 0;
  AAFRESULT r = _spool->append(p + inside, size - inside, &at);
  if (r) return r;
  // A last piece at 0 of length 10 grows when at is 10; if another stream took 10 to 14 meanwhile,
  // at is 15 and a new piece starts.
  if (!_pieces.empty() && _pieces.back().at + _pieces.back().length == at)
    _pieces.back().length += size - inside;
  else
    _pieces.push_back({_size, at, size - inside});
  _size += size - inside;
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::write(const void* bytes, size_t size) {
  AAFRESULT r = writeAt(_position, bytes, size);
  if (!r) _position += size;
  return r;
}

AAFRESULT OmStream::readAt(uint64_t offset, void* bytes, size_t size) const {
  if (offset > _size || size > _size - offset) return AAFRESULT_EOF;
  if (!size) return AAFRESULT_SUCCESS;
  uint8_t* p = static_cast<uint8_t*>(bytes);
  return eachPiece(offset, size, [&](uint64_t at, size_t from, size_t n) {
    return _spool->readAt(at, p + from, n);
  });
}

AAFRESULT OmStream::read(void* bytes, size_t size, size_t* got) {
  // Near the end the read is cut to what is left and still succeeds, so callers must look at *got;
  // EOF comes when nothing is left.
  size_t n = _position >= _size ? 0 : size_t(std::min<uint64_t>(size, _size - _position));
  *got = 0;
  if (!n) return size ? AAFRESULT_EOF : AAFRESULT_SUCCESS;
  AAFRESULT r = readAt(_position, bytes, n);
  if (r) return r;
  _position += n;
  *got = n;
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::setPosition(uint64_t position) {
  if (position > _size) return AAFRESULT_BADINDEX;
  _position = position;
  return AAFRESULT_SUCCESS;
}
