#pragma once

#include <cstdint>

#include "share/RootObject.h"
#include "share/str/CStr.h"

// A URL opened in the user's browser (the product's home page, the user
// guide), with query parameters added to it. Only "http", "https" and
// "file" URLs are opened, and only through the desktop's opener (one
// argument, no shell): a URL is never a command.
class InternetURL : public RootObject {
 public:
  explicit InternetURL(const char* url);
  ~InternetURL() override;

  // True when the opener answered 0; the answer is kept (-50 for a URL of
  // another scheme, which is not opened).
  virtual bool open();
  virtual const char* getURL();
  virtual void setURL(const char* text);
  // Appends "?" (then "&") and name=value, both percent-encoded; false when
  // either is empty.
  virtual bool addParameter(const char* name, const char* value);
  // Appends the value with every byte outside the unreserved characters
  // (letters, digits, "-", ".", "_", "~") percent-encoded; false when empty.
  virtual bool appendValue(const char* value);
  virtual int32_t getLastError();

  // Whether the URL's scheme is one that is opened.
  static bool isOpenable(const char* url);

 private:
  CStr url_;
  char separator_ = '?';
  int32_t lastError_ = 0;
};
