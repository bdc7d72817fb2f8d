#pragma once

// A small regular-expression engine with a glob front end, for the pattern
// constructor of CStr. Elements: a literal byte, '.' (any byte but line
// feed), '^' (start), '$' (end or before a line feed), "[...]" and "[^...]"
// classes with a-z ranges, and a closure '*' after an element (greedy, with
// backtracking). Every malformed or overlong pattern fails cleanly.

// The 255-byte work areas of the expanded glob and of the compiled pattern,
// each with its terminating zero.
const int PatternWorkSize = 256;

// The start of the first match of pattern in text, its end (exclusive) in
// *end; -1 when the pattern does not compile or nothing matches. No match
// starts at the end of the text, so an empty text never matches.
int patternFind(const char* text, const char* pattern, int* end);

// When the pattern contains '*', every '*' becomes ".*"; otherwise it is
// copied. 1 on success, 0 (expanded empty) when the result would pass 255
// bytes. expanded holds PatternWorkSize bytes.
int globToPattern(const char* pattern, char* expanded);

// Compiles source from start up to the delimiter byte (0: the end of the
// text) into compiled (PatternWorkSize bytes, zero-terminated). 1 on success,
// 0 on a syntax error or a compiled form longer than 255 bytes.
int compilePattern(const char* source, int start, char delimiter, unsigned char* compiled);

// The end of a match of the elements from element index at position pos of
// text, or -1.
int patternMatchHere(const char* text, int pos, const unsigned char* compiled, int index);

// Whether the element at index matches at *pos; advances *pos past a
// consumed byte.
bool patternMatchOne(const char* text, int* pos, const unsigned char* compiled, int index);
