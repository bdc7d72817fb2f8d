/*
 * Reads typed values out of the XML tree for the model. A lookup takes a path relative to a node,
 * finds the first match by a direct walk where TarnPath supports it and by XPath otherwise, and
 * XmlReadValue then converts the match to the type asked for. Numbers are limited in size and
 * oversized ones are reported through the export context. The later functions build on this to
 * read file names, pixel aspect, alpha type and timecode. A failed lookup mostly leaves the output
 * as it was, so callers set their defaults before the call.
 */
#include "model/FcpXmlAccess.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/FcpExportContext.h"
#include "model/FcpMediaRoots.h"
#include "model/FcpRateHelpers.h"
#include "share/Plog.h"
#include "share/Settings.h"
#include "platform/PathStyles.h"
#include "share/TList.h"
#include "share/TarnNode.h"
#include "share/TarnPath.h"
#include "share/str/CStr.h"
#include "share/TextConvert.h"

namespace {

constexpr size_t kMaxPath = 255;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies at most size - 1 bytes, never ending inside a UTF-8 sequence.
void copyText(std::string_view text, char* out, size_t size) {
  // The size must be at least 1, since size - 1 would wrap around at 0.
  size_t n = utf8CutLength(text.data(), text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The first match of "./" + path, or null.
xmlNodePtr firstMatch(TarnNode* node, std::string_view path) {
  // The node must not be null here, while allMatches accepts null and returns an empty list.
  xmlNodePtr xml = node->getNode();
  if (!xml) return nullptr;
  if (TarnPath::walks(xml)) {
    if (const TarnPath* direct = TarnPath::direct(path)) return direct->first(xml);
  }
  std::string full = "./" + std::string(path);
  xmlXPathObjectPtr result = node->evaluate(full.c_str());
  xmlNodePtr found = nullptr;
  if (result) {
    if (result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0) {
      // The node belongs to the document, not to the XPath result, so it stays valid after the
      // result is freed below.
      found = result->nodesetval->nodeTab[0];
    }
    xmlXPathFreeObject(result);
  }
  return found;
}

std::vector<TarnNode*> allMatches(TarnNode* node, std::string_view path) {
  std::vector<TarnNode*> found;
  xmlNodePtr xml = node ? node->getNode() : nullptr;
  if (!xml) return found;
  if (TarnPath::walks(xml)) {
    if (const TarnPath* direct = TarnPath::direct(path)) {
      std::vector<xmlNodePtr> nodes;
      direct->all(xml, nodes);
      found.reserve(nodes.size());
      for (xmlNodePtr n : nodes) found.push_back(TarnNode::of(n));
      return found;
    }
  }
  TList<TarnNode>* all = node->findAll(("./" + std::string(path)).c_str());
  if (all) {
    for (TarnNode* n = all->getFirst(); n; n = all->getNext()) found.push_back(n);
    // The nodes have been copied to the vector and are handed to the caller, so the list is
    // emptied before it is deleted.
    all->removeAll(0);
    delete all;
  }
  return found;
}

std::string_view cutPath(const char* path) {
  std::string_view text(path);
  // A path longer than 255 bytes is cut and then looked up in its cut form, without an error.
  if (text.size() > kMaxPath) text = text.substr(0, kMaxPath);
  return text;
}

// An element's text trimmed of the whitespace that pretty-printing puts
// around it; an attribute's value as it stands. Plain ASCII is read where it
// lies in the tree (converting it would change nothing); other text is
// converted into `storage`, which the view then points into.
std::string_view matchText(xmlNodePtr node, std::string& storage) {
  if (!node || !TarnNode::carries(node)) return std::string_view();
  const char* content = TarnNode::contentOf(node);
  size_t length = 0;
  bool ascii = true;
  for (; content[length]; ++length) {
    if (static_cast<unsigned char>(content[length]) >= 0x80) ascii = false;
  }
  std::string_view text(content, length);
  if (!ascii) {
    TarnNode::textOf(node, storage);
    text = storage;
  }
  if (node->type == XML_ATTRIBUTE_NODE) return text;
  size_t begin = 0, end = text.size();
  while (begin < end && isXmlSpace(text[begin])) ++begin;
  while (end > begin && isXmlSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string nodeText(xmlNodePtr node) {
  std::string storage;
  // The view may point into the local storage, so the text has to be copied before this function
  // returns.
  return std::string(matchText(node, storage));
}

int32_t parseInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping at INT_MAX + 1 keeps long digit strings from overflowing and still leaves room for
    // -2147483648. A positive value of that size is brought down to 2147483647 below. Reading ends
    // at the first character that is no digit, so "12.5" gives 12.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int32_t>(value);
}

int32_t integerOrFourChar(std::string_view text) {
  int32_t value = parseInteger(text);
  // A text that does not start with a digit and gives no number is read as a four-character code,
  // first character highest and padded with spaces: "abcd" is 0x61626364 and "ab" is 0x61622020. A
  // text of more than four characters gives 0.
  if (value != 0 || text.empty() || (text[0] >= '0' && text[0] <= '9')) return value;
  if (text.size() > 4) return 0;
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    code = (code << 8) | c;
  }
  return static_cast<int32_t>(code);
}

// The leading decimal number of a text ("," read as the decimal point), as
// strtod reads it in the C locale but without infinities and NaN; 0 when the
// text does not start with a number.
double parseDecimal(std::string_view input) {
  std::string withPoint;
  std::string_view text = input;
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    withPoint.assign(input);
    // Just the first comma is replaced, so "1,5" reads as 1.5 and "1,234,5" as 1.234. The copy
    // must live as long as the view that points into it.
    withPoint[comma] = '.';
    text = withPoint;
  }
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars would accept "inf" and "nan", so a text that does not go on with a digit or a point
  // is turned away before it gets there.
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
  // Most numbers are whole ones of a few digits: their value is exact
  // without the general conversion, which reads the same digits.
  {
    size_t end = i;
    int64_t whole = 0;
    // Fifteen digits stay below 2 to the power of 53, so the conversion to double is exact. A
    // sixteenth digit sets `more` below and sends the text to the general conversion.
    while (end < text.size() && end - i < 15 && text[end] >= '0' && text[end] <= '9') {
      whole = whole * 10 + (text[end] - '0');
      ++end;
    }
    // Only a character that can continue the number rules out the short way: "30" and "30 fps" are
    // finished as 30, while "30.5" and "3e2" go on to from_chars.
    bool more = end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                                      text[end] == 'e' || text[end] == 'E');
    if (end > i && !more) {
      double value = static_cast<double>(whole);
      return negative ? -value : value;
    }
  }
  double value = 0.0;
  std::from_chars_result r = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // A huge number such as "1e999" becomes the largest double, which withinLimit then brings down
    // to its own limit and reports.
    value = std::numeric_limits<double>::max();
  } else if (r.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

// The element path of a node for a message: its names from the root down,
// with the id of the innermost element that has one.
std::string elementPath(xmlNodePtr node) {
  std::string path, id;
  for (xmlNodePtr n = node; n && n->type != XML_DOCUMENT_NODE; n = n->parent) {
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) continue;
    std::string name = reinterpret_cast<const char*>(n->name);
    if (n->type == XML_ATTRIBUTE_NODE) name = "@" + name;
    path = path.empty() ? name : name + "/" + path;
    // The walk goes upward from the node, so the first id it meets is the innermost. An empty id
    // leaves the string empty and the search goes on further out.
    if (id.empty() && n->type == XML_ELEMENT_NODE) {
      xmlChar* v = xmlGetProp(n, BAD_CAST "id");
      if (v) id = reinterpret_cast<const char*>(v);
      xmlFree(v);
    }
  }
  return id.empty() ? path : path + " (in '" + id + "')";
}

// Numbers read from the XML are frames, rates, channels, sizes and track
// numbers: no honest file comes near the limit, and below it sums and
// products of a few of them fit the integers that hold them. A value past
// it is read as the limit, said in the diagnostic log and kept for the
// export's report, never wrapped.
template <class T>
T withinLimit(T value, xmlNodePtr node, std::string_view textView) {
  // A value exactly at the limit passes, and 300000000 becomes 268435456 with its sign kept.
  // Not-a-number compares false and so passes unchanged; GetXmlValueInRange is where it gets
  // replaced by the fallback.
  if (!(std::fabs(static_cast<double>(value)) > kXmlNumberLimit)) return value;
  T limited = static_cast<T>(value < 0 ? -kXmlNumberLimit : kXmlNumberLimit);
  FcpExportContext& ctx = FcpExportContext::instance();
  std::string where = elementPath(node);
  std::string text(textView);
  if (ctx.report.noteOutOfRange(where, text)) {
    plog(ctx.log, "?? %s '%s' out of range; read as %.0f\n", where.c_str(), text.c_str(), static_cast<double>(limited));
  }
  return limited;
}

bool equalsIgnoringCase(std::string_view text, const char* word) {
  size_t n = std::strlen(word);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = text[i], b = word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

float floatOf(std::string_view text) {
  double value = parseDecimal(text);
  // parseDecimal gives 0 for "nan", so the word is tested for here. Reading the same text as
  // XmlTypeDouble gives 0 instead.
  if (value == 0.0 && equalsIgnoringCase(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(value);
}

int itemKind(xmlNodePtr node) {
  if (!node || node->type != XML_ELEMENT_NODE) return ItemKindOther;
  const char* name = reinterpret_cast<const char*>(node->name);
  if (std::strcmp(name, "clipitem") == 0) {
    // Direct children alone decide whether a clip item is nested; a "sequence" or "clip" deeper
    // down does not make it so.
    for (xmlNodePtr child = node->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if (xmlStrcmp(child->name, BAD_CAST "sequence") == 0 || xmlStrcmp(child->name, BAD_CAST "clip") == 0) {
        return ItemKindNested;
      }
    }
    return ItemKindClip;
  }
  if (std::strcmp(name, "generatoritem") == 0) return ItemKindGenerator;
  if (std::strcmp(name, "transitionitem") == 0) return ItemKindTransition;
  return ItemKindOther;
}

bool supportedType(int type) { return (type >= XmlTypeNode && type <= XmlTypeNothing16) || type == XmlTypeLongText; }

std::string colonToSlash(const char* path) {
  std::string text(path);
  for (char& c : text) {
    if (c == ':') c = '/';
  }
  return text;
}

}  // namespace

// This is 2 to the power of 28, which a float holds exactly, so the cast to each number type used
// here loses nothing. Seven values at the limit still add up to less than INT_MAX.
const double kXmlNumberLimit = 268435456.0;

// Reads a value and accepts it between low and high, both included. A value outside, or
// not-a-number, is replaced by the fallback and reported, yet the result stays XmlFound. When
// nothing is found the output is left alone and does not get the fallback. T must match the XML
// type asked for, since the value is written through an untyped pointer.
template <class T>
int GetXmlValueInRange(TarnNode* node, T* out, int type, const char* path, T low, T high, T fallback) {
  T value = fallback;
  int result = GetXmlValue(node, &value, type, path);
  if (result != XmlFound || !out) return result;
  if (value >= low && value <= high) {  // false for not-a-number
    *out = value;
    return result;
  }
  *out = fallback;
  // The match is looked up a second time for the message, which costs something just in the rare
  // case of a value out of range.
  xmlNodePtr match = firstMatch(node, cutPath(path));
  std::string text = match ? nodeText(match) : std::string();
  std::string where = match ? elementPath(match) : std::string(path);
  FcpExportContext& ctx = FcpExportContext::instance();
  if (ctx.report.noteOutOfRange(where, text)) {
    plog(ctx.log, "?? %s '%s' out of range; read as %g\n", where.c_str(), text.c_str(), static_cast<double>(fallback));
  }
  return result;
}

// The template's body is in this source file, so callers elsewhere can link to these three
// instances and to no other type.
template int GetXmlValueInRange<int32_t>(TarnNode*, int32_t*, int, const char*, int32_t, int32_t, int32_t);
template int GetXmlValueInRange<float>(TarnNode*, float*, int, const char*, float, float, float);
template int GetXmlValueInRange<double>(TarnNode*, double*, int, const char*, double, double, double);

int GetXmlValue(TarnNode* node, void* out, int type, const char* path) {
  if (!node || !path || !*path) return XmlBadArguments;
  if (!out && type != XmlTypePresence) return XmlBadArguments;
  // The bare path "type" asks for the kind of item and not for a child element. The answer is
  // written as an int32_t whatever type was passed, so the output needs room for one.
  if (path[0] == 't' && std::strcmp(path, "type") == 0) {
    // A presence query may come without an output: the kind is always there.
    if (out) *static_cast<int32_t*>(out) = itemKind(node->getNode());
    return XmlFound;
  }
  if (!supportedType(type)) return XmlUnsupportedType;
  xmlNodePtr match = firstMatch(node, cutPath(path));
  // The output has not been touched at this point, which is why callers can preset a default and
  // ignore the result.
  if (!match) return XmlNotFound;
  return XmlReadValue(match, out, type);
}

// Converts a node that has already been found. The output must fit the type: 256 bytes for
// XmlTypeText, 1024 for XmlTypeLongText, two floats for a point, four bytes or four floats for a
// colour.
int XmlReadValue(xmlNodePtr match, void* out, int type) {
  if (!match || (!out && type != XmlTypePresence)) return XmlBadArguments;
  if (!supportedType(type)) return XmlUnsupportedType;
  switch (type) {
    case XmlTypeNode:
    case XmlTypeNode5:
    case XmlTypeNode6:
      *static_cast<TarnNode**>(out) = TarnNode::of(match);
      break;
    case XmlTypeInt: {
      std::string storage;
      std::string_view text = matchText(match, storage);
      // A code such as "abcd" is 0x61626364 as an integer, far above the number limit, so it must
      // skip withinLimit or it would be changed and reported.
      int32_t value = integerOrFourChar(text);
      // A four-char code is no number.
      bool number = !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '-' || text[0] == '+');
      *static_cast<int32_t*>(out) = number ? withinLimit(value, match, text) : value;
      break;
    }
    case XmlTypeFloat: {
      std::string storage;
      std::string_view text = matchText(match, storage);
      *static_cast<float*>(out) = withinLimit(floatOf(text), match, text);
      break;
    }
    case XmlTypeDouble: {
      std::string storage;
      std::string_view text = matchText(match, storage);
      *static_cast<double*>(out) = withinLimit(parseDecimal(text), match, text);
      break;
    }
    case XmlTypeBool: {
      // Just the word "true", in upper or lower case, counts as set; "1" and "yes" read as 0.
      std::string storage;
      *static_cast<uint8_t*>(out) = equalsIgnoringCase(matchText(match, storage), "TRUE") ? 1 : 0;
      break;
    }
    case XmlTypePresence:
      break;
    case XmlTypeText: {
      std::string storage;
      copyText(matchText(match, storage), static_cast<char*>(out), 256);
      break;
    }
    case XmlTypeLongText: {
      std::string storage;
      copyText(matchText(match, storage), static_cast<char*>(out), 1024);
      break;
    }
    case XmlTypeZero:
      *static_cast<int32_t*>(out) = 0;
      break;
    case XmlTypePoint: {
      TarnNode* found = TarnNode::of(match);
      float* point = static_cast<float*>(out);
      // Each coordinate is read on its own, and a missing one keeps what the caller had put there.
      GetXmlValue(found, &point[0], XmlTypeFloat, "horiz");
      GetXmlValue(found, &point[1], XmlTypeFloat, "vert");
      break;
    }
    case XmlTypeColorBytes: {
      TarnNode* found = TarnNode::of(match);
      uint8_t* color = static_cast<uint8_t*>(out);
      static const char* const parts[4] = {"alpha", "red", "green", "blue"};
      // The order in the output is alpha, red, green, blue. A part of 300 is stored as 255 and a
      // negative one as 0, while a missing part leaves its byte unchanged.
      for (int i = 0; i < 4; ++i) {
        int32_t value = 0;
        if (GetXmlValue(found, &value, XmlTypeInt, parts[i]) == XmlFound) {
          color[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
      }
      break;
    }
    case XmlTypeColorFloats: {
      TarnNode* found = TarnNode::of(match);
      float* color = static_cast<float*>(out);
      static const char* const parts[4] = {"alpha", "red", "green", "blue"};
      for (int i = 0; i < 4; ++i) GetXmlValue(found, &color[i], XmlTypeFloat, parts[i]);
      break;
    }
    // A type in the supported range that has no case of its own still reports XmlFound and leaves
    // the output as it was.
    default:
      break;
  }
  return XmlFound;
}

// Finds the first child for each of several names in one pass, so that later reads need no search.
// If the tree cannot be walked directly, just the names are kept and each read falls back to
// GetXmlValue. The names are stored as pointers and must outlive the object; so must the nodes
// found.
XmlChildren::XmlChildren(TarnNode* node, std::initializer_list<const char*> names)
    : node_(node), walk_(XmlChildrenWalk(node)) {
  for (const char* name : names) {
    // A null or empty name is skipped and moves the indexes of the names after it, so callers that
    // use an enum as index must pass real names in the same order, at most kMaxNames of them.
    if (count_ < kMaxNames && name && *name) names_[count_++] = name;
  }
  if (!walk_) return;
  // The first letters of the names, so that most children are passed over
  // after one look at their name.
  uint64_t letters[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < count_; ++i) {
    unsigned char c = static_cast<unsigned char>(names_[i][0]);
    // One bit stands for each possible first byte. The letter "a" is 97, which sets bit 33 of
    // letters[1], and the loop below makes the same split to test a child's name.
    letters[c >> 6] |= uint64_t(1) << (c & 63);
  }
  size_t missing = count_;
  for (xmlNodePtr child = node_->getNode()->children; child && missing; child = child->next) {
    const xmlChar* own = child->name;
    if (!own || !((letters[own[0] >> 6] >> (own[0] & 63)) & 1)) continue;
    if (child->type != XML_ELEMENT_NODE || child->ns) continue;
    for (size_t i = 0; i < count_; ++i) {
      // A name that already has its child is passed over, so the first one in document order wins.
      // The loop does not stop at a match, so a name given twice gets the same child in both
      // places.
      if (found_[i] || own[0] != static_cast<xmlChar>(names_[i][0])) continue;
      if (std::strcmp(reinterpret_cast<const char*>(own) + 1, names_[i] + 1) != 0) continue;
      found_[i] = child;
      --missing;
    }
  }
}

int XmlChildren::read(size_t index, void* out, int type) const {
  if (index >= count_) return XmlBadArguments;
  if (!walk_) return GetXmlValue(node_, out, type, names_[index]);
  if (!out && type != XmlTypePresence) return XmlBadArguments;
  if (!supportedType(type)) return XmlUnsupportedType;
  if (!found_[index]) return XmlNotFound;
  return XmlReadValue(found_[index], out, type);
}

// Takes the same path in two forms: for the name "rate", rest is "timebase" and path is
// "rate/timebase". The short form is searched below the child already found, the full one serves
// the general lookup.
int XmlChildren::readBelow(size_t index, const char* rest, const char* path, void* out, int type) const {
  if (index >= count_ || !rest || !path) return XmlBadArguments;
  if (!walk_) return GetXmlValue(node_, out, type, path);
  if (!out && type != XmlTypePresence) return XmlBadArguments;
  if (!supportedType(type)) return XmlUnsupportedType;
  if (!found_[index]) return XmlNotFound;
  // The first match in document order lies below the first child of the
  // name that has one.
  const TarnPath* below = TarnPath::direct(cutPath(rest));
  if (xmlNodePtr match = below ? below->first(found_[index]) : nullptr) return XmlReadValue(match, out, type);
  // The first child of that name may lack the wanted element while a later child of the same name
  // has it, so the whole path is searched before giving up.
  return GetXmlValue(node_, out, type, path);
}

// The output must have room for 256 bytes; longer text is cut. GetXmlText has no such limit.
int GetXmlString(TarnNode* node, char* out, const char* path) {
  if (!node || !path || !*path) return XmlBadArguments;
  return GetXmlValue(node, out, XmlTypeText, path);
}

int GetXmlText(TarnNode* node, CStr& text, const char* path) {
  if (!node || !path || !*path) return XmlBadArguments;
  xmlNodePtr match = firstMatch(node, cutPath(path));
  if (!match) return XmlNotFound;
  std::string storage;
  std::string_view found = matchText(match, storage);
  // The empty case has to come first, because an empty view may have no data behind it and the
  // next test reads the byte after the end.
  if (found.empty()) {
    text = "";
  } else if (found.data()[found.size()] == '\0') {
    // The text runs to the end of what it was read from: no copy to end it.
    text = found.data();
  } else {
    // Trimmed whitespace follows the view here, so the text has no terminator in the right place
    // and needs a copy that has one.
    text = std::string(found).c_str();
  }
  return XmlFound;
}

int GetXmlValueColonPath(TarnNode* node, void* out, int type, const char* path) {
  if (!path) return XmlBadArguments;
  return GetXmlValue(node, out, type, colonToSlash(path).c_str());
}

int GetXmlTextColonPath(TarnNode* node, CStr& text, const char* path) {
  if (!path) return XmlBadArguments;
  return GetXmlText(node, text, colonToSlash(path).c_str());
}

bool XmlChildrenWalk(TarnNode* node) {
  return node && node->getNode() && TarnPath::walks(node->getNode());
}

bool XmlStringValueIs(xmlNodePtr element, const char* value) {
  if (!element || !value) return false;
  // The usual case, one text child, without a copy.
  xmlNodePtr only = element->children;
  // The comparison is exact: unlike the value readers, this function does not trim whitespace
  // around the text.
  if (only && !only->next && only->type == XML_TEXT_NODE && only->content) {
    return std::strcmp(reinterpret_cast<const char*>(only->content), value) == 0;
  }
  xmlChar* content = xmlNodeGetContent(element);
  bool equal = content ? std::strcmp(reinterpret_cast<const char*>(content), value) == 0 : !*value;
  if (content) xmlFree(content);
  return equal;
}

// Answers with a result code and not with a truth value, so the caller has to compare it with
// XmlFound.
int XmlNodeNameIs(TarnNode* node, const char* name) {
  if (!node || !name || !node->getNode()) return XmlBadArguments;
  const xmlChar* own = node->getNode()->name;
  return own && std::strcmp(reinterpret_cast<const char*>(own), name) == 0 ? XmlFound : XmlNotFound;
}

int CountNonTextChildren(TarnNode* node, int* count) {
  if (!node || !count || !node->getNode()) return XmlBadArguments;
  int n = 0;
  for (xmlNodePtr child = node->getNode()->children; child; child = child->next) {
    // Everything but plain text nodes is counted, comments included. GetNthElementChild uses the
    // same rule, so its n runs from 1 to this count.
    if (child->type != XML_TEXT_NODE) ++n;
  }
  *count = n;
  return XmlFound;
}

int GetNthElementChild(TarnNode* node, TarnNode** child, uint32_t, int n) {
  if (!node || !child || !node->getNode() || n < 1) return XmlBadArguments;
  for (xmlNodePtr c = node->getNode()->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE) continue;
    if (--n == 0) {
      *child = TarnNode::of(c);
      return XmlFound;
    }
  }
  return XmlNotFound;
}

int GetNthXmlChild(TarnNode* node, const char* name, TarnNode** out, uint32_t, int n) {
  if (!node || !name || !*name || !out || n < 1) return XmlBadArguments;
  // All matches are gathered on each call, so a loop over many children does less work with
  // GetXmlChildren.
  std::vector<TarnNode*> all = allMatches(node, cutPath(name));
  if (n > static_cast<int>(all.size())) return XmlNotFound;
  *out = all[static_cast<size_t>(n - 1)];
  return XmlFound;
}

int CountXmlChildren(TarnNode* node, const char* name, int* count) {
  if (!node || !name || !*name || !count) return XmlBadArguments;
  *count = static_cast<int>(allMatches(node, cutPath(name)).size());
  return XmlFound;
}

std::vector<TarnNode*> GetXmlChildren(TarnNode* node, const char* path) {
  if (!node || !path || !*path) return std::vector<TarnNode*>();
  return allMatches(node, cutPath(path));
}

namespace {

// The POSIX path of a file URL as the host writes it ("file://localhost/
// Volumes/V/a%20b.mov", "file:///p", "file://host/p"); a text without the
// "file:" scheme is taken as a path as it stands.
std::string posixPathOfUrl(const std::string& url) {
  std::string posix;
  if (fileUrlToPosix(url, posix)) return posix;
  std::string rest = url;
  if (rest.size() >= 5 && equalsIgnoringCase(rest.substr(0, 5), "file:")) {
    rest = rest.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      size_t slash = rest.find('/', 2);
      rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
  }
  return percentDecode(rest);
}

}  // namespace

// Tries "pathurl", then "name", then "mediaSource", and the first of the elements that exists
// decides. If that element is empty, or the media path resolves to nothing, the output stays
// unchanged although the result is XmlFound. The output needs 1024 bytes.
int GetXmlFileName(TarnNode* fileNode, char* out) {
  if (!fileNode || !out) return XmlBadArguments;
  if (xmlNodePtr match = firstMatch(fileNode, "pathurl")) {
    std::string storage;
    std::string url(matchText(match, storage));
    std::string path = posixPathOfUrl(url);
    if (path.empty() || path == "/") {
      path = posixPathOfUrl(url + (url.empty() || url.back() == '/' ? "" : "/") + "FileNameUnknown");
      if (path.empty()) path = "/FileNameUnknown";
    }
    path = resolveMediaPath(path);
    if (!path.empty()) copyText(path, out, 1024);
    return XmlFound;
  }
  CStr text;
  if (GetXmlText(fileNode, text, "name") == XmlFound) {
    if (!text.isEmpty()) copyText(text.getString(), out, 1024);
    return XmlFound;
  }
  int result = GetXmlText(fileNode, text, "mediaSource");
  if (result == XmlFound && !text.isEmpty()) copyText(text.getString(), out, 1024);
  return result;
}

namespace {

struct PixelAspectName {
  const char* name;
  int rawKind;
};

const PixelAspectName kPixelAspectTable[] = {
    {"square", 1},           {"NTSC-CCIR-601", 2},    {"PAL-CCIR-601", 3},     {"NTSC-601", 2},
    {"PAL-601", 3},          {"DVCPROHD-720P", 4},    {"HD-(960x720)", 4},     {"DVCPROHD-1080i50", 5},
    {"DVCPROHD-1080i60", 5}, {"HD-(1440x1080)", 5},   {"HD-(1280x1080)", 5},
};

struct PixelAspectKind {
  int kind;
  Rational ratio;
  int wideKind;
  Rational wideRatio;
};

// By raw kind 0 to 5: the kind and ratio, plain and anamorphic.
const PixelAspectKind kPixelAspectKinds[] = {
    {0, {1, 1}, 0, {1, 1}},     {1, {1, 1}, 1, {1, 1}}, {2, {648, 720}, 3, {6, 5}},
    {4, {768, 720}, 5, {64, 45}}, {6, {4, 3}, 1, {1, 1}}, {7, {3, 2}, 1, {1, 1}},
};

}  // namespace

int pixelAspectRawKind(const char* name) {
  if (!name) return 0;
  for (const PixelAspectName& row : kPixelAspectTable) {
    if (equalsIgnoringCase(name, row.name)) return row.rawKind;
  }
  return 0;
}

// Each output pointer may be null. The result is that of the "pixelaspectratio" lookup, so it can
// be XmlNotFound while the outputs are filled from the picture size. An unknown name gives raw
// kind 0, whose ratio is 1:1.
int pixelAspectFromXml(TarnNode* node, int width, int height, int* kind, Rational* ratio, int* rawKind,
                       uint8_t* anamorphic) {
  uint8_t wide = 0;
  GetXmlValue(node, &wide, XmlTypeBool, "anamorphic");
  char name[256] = "";
  int result = GetXmlString(node, name, "pixelaspectratio");
  int raw;
  if (result == XmlFound) {
    raw = pixelAspectRawKind(name);
  } else if (width == 720) {
    raw = (height == 480 || height == 486) ? 2 : 3;
  } else {
    raw = 1;
  }
  const PixelAspectKind& row = (raw >= 0 && raw <= 5) ? kPixelAspectKinds[raw] : kPixelAspectKinds[1];
  if (kind) *kind = wide ? row.wideKind : row.kind;
  if (ratio) *ratio = wide ? row.wideRatio : row.ratio;
  if (rawKind) *rawKind = raw;
  if (anamorphic) *anamorphic = wide;
  return result;
}

int alphaTypeFromXml(TarnNode* node) {
  // The enumerators are the indexes of the names passed to XmlChildren and must stay in the same
  // order.
  enum { kAlpha, kAlphaType, kAlphaReverse };
  XmlChildren children(node, {"alpha", "alphatype", "alphareverse"});
  int32_t alpha = 0;
  // A number in "alpha" takes precedence, and "alphatype" is not consulted then, even if the
  // number is outside 1 to 3 and ends as 0. Reversal adds one to the plain result: "black" is 2
  // here and returns 3, or 4 when reversed.
  if (children.read(kAlpha, &alpha, XmlTypeInt) != XmlFound) {
    char name[256] = "";
    alpha = 0;
    if (children.read(kAlphaType, name, XmlTypeText) == XmlFound) {
      if (std::strcmp(name, "straight") == 0) alpha = 1;
      else if (std::strcmp(name, "black") == 0) alpha = 2;
      else if (std::strcmp(name, "white") == 0) alpha = 3;
    }
  }
  uint8_t reversed = 0;
  children.read(kAlphaReverse, &reversed, XmlTypeBool);
  switch (alpha) {
    case 1: return reversed ? 2 : 1;
    case 2: return reversed ? 4 : 3;
    case 3: return reversed ? 6 : 5;
    default: return 0;
  }
}

namespace {

// Drop-frame counting exists only at the NTSC rates 29.97 and 59.94, and
// only a "DF" display format asks for it.
bool dropFrameOf(TarnNode* timecode, int rateCode) {
  if (rateCode != 2997 && rateCode != 5994) return false;
  CStr format;
  return GetXmlText(timecode, format, "displayformat") == XmlFound && format == "DF";
}

}  // namespace

int timecodeFromXmlSource(TarnNode* node, FcpTimecode* record, uint8_t* ntscOut, char* reelName, int source) {
  return timecodeFromXmlAtRate(node, record, ntscOut, reelName, source, 30, false);
}

// Chooses the node's first "timecode" child of the wanted source and fills the record from it. The
// rate comes from that child if usable, then from the node, then from the defaults. A child
// without a source, or with an unknown one, counts as "source".
int timecodeFromXmlAtRate(TarnNode* node, FcpTimecode* record, uint8_t* ntscOut, char* reelName, int source,
                          int defaultTimebase, bool defaultNtsc) {
  if (!node || !record) return XmlBadArguments;
  int32_t timebase = defaultTimebase;
  int haveTimebase = GetXmlValue(node, &timebase, XmlTypeInt, "rate/timebase");
  uint8_t ntsc = defaultNtsc ? 1 : 0;
  // A node with its own timebase must not inherit the default NTSC flag: a 25-frame item under a
  // 30-frame NTSC default would otherwise be treated as NTSC. An explicit "rate/ntsc" is read next
  // and overrides this.
  if (haveTimebase == XmlFound) ntsc = 0;
  GetXmlValue(node, &ntsc, XmlTypeBool, "rate/ntsc");
  const char* wanted = source == 1 ? "aux1" : source == 2 ? "aux2" : "source";

  std::vector<TarnNode*> children = allMatches(node, "timecode");
  TarnNode* chosen = nullptr;
  size_t count = children.size();
  for (size_t i = 0; i < count && !chosen; ++i) {
    TarnNode* child = children[i];
    CStr kind;
    std::string value = "source";
    if (GetXmlText(child, kind, "source") == XmlFound) {
      kind.makeLower();
      value = kind.getString();
      if (value != "aux1" && value != "aux2") value = "source";
    }
    if (value == wanted) chosen = child;
  }
  if (count == 0) {
    // No timecode of its own: start 0 at the node's rate, counted without
    // drop frames (nothing asks for them).
    int rate = timebase;
    nominalRateToNtsc(&rate, ntsc != 0);
    record->startFrame = 0.0;
    record->rate = rate;
    record->dropFrame = 0;
    return XmlFound;
  }
  // There are timecodes, but none of the wanted source. The record and the other outputs keep the
  // caller's values, and the result is still XmlFound.
  if (!chosen) return XmlFound;

  double frame = 0.0;
  GetXmlValue(chosen, &frame, XmlTypeDouble, "frame");
  uint8_t childNtsc = 0;
  GetXmlValue(chosen, &childNtsc, XmlTypeBool, "rate/ntsc");
  int32_t childRate = 0;
  int result = GetXmlValue(chosen, &childRate, XmlTypeInt, "rate/timebase");
  int rate = childRate;
  bool useNtsc = childNtsc != 0;
  // Rate and NTSC flag are replaced together, so one source's timebase is not combined with the
  // other's flag. A child timebase of 29, for instance, is not in the list and hands both over to
  // the node's values.
  if (result != XmlFound ||
      !(childRate == 24 || childRate == 25 || childRate == 30 || childRate == 50 || childRate == 60)) {
    rate = timebase;
    useNtsc = ntsc != 0;
  }
  // This must come before dropFrameOf, which looks for the NTSC codes 2997 and 5994 and would find
  // no drop-frame rate in a nominal 30 or 60.
  nominalRateToNtsc(&rate, useNtsc);
  record->startFrame = frame;
  record->rate = rate;
  record->dropFrame = dropFrameOf(chosen, rate) ? 1 : 0;
  if (ntscOut) *ntscOut = useNtsc ? 1 : 0;
  // The buffer must hold 256 bytes. It becomes an empty string when the timecode has no reel name.
  if (reelName) {
    char reel[256] = "";
    GetXmlString(chosen, reel, "reel/name");
    std::strcpy(reelName, reel);
  }
  // This is the result of the child's timebase lookup, so it can be XmlNotFound although the
  // record has been filled with the node's rate.
  return result;
}

int timecodeFromXml(TarnNode* node, FcpTimecode* record, uint8_t* ntsc, char* reelName) {
  return timecodeFromXmlSource(node, record, ntsc, reelName, getSettingTimecodeType());
}

// A clip item without a rate of its own counts at its sequence's rate. A sequence timebase of 0 or
// less stands for none, and then 30 without NTSC is used.
int clipItemTimecodeFromXml(TarnNode* item, FcpTimecode* record, int sequenceTimebase, bool sequenceNtsc) {
  return timecodeFromXmlAtRate(item, record, nullptr, nullptr, getSettingTimecodeType(),
                               sequenceTimebase > 0 ? sequenceTimebase : 30, sequenceTimebase > 0 && sequenceNtsc);
}
