/*
 * Turns a pattern into a compact byte program and runs that program over a text with backtracking.
 * patternFind drives the whole path: globToPattern widens the stars, compilePattern emits elements
 * through an Emitter, and matchHere tries the result at one start position after another. The
 * compiler and the matcher share one layout, a row of elements ended by a zero byte, in which
 * elementSize finds the next element. Failures noted in a MatchContext depend only on element and
 * position, so they stay valid from one start position to the next.
 */
#include "share/PatternMatch.h"

#include <cctype>
#include <cstring>
#include <unordered_set>

namespace {

// Compiled elements.
const unsigned char OpLiteral = 'c';
const unsigned char OpAny = '.';
const unsigned char OpStart = '^';
const unsigned char OpEnd = '$';
const unsigned char OpClass = '[';
const unsigned char OpNotClass = '!';
const unsigned char OpClosure = '*';

// The longest compiled form (the work area holds one more byte, the zero).
const int MaxCompiled = PatternWorkSize - 1;

// Bytes taken by the element at index.
int elementSize(const unsigned char* compiled, int index) {
  switch (compiled[index]) {
    case OpLiteral: return 2;
    case OpClass:
    case OpNotClass: return 2 + compiled[index + 1];
    case OpClosure: return 1 + elementSize(compiled, index + 1);
    default: return 1;
  }
}

// Writes compiled bytes, refusing anything past the work area.
class Emitter {
 public:
  explicit Emitter(unsigned char* out) : m_out(out), m_pos(0) {}
  bool put(unsigned char b) {
    // Stops at 255 bytes so that finish() still has room for the zero.
    if (m_pos >= MaxCompiled) return false;
    m_out[m_pos++] = b;
    return true;
  }
  int pos() const { return m_pos; }
  unsigned char& at(int i) { return m_out[i]; }
  // Makes the element at index a closure: the marker goes before it.
  bool insertClosure(int index) {
    if (m_pos >= MaxCompiled) return false;
    // The ranges overlap, hence memmove. For "ab*" the bytes c a c b with index 2 become c a * c
    // b.
    std::memmove(m_out + index + 1, m_out + index, static_cast<size_t>(m_pos - index));
    m_out[index] = OpClosure;
    ++m_pos;
    return true;
  }
  void finish() { m_out[m_pos] = 0; }

 private:
  unsigned char* m_out;
  int m_pos;
};

bool isAlnum(unsigned char c) { return std::isalnum(c) != 0; }

// The byte an escape at s[i] (a backslash) stands for; advances i past it.
unsigned char escaped(const char* s, int& i, char delimiter) {
  char next = s[i + 1];
  // A backslash before the end or the delimiter stands for itself, and i moves by one only, so the
  // caller's loop still sees the terminator and stops there.
  if (next == '\0' || next == delimiter) {
    ++i;
    return '\\';
  }
  i += 2;
  if (next == 'n') return '\n';
  if (next == 't') return '\t';
  return static_cast<unsigned char>(next);
}

// Memory of (closure element, position) pairs that are known to fail, so
// that nested closures never take exponential time.
struct MatchContext {
  const char* text;
  const unsigned char* compiled;
  std::unordered_set<unsigned long long> failed;
};

bool matchOne(const char* text, int* pos, const unsigned char* compiled, int index) {
  unsigned char op = compiled[index];
  char c = text[*pos];
  // At the end of the text only '$' matches. This also keeps a closure's run from going past the
  // terminating zero.
  if (c == '\0') return op == OpEnd;
  switch (op) {
    case OpLiteral:
      if (static_cast<unsigned char>(c) != compiled[index + 1]) return false;
      break;
    case OpAny:
      if (c == '\n') return false;
      break;
    case OpClass:
    case OpNotClass: {
      bool member = std::memchr(compiled + index + 2, c, compiled[index + 1]) != nullptr;
      // A negated class refuses a line feed just as '.' does, even when it isn't listed. An empty
      // "[]" therefore matches nothing, and "[^]" matches what '.' matches.
      if (op == OpClass ? !member : (member || c == '\n')) return false;
      break;
    }
    case OpStart:
      return *pos == 0;
    case OpEnd:
      // Returns without advancing, so the line feed stays out of the match: "b$" in "ab\ncd" gives
      // start 1 and end 2.
      return c == '\n';
    default:
      return false;
  }
  ++*pos;
  return true;
}

int matchHere(MatchContext& ctx, int pos, int index) {
  const unsigned char* compiled = ctx.compiled;
  // Plain elements are handled in this loop; only a closure recurses, once for each run length it
  // tries.
  while (compiled[index] != 0) {
    if (compiled[index] != OpClosure) {
      if (!matchOne(ctx.text, &pos, compiled, index)) return -1;
      index += elementSize(compiled, index);
      continue;
    }
    // The index is below 256 and the position takes the low 32 bits, so two different pairs never
    // share a key.
    unsigned long long key = (static_cast<unsigned long long>(index) << 40) | static_cast<unsigned>(pos);
    if (ctx.failed.count(key)) return -1;
    int element = index + 1;
    int rest = index + elementSize(compiled, index);
    // Greedy: the longest run first, then shorter ones down to none. Every
    // element under a closure consumes one byte, so run k ends at pos + k.
    int run = 0;
    // The test on p ends the run when an element matches without consuming a byte, which would
    // otherwise loop forever.
    for (int p = pos; matchOne(ctx.text, &p, compiled, element) && p > pos + run;) ++run;
    // For "a.*b" on "xaQb" from position 1, the run after 'a' is 2 bytes; k = 2 leaves no 'b', k =
    // 1 finds it and the end is 4.
    for (int k = run; k >= 0; --k) {
      int end = matchHere(ctx, pos + k, rest);
      if (end >= 0) return end;
    }
    // Noted only after every run length has failed; a success goes straight back up and needs no
    // memory.
    ctx.failed.insert(key);
    return -1;
  }
  return pos;
}

}  // namespace

int globToPattern(const char* pattern, char* expanded) {
  if (!expanded) return 0;
  expanded[0] = '\0';
  if (!pattern) return 0;
  bool glob = std::strchr(pattern, '*') != nullptr;
  int n = 0;
  for (const char* p = pattern; *p; ++p) {
    // A star here is a wildcard, not a repeat of what stands before it: "ab*" becomes "ab.*", and
    // "a**" becomes "a.*.*", which still compiles.
    int need = (glob && *p == '*') ? 2 : 1;
    if (n + need > MaxCompiled) {
      expanded[0] = '\0';
      return 0;
    }
    if (need == 2) expanded[n++] = '.';
    expanded[n++] = *p;
  }
  expanded[n] = '\0';
  return 1;
}

int compilePattern(const char* source, int start, char delimiter, unsigned char* compiled) {
  if (!compiled) return 0;
  compiled[0] = 0;
  // start may equal the length; the compiled form is then empty and matches zero bytes at any
  // position.
  if (!source || start < 0 || start > static_cast<int>(std::strlen(source))) return 0;
  Emitter out(compiled);
  int last = -1;  // start of the previous element
  auto atEnd = [&](int i) { return source[i] == '\0' || source[i] == delimiter; };
  for (int i = start; !atEnd(i);) {
    char c = source[i];
    int here = out.pos();
    if (c == '.') {
      if (!out.put(OpAny)) return 0;
      ++i;
    } else if (c == '^' && i == start) {
      if (!out.put(OpStart)) return 0;
      ++i;
    } else if (c == '$' && atEnd(i + 1)) {
      if (!out.put(OpEnd)) return 0;
      ++i;
    } else if (c == '[') {
      ++i;
      bool negated = source[i] == '^';
      if (negated) ++i;
      // The count is written as 0 and filled in once the closing bracket is reached.
      if (!out.put(negated ? OpNotClass : OpClass) || !out.put(0)) return 0;
      int countAt = out.pos() - 1;
      int members = 0;
      int prevPlain = -1;  // the previous member when it was a plain byte
      for (;;) {
        if (atEnd(i)) return 0;  // no closing bracket
        char m = source[i];
        if (m == ']') {
          ++i;
          break;
        }
        if (m == '\\') {
          // An escaped member never opens a range: "[\a-f]" holds 'a', '-' and 'f'.
          if (!out.put(escaped(source, i, delimiter))) return 0;
          ++members;
          prevPlain = -1;
        } else if (m == '-' && prevPlain >= 0 && !atEnd(i + 1) && source[i + 1] != ']' &&
                   isAlnum(static_cast<unsigned char>(source[i + 1])) &&
                   prevPlain <= static_cast<unsigned char>(source[i + 1])) {
          // A range: the bytes after the first member up to the second.
          int last2 = static_cast<unsigned char>(source[i + 1]);
          // The first member is already stored, so "a-f" adds the five bytes b to f. Clearing
          // prevPlain afterwards makes the second dash of "a-c-e" an ordinary member.
          for (int b = prevPlain + 1; b <= last2; ++b) {
            if (!out.put(static_cast<unsigned char>(b))) return 0;
            ++members;
          }
          i += 2;
          prevPlain = -1;
        } else {
          if (!out.put(static_cast<unsigned char>(m))) return 0;
          ++members;
          prevPlain = isAlnum(static_cast<unsigned char>(m)) ? static_cast<unsigned char>(m) : -1;
          ++i;
        }
        if (members > MaxCompiled) return 0;
      }
      // After the two header bytes at most 253 members fit the work area, so the count fits its
      // byte.
      out.at(countAt) = static_cast<unsigned char>(members);
    } else if (c == '*' && i != start) {
      if (last < 0) return 0;
      unsigned char prev = out.at(last);
      // Refuses "a**" and "^*": a closure needs an element that consumes a byte. A star at the
      // very start doesn't come here and is a literal.
      if (prev == OpClosure || prev == OpStart || prev == OpEnd) return 0;
      if (!out.insertClosure(last)) return 0;
      ++i;
      continue;  // the closure is still the previous element
    } else {
      unsigned char b;
      if (c == '\\') {
        b = escaped(source, i, delimiter);
      } else {
        b = static_cast<unsigned char>(c);
        ++i;
      }
      if (!out.put(OpLiteral) || !out.put(b)) return 0;
    }
    last = here;
  }
  // The zero is written on success only. A failure midway leaves an unterminated form, so callers
  // must check the result before matching.
  out.finish();
  return 1;
}

// Neither *pos nor index is checked against its end: *pos must lie within the text and index at
// the start of an element.
bool patternMatchOne(const char* text, int* pos, const unsigned char* compiled, int index) {
  if (!text || !pos || !compiled || *pos < 0) return false;
  return matchOne(text, pos, compiled, index);
}

// Tries this one position and doesn't search onward; the memory of failures lasts for one call.
int patternMatchHere(const char* text, int pos, const unsigned char* compiled, int index) {
  if (!text || !compiled || pos < 0 || index < 0) return -1;
  MatchContext ctx{text, compiled, {}};
  return matchHere(ctx, pos, index);
}

int patternFind(const char* text, const char* pattern, int* end) {
  if (end) *end = -1;
  if (!text || !pattern) return -1;
  char expanded[PatternWorkSize];
  unsigned char compiled[PatternWorkSize];
  if (!globToPattern(pattern, expanded)) return -1;
  // A literal takes two bytes, so 127 plain characters compile (254 bytes) and 128 do not.
  if (!compilePattern(expanded, 0, '\0', compiled)) return -1;
  MatchContext ctx{text, compiled, {}};
  for (int pos = 0; text[pos] != '\0'; ++pos) {
    int e = matchHere(ctx, pos, 0);
    if (e >= 0) {
      if (end) *end = e;
      return pos;
    }
  }
  return -1;
}
