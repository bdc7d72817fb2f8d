#include "sdk/aaf/cfb/CfbWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>

#include "sdk/aaf/cfb/CfbUpperCaseTable.h"
#include "sdk/aaf/cfb/LittleEndian.h"
#include "platform/PartFile.h"

namespace {

constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;

constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

constexpr uint32_t kMiniSectorSize = 64;
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr size_t kDirEntrySize = 128;
constexpr size_t kIoBufferSize = 1u << 20;

// 4 KiB files: the sector that covers file offsets 0x7FFFFF00..0x7FFFFFFF (the range-lock area
// of the Microsoft implementation) must hold no data; it is marked end-of-chain and left zero.
constexpr uint32_t kRangeLockSector4k = 0x7FFFFF00u / 4096 - 1;
// 512-byte files must stay below that offset altogether: the last usable sector count.
constexpr uint64_t kMaxSectors512 = 0x7FFFFF00u / 512 - 1;


// What a run of sectors holds.
enum class Content { Directory, MiniFat, MiniStream, Stream, RangeLock, Fat, Difat };

// A run of consecutive sectors of one chain (or of FAT / DIFAT / range-lock sectors).
struct Extent {
  uint32_t start;
  uint32_t count;
  uint32_t next;           // chain: sector after the run's last one (kEndOfChain at the end)
  Content content;
  uint32_t node;           // Content::Stream: the stream's node
  uint64_t contentOffset;  // byte offset of the run's first sector within its content
};

// Buffered output to a file descriptor, counting what went out for the progress callback.
class Output {
 public:
  Output(int fd, uint64_t total, const CfbWriter::Progress& progress)
      : _fd(fd), _total(total), _progress(progress), _buf(kIoBufferSize) {}

  // Appends len bytes that fill(buf, n) produces in pieces; returns 0 or an errno value.
  // Every caller appends whole sectors and the buffer is a multiple of both sector sizes, so
  // each piece is a whole number of sectors (and so of directory and FAT entries).
  template <typename Fill>
  int produce(uint64_t len, Fill fill) {
    while (len > 0) {
      size_t n = size_t(std::min<uint64_t>(len, _buf.size() - _used));
      int rc = fill(_buf.data() + _used, n);
      if (rc != 0) return rc;
      _used += n;
      len -= n;
      if (_used == _buf.size()) {
        rc = flush();
        if (rc != 0) return rc;
      }
    }
    return 0;
  }
  int zeros(uint64_t len) {
    return produce(len, [](uint8_t* p, size_t n) {
      std::memset(p, 0, n);
      return 0;
    });
  }
  int flush() {
    size_t done = 0;
    while (done < _used) {
      ssize_t w = ::write(_fd, _buf.data() + done, _used - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += size_t(w);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Have the bytes go out to the disk from now on, so that the sync before the file is
    // committed finds little left to write (a hint: where it fails, the sync does it all).
    ::sync_file_range(_fd, off_t(_written), off_t(_used), SYNC_FILE_RANGE_WRITE);
#endif
    _written += _used;
    _used = 0;
    if (_progress && !_progress(_written, _total)) return ECANCELED;
    return 0;
  }
  uint64_t position() const { return _written + _used; }

 private:
  int _fd;
  uint64_t _total;
  const CfbWriter::Progress& _progress;
  std::vector<uint8_t> _buf;
  size_t _used = 0;
  uint64_t _written = 0;
};

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

struct CfbWriter::Node {
  uint32_t nameOffset = 0;  // in _names
  uint8_t nameLength = 0;
  uint8_t type = 0;
  uint8_t colour = kBlack;
  enum class From : uint8_t { Bytes, File, Source } from = From::Bytes;
  NodeId parent = kNoNode;
  // Storages: the index of their class id and times; streams from files or sources: the index
  // of the path or source.
  uint32_t extra = 0;
  // While the tree is built: a storage's last child and count of children, an entry's sibling
  // added before it (the names of a storage of few children are compared along this list).
  uint32_t last = kNoStream;
  uint32_t children = 0;
  uint32_t previous = kNoStream;
  uint32_t hash = 0;  // of the name within its parent, for the index of a storage's many children
  uint64_t size = 0;
  uint64_t offset = 0;  // Bytes: where they lie in the spool; File: where the range starts

  // Layout.
  uint32_t start = kEndOfChain;
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  uint32_t child = kNoStream;
};

inline const char16_t* CfbWriter::nameOf(const Node& node) const { return _names.data() + node.nameOffset; }

struct CfbWriter::StorageTimes {
  uint8_t clsid[16] = {};
  uint64_t created = 0;
  uint64_t modified = 0;
};

// The bytes of streams, in the order they were added: the first MiB in memory, the rest in a
// file without a name. Read back mostly in that order at write time, through a window.
class CfbWriter::Spool {
 public:
  explicit Spool(const std::string& folder)
      : _folder(folder), _buffer(new uint8_t[kIoBufferSize]), _capacity(kIoBufferSize) {}
  ~Spool() {
    if (_fd >= 0) ::close(_fd);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Where the bytes begin in the spool.
  uint64_t append(const uint8_t* bytes, size_t size) {
    uint64_t at = _flushed + _used;
    if (_error) return at;
    if (_used + size > kIoBufferSize) {
      flush();
      if (size > kIoBufferSize) {
        writeOut(bytes, size);
        return at;
      }
    }
    std::memcpy(_buffer.get() + _used, bytes, size);
    _used += size;
    return at;
  }
  // Room for size bytes at the end of the spool, for the caller to fill before the next call;
  // *at is where they begin.
  uint8_t* space(size_t size, uint64_t* at) {
    if (_used + size > kIoBufferSize) flush();
    if (size > _capacity) {  // held until the next call flushes it
      _buffer.reset(new uint8_t[size]);
      _capacity = size;
    }
    *at = _flushed + _used;
    uint8_t* p = _buffer.get() + _used;
    _used += size;
    return p;
  }
  // 0 or the errno of the first failure.
  int error() const { return _error; }
  const std::string& errorText() const { return _errorText; }

  int read(uint64_t offset, uint8_t* buf, size_t len) {
    if (offset >= _flushed) {
      std::memcpy(buf, _buffer.get() + (offset - _flushed), len);
      return 0;
    }
    if (offset >= _windowStart && offset + len <= _windowStart + _window.size()) {
      std::memcpy(buf, _window.data() + (offset - _windowStart), len);  // most reads: small streams in order
      return 0;
    }
    while (len > 0) {
      if (offset >= _flushed) return read(offset, buf, len);
      if (offset < _windowStart || offset >= _windowStart + _window.size()) {
        int rc = fill(offset);
        if (rc) return rc;
      }
      size_t n = size_t(std::min<uint64_t>(len, _windowStart + _window.size() - offset));
      std::memcpy(buf, _window.data() + (offset - _windowStart), n);
      buf += n;
      len -= n;
      offset += n;
    }
    return 0;
  }

 private:
  void flush() {
    if (_used) writeOut(_buffer.get(), _used);
    _used = 0;
    if (_capacity > kIoBufferSize) {
      _buffer.reset(new uint8_t[kIoBufferSize]);
      _capacity = kIoBufferSize;
    }
  }
  void writeOut(const uint8_t* bytes, size_t size) {
    if (_fd < 0 && !open()) return;
    while (size > 0) {
      ssize_t w = ::pwrite(_fd, bytes, size, off_t(_flushed));
      if (w < 0) {
        if (errno == EINTR) continue;
        fail(errno, "cannot write the spool file of the streams");
        return;
      }
      bytes += w;
      size -= size_t(w);
      _flushed += uint64_t(w);
    }
  }
  bool open() {
    std::vector<std::string> folders;
    if (!_folder.empty()) folders.push_back(_folder);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp) folders.push_back(tmp);
    folders.push_back("/tmp");
    int err = 0;
    for (const std::string& f : folders) {
#ifdef O_TMPFILE
      _fd = ::open(f.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (_fd >= 0) return true;
#endif
      std::string name = f + "/.cfb-spool-XXXXXX";
      std::vector<char> path(name.begin(), name.end());
      path.push_back('\0');
      _fd = ::mkostemp(path.data(), O_CLOEXEC);
      if (_fd >= 0) {
        ::unlink(path.data());
        return true;
      }
      err = errno;
    }
    fail(err ? err : EIO, "cannot create the spool file of the streams");
    return false;
  }
  int fill(uint64_t offset) {
    _window.resize(size_t(std::min<uint64_t>(kIoBufferSize, _flushed - offset)));
    size_t done = 0;
    while (done < _window.size()) {
      ssize_t r = ::pread(_fd, _window.data() + done, _window.size() - done, off_t(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        _window.clear();
        return fail(r < 0 ? errno : EIO, "cannot read the spool file of the streams");
      }
      done += size_t(r);
    }
    _windowStart = offset;
    return 0;
  }
  int fail(int err, const char* what) {
    if (!_error) {
      _error = err;
      _errorText = std::string(what) + ": " + std::strerror(err);
    }
    return err;
  }

  std::string _folder;
  int _fd = -1;
  std::unique_ptr<uint8_t[]> _buffer;
  size_t _capacity;
  size_t _used = 0;
  uint64_t _flushed = 0;  // bytes in the file; the buffer follows them
  std::vector<uint8_t> _window;
  uint64_t _windowStart = 0;
  int _error = 0;
  std::string _errorText;
};

// The computed shape of one file.
struct CfbWriter::Layout {
  std::vector<Extent> extents;      // in sector order, covering sectors [0, sectorCount)
  uint32_t sectorCount = 0;
  uint32_t rangeLock = kFreeSect;   // sector number of the range-lock sector, if any
  std::vector<uint32_t> fatSectors;
  std::vector<uint32_t> difatSectors;
  uint32_t directoryStart = kEndOfChain;
  uint32_t directorySectors = 0;
  uint32_t miniFatStart = kEndOfChain;
  uint32_t miniFatSectors = 0;
  uint32_t miniStreamStart = kEndOfChain;
  uint64_t miniStreamSize = 0;
  uint32_t miniSectorCount = 0;
  std::vector<NodeId> miniStreams;  // in mini-stream order
  std::vector<NodeId> bigStreams;
};

namespace {

// Names are mostly ASCII: its upper case without the table.
char16_t upper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
  return CfbWriter::upperCase(c);
}

int compareUnits(const char16_t* a, size_t na, const char16_t* b, size_t nb) {
  if (na != nb) return na < nb ? -1 : 1;
  // Names share long prefixes ("Mobs-1901{...}"): the equal units skipped four at a time.
  size_t i = 0;
  for (; i + 4 <= na; i += 4) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  for (; i < na; ++i) {
    if (a[i] == b[i]) continue;
    char16_t x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

CfbWriter::CfbWriter(uint32_t sectorSize) : _sectorSize(sectorSize) {
  std::memset(_headerClsid, 0, sizeof _headerClsid);
  if (sectorSize != 512 && sectorSize != 4096) {
    refuse("sector size " + std::to_string(sectorSize) + " is neither 512 nor 4096");
    _sectorSize = 512;
  }
  static const char16_t kRoot[] = u"Root Entry";
  Node root;
  root.nameOffset = 0;
  root.nameLength = uint8_t(sizeof kRoot / sizeof kRoot[0] - 1);
  root.type = kTypeRoot;
  root.extra = 0;
  _names.assign(kRoot, kRoot + root.nameLength);
  _storages.emplace_back();
  _nodes.push_back(root);
}

CfbWriter::~CfbWriter() = default;

CfbWriter::NodeId CfbWriter::root() const { return 0; }

uint32_t CfbWriter::sectorSize() const { return _sectorSize; }

const std::string& CfbWriter::errorText() const { return _error; }

void CfbWriter::refuse(const std::string& text) {
  _refused = true;
  _error = text;
}

void CfbWriter::setHeaderClsid(const uint8_t clsid[16]) { std::memcpy(_headerClsid, clsid, 16); }

void CfbWriter::setClsid(NodeId node, const uint8_t clsid[16]) {
  if (node >= _nodes.size() || _nodes[node].type == kTypeStream) {
    refuse("class id set on node " + std::to_string(node) + ", which is not a storage");
    return;
  }
  std::memcpy(_storages[_nodes[node].extra].clsid, clsid, 16);
}

void CfbWriter::setTimes(NodeId storage, uint64_t created, uint64_t modified) {
  if (storage >= _nodes.size() || _nodes[storage].type == kTypeStream) {
    refuse("times set on node " + std::to_string(storage) + ", which is not a storage");
    return;
  }
  StorageTimes& t = _storages[_nodes[storage].extra];
  t.created = _nodes[storage].type == kTypeRoot ? 0 : created;
  t.modified = modified;
}

void CfbWriter::setProgress(Progress progress) { _progress = std::move(progress); }

void CfbWriter::setSpoolFolder(const std::string& folder) { _spoolFolder = folder; }

char16_t CfbWriter::upperCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
  const CfbUpperCaseRun* runs = kCfbUpperCaseRuns;
  size_t lo = 0, hi = sizeof kCfbUpperCaseRuns / sizeof kCfbUpperCaseRuns[0];
  while (lo < hi) {  // the last run whose first <= c
    size_t mid = (lo + hi) / 2;
    if (runs[mid].first <= c) lo = mid + 1; else hi = mid;
  }
  if (lo == 0) return c;
  const CfbUpperCaseRun& r = runs[lo - 1];
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  return char16_t(int32_t(c) + r.delta);
}

int CfbWriter::compareNames(const std::u16string& a, const std::u16string& b) {
  return compareUnits(a.data(), a.size(), b.data(), b.size());
}

constexpr uint64_t kHashBasis = 0xcbf29ce484222325ull;

uint64_t CfbWriter::unitsHash(const char16_t* name, size_t length, uint64_t h) {
  for (size_t i = 0; i < length; ++i) h = (h ^ upper(name[i])) * 0x100000001b3ull;
  return h;
}

uint32_t CfbWriter::childHash(NodeId parent, uint64_t nameHash) {
  uint64_t h = (nameHash ^ parent) * 0x9e3779b97f4a7c15ull;
  return uint32_t(h ^ (h >> 32));
}

CfbWriter::NodeId CfbWriter::findChild(NodeId parent, const Name& name) const {
  const Node& p = _nodes[parent];
  uint32_t hash = childHash(parent, name._hash);
  if (p.children <= kScannedChildren) {
    // Few siblings, added just before: comparing them costs less than a probe of the index.
    for (NodeId id = p.last; id != kNoStream; id = _nodes[id].previous) {
      const Node& n = _nodes[id];
      if (n.hash == hash && compareUnits(nameOf(n), n.nameLength, name._units, name._length) == 0) return id;
    }
    return kNoNode;
  }
  size_t mask = _childIndex.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = _childIndex[i];
    if (slot.id == kNoNode) return kNoNode;
    if (slot.hash != hash) continue;
    const Node& n = _nodes[slot.id];
    if (n.parent == parent && compareUnits(nameOf(n), n.nameLength, name._units, name._length) == 0)
      return slot.id;
  }
}

void CfbWriter::indexChild(NodeId id, uint32_t hash) {
  if ((_indexed + 1) * 2 > _childIndex.size()) {
    std::vector<Slot> old(std::max<size_t>(_childIndex.size() * 2, 1024), Slot{kNoNode, 0});
    old.swap(_childIndex);
    size_t mask = _childIndex.size() - 1;
    for (const Slot& o : old) {
      if (o.id == kNoNode) continue;
      size_t i = o.hash & mask;
      while (_childIndex[i].id != kNoNode) i = (i + 1) & mask;
      _childIndex[i] = o;
    }
  }
  size_t mask = _childIndex.size() - 1;
  size_t i = hash & mask;
  while (_childIndex[i].id != kNoNode) i = (i + 1) & mask;
  _childIndex[i] = Slot{id, hash};
  ++_indexed;
}

std::string CfbWriter::asciiName(const char16_t* name, size_t length) {
  std::string ascii;
  for (size_t i = 0; i < length; ++i) ascii += (name[i] < 0x80 && name[i] >= 0x20) ? char(name[i]) : '?';
  return ascii;
}

namespace {

std::string lengthProblem(const std::string& ascii, size_t length) {
  return "entry name \"" + ascii + "\" has " + std::to_string(length) + " characters (1 to 31 allowed)";
}

}  // namespace

CfbWriter::Name::Name(const std::u16string& units) {
  if (units.empty() || units.size() > kMaxNameLength) {
    _problem = lengthProblem(asciiName(units.data(), units.size()), units.size());
    return;
  }
  // The units refused: '\\', and 0, '!', '/' and ':' (a bit each of a word for the units below
  // 64, so that a digit, dash or capital takes one test rather than a chain of compares).
  constexpr uint64_t kRefusedBelow64 = 1ull | (1ull << '!') | (1ull << '/') | (1ull << ':');
  for (char16_t c : units) {
    if (c > u'\\') continue;  // most letters lie past every unit refused
    if (c < 64 ? (kRefusedBelow64 >> c) & 1 : c == u'\\') {
      _problem = "entry name \"" + asciiName(units.data(), units.size()) +
                 "\" holds a character not allowed in names";
      return;
    }
  }
  std::memcpy(_units, units.data(), 2 * units.size());
  _length = uint8_t(units.size());
  _hash = unitsHash(_units, _length, kHashBasis);
}

CfbWriter::Name::Name(const Name& base, uint32_t index) {
  static const char* digits = "0123456789abcdef";
  char16_t units[10];  // "{index}", from the end
  size_t at = sizeof units / sizeof units[0];
  units[--at] = u'}';
  do {
    units[--at] = char16_t(digits[index & 15]);
    index >>= 4;
  } while (index);
  units[--at] = u'{';
  const char16_t* tail = units + at;
  size_t n = sizeof units / sizeof units[0] - at;
  if (!base._problem.empty()) {
    _problem = base._problem;
  } else if (base._length + n > kMaxNameLength) {
    std::u16string units = base.str() + std::u16string(tail, n);
    _problem = lengthProblem(asciiName(units.data(), units.size()), units.size());
  } else {
    // The digits and braces are allowed units: only the base was checked.
    std::memcpy(_units, base._units, 2 * size_t(base._length));
    std::memcpy(_units + base._length, tail, 2 * n);
    _length = uint8_t(base._length + n);
    _hash = unitsHash(tail, n, base._hash);
  }
}

CfbWriter::NodeId CfbWriter::addNode(NodeId parent, const Name& name, int type) {
  if (parent >= _nodes.size() || _nodes[parent].type == kTypeStream) {
    refuse("parent " + std::to_string(parent) + " of a new entry is not a storage");
    return kNoNode;
  }
  if (!name._problem.empty()) {
    refuse(name._problem);
    return kNoNode;
  }
  if (findChild(parent, name) != kNoNode) {
    refuse("entry name \"" + asciiName(name._units, name._length) + "\" is already used in its storage");
    return kNoNode;
  }
  if (_nodes.size() >= kMaxRegSect) {
    refuse("too many entries");
    return kNoNode;
  }
  NodeId id = NodeId(_nodes.size());
  Node n;
  n.nameOffset = uint32_t(_names.size());
  n.nameLength = name._length;
  n.type = uint8_t(type);
  n.parent = parent;
  n.hash = childHash(parent, name._hash);
  if (type != kTypeStream) {
    n.extra = uint32_t(_storages.size());
    _storages.emplace_back();
  }
  _names.insert(_names.end(), name._units, name._units + name._length);
  Node& p = _nodes[parent];
  n.previous = p.last;
  p.last = id;
  uint32_t count = ++p.children;
  _nodes.push_back(n);
  if (count == kScannedChildren + 1) {
    // The storage outgrows the scan: its children go into the index, the new one with them.
    for (NodeId c = id; c != kNoStream; c = _nodes[c].previous) indexChild(c, _nodes[c].hash);
  } else if (count > kScannedChildren + 1) {
    indexChild(id, n.hash);
  }
  return id;
}

CfbWriter::NodeId CfbWriter::addStorage(NodeId parent, const std::u16string& name) {
  return addNode(parent, Name(name), kTypeStorage);
}

CfbWriter::NodeId CfbWriter::addStorage(NodeId parent, const Name& name) {
  return addNode(parent, name, kTypeStorage);
}

CfbWriter::NodeId CfbWriter::addStream(NodeId parent, const std::u16string& name,
                                       std::vector<uint8_t> bytes) {
  return addStream(parent, name, bytes.data(), bytes.size());
}

CfbWriter::NodeId CfbWriter::addSpooled(NodeId parent, const Name& name, size_t size) {
  NodeId id = addNode(parent, name, kTypeStream);
  if (id == kNoNode) return id;
  if (!_spool) _spool.reset(new Spool(_spoolFolder));
  Node& n = _nodes[id];
  n.from = Node::From::Bytes;
  n.size = size;
  n.offset = 0;
  return id;
}

CfbWriter::NodeId CfbWriter::addStream(NodeId parent, const std::u16string& name,
                                       const uint8_t* bytes, size_t size) {
  NodeId id = addSpooled(parent, Name(name), size);
  if (id != kNoNode && size) _nodes[id].offset = _spool->append(bytes, size);
  return id;
}

CfbWriter::NodeId CfbWriter::addStreamInPlace(NodeId parent, const std::u16string& name,
                                              size_t size, uint8_t** bytes) {
  return addStreamInPlace(parent, Name(name), size, bytes);
}

CfbWriter::NodeId CfbWriter::addStreamInPlace(NodeId parent, const Name& name, size_t size,
                                              uint8_t** bytes) {
  *bytes = nullptr;
  NodeId id = addSpooled(parent, name, size);
  if (id != kNoNode) *bytes = _spool->space(size, &_nodes[id].offset);
  return id;
}

void CfbWriter::reserve(size_t entries, size_t storages, size_t nameUnits) {
  _nodes.reserve(_nodes.size() + entries);
  _storages.reserve(_storages.size() + storages);
  _names.reserve(_names.size() + nameUnits);
}

CfbWriter::NodeId CfbWriter::addStreamFromFile(NodeId parent, const std::u16string& name,
                                               const std::string& path, uint64_t offset,
                                               uint64_t size) {
  if (offset + size < offset) {
    refuse("file range of stream overflows");
    return kNoNode;
  }
  NodeId id = addNode(parent, Name(name), kTypeStream);
  if (id == kNoNode) return id;
  Node& n = _nodes[id];
  n.from = Node::From::File;
  n.size = size;
  n.extra = uint32_t(_paths.size());
  _paths.push_back(path);
  n.offset = offset;
  return id;
}

CfbWriter::NodeId CfbWriter::addStreamFromSource(NodeId parent, const std::u16string& name,
                                                 uint64_t size, Source source) {
  if (!source && size > 0) {
    refuse("stream without a source of its bytes");
    return kNoNode;
  }
  NodeId id = addNode(parent, Name(name), kTypeStream);
  if (id == kNoNode) return id;
  Node& n = _nodes[id];
  n.from = Node::From::Source;
  n.size = size;
  n.extra = uint32_t(_sources.size());
  _sources.push_back(std::move(source));
  return id;
}

namespace {

// Hands out sectors in increasing order, stepping over the range-lock sector of 4 KiB files.
class Allocator {
 public:
  Allocator(std::vector<Extent>& extents, uint32_t rangeLock, uint32_t sectorSize)
      : _extents(extents), _rangeLock(rangeLock), _sectorSize(sectorSize) {}

  // Allocates a chain of count sectors; returns its first sector (kEndOfChain when count is 0).
  uint32_t chain(uint64_t count, Content content, uint32_t node = 0) {
    if (count == 0) return kEndOfChain;
    uint32_t first = kEndOfChain;
    size_t prev = SIZE_MAX;
    uint64_t offset = 0;
    while (count > 0) {
      skipRangeLock();
      uint64_t n = count;
      if (_cursor <= _rangeLock && _rangeLock != kFreeSect) n = std::min<uint64_t>(n, _rangeLock - _cursor);
      Extent e{uint32_t(_cursor), uint32_t(n), kEndOfChain, content, node, offset};
      if (prev != SIZE_MAX) _extents[prev].next = e.start;
      if (first == kEndOfChain) first = e.start;
      prev = _extents.size();
      _extents.push_back(e);
      _cursor += n;
      count -= n;
      offset += n * _sectorSize;
    }
    return first;
  }
  // Allocates count single sectors of FAT or DIFAT kind; appends their numbers to out.
  void marks(uint64_t count, Content content, std::vector<uint32_t>& out) {
    while (count > 0) {
      skipRangeLock();
      uint64_t n = count;
      if (_cursor <= _rangeLock && _rangeLock != kFreeSect) n = std::min<uint64_t>(n, _rangeLock - _cursor);
      _extents.push_back(Extent{uint32_t(_cursor), uint32_t(n), kEndOfChain, content, 0, 0});
      for (uint64_t i = 0; i < n; ++i) out.push_back(uint32_t(_cursor + i));
      _cursor += n;
      count -= n;
    }
  }
  uint64_t cursor() const { return _cursor; }

 private:
  void skipRangeLock() {
    if (_rangeLock != kFreeSect && _cursor == _rangeLock) {
      _extents.push_back(Extent{_rangeLock, 1, kEndOfChain, Content::RangeLock, 0, 0});
      ++_cursor;
    }
  }
  std::vector<Extent>& _extents;
  uint32_t _rangeLock;
  uint32_t _sectorSize;
  uint64_t _cursor = 0;
};

// Sectors that `count` more sectors starting at `cursor` occupy, the range-lock sector included.
uint64_t span(uint64_t cursor, uint64_t count, uint32_t rangeLock) {
  if (rangeLock != kFreeSect && count > 0 && cursor <= rangeLock && cursor + count > rangeLock)
    return count + 1;
  return count;
}

uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

int CfbWriter::write(const std::string& path) {
  if (_refused) return EINVAL;
  _error.clear();
  const uint32_t ss = _sectorSize;
  const uint32_t perSector = ss / 4;

  // Directory tree: each storage's children as a balanced binary search tree. A tree built by
  // halving a sorted list has every level full but the last; colouring that last level red (when
  // it is incomplete) and everything else black satisfies the red-black rules.
  if (_spool && _spool->error()) {
    _error = _spool->errorText();
    return _spool->error();
  }
  // Every storage's children in compound-file order, gathered by parent.
  std::vector<uint32_t> first(_nodes.size() + 1, 0);
  for (NodeId id = 1; id < _nodes.size(); ++id) ++first[_nodes[id].parent + 1];
  for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<NodeId> children(_nodes.size() > 0 ? _nodes.size() - 1 : 0);
  {
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (NodeId id = 1; id < _nodes.size(); ++id) children[next[_nodes[id].parent]++] = id;
  }
  for (Node& n : _nodes) {
    n.left = n.right = n.child = kNoStream;
    n.colour = kBlack;
  }
  std::vector<uint32_t> depth;
  std::vector<NodeId> tail;
  for (NodeId parent = 0; parent < _nodes.size(); ++parent) {
    if (_nodes[parent].type == kTypeStream || first[parent] == first[parent + 1]) continue;
    NodeId* sorted = children.data() + first[parent];
    size_t count = first[parent + 1] - first[parent];
    if (count == 1) {  // an object's storage without references: its properties stream alone
      _nodes[parent].child = sorted[0];
      continue;
    }
    auto before = [&](NodeId a, NodeId b) {
      const Node& x = _nodes[a];
      const Node& y = _nodes[b];
      return compareUnits(nameOf(x), x.nameLength, nameOf(y), y.nameLength) < 0;
    };
    // A collection's elements come in their order already ("{0}" .. "{f}", "{10}" ..), the
    // storage's other entries after them: only what follows the ordered run is sorted, then
    // merged into it.
    size_t run = 1;
    while (run < count && before(sorted[run - 1], sorted[run])) ++run;
    if (run < count) {
      std::sort(sorted + run, sorted + count, before);
      // Merged from the back, the sorted rest set aside (no two siblings' names compare equal).
      tail.assign(sorted + run, sorted + count);
      size_t i = run, j = tail.size(), k = count;
      while (j > 0) {
        if (i > 0 && before(tail[j - 1], sorted[i - 1])) sorted[--k] = sorted[--i];
        else sorted[--k] = tail[--j];
      }
    }
    depth.assign(count, 0);
    uint32_t maxDepth = 0;
    auto build = [&](auto& self, size_t lo, size_t hi, uint32_t d) -> uint32_t {
      if (lo >= hi) return kNoStream;
      size_t mid = lo + (hi - lo) / 2;
      depth[mid] = d;
      maxDepth = std::max(maxDepth, d);
      Node& m = _nodes[sorted[mid]];
      m.left = self(self, lo, mid, d + 1);
      m.right = self(self, mid + 1, hi, d + 1);
      return sorted[mid];
    };
    _nodes[parent].child = build(build, 0, count, 0);
    bool full = maxDepth < 63 && count == (uint64_t(1) << (maxDepth + 1)) - 1;
    for (size_t i = 0; i < count; ++i) _nodes[sorted[i]].colour = (!full && depth[i] == maxDepth) ? kRed : kBlack;
  }

  // Layout. Order in the file: FAT, DIFAT, directory, mini FAT, mini stream, large streams.
  // Everything but the large streams' data comes first, so that all of it lies within the first
  // 4 GiB of even the largest file: libgsf, for one, computes the offsets of FAT and DIFAT
  // sectors in 32 bits and cannot open a file whose DIFAT sector lies beyond 4 GiB.
  Layout L;
  uint64_t miniSectors = 0;
  uint64_t bigSectors = 0;
  for (NodeId id = 1; id < _nodes.size(); ++id) {
    Node& n = _nodes[id];
    if (n.type != kTypeStream || n.size == 0) continue;
    if (n.size < kMiniStreamCutoff) {
      n.start = uint32_t(miniSectors);
      miniSectors += ceilDiv(n.size, kMiniSectorSize);
      L.miniStreams.push_back(id);
    } else {
      bigSectors += ceilDiv(n.size, ss);
      L.bigStreams.push_back(id);
    }
  }
  if (bigSectors > kMaxRegSect || miniSectors > kMaxRegSect) {
    _error = "the streams are too large for a compound file";
    return EFBIG;
  }
  L.miniSectorCount = uint32_t(miniSectors);
  L.miniStreamSize = miniSectors * kMiniSectorSize;
  const uint64_t dirSectors = ceilDiv(_nodes.size() * kDirEntrySize, ss);
  const uint64_t miniFatSectors = ceilDiv(miniSectors * 4, ss);
  const uint64_t miniStreamSectors = ceilDiv(L.miniStreamSize, ss);

  // The range-lock sector exists only in 4 KiB files that reach it; whether they do is known
  // only once the FAT is counted, so first count without it.
  const uint64_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
  auto fatCounts = [&](uint32_t rangeLock, uint64_t& fat, uint64_t& difat) {
    fat = 0;
    for (;;) {
      difat = fat > kHeaderDifatEntries ? ceilDiv(fat - kHeaderDifatEntries, perSector - 1) : 0;
      uint64_t total = span(0, fat + difat, rangeLock);
      total += span(total, dataSectors, rangeLock);
      uint64_t need = ceilDiv(total, perSector);
      if (need <= fat) return total;
      fat = need;
    }
  };
  uint64_t fat = 0, difat = 0;
  uint64_t total = fatCounts(kFreeSect, fat, difat);
  if (ss == 4096 && total > kRangeLockSector4k) {
    L.rangeLock = kRangeLockSector4k;
    total = fatCounts(L.rangeLock, fat, difat);
  }
  if (total > uint64_t(kMaxRegSect) + 1) {
    _error = "the streams are too large for a compound file";
    return EFBIG;
  }
  if (ss == 512 && total > kMaxSectors512) {
    _error = "a 512-byte-sector file is limited to 2 GiB: use 4096-byte sectors";
    return EFBIG;
  }

  Allocator alloc(L.extents, L.rangeLock, ss);
  alloc.marks(fat, Content::Fat, L.fatSectors);
  alloc.marks(difat, Content::Difat, L.difatSectors);
  L.directoryStart = alloc.chain(dirSectors, Content::Directory);
  L.directorySectors = uint32_t(dirSectors);
  L.miniFatStart = alloc.chain(miniFatSectors, Content::MiniFat);
  L.miniFatSectors = uint32_t(miniFatSectors);
  L.miniStreamStart = alloc.chain(miniStreamSectors, Content::MiniStream);
  for (NodeId id : L.bigStreams) {
    Node& n = _nodes[id];
    n.start = alloc.chain(ceilDiv(n.size, ss), Content::Stream, id);
  }
  L.sectorCount = uint32_t(alloc.cursor());
  if (alloc.cursor() != total) {
    _error = "internal error: sector count mismatch";
    return EFAULT;
  }

  // Sources must exist and hold the ranges they promise before anything is created.
  for (NodeId id : L.bigStreams) {
    Node& n = _nodes[id];
    if (n.from != Node::From::File) continue;
    const std::string& path = _paths[n.extra];
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      int err = errno;
      _error = "cannot read \"" + path + "\": " + errnoText(err);
      return err;
    }
    if (uint64_t(st.st_size) < n.offset + n.size) {
      _error = "\"" + path + "\" is shorter than the stream taken from it";
      return EIO;
    }
  }

  // The temporary file beside the target, renamed over it only when complete.
  PartFile part(path);
  if (int err = part.open()) {
    _error = "cannot create a file beside \"" + path + "\": " + errnoText(err);
    return err;
  }

  int rc = writeFile(part.fd(), L);
  const char* step = nullptr;
  if (rc == 0) rc = part.commit(&step);
  if (rc != 0 && step && std::string(step) == "rename")
    _error = "cannot rename \"" + part.path() + "\" to \"" + path + "\": " + errnoText(rc);
  if (rc != 0) {
    part.discard();
    if (_error.empty()) _error = "cannot write \"" + path + "\": " + errnoText(rc);
  }
  return rc;
}

namespace {

// Reads the bytes of streams from their files, keeping the last file open.
class FileReader {
 public:
  ~FileReader() { close(); }
  int read(const std::string& path, uint64_t offset, uint8_t* buf, size_t len, std::string& error) {
    if (_fd < 0 || path != _path) {
      close();
      _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (_fd < 0) {
        int err = errno;
        error = "cannot read \"" + path + "\": " + errnoText(err);
        return err;
      }
      _path = path;
    }
    while (len > 0) {
      ssize_t r = ::pread(_fd, buf, len, off_t(offset));
      if (r < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        error = "cannot read \"" + path + "\": " + errnoText(err);
        return err;
      }
      if (r == 0) {
        error = "\"" + path + "\" ended before the stream taken from it";
        return EIO;
      }
      buf += r;
      len -= size_t(r);
      offset += uint64_t(r);
    }
    return 0;
  }

 private:
  void close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
  }
  int _fd = -1;
  std::string _path;
};

}  // namespace

int CfbWriter::readStream(const Node& n, uint64_t offset, uint8_t* buf, size_t len, void* files) {
  switch (n.from) {
    case Node::From::Bytes: {
      int rc = _spool->read(n.offset + offset, buf, len);
      if (rc != 0 && _error.empty()) _error = _spool->errorText();
      return rc;
    }
    case Node::From::File:
      return static_cast<FileReader*>(files)->read(_paths[n.extra], n.offset + offset, buf, len, _error);
    case Node::From::Source: {
      int rc = _sources[n.extra](offset, buf, len);
      if (rc != 0) {
        if (rc < 0) rc = EIO;
        if (_error.empty()) _error = "the source of a stream failed: " + errnoText(rc);
      }
      return rc;
    }
  }
  return EFAULT;
}

int CfbWriter::writeFile(int fd, const Layout& L) {
  const uint32_t ss = _sectorSize;
  const uint32_t perSector = ss / 4;
  Output out(fd, (uint64_t(L.sectorCount) + 1) * ss, _progress);
  FileReader files;

  // Header, padded to a whole sector.
  int rc = out.produce(ss, [&](uint8_t* p, size_t n) {
    std::memset(p, 0, n);
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(p, signature, 8);
    std::memcpy(p + 8, _headerClsid, 16);
    storeLe16(p + 24, 0x003E);
    storeLe16(p + 26, ss == 4096 ? 4 : 3);
    storeLe16(p + 28, 0xFFFE);
    storeLe16(p + 30, ss == 4096 ? 12 : 9);
    storeLe16(p + 32, 6);
    storeLe32(p + 40, ss == 4096 ? L.directorySectors : 0);
    storeLe32(p + 44, uint32_t(L.fatSectors.size()));
    storeLe32(p + 48, L.directoryStart);
    storeLe32(p + 52, 0);
    storeLe32(p + 56, uint32_t(kMiniStreamCutoff));
    storeLe32(p + 60, L.miniFatStart);
    storeLe32(p + 64, L.miniFatSectors);
    storeLe32(p + 68, L.difatSectors.empty() ? kEndOfChain : L.difatSectors[0]);
    storeLe32(p + 72, uint32_t(L.difatSectors.size()));
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i)
      storeLe32(p + 76 + 4 * i, i < L.fatSectors.size() ? L.fatSectors[i] : kFreeSect);
    return 0;
  });
  if (rc != 0) return rc;

  // One directory entry.
  auto entry = [&](uint8_t* p, uint64_t index) {
    std::memset(p, 0, kDirEntrySize);
    if (index >= _nodes.size()) {
      storeLe32(p + 68, kNoStream);
      storeLe32(p + 72, kNoStream);
      storeLe32(p + 76, kNoStream);
      return;
    }
    const Node& n = _nodes[size_t(index)];
    const char16_t* name = nameOf(n);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, name, 2 * size_t(n.nameLength));  // UTF-16LE is the units as they are held
#else
    for (size_t i = 0; i < n.nameLength; ++i) storeLe16(p + 2 * i, uint16_t(name[i]));
#endif
    storeLe16(p + 64, uint16_t((n.nameLength + 1) * 2));
    p[66] = n.type;
    p[67] = n.colour;
    storeLe32(p + 68, n.left);
    storeLe32(p + 72, n.right);
    storeLe32(p + 76, n.child);
    if (n.type != kTypeStream) {
      const StorageTimes& t = _storages[n.extra];
      std::memcpy(p + 80, t.clsid, 16);
      storeLe64(p + 100, t.created);
      storeLe64(p + 108, t.modified);
    }
    if (n.type == kTypeRoot) {
      storeLe32(p + 116, L.miniStreamStart);
      storeLe64(p + 120, L.miniStreamSize);
    } else if (n.type == kTypeStream) {
      storeLe32(p + 116, n.size == 0 ? kEndOfChain : n.start);
      storeLe64(p + 120, n.size);
    }
  };

  // The mini FAT entry of one mini sector.
  std::vector<std::pair<uint32_t, uint32_t>> minis;  // (first mini sector, count) in order
  minis.reserve(L.miniStreams.size());
  for (NodeId id : L.miniStreams) {
    const Node& n = _nodes[id];
    minis.emplace_back(n.start, uint32_t((n.size + kMiniSectorSize - 1) / kMiniSectorSize));
  }
  size_t miniCursor = 0;
  auto miniFatEntry = [&](uint64_t m) -> uint32_t {
    if (m >= L.miniSectorCount) return kFreeSect;
    while (minis[miniCursor].first + minis[miniCursor].second <= m) ++miniCursor;
    const auto& r = minis[miniCursor];
    return m + 1 < uint64_t(r.first) + r.second ? uint32_t(m + 1) : kEndOfChain;
  };

  // The FAT entry of one sector; asked in increasing order.
  size_t extentCursor = 0;
  auto fatEntry = [&](uint64_t s) -> uint32_t {
    if (s >= L.sectorCount) return kFreeSect;
    while (uint64_t(L.extents[extentCursor].start) + L.extents[extentCursor].count <= s)
      ++extentCursor;
    const Extent& e = L.extents[extentCursor];
    switch (e.content) {
      case Content::Fat: return kFatSect;
      case Content::Difat: return kDifSect;
      case Content::RangeLock: return kEndOfChain;
      default: return s + 1 < uint64_t(e.start) + e.count ? uint32_t(s + 1) : e.next;
    }
  };

  // The mini stream, produced in order: each small stream padded to whole mini sectors.
  size_t miniStream = 0;
  uint64_t miniPos = 0;  // offset within the current small stream's padded extent
  auto miniBytes = [&](uint8_t* p, size_t len) -> int {
    while (len > 0) {
      if (miniStream >= L.miniStreams.size()) {
        std::memset(p, 0, len);
        return 0;
      }
      const Node& n = _nodes[L.miniStreams[miniStream]];
      uint64_t padded = (n.size + kMiniSectorSize - 1) / kMiniSectorSize * kMiniSectorSize;
      size_t take = size_t(std::min<uint64_t>(len, padded - miniPos));
      size_t data = miniPos < n.size ? size_t(std::min<uint64_t>(take, n.size - miniPos)) : 0;
      if (data > 0) {
        int r = readStream(n, miniPos, p, data, &files);
        if (r != 0) return r;
      }
      std::memset(p + data, 0, take - data);
      p += take;
      len -= take;
      miniPos += take;
      if (miniPos == padded) {
        ++miniStream;
        miniPos = 0;
      }
    }
    return 0;
  };

  size_t fatIndex = 0, difatIndex = 0;
  for (const Extent& e : L.extents) {
    const uint64_t bytes = uint64_t(e.count) * ss;
    switch (e.content) {
      case Content::Directory: {
        uint64_t index = e.contentOffset / kDirEntrySize;
        rc = out.produce(bytes, [&](uint8_t* p, size_t n) {
          for (size_t i = 0; i < n; i += kDirEntrySize) entry(p + i, index++);
          return 0;
        });
        break;
      }
      case Content::MiniFat: {
        uint64_t m = e.contentOffset / 4;
        rc = out.produce(bytes, [&](uint8_t* p, size_t n) {
          for (size_t i = 0; i < n; i += 4) storeLe32(p + i, miniFatEntry(m++));
          return 0;
        });
        break;
      }
      case Content::MiniStream:
        rc = out.produce(bytes, miniBytes);
        break;
      case Content::Stream: {
        const Node& node = _nodes[e.node];
        uint64_t pos = e.contentOffset;
        rc = out.produce(bytes, [&](uint8_t* p, size_t n) {
          size_t data = pos < node.size ? size_t(std::min<uint64_t>(n, node.size - pos)) : 0;
          if (data > 0) {
            int r = readStream(node, pos, p, data, &files);
            if (r != 0) return r;
          }
          std::memset(p + data, 0, n - data);
          pos += n;
          return 0;
        });
        break;
      }
      case Content::RangeLock:
        rc = out.zeros(bytes);
        break;
      case Content::Fat:
        for (uint32_t k = 0; k < e.count && rc == 0; ++k, ++fatIndex) {
          uint64_t s = uint64_t(fatIndex) * perSector;
          rc = out.produce(ss, [&](uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; i += 4) storeLe32(p + i, fatEntry(s++));
            return 0;
          });
        }
        break;
      case Content::Difat:
        for (uint32_t k = 0; k < e.count && rc == 0; ++k, ++difatIndex) {
          uint64_t j = kHeaderDifatEntries + uint64_t(difatIndex) * (perSector - 1);
          uint64_t slot = 0;
          rc = out.produce(ss, [&](uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; i += 4, ++slot) {
              uint32_t v;
              if (slot == perSector - 1)
                v = difatIndex + 1 < L.difatSectors.size() ? L.difatSectors[difatIndex + 1]
                                                           : kEndOfChain;
              else
                v = j + slot < L.fatSectors.size() ? L.fatSectors[size_t(j + slot)] : kFreeSect;
              storeLe32(p + i, v);
            }
            return 0;
          });
        }
        break;
    }
    if (rc != 0) return rc;
  }
  rc = out.flush();
  if (rc == 0 && out.position() != (uint64_t(L.sectorCount) + 1) * ss) {
    _error = "internal error: file size mismatch";
    rc = EFAULT;
  }
  return rc;
}
