/*
 * Builds a URL text piece by piece and hands it to the desktop's opener once its scheme has passed
 * a check. Parameter names and values go through one percent-encoder before they are appended,
 * while the base URL is taken as given; the outcome of the last open is kept for the caller.
 */
#include "plugin/InternetURL.h"

#include <cctype>
#include <string>

#include "platform/DocumentOpener.h"

namespace {

std::string percentEncoded(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned so that those from 0x80 up index the hex table properly: 0xE9 gives
  // "%E9", from 14 and 9.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (std::isalnum(c) && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

InternetURL::InternetURL(const char* url) : url_(url ? url : "") {}

InternetURL::~InternetURL() = default;

bool InternetURL::isOpenable(const char* url) {
  if (!url) return false;
  std::string scheme;
  for (const char* p = url; *p && *p != ':'; ++p) scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  // The loop stops at a colon or at the end, so this index reaches the terminator at most; text
  // without a colon is refused.
  if (url[scheme.size()] != ':') return false;
  return scheme == "http" || scheme == "https" || scheme == "file";
}

bool InternetURL::open() {
  if (!isOpenable(url_.getString())) {
    lastError_ = -50;
    return false;
  }
  lastError_ = platformOpenDocument(url_.getString());
  return lastError_ == 0;
}

const char* InternetURL::getURL() { return url_.getString(); }

void InternetURL::setURL(const char* text) { url_ = text ? text : ""; }

bool InternetURL::addParameter(const char* name, const char* value) {
  if (!name || !*name || !value || !*value) return false;
  std::string part(1, separator_);
  part += percentEncoded(name) + "=";
  url_ += part.c_str();
  appendValue(value);
  separator_ = '&';
  return true;
}

bool InternetURL::appendValue(const char* value) {
  if (!value || !*value) return false;
  url_ += percentEncoded(value).c_str();
  return true;
}

int32_t InternetURL::getLastError() { return lastError_; }
