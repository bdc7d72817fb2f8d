/*
 * Looks up fixed texts by id in one static table, where a text loaded from the strings file takes
 * precedence over the compiled-in default. Loading fills the rows in place and destroying empties
 * them again, so lookups also work before the first load and after the last one. The table is
 * shared without a lock: a load or a destroy must not overlap with a lookup or with the use of a
 * pointer it returned.
 */
#include "share/ResourceStrings.h"

#include <string>

#include "platform/PlatformFolders.h"
#include "platform/StringsFile.h"
#include "share/str/CStr.h"

const char* const kResourceStringsFile = "ResourceStrings.strings";

namespace {

// Callers know a row by id, the strings file by resourceId and index; the two numberings are
// independent. Id 0 has list 8001 and index 9, so its text is read from the key "8001.9".
struct ResourceStringRow {
  int resourceId;
  int id;
  short index;
  const char* defaultText;
  CStr loaded;
};

// ResourceStringTable, searched in this order (ids 21 and 23 have no row).
ResourceStringRow g_table[] = {
    {8001, 0, 9, "offline_slide.jpg", {}},
    {8001, 1, 10, "demo_slide.jpg", {}},
    {8001, 2, 11, "error_slide.jpg", {}},
    {8001, 3, 12, "media_slide.jpg", {}},
    {8001, 4, 13, "text_generator_slide.jpg", {}},
    {8001, 5, 14, "psd_layer_slide.jpg", {}},
    {8001, 6, 26, "no_media_descriptor.jpg", {}},
    {8001, 7, 1, "Copying footage", {}},
    {8001, 8, 2, "Opening %s file...", {}},
    {8001, 9, 3, "Translating %s file...", {}},
    {8001, 10, 4, "Converting %s file...", {}},
    {8001, 11, 5, "Copying footage...", {}},
    {8001, 12, 27, "Flattening footage...", {}},
    {8001, 13, 6, "Creating composition...", {}},
    {8001, 14, 7, "Searching for footage...", {}},
    {8001, 15, 8, nullptr, {}},  // the main diagnostic log's name
    {8001, 16, 20, "TWSettings.xml", {}},
    {8001, 17, 21, nullptr, {}},  // the event-log template's file name
    {8001, 18, 22, nullptr, {}},
    {8001, 19, 23, nullptr, {}},
    {8001, 20, 24, "UserGuide.html", {}},
    {8001, 22, 15, nullptr, {}},
    {8001, 24, 17, "https://www.tarnwick.example/vantrel/versions.xml", {}},
    {8001, 25, 18, "https://www.tarnwick.example/vantrel/updates.html", {}},
    {8003, 26, 10, nullptr, {}},
    {8003, 27, 1, nullptr, {}},
    {8003, 28, 2, nullptr, {}},
    {8003, 29, 3, nullptr, {}},
    {8003, 30, 4, nullptr, {}},
    {8003, 31, 5, nullptr, {}},
    {8003, 32, 6, nullptr, {}},
    {8003, 33, 7, nullptr, {}},
    {8003, 34, 8, nullptr, {}},
    {8003, 35, 9, nullptr, {}},
    {8003, 36, 11, nullptr, {}},
    {8003, 37, 12, nullptr, {}},
    {8003, 38, 13, nullptr, {}},
    {8001, 39, 19, "Closing %s file...", {}},
};

}  // namespace

bool loadResourceStrings() {
  StringsFile file;
  std::string folder = platformResourceFolder();
  // The name is appended without a separator, so the folder has to end in one. Without a folder
  // the StringsFile stays empty and no row changes.
  if (!folder.empty()) file.load(folder + kResourceStringsFile);
  for (ResourceStringRow& row : g_table) {
    const std::string* text =
        file.find(std::to_string(row.resourceId) + "." + std::to_string(row.index));
    if (text && !text->empty()) row.loaded = text->c_str();
  }
  return !g_table[0].loaded.isEmpty();
}

const char* getResourceString(int id) {
  for (const ResourceStringRow& row : g_table) {
    if (row.id != id) continue;
    if (!row.loaded.isEmpty()) return row.loaded.getString();
    // A null default becomes the empty text, so callers need no null check: id 15 gives "" until a
    // text is loaded for it.
    return row.defaultText ? row.defaultText : "";
  }
  return "";
}

void destroyResourceStrings() {
  for (ResourceStringRow& row : g_table) row.loaded = "";
}
