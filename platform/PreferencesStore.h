#pragma once

#include <map>
#include <string>

// The preferences of one host application, in place of the Mac's
// application preferences: text values under text keys, kept in an XML
// property list "<applicationId>.plist" in the preferences folder
// (PlatformFolderPreferences: $XDG_CONFIG_HOME, or "config/" below
// VANTREL_HOME). The file is Apple's plist form, a <dict> of <key> and
// <string> pairs, so that plist tools read it.
//
// Values are read from the file on first use. Changes are kept apart until
// synchronize(), which reads the file again, lays the changes over what it
// holds (so that keys another process wrote meanwhile survive) and writes it
// atomically: a temporary file in the same folder, then a rename.
class PreferencesStore {
 public:
  // The store of the application in the preferences folder.
  explicit PreferencesStore(const std::string& applicationId);
  // A store on an explicit file path (for tools and tests).
  static PreferencesStore* onFile(const std::string& path);
  virtual ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  // The value of the key; false when there is none.
  bool copyValue(const std::string& key, std::string* value);
  bool hasValue(const std::string& key);
  // Sets or replaces the key's value (kept until synchronize()).
  void setValue(const std::string& key, const std::string& value);
  // Deletes the key (kept until synchronize()).
  void removeValue(const std::string& key);
  // Writes the pending changes; true when there were none or the file was
  // written. On failure the changes stay pending.
  bool synchronize();
  // Forgets what was read so that the next query reads the file again
  // (pending changes are kept).
  void invalidate();
  // Drops the pending changes: the values are the file's again.
  void discardChanges();

  // How this process uses its stores, for a host that stores options only
  // when an export succeeded, or runs one export with the defaults:
  // while changes are held, synchronize() writes nothing and keeps them
  // pending (answering true); while files are ignored, no store reads its
  // file (every value is a default unless this process set it).
  static void holdChanges(bool hold);
  static bool changesHeld();
  static void ignoreFiles(bool ignore);

  const std::string& path() const { return path_; }

  // The store of the running host application: one per process, on the
  // application set by setCurrentApplication ("vantrel" by default). The
  // folder is resolved when the store is first used after a change of the
  // application or of VANTREL_HOME.
  static PreferencesStore& current();
  static void setCurrentApplication(const std::string& applicationId);
  static const std::string& currentApplication();

  // Characters that an XML 1.0 document cannot hold (control characters
  // other than tab, line feed and carriage return, and bytes that are not
  // UTF-8) are dropped from keys and values when they are written.
  static std::string storableText(const std::string& text);

 private:
  struct PathTag {};
  PreferencesStore(const std::string& path, PathTag);
  void loadIfNeeded();
  static bool readFile(const std::string& path, std::map<std::string, std::string>* out);
  static bool writeFile(const std::string& path, const std::map<std::string, std::string>& values);

  std::string path_;
  bool loaded_ = false;
  std::map<std::string, std::string> values_;
  // A pending change: the new value, or nothing (erase) when the flag is off.
  struct Change {
    bool set;
    std::string value;
  };
  std::map<std::string, Change> pending_;
};
