#include "share/TarnPath.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool readName(const std::string& text, size_t& i, std::string& name) {
  if (i >= text.size() || !isNameStart(text[i])) return false;
  size_t begin = i;
  while (i < text.size() && isNameChar(text[i])) ++i;
  name.assign(text, begin, i - begin);
  return true;
}

void skipBlanks(const std::string& text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
}

// (Siblings mostly differ in their first letter: it is compared before
// anything else is read. Every name is at least one letter.)
inline bool isNamed(xmlNodePtr node, const std::string& name) {
  const xmlChar* own = node->name;
  return own && own[0] == xmlChar(name[0]) && node->type == XML_ELEMENT_NODE && !node->ns &&
         std::strcmp(reinterpret_cast<const char*>(own) + 1, name.c_str() + 1) == 0;
}

// The attribute of that name without a namespace, as it stands in the tree
// (never a default the document type declares).
xmlNodePtr attributeNamed(xmlNodePtr node, const std::string& name) {
  if (node->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    if (!a->ns && a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name.c_str()) == 0) {
      return reinterpret_cast<xmlNodePtr>(a);
    }
  }
  return nullptr;
}

// XPath's [child = 'value']: some child element of that name whose string
// value (all its text) equals the value.
bool predicateHolds(xmlNodePtr node, const TarnPath::Step& step) {
  if (step.predicateChild.empty()) return true;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (!isNamed(child, step.predicateChild)) continue;
    // The usual case, one text child, without a copy.
    xmlNodePtr only = child->children;
    if (only && !only->next && only->type == XML_TEXT_NODE && only->content) {
      if (step.predicateValue == reinterpret_cast<const char*>(only->content)) return true;
      continue;
    }
    xmlChar* content = xmlNodeGetContent(child);
    bool equal = content ? step.predicateValue == reinterpret_cast<const char*>(content) : step.predicateValue.empty();
    if (content) xmlFree(content);
    if (equal) return true;
  }
  return false;
}

}  // namespace

bool TarnPath::parse(const std::string& path) {
  size_t i = 0;
  if (path.compare(0, 2, "./") == 0) i = 2;
  while (true) {
    Step step;
    if (i < path.size() && path[i] == '@') {
      step.attribute = true;
      ++i;
    }
    if (!readName(path, i, step.name)) return false;
    if (!step.attribute && i < path.size() && path[i] == '[') {
      ++i;
      skipBlanks(path, i);
      if (!readName(path, i, step.predicateChild)) return false;
      skipBlanks(path, i);
      if (i >= path.size() || path[i] != '=') return false;
      ++i;
      skipBlanks(path, i);
      if (i >= path.size() || (path[i] != '\'' && path[i] != '"')) return false;
      char quote = path[i++];
      size_t close = path.find(quote, i);
      if (close == std::string::npos) return false;
      step.predicateValue.assign(path, i, close - i);
      i = close + 1;
      skipBlanks(path, i);
      if (i >= path.size() || path[i] != ']') return false;
      ++i;
    }
    steps_.push_back(step);
    if (i == path.size()) return true;
    if (step.attribute || path[i] != '/') return false;
    ++i;
  }
}

namespace {

// The paths are few and read again and again (for every clip): each is
// parsed once. Most are the same literals: a table by the text's address
// (two entries per set, the one found last first) answers them without a
// search; a hit still compares the text, so a buffer that now holds another
// path is never mistaken for it.
struct RecentPath {
  const char* text = nullptr;
  size_t length = 0;
  const char* key = nullptr;
  const TarnPath* parsed = nullptr;
};
constexpr size_t kRecentSets = 512;
thread_local RecentPath recentPaths[kRecentSets][2];

}  // namespace

const TarnPath* TarnPath::direct(std::string_view path) {
  uintptr_t address = reinterpret_cast<uintptr_t>(path.data());
  RecentPath* set = recentPaths[((address >> 3) ^ (address >> 12)) & (kRecentSets - 1)];
  for (int way = 0; way < 2; ++way) {
    const RecentPath& r = set[way];
    if (r.text == path.data() && r.length == path.size() && std::memcmp(r.key, path.data(), path.size()) == 0) {
      if (way == 1) std::swap(set[0], set[1]);
      return set[0].parsed;
    }
  }
  return parsedOnce(path, set);
}

const TarnPath* TarnPath::parsedOnce(std::string_view path, void* recentSet) {
  struct Parsed {
    std::unique_ptr<TarnPath> path;  // null: not direct
  };
  thread_local std::map<std::string, Parsed, std::less<>> cache;
  auto hit = cache.find(path);
  if (hit == cache.end()) {
    if (cache.size() > 4096) {
      cache.clear();
      for (auto& s : recentPaths) s[0] = s[1] = RecentPath();
    }
    std::string text(path);
    Parsed parsed;
    parsed.path.reset(new TarnPath());
    if (!parsed.path->parse(text)) parsed.path.reset();
    hit = cache.emplace(std::move(text), std::move(parsed)).first;
  }
  RecentPath* set = static_cast<RecentPath*>(recentSet);
  set[1] = set[0];
  set[0] = RecentPath{path.data(), path.size(), hit->first.data(), hit->second.path.get()};
  return set[0].parsed;
}

xmlNodePtr TarnPath::first(xmlNodePtr context) const {
  return first(context, 0);
}

void TarnPath::all(xmlNodePtr context, std::vector<xmlNodePtr>& out) const {
  all(context, 0, out);
}

xmlNodePtr TarnPath::first(xmlNodePtr node, size_t index) const {
  const Step& step = steps_[index];
  if (step.attribute) return attributeNamed(node, step.name);
  bool last = index + 1 == steps_.size();
  const xmlChar letter = xmlChar(step.name[0]);
  for (xmlNodePtr child = node->children; child; child = child->next) {
    const xmlChar* own = child->name;
    if (!own || own[0] != letter) continue;
    if (!isNamed(child, step.name) || !predicateHolds(child, step)) continue;
    if (last) return child;
    if (xmlNodePtr found = first(child, index + 1)) return found;
  }
  return nullptr;
}

void TarnPath::all(xmlNodePtr node, size_t index, std::vector<xmlNodePtr>& out) const {
  const Step& step = steps_[index];
  if (step.attribute) {
    if (xmlNodePtr a = attributeNamed(node, step.name)) out.push_back(a);
    return;
  }
  bool last = index + 1 == steps_.size();
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (!isNamed(child, step.name) || !predicateHolds(child, step)) continue;
    if (last) {
      out.push_back(child);
    } else {
      all(child, index + 1, out);
    }
  }
}
