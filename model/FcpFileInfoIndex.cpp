/*
 * Files each added record under copies of its path, name and reel, and keeps those copies in an
 * entry so that removal looks in the buckets it was filed in, even if the record has changed
 * since. Holders sit in separate tables, sorted by the number given on adding, so a record has to
 * be added before addHolder takes it. Buckets are erased once their last record leaves.
 */
#include "model/FcpFileInfoIndex.h"

#include <algorithm>

#include "model/FcpFileInfo.h"

void FcpFileInfoIndex::add(FcpFileInfo* record) {
  if (!record || contains(record)) return;
  Entry& entry = entries_[record];
  // The number keeps list order for the holder tables; clear() does not reset it, so it keeps
  // rising.
  entry.order = next_++;
  entry.path = record->getPath();
  entry.name = record->name();
  entry.reel = record->getReel();
  byPath_[entry.path].push_back(record);
  byName_[entry.name].push_back(record);
  byReel_[entry.reel].push_back(record);
}

void FcpFileInfoIndex::remove(FcpFileInfo* record) {
  auto found = entries_.find(record);
  if (found == entries_.end()) return;
  const Entry& entry = found->second;
  drop(byPath_, entry.path, record);
  drop(byName_, entry.name, record);
  drop(byReel_, entry.reel, record);
  if (entry.holder) {
    drop(holdersByReel_, entry.holderReel, entry.order);
    drop(holdersByName_, entry.holderName, entry.order);
  }
  // The drops above read their keys through a reference into this entry, so it is erased last.
  entries_.erase(found);
}

void FcpFileInfoIndex::clear() {
  entries_.clear();
  byPath_.clear();
  byName_.clear();
  byReel_.clear();
  holdersByReel_.clear();
  holdersByName_.clear();
  timecodeSlots_.clear();
}

void FcpFileInfoIndex::addHolder(FcpFileInfo* record) {
  auto found = entries_.find(record);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  // A second call refiles the holder under its present reel and name but keeps its order.
  if (entry.holder) {
    drop(holdersByReel_, entry.holderReel, entry.order);
    drop(holdersByName_, entry.holderName, entry.order);
  }
  entry.holder = true;
  entry.holderReel = record->getReel();
  entry.holderName = record->name();
  holdersByReel_[entry.holderReel][entry.order] = record;
  holdersByName_[entry.holderName][entry.order] = record;
}

const FcpFileInfoIndex::Records& FcpFileInfoIndex::find(const Table& table, const char* key) {
  static const Records none;
  // A null key searches as the empty string.
  auto found = table.find(key ? key : "");
  return found == table.end() ? none : found->second;
}

void FcpFileInfoIndex::drop(Table& table, const std::string& key, FcpFileInfo* record) {
  auto found = table.find(key);
  if (found == table.end()) return;
  Records& records = found->second;
  records.erase(std::remove(records.begin(), records.end(), record), records.end());
  if (records.empty()) table.erase(found);
}

void FcpFileInfoIndex::drop(HolderTable& table, const std::string& key, uint64_t order) {
  auto found = table.find(key);
  if (found == table.end()) return;
  found->second.erase(order);
  if (found->second.empty()) table.erase(found);
}
