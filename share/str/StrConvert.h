#pragma once

#include <string>

// The conversion behind CStr::convert: runs the kind over the string's
// buffer (its length, and its capacity for the unit kinds, whose units end
// at the first zero unit) into out. False when the kind changes nothing.
bool strConvert(int kind, const char* charset, const char* buf, int length, int capacity, std::string& out);

// True when the platform converts UTF-8 to the named character set (the
// converters CStr::convert keeps for the name): a name it does not know
// leaves the 8-bit kinds with their own character sets.
bool charsetOpens(const char* charset);
