/*
 * Rewrites an XPath expression in one pass from left to right, copying each token to the output
 * and putting the prefix before the names that test for an element. What a name means depends on
 * its neighbours, so the scan looks ahead past blanks for "::" and "(" and keeps two flags about
 * what it has just read. The syntax is not checked: malformed text is copied through in the same
 * way, without an error.
 */
#include "share/TarnXPathPrefix.h"

namespace {

// Every byte from 0x80 up counts as a letter, so a UTF-8 name is read whole without being decoded.
bool nameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool nameChar(unsigned char c) {
  return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

}  // namespace

std::string tarnPrefixPath(const std::string& path, const std::string& prefix) {
  std::string out;
  out.reserve(path.size() + 16);
  // Whether the last token ends an operand: a name after it is an operator
  // (and, or, div, mod) and a "*" is the multiplication.
  bool afterOperand = false;
  // The axis of the step being read: attribute and namespace names keep
  // their form.
  bool attributeAxis = false;
  size_t i = 0;
  const size_t n = path.size();
  while (i < n) {
    unsigned char c = path[i];
    if (c == '"' || c == '\'') {
      size_t end = path.find(char(c), i + 1);
      // A literal that is never closed runs to the end of the path.
      end = end == std::string::npos ? n : end + 1;
      out.append(path, i, end - i);
      i = end;
      afterOperand = true;
      continue;
    }
    if (isBlank(char(c))) {
      out += char(c);
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      while (i < n && ((path[i] >= '0' && path[i] <= '9') || path[i] == '.')) out += path[i++];
      afterOperand = true;
      continue;
    }
    if (c == '$') {
      out += path[i++];
      while (i < n && (nameChar(path[i]) || path[i] == ':')) out += path[i++];
      afterOperand = true;
      continue;
    }
    if (nameStart(c)) {
      size_t start = i;
      while (i < n && nameChar(path[i])) ++i;
      std::string name = path.substr(start, i - start);
      size_t after = skipBlanks(path, i);
      // The same words can name elements: "and/b" has no operand before it and becomes
      // "tarn:and/tarn:b", while "a and b" becomes "tarn:a and tarn:b".
      if (afterOperand && (name == "and" || name == "or" || name == "div" || name == "mod")) {
        out += name;
        afterOperand = false;
        continue;
      }
      if (path.compare(after, 2, "::") == 0) {
        // An axis name.
        out += name;
        out.append(path, i, after + 2 - i);
        i = after + 2;
        attributeAxis = name == "attribute" || name == "namespace";
        afterOperand = false;
        continue;
      }
      if (i < n && path[i] == ':' && i + 1 < n && (nameStart(path[i + 1]) || path[i + 1] == '*')) {
        // A prefixed name: copy it whole.
        out += name;
        out += path[i++];
        while (i < n && (nameChar(path[i]) || path[i] == '*')) out += path[i++];
        attributeAxis = false;
        afterOperand = true;
        continue;
      }
      if (after < n && path[after] == '(') {
        // A node-type test or a function call.
        out += name;
        afterOperand = false;
        continue;
      }
      bool attribute = attributeAxis || (!out.empty() && out.back() == '@');
      if (!attribute) out += prefix + ":";
      out += name;
      attributeAxis = false;
      afterOperand = true;
      continue;
    }
    // Punctuation and operators.
    out += char(c);
    ++i;
    switch (c) {
      case '.':
        if (i < n && path[i] == '.') out += path[i++];
        afterOperand = true;
        break;
      case '*':
        // In "* * *" the first star is a wildcard and sets the flag, the second multiplies and
        // clears it, and the third is a wildcard again.
        afterOperand = !afterOperand;
        break;
      case ')':
      case ']':
        afterOperand = true;
        break;
      case '@':
        afterOperand = false;
        break;
      default:
        afterOperand = false;
        break;
    }
    // An axis holds for one node test, so the "*" of "attribute::*" ends it just as a name would.
    attributeAxis = false;
  }
  return out;
}
