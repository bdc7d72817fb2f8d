/*
 * Keeps text preferences in a property list, with unsaved changes in a map of their own. Queries
 * look at pending_ first and then at values_, which is filled from the file on first need.
 * synchronize() merges the pending changes into a fresh reading of the file, replaces the file,
 * and only then clears them. Two process-wide flags can suspend the writing and the lazy reading
 * for every store. current() hands out one shared store and rebuilds it when the application or
 * folder has changed.
 */
#include "platform/PreferencesStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PlatformFolders.h"

namespace {

const char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n";
const char kPlistTail[] = "</dict>\n</plist>\n";

// gHoldChanges stops synchronize(), gIgnoreFiles stops loadIfNeeded(). synchronize() calls
// readFile directly, so even while files are ignored its merge keeps the keys already on disk.
bool gHoldChanges = false;
bool gIgnoreFiles = false;

// A local static is built on first use, so it is ready even for code that runs during static
// initialisation.
std::string& currentApplicationId() {
  static std::string id = "vantrel";
  return id;
}

// The length of the UTF-8 sequence at p (at most n bytes), or 0 when it is
// not a well-formed one (overlong forms, surrogates and values above
// U+10FFFF are not).
size_t utf8Length(const unsigned char* p, size_t n) {
  // n must be at least 1, since the first byte is read before the length is checked.
  unsigned c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  unsigned cp;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // 0xFFFE and 0xFFFF can be encoded in UTF-8, but XML 1.0 does not allow them as characters, so
  // they are refused too.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
    return 0;
  }
  return len;
}

// Quotes need no escape because the text goes between tags, never into an attribute.
void appendEscaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        // A bare carriage return would be read back as a line feed.
        out += "&#13;";
        break;
      default:
        out += ch;
    }
  }
}

std::string nodeText(xmlNodePtr node) {
  // libxml2 hands over an allocated copy, which must be released with xmlFree once it has been
  // copied.
  xmlChar* content = xmlNodeGetContent(node);
  std::string s = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return s;
}

bool isElement(xmlNodePtr node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Returns the node itself when it is already an element, so a caller that wants to move on must
// pass node->next. Line breaks and tabs between tags are text nodes and are passed over here.
xmlNodePtr nextElement(xmlNodePtr node) {
  while (node && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

}  // namespace

PreferencesStore::PreferencesStore(const std::string& applicationId)
    : path_(platformFolderPath(PlatformFolderPreferences) + applicationId + ".plist") {}

PreferencesStore::PreferencesStore(const std::string& path, PathTag) : path_(path) {}

// The caller owns the returned store and must delete it.
PreferencesStore* PreferencesStore::onFile(const std::string& path) { return new PreferencesStore(path, PathTag{}); }

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::loadIfNeeded() {
  if (loaded_) return;
  values_.clear();
  if (!gIgnoreFiles) readFile(path_, &values_);
  // Set even when nothing could be read: a missing file counts as empty and is not tried again
  // until invalidate().
  loaded_ = true;
}

void PreferencesStore::invalidate() { loaded_ = false; }

void PreferencesStore::discardChanges() { pending_.clear(); }

void PreferencesStore::holdChanges(bool hold) { gHoldChanges = hold; }

bool PreferencesStore::changesHeld() { return gHoldChanges; }

void PreferencesStore::ignoreFiles(bool ignore) {
  if (gIgnoreFiles == ignore) return;
  gIgnoreFiles = ignore;
  // Only the shared store is made to read again. Another store that has already loaded keeps its
  // values until its own invalidate().
  current().invalidate();
}

bool PreferencesStore::copyValue(const std::string& key, std::string* value) {
  auto change = pending_.find(key);
  if (change != pending_.end()) {
    // A pending removal hides the value that the file still holds.
    if (!change->second.set) return false;
    if (value) *value = change->second.value;
    return true;
  }
  loadIfNeeded();
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool PreferencesStore::hasValue(const std::string& key) { return copyValue(key, nullptr); }

void PreferencesStore::setValue(const std::string& key, const std::string& value) {
  // There is one change per key, so the latest wins: setting and then removing a key leaves just
  // the removal.
  pending_[key] = Change{true, value};
}

void PreferencesStore::removeValue(const std::string& key) { pending_[key] = Change{false, std::string()}; }

bool PreferencesStore::synchronize() {
  if (pending_.empty() || gHoldChanges) return true;
  std::map<std::string, std::string> merged;
  // Read into a separate map so that a failed write leaves values_ untouched. A missing file
  // leaves the map empty, and the write below creates it.
  readFile(path_, &merged);
  for (const auto& change : pending_) {
    // Keys are cleaned before the merge so that they match the form in which they were written
    // earlier. One with nothing left is skipped.
    const std::string key = storableText(change.first);
    if (key.empty()) continue;
    if (change.second.set) {
      merged[key] = storableText(change.second.value);
    } else {
      merged.erase(key);
    }
  }
  if (!writeFile(path_, merged)) return false;
  // Only after a successful write; before that, a failure must leave the changes for another try.
  // values_ takes over the merged map, so the next query needs no reading.
  pending_.clear();
  values_ = merged;
  loaded_ = true;
  return true;
}

std::string PreferencesStore::storableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x20) {
      if (c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = utf8Length(p + i, n - i);
    if (len == 0) {
      // Only one byte is dropped, so reading picks up again at the next well-formed character:
      // "a", 0xFF, "b" gives "ab".
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

bool PreferencesStore::readFile(const std::string& path, std::map<std::string, std::string>* out) {
  struct stat st;
  // Restricting this to regular files keeps the parser from opening a folder, or a pipe on which
  // it could block.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // No network, no DTD, no entity substitution: the file is only data.
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  // Frees the document on each return below.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> holder(doc, xmlFreeDoc);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!isElement(root, "plist")) return false;
  xmlNodePtr dict = nextElement(root->children);
  if (!isElement(dict, "dict")) return false;
  for (xmlNodePtr node = nextElement(dict->children); node; node = nextElement(node->next)) {
    if (!isElement(node, "key")) continue;
    xmlNodePtr value = nextElement(node->next);
    // A last key without a value ends the reading; the pairs before it are kept.
    if (!value) break;
    std::string key = nodeText(node);
    // Texts are what this program writes; numbers and booleans written by
    // other plist tools are taken as their decimal text.
    if (isElement(value, "string") || isElement(value, "integer") || isElement(value, "real")) {
      (*out)[key] = nodeText(value);
    } else if (isElement(value, "true")) {
      (*out)[key] = "1";
    } else if (isElement(value, "false")) {
      (*out)[key] = "0";
    }
    // Steps over the value, whether or not its type was taken, so the loop goes on with the
    // element after the pair.
    node = value;
  }
  return true;
}

// Every value is written as a <string>, so an <integer> read from another tool's file becomes a
// <string> at the next synchronize().
bool PreferencesStore::writeFile(const std::string& path, const std::map<std::string, std::string>& values) {
  std::string text = kPlistHead;
  for (const auto& kv : values) {
    text += "\t<key>";
    appendEscaped(text, kv.first);
    text += "</key>\n\t<string>";
    appendEscaped(text, kv.second);
    text += "</string>\n";
  }
  text += kPlistTail;

  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) platformMakeFolders(path.substr(0, slash));
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkstemp replaces the X's in place, so tmpl must be writable and afterwards holds the real
  // name.
  std::string tmpl = path + ".XXXXXX";
  int fd = mkstemp(&tmpl[0]);
  if (fd < 0) return false;
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp made the file private; preferences are readable like the
  // other files in the user's configuration folder.
  if (ok) ok = fchmod(fd, 0644) == 0;
  // The contents must reach the disk before the rename, or a crash could leave the final name on
  // an incomplete file.
  if (ok) ok = fsync(fd) == 0;
  // Closed whatever happened before, and its result counts because some file systems report a
  // write error only here.
  if (close(fd) != 0) ok = false;
  if (ok) ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
  // On failure the temporary file goes and the previous preferences file stays as it was.
  if (!ok) unlink(tmpl.c_str());
  return ok;
}

PreferencesStore& PreferencesStore::current() {
  static std::unique_ptr<PreferencesStore> store;
  static std::string storeApplication;
  static std::string storeFolder;
  const std::string folder = platformFolderPath(PlatformFolderPreferences);
  if (!store || storeApplication != currentApplicationId() || storeFolder != folder) {
    // Destroys the previous store along with its unsaved changes, and references from earlier
    // calls to current() become invalid. Call synchronize() before switching the application.
    store.reset(new PreferencesStore(currentApplicationId()));
    storeApplication = currentApplicationId();
    storeFolder = folder;
  }
  return *store;
}

void PreferencesStore::setCurrentApplication(const std::string& applicationId) {
  // Only the name changes here; the store itself is replaced at the next current().
  currentApplicationId() = applicationId.empty() ? std::string("vantrel") : applicationId;
}

const std::string& PreferencesStore::currentApplication() { return currentApplicationId(); }
