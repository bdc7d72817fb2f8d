#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/FcpTimecode.h"
#include "share/Rational.h"

class CStr;
class TarnNode;

// Typed access to the host's XML interchange document ("xmeml"). Paths are
// relative to a node ("name", "rate/timebase", "file/media/video",
// "@id", or any relative XPath such as "sourcetrack[mediatype = 'audio']/
// trackindex"); the first match in document order is read. Text values are
// trimmed of surrounding XML whitespace (pretty-printed files put line feeds
// and indentation around them), and numbers are read the same way in every
// locale.

// The value types of GetXmlValue and what is written to `out`.
enum XmlValueType {
  XmlTypeNode = 0,        // TarnNode*: the node found (5 and 6 do the same)
  XmlTypeInt = 1,         // int32_t; a text of 1 to 4 characters that does not
                          // start with a digit is packed as a four-char code
  XmlTypeFloat = 2,       // float; "," is a decimal point; "nan" gives a quiet NaN
  XmlTypeDouble = 3,      // double; "," is a decimal point
  XmlTypeBool = 4,        // uint8_t: 1 for "TRUE" in any case, else 0
  XmlTypeNode5 = 5,
  XmlTypeNode6 = 6,
  XmlTypePresence = 7,    // nothing (out may be null)
  XmlTypeText = 8,        // char[256], UTF-8, cut to fit
  XmlTypeZero = 9,        // int32_t 0
  XmlTypeNothing10 = 10,
  XmlTypePoint = 11,      // float[2] from the children "horiz" and "vert"
  XmlTypeNothing12 = 12,
  XmlTypeColorBytes = 13, // uint8_t[4] alpha, red, green, blue
  XmlTypeColorFloats = 14,// float[4] alpha, red, green, blue
  XmlTypeNothing15 = 15,
  XmlTypeNothing16 = 16,
  XmlTypeLongText = 1041  // char[1024], UTF-8, cut to fit
};

// Results of the getters.
enum XmlResult {
  XmlFound = 0,
  XmlUnsupportedType = 2,
  XmlNotFound = 3,
  XmlBadArguments = 4
};

// The item kinds answered for the special path "type" (an int32_t).
enum XmlItemKind {
  ItemKindOther = 0,
  ItemKindClip = 1,        // "clipitem"
  ItemKindNested = 2,      // "clipitem" with a child "sequence" or "clip"
  ItemKindTransition = 3,  // "transitionitem"
  ItemKindGenerator = 4    // "generatoritem"
};

// The largest magnitude of a number read from the XML (2^28): a value past
// it is read as the limit with its sign, logged ("?? ") and noted in the
// export context's report.
extern const double kXmlNumberLimit;

// Reads the first match of the path (at most 255 bytes) as the given type.
// A missing path gives XmlNotFound and leaves `out` unchanged, so callers
// preset their defaults. Bad arguments: a null node, a null or empty path,
// or a null `out` for any type but XmlTypePresence. Numbers are kept within
// kXmlNumberLimit.
int GetXmlValue(TarnNode* node, void* out, int type, const char* path);
// Reads a number whose use bounds it (XmlTypeInt into int32_t, XmlTypeFloat
// into float, XmlTypeDouble into double): a value outside [low, high], or
// not a number, gives the fallback instead, said in the diagnostic log and
// noted in the export context's report with the element. The result is
// GetXmlValue's.
template <class T>
int GetXmlValueInRange(TarnNode* node, T* out, int type, const char* path, T low, T high, T fallback);

// XmlTypeText into a 256-byte buffer.
int GetXmlString(TarnNode* node, char* out, const char* path);
// The trimmed text of the first match into `text`; XmlNotFound when absent.
int GetXmlText(TarnNode* node, CStr& text, const char* path);
// The same with ":" separators in the path ("seqProps:final:sampleRate").
int GetXmlValueColonPath(TarnNode* node, void* out, int type, const char* path);
int GetXmlTextColonPath(TarnNode* node, CStr& text, const char* path);

// For readers that take a node's children in one walk instead of one path
// per field. Whether the paths below this node are matched as such a walk
// matches them: element steps by their name without a namespace (false in a
// document whose root has a namespace, where only the paths serve).
bool XmlChildrenWalk(TarnNode* node);
// Whether a child is an element of that name without a namespace (as a
// path's step matches it).
inline bool XmlIsElement(xmlNodePtr node, const char* name) {
  // (Siblings mostly differ in their first letter: it is compared first.)
  const xmlChar* own = node ? node->name : nullptr;
  return own && name && own[0] == static_cast<xmlChar>(name[0]) && node->type == XML_ELEMENT_NODE && !node->ns &&
         (!name[0] || std::strcmp(reinterpret_cast<const char*>(own) + 1, name + 1) == 0);
}
// Whether the element's string value (all its text, as a path's predicate
// compares it) equals the value.
bool XmlStringValueIs(xmlNodePtr element, const char* value);
// Reads a node itself as GetXmlValue reads the match of its path (any type
// but the special path "type"); XmlBadArguments for a null node or output.
int XmlReadValue(xmlNodePtr match, void* out, int type);

// A reader of several children of one node: the first child element of
// each name is found in one walk over the node's children, instead of one
// walk per path. Each read gives what GetXmlValue gives for its path (in a
// document whose paths are XPath's alone it asks that path). The node's
// children must not change while the reader is used.
class XmlChildren {
 public:
  static constexpr size_t kMaxNames = 8;
  // The names (at most kMaxNames, plain element names) stay the caller's.
  XmlChildren(TarnNode* node, std::initializer_list<const char*> names);

  // GetXmlValue(node, out, type, name).
  int read(size_t index, void* out, int type) const;
  // GetXmlValue(node, out, type, path) for the path "<name>/<rest>" that
  // `path` spells out: read below the first child of the name, and only
  // when that one has no match, asked of the node as a whole.
  int readBelow(size_t index, const char* rest, const char* path, void* out, int type) const;

 private:
  TarnNode* node_;
  bool walk_;
  size_t count_ = 0;
  const char* names_[kMaxNames] = {};
  xmlNodePtr found_[kMaxNames] = {};
};

// 0 when the element's name equals `name` exactly, 3 when it differs, 4 for
// bad arguments.
int XmlNodeNameIs(TarnNode* node, const char* name);
// Children that are not text nodes.
int CountNonTextChildren(TarnNode* node, int* count);
// The n-th (1-based) child that is not a text node.
int GetNthElementChild(TarnNode* node, TarnNode** child, uint32_t unused, int n);
// The n-th (1-based) match of the path.
int GetNthXmlChild(TarnNode* node, const char* name, TarnNode** out, uint32_t unused, int n);
int CountXmlChildren(TarnNode* node, const char* name, int* count);
// Every match of the path, in document order (empty for bad arguments).
std::vector<TarnNode*> GetXmlChildren(TarnNode* node, const char* path);

// The media path of a "file" element into a 1024-byte buffer: for a
// "pathurl", the POSIX path of that file URL (".../FileNameUnknown" when its
// path is empty), looked up under the media roots when it does not exist as
// given (FcpMediaRoots.h); else the text of "name"; else the text of
// "mediaSource" with its result. Nothing is written for an empty text.
int GetXmlFileName(TarnNode* fileNode, char* out);

// Pixel aspect of a sample-characteristics element (any output may be null):
// the kind and ratio of the pixel-aspect table, the raw kind and the
// anamorphic flag. The result is that of the "pixelaspectratio" read.
int pixelAspectFromXml(TarnNode* node, int width, int height, int* kind, Rational* ratio, int* rawKind,
                       uint8_t* anamorphic);
// The raw pixel-aspect kind of a "pixelaspectratio" name (without regard to
// case); 0 for a name the table does not hold.
int pixelAspectRawKind(const char* name);

// The alpha kind of a node: 0 ignore, 1 straight (2 reversed), 3 premultiplied
// black (4 reversed), 5 premultiplied white (6 reversed).
int alphaTypeFromXml(TarnNode* node);

// The timecode record of a node (a sequence, clip item or file element),
// taken from its "timecode" child of the source the advanced setting
// "timecodetype" selects; without "timecode" children, start 0 at the node's
// own rate. Drop frame only for a "DF" display format at 29.97 or 59.94.
// The result is that of the chosen child's "rate/timebase" read.
int timecodeFromXml(TarnNode* node, FcpTimecode* record, uint8_t* ntsc, char* reelName);
// The same with the timecode source given: 1 "aux1", 2 "aux2", else "source".
int timecodeFromXmlSource(TarnNode* node, FcpTimecode* record, uint8_t* ntsc, char* reelName, int source);
// The same for a node whose own rate, when it has none ("rate/timebase"
// absent), is the one given (30 non-NTSC for the two above).
int timecodeFromXmlAtRate(TarnNode* node, FcpTimecode* record, uint8_t* ntsc, char* reelName, int source,
                          int defaultTimebase, bool defaultNtsc);
// The timecode record of a clip item. Its values count in its own "rate",
// or, when it has none (the Adobe editor writes such items), in the rate of
// the sequence that holds it, whose timebase and NTSC flag are given (a
// timebase of 0 or less counts as 30).
int clipItemTimecodeFromXml(TarnNode* item, FcpTimecode* record, int sequenceTimebase, bool sequenceNtsc);
