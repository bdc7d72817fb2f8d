#pragma once

#include <string>

// The path rewrite that makes a document in a default namespace queryable:
// every element name test of the XPath expression gets the given prefix
// ("a/b" becomes "tarn:a/tarn:b", "//a[b='x']" becomes
// "//tarn:a[tarn:b='x']"). Left as they are: attribute names ("@id",
// "attribute::id"), names that already carry a prefix, "*", node-type tests
// and function calls ("text()", "count(...)"), "." and "..", variables, the
// operator names and, or, div and mod, numbers and quoted literals.
std::string tarnPrefixPath(const std::string& path, const std::string& prefix);
