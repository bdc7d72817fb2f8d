/*
 * Keeps a path as text together with its style (HFS, slash, backslash, POSIX or URL) and turns it
 * into the other styles on demand. convert reads m_path and leaves its result in m_converted; the
 * file operations ask it for the POSIX form and pass that to the system calls. The text methods
 * return a pointer into m_converted, so such a pointer must be used or copied before the next call
 * that converts. Operations that change the stored path, such as rename and makeTempName, do so
 * after the disk operation has succeeded.
 */
#include "share/DFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DocumentOpener.h"
#include "platform/FinderInfo.h"
#include "platform/MacErrors.h"
#include "platform/PartFile.h"
#include "platform/PathStyles.h"
#include "platform/PlatformFolders.h"
#include "share/Settings.h"
#include "share/TList.h"
#include "share/TListRefDeleteOnScopeExit.h"
#include "share/TextConvert.h"

namespace {

// Known extensions: only the extension column is consulted (for leaf
// names without one of them); type and media mask are kept as data.
struct KnownExtension {
  const char* finderType;
  const char* extension;
  unsigned mediaMask;  // 0x10 still, 0x6 movie, 0x2 audio, 0x7 composition, 0x1 project
};

const KnownExtension kKnownExtensionTable[] = {
    {"PICT", ".pct", 0x10}, {"8BPS", ".psd", 0x10}, {"????", ".pic", 0x10},
    {"????", ".pict", 0x10}, {"????", ".bmp", 0x10}, {"????", ".cin", 0x10},
    {"????", ".ai", 0x10},   {"????", ".gif", 0x10}, {"????", ".jpg", 0x10},
    {"????", ".png", 0x10},  {"????", ".sgi", 0x10}, {"????", ".tga", 0x10},
    {"????", ".tif", 0x10},  {"????", ".tiff", 0x10}, {"????", ".mov", 0x6},
    {"????", ".mpeg", 0x6},  {"????", ".mpg", 0x6},  {"????", ".avi", 0x6},
    {"????", ".mxf", 0x6},   {"????", ".aif", 0x2},  {"????", ".aiff", 0x2},
    {"????", ".sd2", 0x2},   {"????", ".wav", 0x2},  {"????", ".cda", 0x2},
    {"????", ".omf", 0x7},   {"????", ".aaf", 0x7},  {"????", ".avb", 0x1},
    {"????", ".prproj", 0x1}, {"????", ".motn", 0x1}, {"????", ".xml", 0x1},
};

// URLs and any other kind fall through to "/".
char separatorOf(int kind) {
  if (kind == PathKindBackslash) return '\\';
  if (kind == PathKindHfs) return ':';
  return '/';
}

std::string str(const CStr& s) {
  return std::string(s.getString(), s.getLength());
}

// The search goes on behind the inserted text, so one pass over ":::" leaves "::"; tidyHfs repeats
// the call for that reason.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    p += to.size();
  }
  return s;
}

std::string replaceChar(std::string s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
  return s;
}

// Decomposed (the Mac's file names) to composed UTF-8.
std::string composed(const std::string& s) {
  // The text passes through a C string, so it ends at the first zero byte.
  CStr c(s.c_str());
  c.convert(ConvertMacUtf8ToUtf8);
  return str(c);
}

// "::" collapses to ":" and leading ":" go: the cleanup of every HFS result.
std::string tidyHfs(std::string s) {
  while (s.find("::") != std::string::npos) s = replaceAll(s, "::", ":");
  size_t i = 0;
  while (i < s.size() && s[i] == ':') ++i;
  return s.substr(i);
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return s.size() >= n && strNCaseCompare(s.c_str(), prefix, int(n)) == 0;
}

// The URL prefix of a decoded URL text: a leading "file:", then the two
// slashes and "localhost" when "localhost" starts within the first three
// bytes, then every leading "/". (Only a leading "file:" goes: a name may
// hold that text.)
std::string stripUrlPrefix(std::string s) {
  if (startsWithNoCase(s, "file:")) s.erase(0, 5);
  size_t lh = s.find("localhost");
  if (lh != std::string::npos && lh < 3) s.erase(0, lh + 9);
  size_t i = 0;
  while (i < s.size() && s[i] == '/') ++i;
  return s.substr(i);
}

std::string dropTrailingSlash(std::string s) {
  if (s.size() > 1 && s.back() == '/' && s.compare(s.size() - 4, 4, ":///") != 0) s.pop_back();
  return s;
}

std::string withoutScheme(const std::string& url) {
  return startsWithNoCase(url, "file:") ? url.substr(5) : url;
}

// HFS to the volume-first slash or backslash form: the separator follows
// the first ":" and replaces every later one.
std::string hfsToVolumeForm(const std::string& hfs, char sep) {
  // "Disk:a:b" with a backslash becomes "Disk:\a\b". A text without ":" has no volume part and is
  // returned unchanged.
  size_t colon = hfs.find(':');
  if (colon == std::string::npos) return hfs;
  std::string rest = hfs.substr(colon + 1);
  return hfs.substr(0, colon + 1) + sep + replaceChar(rest, ':', sep);
}

std::string urlToPosixFallback(const std::string& url) {
  std::string p = stripUrlPrefix(percentDecode(url));
  p = replaceChar(p, '\\', '/');
  // stripUrlPrefix has removed the leading slashes, so the path is rooted again here.
  if (p.empty() || p[0] != '/') p.insert(0, "/");
  return p;
}

// The POSIX form of a file URL: the URL's own path, composed; a text that
// is no valid file URL is decoded and stripped by hand.
std::string urlToPosix(const std::string& url) {
  std::string p;
  if (fileUrlToPosix(url, p)) return composed(p);
  return urlToPosixFallback(url);
}

std::string urlToHfs(const std::string& url) {
  std::string p;
  if (fileUrlToPosix(url, p)) return tidyHfs(composed(posixToHfsPath(p, bootVolumeName())));
  // Second attempt for a URL that was refused as it stands: raw tabs and line feeds become "_". If
  // that is refused too, the text is decoded by hand and both kinds of slash become ":".
  std::string fixed = replaceChar(replaceChar(url, '\t', '_'), '\n', '_');
  if (fileUrlToPosix(fixed, p)) return tidyHfs(composed(posixToHfsPath(p, bootVolumeName())));
  std::string h = stripUrlPrefix(percentDecode(url));
  h = replaceChar(replaceChar(h, '/', ':'), '\\', ':');
  return tidyHfs(h);
}

std::string posixOfHfs(const std::string& hfs) {
  std::string p = hfsToPosixPath(hfs, bootVolumeName());
  // Callers can rely on a leading "/", even for an empty conversion result.
  if (p.empty() || p[0] != '/') p.insert(0, "/");
  return p;
}

int statusOf(int result) {
  // errno is read here, so the result must come straight from the failed call with no other system
  // call between.
  return result == 0 ? 0 : macErrorFromErrno(errno);
}

bool isDirectory(const std::string& p) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const char* bootVolumeName() {
  const char* name = getSettingBootVolumeName();
  // An unset or empty setting falls back to the default name, since the HFS conversions need a
  // volume to map the root to.
  return name && *name ? name : kDefaultBootVolumeName;
}

// ---------------------------------------------------------------------------
// Construction

DFile::DFile() : m_kind(PathKindHfs), m_file(nullptr) {}

DFile::DFile(const char* path, int kind) : m_kind(PathKindHfs), m_file(nullptr) {
  set(path, kind);
}

DFile::DFile(const CStr& path, int kind) : m_kind(PathKindHfs), m_file(nullptr) {
  set(path.getString(), kind);
}

DFile::DFile(const FSRef& ref) : m_kind(PathKindHfs), m_file(nullptr) {
  set(ref.path.getString(), PathKindPosix);
}

DFile::DFile(SpecialFolder folder) : m_kind(PathKindHfs), m_file(nullptr) {
  setFolder(folder);
}

DFile::DFile(SpecialFolder folder, const char* subPath, int kind)
    : m_kind(PathKindHfs), m_file(nullptr) {
  // Here subPath is a full path in the style of kind, and the object becomes its parent folder.
  // For the other folders kind plays no part, because setFolder makes the path POSIX.
  if (folder == FolderOfPath) {
    DFile of(subPath, kind);
    set(of.parentPath(kind), kind);
    return;
  }
  setFolder(folder);
  // The text is added as it stands, without a separator, unlike append.
  if (subPath) m_path.append(subPath);
}

DFile::DFile(SpecialFolder folder, const char* subPath, const char* name, int kind)
    : DFile(folder, subPath, kind) {
  if (name && *name) append(name);
}

// The open stream is not copied: it stays with the object that opened it, so two objects cannot
// close it twice.
DFile::DFile(const DFile& other)
    : m_kind(other.m_kind), m_path(other.m_path), m_converted(other.m_converted),
      m_file(nullptr) {}

DFile& DFile::operator=(const DFile& other) {
  if (this != &other) {
    // m_file and m_converted keep their values; a stream opened through this object stays open
    // across the assignment.
    m_kind = other.m_kind;
    m_path = other.m_path;
  }
  return *this;
}

DFile::~DFile() = default;

void DFile::set(const char* path, int kind) {
  m_kind = kind;
  m_path = path ? path : "";
  // The slash styles are brought to one separator. A POSIX path that starts with neither "/" nor
  // "." is taken as rooted: "tmp/x" becomes "/tmp/x", while "./x" stays relative. HFS and URL
  // texts are stored as given.
  if (kind == PathKindSlash) {
    m_path.replaceChar('\\', '/');
  } else if (kind == PathKindBackslash) {
    m_path.replaceChar('/', '\\');
  } else if (kind == PathKindPosix && !m_path.isEmpty() && m_path[0] != '.' &&
             m_path[0] != '/') {
    m_path.prepend("/");
  }
}

void DFile::setFolder(SpecialFolder folder) {
  std::string p;
  switch (folder) {
    case FolderTemp:
      p = platformFolderPath(PlatformFolderTemp);
      break;
    case FolderSupportingFiles:
      p = platformFolderPath(PlatformFolderAppSupport) + "Tarnwick/Supporting Files/";
      break;
    case FolderPreferences:
      p = platformFolderPath(PlatformFolderPreferences);
      break;
    case FolderResources:
      p = platformResourceFolder();
      // Without a resource folder the supporting files folder takes its place.
      if (p.empty()) p = platformFolderPath(PlatformFolderAppSupport) + "Tarnwick/Supporting Files/";
      break;
    case FolderLogs:
      p = platformFolderPath(PlatformFolderLogs);
      break;
    // Any folder value without a case of its own ends up on the desktop.
    default:
      p = platformFolderPath(PlatformFolderDesktop);
      break;
  }
  m_kind = PathKindPosix;
  m_path = p.c_str();
}

char DFile::separator() const {
  return separatorOf(m_kind);
}

const char* DFile::workText(const CStr& text) {
  // This overwrites the text that an earlier call returned, which is why callers build their
  // result in a std::string first.
  m_converted = text;
  return m_converted.getString();
}

// ---------------------------------------------------------------------------
// Texts

const char* DFile::convert(int target, bool reset) {
  // Without reset the conversion starts from whatever m_converted holds, still read in the style
  // m_kind.
  if (reset) m_converted = m_path;
  // A path already in the target style is returned as it is, with no cleanup.
  if (m_converted.isEmpty() || target == m_kind) return m_converted.getString();
  std::string w = str(m_converted);
  // A pair of styles that no branch handles gives back the input.
  std::string out = w;
  int source = m_kind;
  if (source == PathKindUrlNoScheme) {
    // A URL without its scheme is read as the file URL it abbreviates.
    w = "file:" + w;
    source = PathKindUrl;
  }
  const std::string boot = bootVolumeName();
  switch (source) {
    case PathKindBackslash:
    case PathKindSlash: {
      if ((target == PathKindBackslash || target == PathKindSlash)) {
        out = replaceChar(w, separatorOf(source), separatorOf(target));
        break;
      }
      // The separators become ":" and the doubled one after the volume collapses: "Disk:/a/b"
      // gives "Disk::a:b" and then "Disk:a:b".
      std::string hfs = tidyHfs(replaceChar(w, separatorOf(source), ':'));
      std::string posix = posixOfHfs(hfs);
      if (target == PathKindUrl) out = dropTrailingSlash(posixToFileUrl(posix));
      else if (target == PathKindPosix) out = posix;
      else if (target == PathKindUrlNoScheme) out = withoutScheme(dropTrailingSlash(posixToFileUrl(posix)));
      else if (target == PathKindHfs) out = hfs;
      break;
    }
    case PathKindUrl: {
      if (target == PathKindBackslash || target == PathKindSlash) {
        std::string p = stripUrlPrefix(percentDecode(w));
        if (target == PathKindBackslash) p = replaceChar(p, '/', '\\');
        if (p.find(':') != 1) p.insert(0, "/");
        out = p;
      } else if (target == PathKindPosix) {
        out = urlToPosix(w);
      } else if (target == PathKindUrlNoScheme) {
        out = withoutScheme(w);
      } else if (target == PathKindHfs) {
        out = urlToHfs(w);
      } else if (target == PathKindUrl) {
        out = w;
      }
      break;
    }
    case PathKindPosix: {
      // The HFS form only for the targets made from it.
      std::string hfs;
      if (target == PathKindBackslash || target == PathKindSlash || target == PathKindHfs) {
        hfs = composed(posixToHfsPath(w, boot));
      }
      if (target == PathKindBackslash || target == PathKindSlash) {
        size_t colon = hfs.find(':');
        std::string rest = colon == std::string::npos ? std::string() : hfs.substr(colon + 1);
        out = hfs.substr(0, colon == std::string::npos ? hfs.size() : colon + 1) +
              replaceChar(rest, ':', separatorOf(target));
      } else if (target == PathKindUrl) {
        // Composing comes before the URL is made, because afterwards the accents would already be
        // percent codes of the decomposed form.
        out = dropTrailingSlash(posixToFileUrl(composed(w)));
      } else if (target == PathKindUrlNoScheme) {
        out = withoutScheme(dropTrailingSlash(posixToFileUrl(composed(w))));
      } else if (target == PathKindHfs) {
        out = tidyHfs(hfs);
      }
      break;
    }
    case PathKindHfs: {
      // The HFS target returned early above, so the branches below cover the remaining styles; the
      // POSIX form serves three of them.
      std::string posix = posixOfHfs(w);
      if (target == PathKindBackslash || target == PathKindSlash) {
        out = hfsToVolumeForm(w, separatorOf(target));
      } else if (target == PathKindUrl) {
        out = dropTrailingSlash(posixToFileUrl(posix));
      } else if (target == PathKindPosix) {
        out = posix;
      } else if (target == PathKindUrlNoScheme) {
        out = withoutScheme(dropTrailingSlash(posixToFileUrl(posix)));
      }
      break;
    }
    default:
      break;
  }
  m_converted = out.c_str();
  return m_converted.getString();
}

const char* DFile::unescapedPath() {
  // Decoding applies to full URLs; a URL stored without its scheme comes back as it is.
  if (m_kind == PathKindUrl) return workText(CStr(percentDecode(str(m_path)).c_str()));
  return workText(m_path);
}

const char* DFile::parentPath(int kind) {
  std::string p = convert(kind, true);
  // For both URL styles the result is a decoded text, so it has to be encoded again before it is
  // used as a URL.
  if (kind == PathKindUrl || kind == PathKindUrlNoScheme) p = percentDecode(p);
  char sep = separatorOf(kind);
  // One trailing separator goes first, so that a folder's own name is what gets cut: "/a/b/" gives
  // "/a/", not "/a/b/". The result keeps its final separator, and a path without any gives "./".
  if (!p.empty() && p.back() == sep) p.pop_back();
  size_t last = p.rfind(sep);
  if (last == std::string::npos) p = "./";
  else p.erase(last + 1);
  return workText(CStr(p.c_str()));
}

// A null extension gives the whole last name, "*" cuts a known extension, and any other text is
// cut where it ends the name.
const char* DFile::leafName(const char* extension) {
  std::string p = m_kind == PathKindUrl ? percentDecode(str(m_path)) : str(m_path);
  char sep = separator();
  size_t end = std::string::npos;
  if (extension && std::strcmp(extension, "*") != 0) {
    size_t len = std::strlen(extension);
    size_t at = len ? p.rfind(extension) : std::string::npos;
    // At most one byte may follow the extension: in "clip.mov" ".mov" starts at 4, and 4 + 4 + 1
    // reaches the length of 8, so "clip" is left.
    if (at != std::string::npos && at + len + 1 >= p.size()) end = at;
  } else if (extension) {
    int k = findKnownExtension(p.c_str());
    if (k >= 0) end = size_t(k);
  } else {
    if (!p.empty() && p.back() == sep) p.pop_back();
    end = p.size();
  }
  size_t start = p.rfind(sep);
  // No separator of the path's own style was found, so a second one is tried: a backslash for HFS,
  // "/" for the rest.
  if (start == std::string::npos) start = p.rfind(m_kind == PathKindHfs ? '\\' : '/');
  start = start == std::string::npos ? 0 : start + 1;
  // An end before the start means that the match lay in a folder's name, so the whole last name is
  // used.
  if (end == std::string::npos || end < start) end = p.size();
  // An empty last name, as in "/a/b/" with "*", gives the full stored path instead.
  if (end > start) return workText(CStr(p.substr(start, end - start).c_str()));
  return workText(m_path);
}

const char* DFile::volumeName() {
  std::string posix = convert(PathKindPosix, true);
  struct stat st;
  // The item has to exist: for a path that cannot be reached the name is empty.
  if (posix.empty() || stat(posix.c_str(), &st) != 0) return workText(CStr());
  std::string hfs = posixToHfsPath(posix, bootVolumeName());
  return workText(CStr(hfs.substr(0, hfs.find(':')).c_str()));
}

// ---------------------------------------------------------------------------
// Extensions and components

bool DFile::hasExtension(const char* extension) const {
  if (!extension) return false;
  size_t len = std::strlen(extension);
  if (len == 0 || len > size_t(m_path.getLength())) return false;
  std::string tail(m_path.getString() + m_path.getLength() - len);
  std::string lower(extension), upper(extension);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // The ending must be all lower or all upper case: ".mov" matches "A.mov" and "A.MOV" but not
  // "A.Mov".
  return tail == lower || tail == upper;
}

bool DFile::hasAnyExtension(TList<CStr>* extensions) const {
  if (!extensions) return false;
  for (int i = 0; i < extensions->count(); ++i) {
    if (hasExtension(extensions->getAt(i)->getString())) return true;
  }
  return false;
}

bool DFile::hasExtensionIn(const char* barSeparated) const {
  if (!barSeparated) return false;
  // split hands over a new list, which the scope object deletes on return.
  TListRefDeleteOnScopeExit<TList<CStr>> list(CStr(barSeparated).split('|'));
  return hasAnyExtension(list.get());
}

bool DFile::addExtension(const char* extension) {
  // A name that already ends in the extension does not get it twice.
  if (extension && !hasExtension(extension)) m_path.append(extension);
  return true;
}

bool DFile::stripExtension(const char* extension) {
  if (!extension || !*extension) return false;
  std::string p = str(m_path);
  size_t nameStart = p.rfind(separator());
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t cut = std::string::npos;
  if (std::strcmp(extension, "*") != 0) {
    // Only an extension that ends the name counts (blanks and control
    // bytes may follow it), never one inside a folder's name.
    size_t len = std::strlen(extension);
    size_t at = p.rfind(extension);
    // The match must lie in the last name, not in a folder's, and not within the first two bytes
    // of the path.
    if (at != std::string::npos && at >= 2 && at >= nameStart) {
      bool tailBlank = true;
      for (size_t i = at + len; i < p.size(); ++i) {
        unsigned char c = p[i];
        if (c < 1 || c > 32) tailBlank = false;
      }
      if (tailBlank) cut = at;
    }
  } else {
    size_t dot = p.rfind('.');
    if (dot != std::string::npos && dot >= 2 && dot >= nameStart) {
      std::string ext = p.substr(dot);
      // With "*" an ending counts as an extension up to five bytes with its dot: ".aiff" is cut,
      // ".backup" is kept as part of the name. ".prproj" is the one longer ending allowed.
      if (ext.size() <= 5 || strCaseCompare(ext.c_str(), ".prproj") == 0) cut = dot;
    }
  }
  if (cut == std::string::npos) return false;
  p.erase(cut);
  // Blanks before the extension go too, so "clip .mov" leaves "clip". The unsigned cast keeps
  // UTF-8 bytes above 127 from counting as blanks.
  while (!p.empty() && static_cast<unsigned char>(p.back()) >= 1 &&
         static_cast<unsigned char>(p.back()) <= 32) {
    p.pop_back();
  }
  m_path = p.c_str();
  return true;
}

bool DFile::replaceExtension(const char* extension) {
  // The result is ignored on purpose of no loss: a name without an extension just gains one, and
  // "/v1.backup" becomes "/v1.backup.mov".
  stripExtension("*");
  return addExtension(extension);
}

// Returns the byte offset of the dot, which leafName uses as the end of the name, or -1 when the
// last extension is not in the table.
int DFile::findKnownExtension(const char* text) {
  if (!text) return -1;
  size_t n = std::strlen(text);
  const char* dot = std::strrchr(text, '.');
  if (!dot) return -1;
  size_t pos = size_t(dot - text);
  // Lengths include the dot, so ".ai" with 3 bytes is the shortest accepted.
  if (n - pos > 8 || n - pos < 3) return -1;
  for (const KnownExtension& k : kKnownExtensionTable) {
    if (std::strlen(k.extension) == n - pos && strCaseCompare(dot, k.extension) == 0) {
      return int(pos);
    }
  }
  return -1;
}

void DFile::append(const char* component) {
  if (!component || !*component) return;
  char sep = separator();
  // Exactly one separator joins the parts: "/a/" and "/b" give "/a/b". An empty path gets a
  // leading separator.
  if (m_path.isEmpty() || m_path[m_path.getLength() - 1] != sep) m_path.appendChar(sep);
  m_path.append(component[0] == sep ? component + 1 : component);
}

void DFile::appendComponent(const CStr& component, bool slashToColon) {
  CStr c(component);
  // A "/" within a name would split it into two POSIX components; macOS stores such a character as
  // ":".
  if (slashToColon && m_kind == PathKindPosix) c.replaceChar('/', ':');
  append(c.getString());
}

// Before the call the path names the folder, afterwards the new empty file, which stays on disk. A
// failure returns an errno value, not a Mac error code, and leaves the path alone.
int DFile::makeTempName(const char* nameTemplate) {
  // The file is made at once (mkstemp), so no other process can take the
  // name between choosing it and using it.
  if (!nameTemplate || !*nameTemplate) return EINVAL;
  std::string folder = convert(PathKindPosix, true);
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string full = folder + nameTemplate;
  // mkstemp needs six X at the end to fill in, so "log" becomes "logXXXXXX".
  if (full.size() < 6 || full.compare(full.size() - 6, 6, "XXXXXX") != 0) full += "XXXXXX";
  // mkstemp writes the chosen name into its argument, so it gets a writable copy with its own
  // terminating zero.
  std::vector<char> buf(full.begin(), full.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return errno;
  ::close(fd);
  std::string made(buf.data());
  append(made.substr(made.rfind('/') + 1).c_str());
  return 0;
}

// ---------------------------------------------------------------------------
// File operations

bool DFile::exists() {
  if (m_path.isEmpty()) return false;
  struct stat st;
  return stat(convert(PathKindPosix, true), &st) == 0;
}

bool DFile::isFolder() {
  if (m_path.isEmpty()) return false;
  return isDirectory(convert(PathKindPosix, true));
}

int64_t DFile::fileSize() {
  struct stat st;
  // A missing file gives 0 just like an empty one; callers that must tell them apart need exists.
  if (m_path.isEmpty() || stat(convert(PathKindPosix, true), &st) != 0) return 0;
  return int64_t(st.st_size);
}

time_t DFile::modTime() {
  struct stat st;
  if (m_path.isEmpty() || stat(convert(PathKindPosix, true), &st) != 0) return 0;
  return st.st_mtime;
}

bool DFile::isWritable() {
  if (m_path.isEmpty()) return false;
  return access(convert(PathKindPosix, true), W_OK) == 0;
}

FILE* DFile::open(const char* mode) {
  if (m_path.isEmpty() || !mode) return nullptr;
  // The object remembers the latest stream so that close can be called with null. The destructor
  // does not close it.
  m_file = std::fopen(convert(PathKindPosix, true), mode);
  return m_file;
}

int DFile::close(FILE* stream) {
  FILE* f = stream ? stream : m_file;
  m_file = nullptr;
  // -1 means that there was no stream to close.
  return f ? std::fclose(f) : -1;
}

// With FSRefExisting the item itself must be there. Otherwise its parent folder must exist, and
// the flags may delete the old item and then create an empty file, in that order.
int DFile::makeFSRef(FSRef* ref, bool* isFolderOut, int flags) {
  if (ref) ref->path = "";
  if (isFolderOut) *isFolderOut = false;
  if (m_path.isEmpty()) return macFnfErr;
  std::string posix = absolutePosixPath(convert(PathKindPosix, true));
  // With the trailing slash left on, the parent computed below would be the item itself.
  if (posix.size() > 1 && posix.back() == '/') posix.pop_back();
  struct stat st;
  if (flags & FSRefExisting) {
    if (stat(posix.c_str(), &st) != 0) return macErrorFromErrno(errno);
    if (ref) {
      ref->path = posix.c_str();
      ref->isFolder = S_ISDIR(st.st_mode);
    }
    if (isFolderOut) *isFolderOut = S_ISDIR(st.st_mode);
    return 0;
  }
  std::string parent = posix.substr(0, posix.rfind('/') + 1);
  if (stat(parent.c_str(), &st) != 0) return macErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return macFnfErr;
  int status = 0;
  // lstat looks at a link rather than its target, so a dangling link counts as present and
  // deletion removes the link.
  bool there = lstat(posix.c_str(), &st) == 0;
  bool folder = there && S_ISDIR(st.st_mode);
  if (there && (flags & FSRefDeleteExisting)) {
    int removed = statusOf(std::remove(posix.c_str()));
    // When a file is to be created, a failed removal is not reported here: the exclusive open
    // below then fails and supplies the status.
    if (!(flags & FSRefCreate)) status = removed;
    if (removed == 0) there = folder = false;
  } else if (!there && !(flags & FSRefCreate)) {
    status = macFnfErr;
  }
  if (flags & FSRefCreate) {
    // O_EXCL makes an existing item an error instead of opening it, so its contents are not
    // touched.
    int fd = ::open(posix.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      status = macErrorFromErrno(errno);
    } else {
      ::close(fd);
      status = 0;
      folder = false;
    }
  }
  // The path is filled in even when the status is an error, so a caller can still use it for an
  // item that is not there yet.
  if (ref) {
    ref->path = posix.c_str();
    ref->isFolder = folder;
  }
  if (isFolderOut) *isFolderOut = folder;
  return status;
}

int DFile::remove() {
  if (m_path.isEmpty()) return macFnfErr;
  // A busy file or a folder that still holds files is not removed, and
  // says so (-47).
  return statusOf(std::remove(convert(PathKindPosix, true)));
}

int DFile::getFSSpec(FSSpec* spec, int flags) {
  if (spec) spec->path = "";
  if (m_path.isEmpty()) return macFnfErr;
  FSRef ref;
  int status = makeFSRef(&ref, nullptr, flags);
  // A duplicate name is no failure for a spec: the item exists, and makeFSRef has filled in its
  // path.
  if (status != 0 && status != macDupFNErr) return status;
  if (spec) spec->path = ref.path;
  return 0;
}

int DFile::makeQTDataRef(CStr* dataRef, uint32_t* dataRefType, int flags) {
  // A data reference by file path ('fpth'), the native path style.
  if (dataRef) *dataRef = absolutePosixPath(convert(PathKindPosix, true)).c_str();
  if (dataRefType) *dataRefType = 0x66707468u;
  int status = makeFSRef(nullptr, nullptr, flags);
  // Deleting a file that was not there has reached its goal, so it counts as success.
  if (status == macFnfErr && (flags & FSRefDeleteExisting)) return 0;
  return status;
}

// newName must not be a text returned by this same object, because the conversions below overwrite
// that buffer while the name is still needed.
int DFile::rename(const char* newName) {
  if (!newName || !*newName || std::strcmp(newName, ".") == 0 || std::strcmp(newName, "..") == 0) {
    return macParamErr;
  }
  std::string name(newName);
  if (m_kind == PathKindHfs) {
    // An HFS name may hold "/", which is ":" in the POSIX name.
    if (name.find(':') != std::string::npos) return macParamErr;
    name = replaceChar(name, '/', ':');
  } else if (name.find('/') != std::string::npos) {
    return macParamErr;
  }
  std::string from = convert(PathKindPosix, true);
  // A folder path may end in "/"; without this the parent would be the folder itself.
  if (from.size() > 1 && from.back() == '/') from.pop_back();
  std::string parent = from.substr(0, from.rfind('/') + 1);
  std::string to = parent + name;
  // One step that fails when the name is taken (-48), never a test first.
  int err = renameNoReplace(from, to);
  if (err != 0) return macErrorFromErrno(err);
  // Only a rename that took place moves the stored path.
  if (m_kind == PathKindUrl) {
    m_path = dropTrailingSlash(posixToFileUrl(to)).c_str();
  } else if (m_kind == PathKindUrlNoScheme) {
    m_path = withoutScheme(dropTrailingSlash(posixToFileUrl(to))).c_str();
  } else if (m_kind == PathKindPosix) {
    m_path = to.c_str();
  } else {
    // m_path still holds the old path here, so its parent plus the name as given, with any "/" of
    // an HFS name, is the new one.
    std::string p = parentPath(m_kind);
    m_path = (p + newName).c_str();
  }
  return 0;
}

int DFile::createFolder() {
  if (m_path.isEmpty()) return macFnfErr;
  std::string p = convert(PathKindPosix, true);
  if (mkdir(p.c_str(), 0755) == 0) return 0;
  // A folder that is already there is a success; a file of that name is a duplicate. Missing
  // parent folders are not created.
  if (errno == EEXIST) return isDirectory(p) ? 0 : macDupFNErr;
  return macErrorFromErrno(errno);
}

bool DFile::setTypeCreator(uint32_t type, uint32_t creator) {
  // Two zero codes leave nothing to set, and the file is not touched.
  if (type == 0 && creator == 0) return false;
  return platformSetFinderTypeCreator(convert(PathKindPosix, true), type, creator) == FinderInfoDone;
}

bool DFile::setLabel(int colour) {
  return platformSetFinderLabel(convert(PathKindPosix, true), colour) == FinderInfoDone;
}

// ---------------------------------------------------------------------------

int finderOpenDocuments(int count, const FSSpec* specs) {
  if (count <= 0 || !specs) return macParamErr;
  int first = 0;
  for (int i = 0; i < count; ++i) {
    int r = platformOpenDocument(specs[i].path.getString());
    // The remaining documents are still opened after a failure; the first error is the one
    // returned.
    if (r != 0 && first == 0) first = r;
  }
  return first;
}

int finderOpenFile(const char* hfsPath) {
  if (!hfsPath || !*hfsPath) return macParamErr;
  DFile f(hfsPath, PathKindHfs);
  FSSpec spec;
  // FSRefExisting reports a missing file here, before the platform is asked to open it.
  int status = f.getFSSpec(&spec, FSRefExisting);
  if (status != 0) return status;
  return finderOpenDocuments(1, &spec);
}
