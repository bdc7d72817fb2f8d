#pragma once

// The program's fixed table of texts (image names, progress texts, the
// names of the main log, the settings file and the event-log template),
// each with the list and index of its string resource and most with a
// built-in default. loadResourceStrings reads the texts from the
// resources folder's "ResourceStrings.strings" ("<list>.<index>" = "text";).

// Reads the table's texts; a missing or empty text keeps the default.
// True when the first row (id 0) got a text, i.e. the resources were found.
bool loadResourceStrings();
// The text of the id: the loaded text, else the default, else the empty
// text (also for an id without a row). Valid until the table is loaded
// again or destroyed.
const char* getResourceString(int id);
// Forgets the loaded texts (the defaults stay).
void destroyResourceStrings();

// The file name the texts are read from, inside the resources folder.
extern const char* const kResourceStringsFile;
