#pragma once
// A write-only compound-file ("structured storage") writer.
//
// The caller builds a tree of storages and streams (streams given as bytes, or as references to a
// file range or to a generator that is asked for the bytes at write time), then calls write()
// once. write() lays out the whole file first (mini stream for streams under 4096 bytes, FAT,
// mini FAT, DIFAT, directory with every storage's children in a balanced red-black tree), then
// streams it out sector by sector: memory stays bounded whatever the streams' sizes. Bytes given
// to addStream go to a spool file as they come (kept in memory up to its first MiB), so a file of
// many small streams is not held in memory a second time; the tree keeps some 64 bytes per entry.
//
// 512-byte sectors give a major-version-3 file, 4096-byte sectors a major-version-4 file.
// Version-3 files are limited to 2 GiB (readers take only 32 bits of a stream size and the
// sectors past the range-lock offset are unusable there): larger ones are refused with EFBIG.
//
// Errors: an add* call that is refused (bad parent, bad or duplicate name) returns kNoNode and is
// remembered: write() then fails with EINVAL without creating anything, so a caller that does not
// check every add never gets a file with a stream silently missing. errorText() says what went wrong.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CfbWriter {
 public:
  using NodeId = uint32_t;                   // 0 = root entry
  static constexpr NodeId kNoNode = 0xFFFFFFFFu;  // a refused add
  static constexpr size_t kMaxNameLength = 31;    // UTF-16 code units, without the terminator

  // The class ids AAF files carry, in stored (GUID, little-endian) byte order: the header class
  // id is the AAF signature of the sector size, the root entry's is that of the hidden root
  // object (b3b398a5-1c90-11d4-8053-080036210804) for both sizes.
  static constexpr uint8_t kAafSignature512[16] = {0x41, 0x41, 0x46, 0x42, 0x0D, 0x00, 0x4F, 0x4D,
                                                   0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0xFF};
  static constexpr uint8_t kAafSignature4k[16] = {0x01, 0x02, 0x01, 0x0D, 0x00, 0x02, 0x00, 0x00,
                                                  0x06, 0x0E, 0x2B, 0x34, 0x03, 0x02, 0x01, 0x01};
  static constexpr uint8_t kAafRootClsid[16] = {0xA5, 0x98, 0xB3, 0xB3, 0x90, 0x1C, 0xD4, 0x11,
                                                0x80, 0x53, 0x08, 0x00, 0x36, 0x21, 0x08, 0x04};

  // Fills buf with len bytes of the stream starting at offset; returns 0 or an errno value.
  // Called in increasing offset order, each byte once.
  using Source = std::function<int(uint64_t offset, uint8_t* buf, size_t len)>;
  // Told how many bytes of the file are written out of the total; returning false cancels the
  // write (write() returns ECANCELED and leaves no file).
  using Progress = std::function<bool(uint64_t written, uint64_t total)>;

  // An entry's name, checked and hashed once, to add any number of entries by: a name that
  // many storages share ("properties"), and the names of a collection's elements (a name and
  // an index). A name that cannot name an entry says why, and an add by it is refused.
  class Name {
   public:
    Name() : _units{} {}
    explicit Name(const std::u16string& units);
    // `base` followed by "{index}", the index in lower-case hexadecimal.
    Name(const Name& base, uint32_t index);
    const char16_t* data() const { return _units; }
    size_t size() const { return _length; }
    std::u16string str() const { return std::u16string(_units, _length); }

   private:
    friend class CfbWriter;
    char16_t _units[kMaxNameLength];  // the first _length of them
    uint8_t _length = 0;
    uint64_t _hash = 0;    // of the upper-cased units, before it is mixed with a parent
    std::string _problem;  // "" for a name an entry can have
  };

  explicit CfbWriter(uint32_t sectorSize);   // 512 (major version 3) or 4096 (major version 4)
  CfbWriter(const CfbWriter&) = delete;
  CfbWriter& operator=(const CfbWriter&) = delete;
  ~CfbWriter();

  NodeId root() const;
  uint32_t sectorSize() const;

  void setHeaderClsid(const uint8_t clsid[16]);         // header class id (offset 8)
  void setClsid(NodeId node, const uint8_t clsid[16]);  // storage / root entry class id
  // Creation and modification times (FILETIME: 100 ns units since 1601) of a storage; streams
  // carry none, and the root entry's creation time stays zero as the format requires.
  void setTimes(NodeId storage, uint64_t created, uint64_t modified);

  NodeId addStorage(NodeId parent, const std::u16string& name);
  NodeId addStorage(NodeId parent, const Name& name);
  NodeId addStream(NodeId parent, const std::u16string& name, std::vector<uint8_t> bytes);
  NodeId addStream(NodeId parent, const std::u16string& name, const uint8_t* bytes, size_t size);
  // A stream of `size` bytes that the caller writes into *bytes before its next call to the
  // writer (*bytes is null when the add is refused).
  NodeId addStreamInPlace(NodeId parent, const std::u16string& name, size_t size, uint8_t** bytes);
  NodeId addStreamInPlace(NodeId parent, const Name& name, size_t size, uint8_t** bytes);
  // Room for that many more entries (of them, storages) and UTF-16 units of their names, so
  // that a tree of known size is built without moving what it holds.
  void reserve(size_t entries, size_t storages, size_t nameUnits);
  // A stream whose bytes are copied from [offset, offset+size) of a file at write time, so large
  // essence never sits in memory. The file must still hold that range when write() runs.
  NodeId addStreamFromFile(NodeId parent, const std::u16string& name, const std::string& path,
                           uint64_t offset, uint64_t size);
  // A stream of `size` bytes asked from `source` at write time.
  NodeId addStreamFromSource(NodeId parent, const std::u16string& name, uint64_t size,
                             Source source);

  void setProgress(Progress progress);
  // The folder of the spool file (by default $TMPDIR, else /tmp); set it before the first stream.
  // The file has no name (or loses it at once) and goes with the writer.
  void setSpoolFolder(const std::string& folder);

  // Writes the whole file: to a temporary name beside `path`, then renamed over it, so a failed
  // write never leaves a file that looks complete. Returns 0 or an errno value.
  int write(const std::string& path);

  // What the last refused call or failed write() was about ("" when nothing failed).
  const std::string& errorText() const;

  // The order of names among siblings: shorter first, equal lengths by upper-cased UTF-16 units.
  // Returns <0, 0 or >0. Two names that compare 0 cannot be siblings.
  static int compareNames(const std::u16string& a, const std::u16string& b);
  // The upper case of one UTF-16 code unit used by compareNames (simple case mapping).
  static char16_t upperCase(char16_t c);

 private:
  struct Node;
  struct Layout;
  struct StorageTimes;
  class Spool;
  NodeId addNode(NodeId parent, const Name& name, int type);
  // A stream of `size` bytes from the spool, where they are yet to be put.
  NodeId addSpooled(NodeId parent, const Name& name, size_t size);
  void refuse(const std::string& text);
  int writeFile(int fd, const Layout& layout);
  int readStream(const Node& node, uint64_t offset, uint8_t* buf, size_t len, void* files);
  // Names live in one arena. A storage's first few children are told apart by comparing their
  // names; past that, by a hash of the parent and the upper-cased name, so a storage of many
  // thousands of children takes no ordered index.
  static constexpr uint32_t kScannedChildren = 8;
  const char16_t* nameOf(const Node& node) const;
  static uint64_t unitsHash(const char16_t* name, size_t length, uint64_t h);
  static uint32_t childHash(NodeId parent, uint64_t nameHash);
  // The child of that name, or kNoNode.
  NodeId findChild(NodeId parent, const Name& name) const;
  void indexChild(NodeId id, uint32_t hash);
  static std::string asciiName(const char16_t* name, size_t length);

  uint32_t _sectorSize;
  std::vector<Node> _nodes;
  std::vector<char16_t> _names;
  struct Slot {
    NodeId id;      // kNoNode where empty
    uint32_t hash;  // the entry's, so that a probe need not look at the entry
  };
  std::vector<Slot> _childIndex;  // open addressing
  size_t _indexed = 0;
  std::vector<StorageTimes> _storages;  // class ids and times, by storage
  std::vector<std::string> _paths;      // streams from files
  std::vector<Source> _sources;         // streams from sources
  std::unique_ptr<Spool> _spool;
  std::string _spoolFolder;
  uint8_t _headerClsid[16];
  Progress _progress;
  std::string _error;
  bool _refused = false;
};