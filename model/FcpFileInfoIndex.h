#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class FcpFileInfo;

// An index beside the export's list of media-file records
// (FcpExportContext::fileInfos), so that finding a record by its path, its
// name or its reel, or the first record of a reel that holds a source mob,
// does not walk the list: a long sequence has thousands of records, and
// every clip looks one up.
//
// The list stays the owner of the records and the order they are searched
// in; the index gives its candidates in that order and the caller checks
// each against the record itself, exactly as a walk of the list would.
// Records are filed with the path, name and reel they have when they join
// the list (FcpExportContext::addFileInfo): these do not change while the
// model is built, which is when records are looked up by them. A record
// that makes or takes a source mob in the mobs phase is filed as a holder
// with its reel and name of that moment (the phase names a record before it
// makes its mobs).
class FcpFileInfoIndex {
 public:
  typedef std::vector<FcpFileInfo*> Records;

  // A record joins the index (at the list's tail) or leaves it.
  void add(FcpFileInfo* record);
  void remove(FcpFileInfo* record);
  void clear();

  bool contains(const FcpFileInfo* record) const { return entries_.count(record) != 0; }
  size_t size() const { return entries_.size(); }

  // The records filed under a path, a name or a reel, in list order; none:
  // an empty list.
  const Records& withPath(const char* path) const { return find(byPath_, path); }
  const Records& withName(const char* name) const { return find(byName_, name); }
  const Records& withReel(const char* reel) const { return find(byReel_, reel); }

  // A record that now holds a source mob.
  void addHolder(FcpFileInfo* record);
  // The first holder filed under a reel or a name, in list order, that
  // accept(record) takes; none: null.
  template <class Accept>
  FcpFileInfo* firstHolderWithReel(const char* reel, Accept accept) const {
    return firstHolder(holdersByReel_, reel, accept);
  }
  template <class Accept>
  FcpFileInfo* firstHolderWithName(const char* name, Accept accept) const {
    return firstHolder(holdersByName_, name, accept);
  }

  // Records of one reel share its source mob, and each may give it a
  // timecode slot: the number the next one takes (1, 2, ...), so that no two
  // carry the same physical track number.
  uint32_t nextTimecodeNumber(uintptr_t sourceMob) { return ++timecodeSlots_[sourceMob]; }

 private:
  struct Entry {
    uint64_t order = 0;
    std::string path, name, reel;
    bool holder = false;
    std::string holderName, holderReel;
  };
  typedef std::unordered_map<std::string, Records> Table;
  typedef std::unordered_map<std::string, std::map<uint64_t, FcpFileInfo*>> HolderTable;

  static const Records& find(const Table& table, const char* key);
  template <class Accept>
  static FcpFileInfo* firstHolder(const HolderTable& table, const char* key, Accept accept) {
    auto found = table.find(key ? key : "");
    if (found == table.end()) return nullptr;
    for (const auto& holder : found->second) {
      if (accept(holder.second)) return holder.second;
    }
    return nullptr;
  }
  static void drop(Table& table, const std::string& key, FcpFileInfo* record);
  static void drop(HolderTable& table, const std::string& key, uint64_t order);

  uint64_t next_ = 0;
  std::unordered_map<const FcpFileInfo*, Entry> entries_;
  Table byPath_, byName_, byReel_;
  HolderTable holdersByReel_, holdersByName_;
  std::unordered_map<uintptr_t, uint32_t> timecodeSlots_;
};
