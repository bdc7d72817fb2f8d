/*
 * Builds a compound file through CfbWriter while noting what must be found in it, then has two
 * independent programs read the file and compares. A Tree passes storages and streams to its
 * writer and records their slash-joined paths, class ids, sizes and SHA-256 in maps. writeAndCheck
 * writes the file, runs cfbcheck.py and gsf as child processes, parses their text into maps with
 * the same keys and compares these with the Tree's. So an entry given to the writer directly must
 * also be recorded in the Tree before writeAndCheck runs.
 */
#pragma once
// Helpers of the compound-file tests: temporary folders, running the independent readers,
// SHA-256 of expected stream contents, and parsing the readers' text output.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/aaf/cfb/CfbWriter.h"
#include "tests/support/TempHome.h"

namespace cfbtest {

// The test's temporary home (a fresh mkdtemp folder, VANTREL_HOME) with a listing of it.
class TempDir : public TempHome {
 public:
  // Names come in the order of the directory iterator, which is unspecified; sort them before
  // comparing two listings. Subfolders are not entered.
  std::vector<std::string> list() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(path())) out.push_back(e.path().filename());
    return out;
  }
};

// Runs a shell command; returns its standard output, *status gets the exit code.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  // popen hands the command to a shell, so file names in it must go through quote(). It catches
  // standard output; a caller that wants error output too appends 2>&1.
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the child and returns a wait status, not an exit code, hence the macros. A
  // child killed by a signal gives -1, the same as a failed popen.
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Single quotes make the shell take the text literally. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''"; else q += c;
  }
  return q + "'";
}

inline std::string tool(const std::string& name) {
  return std::string("/usr/bin/python3 ") + quote(std::string(VANTREL_TOOLS) + "/" + name);
}

// SHA-256 (FIPS 180-4), for comparing stream contents with what the readers report.
class Sha256 {
 public:
  Sha256() { std::memcpy(_h, kInit, sizeof _h); }
  void update(const uint8_t* p, size_t n) {
    _length += n;
    while (n > 0) {
      // Fills the block up to 64 and no further. With _used at 60 and n = 10, the first round
      // takes 4 bytes and compresses, the second leaves 6 waiting.
      size_t take = std::min(n, size_t(64) - _used);
      std::memcpy(_block + _used, p, take);
      _used += take;
      p += take;
      n -= take;
      if (_used == 64) {
        compress(_block);
        _used = 0;
      }
    }
  }
  void update(const std::vector<uint8_t>& v) { update(v.data(), v.size()); }
  // Pads and finishes the hash in place, so it may be called once and no update may follow. A
  // message of 3 bytes gets 0x80, 52 zeros and 8 length bytes, which make one block of 64.
  std::string hex() {
    // Taken before the padding, because update() counts the padding bytes in _length too.
    uint64_t bits = _length * 8;
    uint8_t pad = 0x80;
    update(&pad, 1);
    // Zeros run until 8 bytes are left in the block. When _used is 60 after the 0x80, they fill
    // this block, which is compressed, and go on to byte 56 of the next.
    uint8_t zero = 0;
    while (_used != 56) update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
    update(len, 8);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint32_t w : _h)
      for (int i = 28; i >= 0; i -= 4) out += digits[(w >> i) & 15];
    return out;
  }
  static std::string of(const std::vector<uint8_t>& v) {
    Sha256 s;
    s.update(v);
    return s.hex();
  }

 private:
  // n must lie in 1 to 31; with 0 the left shift would be by 32, which is undefined.
  static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void compress(const uint8_t* b) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(b[4 * i]) << 24 | uint32_t(b[4 * i + 1]) << 16 |
             uint32_t(b[4 * i + 2]) << 8 | b[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = _h[0], b1 = _h[1], c = _h[2], d = _h[3], e = _h[4], f = _h[5], g = _h[6],
             h = _h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b1) ^ (a & c) ^ (b1 & c));
      // The order matters: the variables take their neighbour's old value before it is
      // overwritten, and e needs d before d becomes c.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b1;
      b1 = a;
      a = t1 + t2;
    }
    _h[0] += a; _h[1] += b1; _h[2] += c; _h[3] += d;
    _h[4] += e; _h[5] += f; _h[6] += g; _h[7] += h;
  }
  static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint32_t _h[8];
  uint8_t _block[64];
  size_t _used = 0;
  uint64_t _length = 0;
};

// What cfbcheck.py reported, from its text output.
struct CheckReport {
  int status = -1;
  std::string text;
  int sectorSize = 0;
  int major = 0;
  std::string headerClsid;
  std::string rootClsid;
  std::map<std::string, std::string> storages;                        // path -> clsid
  std::map<std::string, std::pair<uint64_t, std::string>> streams;    // path -> size, sha256
  std::vector<std::string> problems;
};

// Returns the text after key= up to the next space, or an empty string when the key is absent. The
// leading space in the search keeps size from matching inside sector_size. In "file: major=3" the
// match is at 5, and 5 + 5 + 2 = 12 is the place of the 3.
inline std::string field(const std::string& line, const std::string& key) {
  size_t p = line.find(" " + key + "=");
  if (p == std::string::npos) return "";
  p += key.size() + 2;
  size_t e = line.find(' ', p);
  return line.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

inline CheckReport cfbcheck(const std::string& file, const std::string& options = "--digest") {
  CheckReport r;
  r.text = run(tool("cfbcheck.py") + " " + options + " " + quote(file) + " 2>&1", &r.status);
  size_t pos = 0;
  while (pos < r.text.size()) {
    size_t e = r.text.find('\n', pos);
    if (e == std::string::npos) e = r.text.size();
    std::string line = r.text.substr(pos, e - pos);
    pos = e + 1;
    if (line.rfind("file: ", 0) == 0) {
      r.sectorSize = std::atoi(field(line, "sector_size").c_str());
      r.major = std::atoi(field(line, "major").c_str());
      r.headerClsid = field(line, "header_clsid");
    } else if (line.rfind("root: ", 0) == 0) {
      r.rootClsid = field(line, "clsid");
    } else if (line.rfind("storage: ", 0) == 0) {
      // The search runs from the end, because a path may contain spaces. For "storage: A/B
      // clsid=X" c is 12: the path is the 3 characters from 9 and the class id starts at 19.
      size_t c = line.rfind(" clsid=");
      r.storages[line.substr(9, c - 9)] = line.substr(c + 7);
    } else if (line.rfind("stream: ", 0) == 0) {
      size_t s = line.rfind(" size=");
      std::string path = line.substr(8, s - 8);
      r.streams[path] = {std::strtoull(field(line, "size").c_str(), nullptr, 10),
                         field(line, "sha256")};
    } else if (line.rfind("problem: ", 0) == 0) {
      r.problems.push_back(line.substr(9));
    }
  }
  return r;
}

// gsf list: path -> size ("d" entries as size -1), without the root.
inline std::map<std::string, int64_t> gsfList(const std::string& file, int* status) {
  std::map<std::string, int64_t> out;
  std::string text = run("gsf list " + quote(file) + " 2>&1", status);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(pos, e - pos);
    pos = e + 1;
    if (line.size() < 3 || (line[0] != 'd' && line[0] != 'f') || line[1] != ' ') continue;
    // The size column is padded with spaces and the name is the rest of the line, spaces included.
    // In "f     68 A/b" p is 6, q is 8 and the name starts at 9.
    size_t p = line.find_first_not_of(' ', 1);
    size_t q = line.find(' ', p);
    if (p == std::string::npos || q == std::string::npos) continue;
    std::string name = line.substr(q + 1);
    if (name == "*root*") continue;
    out[name] = line[0] == 'd' ? -1 : std::strtoll(line.substr(p, q - p).c_str(), nullptr, 10);
  }
  return out;
}

// ---- building files and checking them with both readers ------------------------------------

inline std::vector<uint8_t> pattern(uint32_t seed, size_t size) {
  std::vector<uint8_t> v(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // Unsigned wrap-around is intended. The byte comes from bits 23 to 30, since the low bits of
    // such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    v[i] = uint8_t(x >> 23);
  }
  return v;
}

// The pattern of a generated stream: cheap, position-dependent, never constant.
inline uint8_t generated(uint64_t offset) { return uint8_t((offset * 0x9E3779B1ull) >> 13) ^ uint8_t(offset); }

inline std::string utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // Joins a surrogate pair and steps over its second unit: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A high surrogate at the very end stays alone and is coded in three bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The first three fields are stored low byte first and printed high byte first, the last eight
// bytes in their order: 01 01 01 0d becomes 0d010101. The text must match the reader's spelling,
// as it is compared as a string.
inline std::string guidText(const uint8_t* b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15]);
  return buf;
}

// A writer plus what the readers must find in its file.
struct Tree {
  explicit Tree(uint32_t sectorSize) : w(sectorSize) {
    w.setHeaderClsid(sectorSize == 4096 ? CfbWriter::kAafSignature4k : CfbWriter::kAafSignature512);
    w.setClsid(w.root(), CfbWriter::kAafRootClsid);
    paths[w.root()] = "";
  }
  // The root has an empty path, so its children get no leading slash. parent must be the root or
  // an id from storage(): the map gives an unknown id an empty path, as if it were the root.
  std::string pathOf(CfbWriter::NodeId parent, const std::u16string& name) {
    return paths[parent].empty() ? utf8(name) : paths[parent] + "/" + utf8(name);
  }
  CfbWriter::NodeId storage(CfbWriter::NodeId parent, const std::u16string& name,
                            const uint8_t* clsid = nullptr) {
    CfbWriter::NodeId id = w.addStorage(parent, name);
    EXPECT_NE(id, CfbWriter::kNoNode) << w.errorText();
    static const uint8_t zero[16] = {};
    if (clsid) w.setClsid(id, clsid);
    paths[id] = pathOf(parent, name);
    storages[paths[id]] = guidText(clsid ? clsid : zero);
    return id;
  }
  void stream(CfbWriter::NodeId parent, const std::u16string& name, std::vector<uint8_t> bytes) {
    // Size and hash are taken first, since the bytes are moved into the writer below.
    streams[pathOf(parent, name)] = {bytes.size(), Sha256::of(bytes)};
    EXPECT_NE(w.addStream(parent, name, std::move(bytes)), CfbWriter::kNoNode) << w.errorText();
  }
  // Hashes the stream in pieces of 64 KiB instead of holding it whole. The writer's callback
  // computes bytes from their offset alone, so it does not matter in what pieces or order it is
  // asked. Size 0 skips the loop and records the hash of no bytes.
  void generatedStream(CfbWriter::NodeId parent, const std::u16string& name, uint64_t size) {
    Sha256 h;
    std::vector<uint8_t> buf(1 << 16);
    for (uint64_t off = 0; off < size; off += buf.size()) {
      size_t n = size_t(std::min<uint64_t>(buf.size(), size - off));
      for (size_t i = 0; i < n; ++i) buf[i] = generated(off + i);
      h.update(buf.data(), n);
    }
    streams[pathOf(parent, name)] = {size, h.hex()};
    EXPECT_NE(w.addStreamFromSource(parent, name, size,
                                    [](uint64_t off, uint8_t* p, size_t n) {
                                      for (size_t i = 0; i < n; ++i) p[i] = generated(off + i);
                                      return 0;
                                    }),
              CfbWriter::kNoNode);
  }

  CfbWriter w;
  std::map<CfbWriter::NodeId, std::string> paths;
  std::map<std::string, std::string> storages;
  std::map<std::string, std::pair<uint64_t, std::string>> streams;
};

// Writes the tree and checks it with both readers.
inline void writeAndCheck(Tree& t, const std::string& file) {
  // A failed ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(t.w.write(file), 0) << t.w.errorText();
  const uint32_t ss = t.w.sectorSize();
  cfbtest::CheckReport r = cfbtest::cfbcheck(file);
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.problems.empty()) << r.text;
  EXPECT_EQ(r.sectorSize, int(ss));
  EXPECT_EQ(r.major, ss == 4096 ? 4 : 3);
  EXPECT_EQ(r.headerClsid, ss == 4096 ? "0d010201-0200-0000-060e-2b3403020101"
                                      : "42464141-000d-4d4f-060e-2b34010101ff");
  EXPECT_EQ(r.rootClsid, "b3b398a5-1c90-11d4-8053-080036210804");
  // Comparing whole maps catches missing and surplus entries as well as wrong ones.
  EXPECT_EQ(r.storages, t.storages);
  EXPECT_EQ(r.streams, t.streams);

  int status = -1;
  std::map<std::string, int64_t> gsf = cfbtest::gsfList(file, &status);
  EXPECT_EQ(status, 0);
  std::map<std::string, int64_t> expect;
  for (auto& kv : t.storages) expect[kv.first] = -1;
  // libgsf keeps stream sizes in 32 bits: it lists a 4 GiB+ stream with its size modulo 2^32
  // (and cannot read its bytes beyond 4 GiB), a limit of that reader, not of the file.
  for (auto& kv : t.streams) expect[kv.first] = int64_t(kv.second.first & 0xFFFFFFFFu);
  EXPECT_EQ(gsf, expect);
}

}  // namespace cfbtest
