#pragma once

#include <string>

// The bundle's localised texts, in place of a Mac bundle's "<table>.strings"
// files: <resources>/<language>.lproj/<table>.strings, where the language
// is the first two letters of LC_ALL, LC_MESSAGES or LANG when such a folder
// exists, else "en". Each table is read once, on first use.

// The text of the key in the table, or null when there is none. The
// pointer stays valid until platformResetBundleStrings.
const std::string* platformLocalizedString(const std::string& table, const std::string& key);

// Forgets the tables read so far (they are read again on next use).
void platformResetBundleStrings();

// The path of a table file for the current language (empty when the
// resources folder is missing).
std::string platformLocalizedTablePath(const std::string& table);
