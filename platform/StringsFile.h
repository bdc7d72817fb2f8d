#pragma once

#include <map>
#include <string>

// A table of texts in the ".strings" form of a Mac bundle, UTF-8:
//   /* comment */  // comment
//   "key" = "value";
// Keys and values are quoted (or bare words of letters, digits and _.-);
// inside quotes \" \\ \n \t \r and \Uxxxx (a UTF-16 unit, written as
// UTF-8) are understood. A malformed entry ends the reading; the entries
// before it are kept.
class StringsFile {
 public:
  StringsFile() = default;
  virtual ~StringsFile() = default;

  // Reads the file; false when it cannot be read or is malformed.
  bool load(const std::string& path);
  // Reads the text itself; false when malformed.
  bool parse(const std::string& text);

  // The value of the key, or null.
  const std::string* find(const std::string& key) const;
  size_t count() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::map<std::string, std::string> entries_;
};
