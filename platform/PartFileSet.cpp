/*
 * Holds pending parts in a vector, whose order is the rename order, and adopted files in a map by
 * path. Parts enter through add and leave by a commit or a discard. Destroying a PartFile removes
 * its uncommitted file, but destroying a WatchedFile only ends the watch, so adopted files need an
 * explicit remove.
 */
#include "platform/PartFileSet.h"

#include <sys/stat.h>

#include <cerrno>

PartFile* PartFileSet::add(const std::string& target, bool create, int* err) {
  // The old part goes first, even if making the new one then fails, so a target has at most one
  // part.
  discard(target);
  std::unique_ptr<PartFile> part(new PartFile(target));
  int rc = create ? part->open() : part->reserve();
  if (err) *err = rc;
  if (rc != 0) return nullptr;
  _parts.push_back(std::move(part));
  return _parts.back().get();
}

PartFile* PartFileSet::create(const std::string& target, int* err) { return add(target, true, err); }

PartFile* PartFileSet::reserve(const std::string& target, int* err) { return add(target, false, err); }

PartFile* PartFileSet::find(const std::string& target) const {
  for (const auto& p : _parts) {
    if (p->target() == target) return p.get();
  }
  return nullptr;
}

bool PartFileSet::discard(const std::string& target) {
  for (auto it = _parts.begin(); it != _parts.end(); ++it) {
    if ((*it)->target() == target) {
      _parts.erase(it);  // the part file goes with its object
      return true;
    }
  }
  return false;
}

void PartFileSet::adopt(const std::string& path, const std::string& renamedFrom) {
  if (!renamedFrom.empty()) _made.erase(renamedFrom);  // its watch ends, the file is gone by that name
  _made[path].reset(new WatchedFile(path));
}

void PartFileSet::discardAll() {
  _parts.clear();
  for (auto& m : _made) m.second->remove();
  _made.clear();
}

int PartFileSet::commitAll(std::string* failedTarget, const char** failedStep) {
  int rc = 0;
  const char* step = nullptr;
  std::string failed;
  // A target that is taken (without replace) or a folder (no file is
  // renamed over one) is found before anything is renamed.
  for (const auto& p : _parts) {
    struct stat st;
    // lstat does not follow links: a dangling link counts as taken, and a link to a folder is not
    // a folder.
    if (::lstat(p->target().c_str(), &st) != 0) continue;
    if (!_replace || S_ISDIR(st.st_mode)) {
      rc = _replace ? EISDIR : EEXIST, step = "rename", failed = p->target();
      break;
    }
  }
  for (size_t i = 0; rc == 0 && i < _parts.size(); ++i) {
    rc = _parts[i]->commit(&step, _replace);
    if (rc != 0) failed = _parts[i]->target();
  }
  // A committed part has cleared its path, so this unlinks only the parts left over after a
  // failure.
  _parts.clear();
  for (auto& m : _made) {
    if (rc == 0) {
      m.second->release();
    } else {
      m.second->remove();
    }
  }
  _made.clear();
  if (failedTarget) *failedTarget = failed;
  if (failedStep) *failedStep = step;
  return rc;
}
