/*
 * Converts path text between the POSIX, HFS and file URL forms. Paths that leave POSIX form first
 * pass through absolutePosixPath, so posixToHfsPath and posixToFileUrl work on absolute,
 * normalised text; the way back from HFS splits at colons and does not resolve dot components. The
 * work is purely textual: the working folder is asked for when a path is relative, but no
 * component is looked up on disk, so symbolic links stay as they are. Percent decoding is shared
 * by percentDecode and fileUrlToPosix.
 */
#include "platform/PathStyles.h"

#include <climits>
#include <string_view>
#include <unistd.h>
#include <vector>

const char* const kDefaultBootVolumeName = "Macintosh HD";

namespace {

// Empty pieces are kept: "/a//b" gives "", "a", "" and "b", and an empty text gives one empty
// piece. Callers that want real components filter them out.
std::vector<std::string> splitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// The swap is its own inverse, so both directions use it: the HFS name "a/b" becomes "a:b" and
// turns back the same way.
std::string swapColonSlash(std::string c) {
  for (char& ch : c) {
    if (ch == ':') ch = '/';
    else if (ch == '/') ch = ':';
  }
  return c;
}

bool sameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // Only ASCII letters are folded, whatever the locale; bytes of multi-byte UTF-8 characters
    // must match exactly.
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string workingFolder() {
  char buf[PATH_MAX];
  // getcwd fails when, for instance, the folder has been removed; "/" still lets the caller build
  // an absolute path.
  if (getcwd(buf, sizeof buf)) return buf;
  return "/";
}

// The components of an absolute, normalised path.
std::vector<std::string> components(const std::string& absolute) {
  std::vector<std::string> out;
  for (const std::string& c : splitAt(absolute, '/')) {
    if (!c.empty()) out.push_back(c);
  }
  return out;
}

}  // namespace

std::string absolutePosixPath(const std::string& posix) {
  std::string p = posix;
  // An empty path becomes the working folder with a trailing "/". Under a working folder of "/"
  // the text starts with "//", which the loop below reduces to one.
  if (p.empty() || p[0] != '/') p = workingFolder() + "/" + p;
  // Taken before the components are resolved, so it reflects how the input was written: "/a/b/.."
  // gives "/a", but "/a/b/../" gives "/a/".
  bool trailing = p.size() > 1 && p.back() == '/';
  // Each kept component goes on as "/" and its name; ".." takes the last
  // one back off.
  std::string r;
  r.reserve(p.size() + 1);
  size_t start = 0;
  for (;;) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    size_t n = end - start;
    if (n == 2 && p[start] == '.' && p[start + 1] == '.') {
      // For "/a/./b//../c", r grows through "/a" and "/a/b", falls back to "/a" and ends as
      // "/a/c". At the root there is no "/" to find, so a surplus ".." has no effect.
      size_t last = r.rfind('/');
      if (last != std::string::npos) r.resize(last);
    } else if (n != 0 && !(n == 1 && p[start] == '.')) {
      r += '/';
      r.append(p, start, n);
    }
    if (end == p.size()) break;
    start = end + 1;
  }
  // Reached for "/" and for paths such as "/a/..". Returning before the trailing "/" is added
  // keeps the root from becoming "//".
  if (r.empty()) return "/";
  if (trailing) r += '/';
  return r;
}

std::string posixToHfsPath(const std::string& posix, const std::string& bootVolume) {
  const std::string abs = absolutePosixPath(posix);
  const bool trailing = abs.size() > 1 && abs.back() == '/';
  std::vector<std::string> comps = components(abs);
  std::string volume = bootVolume;
  size_t first = 0;
  // Two components are needed to name a volume, so "/Volumes" alone stays a folder of the boot
  // volume: "<boot>:Volumes".
  if (comps.size() >= 2 && comps[0] == "Volumes") {
    volume = swapColonSlash(comps[1]);
    first = 2;
  }
  std::string r = volume + ":";
  for (size_t i = first; i < comps.size(); ++i) {
    if (i > first) r += ':';
    r += swapColonSlash(comps[i]);
  }
  // With no component after the volume, r already ends in ":"; "/Volumes/Media/" must give
  // "Media:" and not "Media::".
  if (trailing && comps.size() > first) r += ':';
  return r;
}

std::string hfsToPosixPath(const std::string& hfs, const std::string& bootVolume) {
  if (hfs.empty()) return std::string();
  const bool relative = hfs[0] == ':' || hfs.find(':') == std::string::npos;
  const bool trailing = hfs.size() > 1 && hfs.back() == ':';
  std::vector<std::string> comps;
  for (const std::string& c : splitAt(hfs, ':')) {
    if (!c.empty()) comps.push_back(c);
  }
  std::string r;
  size_t first = 0;
  if (relative) {
    for (size_t i = 0; i < comps.size(); ++i) {
      if (i) r += '/';
      r += swapColonSlash(comps[i]);
    }
  } else {
    if (comps.empty()) return "/";
    const std::string& volume = comps[0];
    first = 1;
    // The boot volume adds nothing, so "Macintosh HD:Users:x" becomes "/Users/x" when that is the
    // boot name, while "Media:a" becomes "/Volumes/Media/a".
    if (!sameAsciiNoCase(volume, bootVolume)) {
      r = "/Volumes/" + swapColonSlash(volume);
    }
    for (size_t i = first; i < comps.size(); ++i) r += "/" + swapColonSlash(comps[i]);
    // The boot volume by itself, "<boot>:", has left r empty and stands for the root.
    if (r.empty()) r = "/";
  }
  if (trailing && !r.empty() && r.back() != '/') r += '/';
  return r;
}

std::string percentEncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(path.size());
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up; a negative char would
  // index outside kHex.
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      switch (c) {
        // "%" is not kept, so a literal one becomes "%25" and survives decoding. "?" and "#" are
        // also encoded, as they would otherwise start a query or fragment.
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
        case '(': case ')': case '*': case '+': case ',': case '=': case ':': case '@':
        case '/':
          keep = true;
          break;
        default:
          break;
      }
    }
    if (keep) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

namespace {

// percentDecode's bytes written into `out` (which they replace).
void percentDecodeInto(std::string_view text, std::string& out) {
  // Decoding never lengthens the text, so its size is enough room and the last resize trims the
  // rest. `text` must not view `out`, which is overwritten here.
  out.resize(text.size());
  char* to = &out[0];
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%2F" gives 2 * 16 + 15 = 47, a "/", while "%2" at the
    // end or "%zz" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        to[n++] = static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    to[n++] = text[i];
  }
  out.resize(n);
}

}  // namespace

std::string percentDecode(const std::string& text) {
  std::string r;
  percentDecodeInto(text, r);
  return r;
}

std::string posixToFileUrl(const std::string& posix) {
  return "file://" + percentEncodePath(absolutePosixPath(posix));
}

bool fileUrlToPosix(const std::string& url, std::string& posix) {
  posix.clear();
  std::string_view rest(url);
  if (rest.size() < 5 || !sameAsciiNoCase(rest.substr(0, 5), "file:")) return false;
  rest.remove_prefix(5);
  if (rest.compare(0, 2, "//") == 0) {
    // The search starts after the two slashes. In "//localhost/p" the slash is at 11 and the host
    // is the 9 characters from 2; in "///p" it is at 2 and the host is empty.
    size_t slash = rest.find('/', 2);
    std::string_view host = rest.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    if (!host.empty() && !sameAsciiNoCase(host, "localhost")) return false;
    if (slash == std::string_view::npos) return false;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  for (unsigned char c : rest) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  percentDecodeInto(rest, posix);
  // An encoded NUL shows up only after decoding. C file calls would end the path there and act on
  // a shorter name.
  if (posix.find('\0') != std::string::npos) {
    posix.clear();
    return false;
  }
  return true;
}
