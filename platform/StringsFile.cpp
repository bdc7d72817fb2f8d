/*
 * Reads a ".strings" text into a map of keys and values. load() brings in the whole file and hands
 * it to parse(), which drives a Reader through repeated rounds of key, "=", value and ";", with
 * blanks and comments skipped before each part. Entries are stored as soon as they are complete,
 * and neither function clears the table first, so several files can be laid over one another.
 */
#include "platform/StringsFile.h"

#include <cstdio>

namespace {

// A cursor over a text that it only refers to, so the text must outlive it. i_ never passes the
// text's size, which the compare calls in skip() rely on: they accept a position at the end but
// throw beyond it.
class Reader {
 public:
  explicit Reader(const std::string& t) : t_(t) {}

  // Skips blanks and comments; false on an unterminated comment.
  bool skip() {
    for (;;) {
      while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' ||
                                t_[i_] == '\r')) {
        ++i_;
      }
      if (t_.compare(i_, 2, "/*") == 0) {
        size_t e = t_.find("*/", i_ + 2);
        if (e == std::string::npos) return false;
        i_ = e + 2;
      } else if (t_.compare(i_, 2, "//") == 0) {
        size_t e = t_.find('\n', i_);
        i_ = e == std::string::npos ? t_.size() : e + 1;
      } else {
        return true;
      }
    }
  }

  bool atEnd() const { return i_ >= t_.size(); }

  bool expect(char c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  bool token(std::string& out) {
    out.clear();
    if (i_ >= t_.size()) return false;
    if (t_[i_] != '"') {
      while (i_ < t_.size() && isBare(t_[i_])) out += t_[i_++];
      // A bare word needs at least one character, whereas the quoted "" is a valid empty token.
      return !out.empty();
    }
    ++i_;
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'U':
        case 'u': {
          unsigned v = 0;
          int n = 0;
          // Takes one to four digits; a fifth is ordinary text. "\U00e9" gives 0xE9, stored as the
          // bytes C3 A9.
          while (n < 4 && i_ < t_.size() && isHex(t_[i_])) {
            v = v * 16 + hex(t_[i_++]);
            ++n;
          }
          if (n == 0) return false;
          appendUtf8(out, v);
          break;
        }
        // Covers \" and \\, and any other escaped character stands for itself.
        default: out += e; break;
      }
    }
    return false;
  }

 private:
  static bool isBare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.' || c == '-';
  }
  static bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  static unsigned hex(char c) {
    // Expects a character that isHex accepted. Setting bit 0x20 turns "E" into "e", giving 14.
    return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
  }
  // Four hex digits reach at most 0xFFFF, so three bytes are enough.
  static void appendUtf8(std::string& out, unsigned v) {
    if (v < 0x80) {
      out += char(v);
    } else if (v < 0x800) {
      out += char(0xC0 | (v >> 6));
      out += char(0x80 | (v & 0x3F));
    } else {
      out += char(0xE0 | (v >> 12));
      out += char(0x80 | ((v >> 6) & 0x3F));
      out += char(0x80 | (v & 0x3F));
    }
  }

  const std::string& t_;
  size_t i_ = 0;
};

}  // namespace

bool StringsFile::load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // A byte-order mark is allowed at the start.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return parse(text);
}

bool StringsFile::parse(const std::string& text) {
  Reader r(text);
  std::string key, value;
  for (;;) {
    if (!r.skip()) return false;
    if (r.atEnd()) return true;
    if (!r.token(key)) return false;
    if (!r.skip() || !r.expect('=') || !r.skip() || !r.token(value) || !r.skip() ||
        !r.expect(';')) {
      return false;
    }
    // A repeated key takes its latest value, also across calls.
    entries_[key] = value;
  }
}

// The pointer leads into the table: it survives the adding of other keys, but not clear() or the
// end of the table.
const std::string* StringsFile::find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}
