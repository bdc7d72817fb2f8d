#pragma once
// The new files of one export, committed together: each is written as a
// part file beside its target (PartFile), and only when the whole export
// has succeeded are they renamed over their targets, in the order they were
// made. A failed or cancelled export discards them all, so that the files
// it would have replaced stay as they were and no new one appears.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PartFile.h"

class PartFileSet {
 public:
  PartFileSet() = default;
  ~PartFileSet() { discardAll(); }
  PartFileSet(const PartFileSet&) = delete;
  PartFileSet& operator=(const PartFileSet&) = delete;

  // Whether a commit may replace existing targets (the user chose to
  // replace them); without it every target must still be free.
  // (A set replaces unless told otherwise: a host asks its user first.)
  void setReplace(bool replace) { _replace = replace; }
  bool replace() const { return _replace; }

  // A part file for target, created (open) or only named (reserve, for a
  // writer that creates the file itself), replacing the one the set held
  // for that target; null with the errno in *err when it cannot be had.
  PartFile* create(const std::string& target, int* err = nullptr);
  PartFile* reserve(const std::string& target, int* err = nullptr);
  // The pending part file of a target (null when there is none).
  PartFile* find(const std::string& target) const;
  // Removes the pending part file of a target; true when there was one.
  bool discard(const std::string& target);
  // Removes every pending part file and every file adopted.
  void discardAll();
  size_t size() const { return _parts.size(); }

  // A file the export made under its final name (a media file its own
  // writer wrote and named): kept when the set is committed, removed when
  // it is discarded or a commit fails, and by a signal that stops the
  // process before either. A file taken again under a new name (renamed
  // from one the set holds) replaces that entry.
  void adopt(const std::string& path, const std::string& renamedFrom = std::string());
  size_t made() const { return _made.size(); }

  // Renames every pending part file over its target, in the order they
  // were made: 0, or the errno of the first failure, with its target and
  // step in failedTarget and failedStep. Without replace, a target that
  // exists is found before anything is renamed (EEXIST); each rename is
  // exclusive all the same. A target that is a folder is found before
  // anything is renamed too (EISDIR). After a failure the parts not yet renamed are
  // removed, with the files adopted. The set is empty afterwards.
  int commitAll(std::string* failedTarget = nullptr, const char** failedStep = nullptr);

 private:
  PartFile* add(const std::string& target, bool create, int* err);

  std::vector<std::unique_ptr<PartFile>> _parts;
  std::unordered_map<std::string, std::unique_ptr<WatchedFile>> _made;  // by path
  bool _replace = true;
};
