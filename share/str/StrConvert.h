#pragma once

#include <string>

// The conversion behind CStr::convert: runs the kind over the string's
// buffer (its length, and its capacity for the unit kinds, whose units end
// at the first zero unit) into out. False when the kind changes nothing.
bool strConvert(int kind, const char* charset, const char* buf, int length, int capacity, std::string& out);
