#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "share/FileRefs.h"
#include "share/str/CStr.h"

template <class T>
class TList;

// The six forms a path is written in.
enum PathKind : int {
  PathKindBackslash = 1,    // volume name, ":", then "\"-separated components
  PathKindSlash = 2,        // volume name, ":", then "/"-separated components
  PathKindUrl = 3,          // file URL ("file:///...", percent-encoded)
  PathKindPosix = 4,        // absolute POSIX path (other volumes under /Volumes)
  PathKindUrlNoScheme = 5,  // a file URL without "file:"
  PathKindHfs = 6,          // HFS path: volume first, ":"-separated
};

// The folders the program finds by name (see platform/PlatformFolders.h).
// Any value other than 1 to 6 means the desktop.
enum SpecialFolder : int {
  FolderTemp = 1,             // temporary items (created when missing)
  FolderSupportingFiles = 2,  // application data + "Tarnwick/Supporting Files"
  FolderPreferences = 3,
  FolderResources = 4,        // the program's resources, else FolderSupportingFiles
  FolderLogs = 5,             // the maker's logs folder ("Tarnwick/Logs")
  FolderOfPath = 6,           // constructors only: the folder of a given path
  FolderDesktop = 7,
};

// Flags of DFile::makeFSRef, DFile::getFSSpec and DFile::makeQTDataRef.
enum FSRefFlags : int {
  FSRefDeleteExisting = 1,  // delete an object of that name
  FSRefCreate = 2,          // create the file
  FSRefExisting = 4,        // the path names an existing object
};

// A file or folder named by a path text in one of the six path kinds,
// converted on demand to the kind an interface needs (POSIX for stdio and
// stat), with the file operations, extensions and special folders the
// program needs. Results of file operations are Mac result codes
// (platform/MacErrors.h): 0 success, -43 not found, -47 busy or a folder
// that is not empty, -48 the name exists, -50 bad parameter.
//
// The text accessors return the work text, which the next text call
// replaces; the stored path and kind change only through set, the
// extension and component edits, makeTempName and rename.
class DFile {
 public:
  DFile();
  DFile(const char* path, int kind);
  DFile(const CStr& path, int kind);
  explicit DFile(const FSRef& ref);
  explicit DFile(SpecialFolder folder);
  DFile(SpecialFolder folder, const char* subPath, int kind);
  DFile(SpecialFolder folder, const char* subPath, const char* name, int kind);
  // A copy names the same path; it does not share the original's open
  // stream (each object closes only what it opened itself).
  DFile(const DFile& other);
  DFile& operator=(const DFile& other);
  virtual ~DFile();

  // The path and kind: kind 2 turns every "\" into "/", kind 1 every "/"
  // into "\", kind 4 puts "/" in front unless the path is empty or starts
  // with "." or "/".
  void set(const char* path, int kind);
  void setFolder(SpecialFolder folder);
  int getKind() const { return m_kind; }
  const CStr& getPath() const { return m_path; }
  bool isEmpty() const { return m_path.isEmpty(); }

  // Texts (each returns the work text).
  const char* convert(int kind, bool reset = true);
  const char* posixPath() { return convert(PathKindPosix, true); }
  const char* hfsPath() { return convert(PathKindHfs, true); }
  const char* unescapedPath();
  const char* parentPath(int kind);
  const char* leafName(const char* extension = nullptr);
  const char* volumeName();

  // Extensions and components.
  bool hasExtension(const char* extension) const;
  bool hasAnyExtension(TList<CStr>* extensions) const;
  bool hasExtensionIn(const char* barSeparated) const;
  bool addExtension(const char* extension);
  bool stripExtension(const char* extension);
  bool replaceExtension(const char* extension);
  static int findKnownExtension(const char* text);
  void append(const char* component);
  void append(const CStr& component) { append(component.getString()); }
  void appendComponent(const CStr& component, bool slashToColon);
  int makeTempName(const char* nameTemplate);
  bool contains(const char* text) const { return text && m_path.contains(text); }

  // File operations.
  bool exists();
  bool isFolder();
  int64_t fileSize();
  time_t modTime();
  bool isWritable();
  FILE* open(const char* mode);
  int close(FILE* stream = nullptr);
  FILE* getFile() const { return m_file; }
  int makeFSRef(FSRef* ref, bool* isFolder, int flags);
  int remove();
  int getFSSpec(FSSpec* spec, int flags);
  int makeQTDataRef(CStr* dataRef, uint32_t* dataRefType, int flags);
  int rename(const char* newName);
  int createFolder();
  // The Finder information of the file: false when it was not written,
  // also when the file system keeps no extended attributes (the caller
  // says so in its log).
  bool setTypeCreator(uint32_t type, uint32_t creator);
  bool setLabel(int colour);

  // WAV headers (DFileWave.cpp). isWave: "RIFF" with "WAVE" in the first
  // bytes, or no "RIFF" at all; -50 without the extension ".wav", -43 when
  // the file cannot be opened, else 0. readWaveInfo: the rate, bits and
  // frames of the "fmt " and "data" chunks (44100, 16 and 0 until found;
  // frames stay 0 without a "data" chunk, for compressed formats, and when
  // the channels or bits are 0); -50 without ".wav" or when the file cannot
  // be opened or its first 12 bytes read, else 0 (also for a header that is
  // not RIFF, which is logged). Every output is set in every case.
  static int isWave(DFile* file, bool* isWave, bool* notRiff);
  static int readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log);

 private:
  char separator() const;
  const char* workText(const CStr& text);

  int m_kind;
  CStr m_path;
  CStr m_converted;
  FILE* m_file;
};

// Opens documents with the desktop's application for them (the Finder's
// open-documents request): -50 without documents, else the first error.
int finderOpenDocuments(int count, const FSSpec* specs);
// Opens one document named by its HFS path.
int finderOpenFile(const char* hfsPath);

// The boot volume's name that HFS paths use for "/" (the setting
// "bootvolumename", "Macintosh HD" by default).
const char* bootVolumeName();
