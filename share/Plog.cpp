/*
 * Opens, writes, rotates and closes log files whose callers hold nothing but a FILE*. openLog
 * settles the name and hands over to openLogFile, which shifts the older copies and has
 * openPlogStream create a PlogStream. That stream registers itself, and plog and closePlog find it
 * again by its handle. plogHexDump builds its rows here and sends them through plog.
 */
#include "share/Plog.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "share/DFile.h"
#include "share/PlogStream.h"
#include "share/Settings.h"

namespace {

// The first character becomes the highest byte: "TEXT" gives 0x54455854. The uint8_t casts keep a
// negative char from spreading its sign into the higher bytes.
constexpr uint32_t fourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Skips the inserted text. ".log" becomes " 1.log", which holds ".log" again, and searching it
    // would never end. For the same reason from must not be empty.
    p += to.size();
  }
  return s;
}

// The name of the n-th older copy: " n.log" in place of ".log"; a name
// without ".log" gets " n" appended, so that no copy has the log's own name.
std::string copyName(const std::string& name, int n) {
  // Number 0 is the live log, which lets the rotation treat it as the youngest copy.
  if (n == 0) return name;
  std::string number = " " + std::to_string(n);
  if (name.find(".log") == std::string::npos) return name + number;
  return replaceAll(name, ".log", number + ".log");
}

}  // namespace

int plog(FILE* stream, const char* format, ...) {
  if (!stream || !format) return 0;
  va_list args;
  va_start(args, format);
  int result = 0;
  if (stream == stderr || stream == stdout) {
    result = std::vfprintf(stream, format, args);
    std::fflush(stream);
  } else if (PlogStream* s = PlogStream::find(stream)) {
    s->vprintf(format, args);
    // Matters for a stream without a mapping, such as one opened to append; for a mapped one it
    // does nothing.
    s->flush();
  }
  va_end(args);
  return result;
}

int openLog(FILE** handle, const char* name, bool plain, bool append, bool rotate) {
  if (handle) {
    // The handle is read first, so it must hold null or an earlier handle. Closing before opening
    // lets the old stream cut its file to the written length before that file is rotated or
    // emptied.
    if (*handle) closePlog(*handle);
    *handle = nullptr;
  }
  if (!name || !*name) return 0;
  std::string n = replaceAll(name, ".out", ".log");
  DFile folder(FolderLogs);
  openLogFile(handle, folder, n.c_str(), plain || getSettingPlainLogEnable(), append, rotate);
  // Tells that an open was tried; a file that could not be opened shows as null in *handle.
  return 1;
}

int openLogFile(FILE** handle, DFile& folderIn, const char* name, bool plain, bool append,
                bool rotate) {
  DFile folder(folderIn);
  if (!folder.contains("Logs")) folder.append("logs");
  std::string n = replaceAll(name ? name : "", ".out", ".log");
  folder.createFolder();
  if (rotate) {
    // Runs from the oldest copy down, so each step frees the name the next one needs: 5 is
    // removed, 4 becomes 5, and at last the live log becomes 1.
    for (int i = 5; i >= 0; --i) {
      DFile older(folder);
      older.append(copyName(n, i).c_str());
      if (i == 5) older.remove();
      else older.rename(copyName(n, i + 1).c_str());
    }
  }
  DFile file(folder);
  file.append(n.c_str());
  FILE* f = openPlogStream(file.posixPath(), append ? "a+" : "w+", !plain);
  if (handle) *handle = f;
  if (f) file.setTypeCreator(fourCC("TEXT"), fourCC("RimQ"));
  return 1;
}

FILE* openPlogStream(const char* path, const char* mode, bool scrambled) {
  PlogStream* s = new PlogStream(path, mode, scrambled);
  FILE* f = s->getFile();
  // The constructor registers the stream even when the open failed; deleting it takes it out
  // again. After a success the handle must be released with closePlog, not fclose, or the registry
  // keeps a stream with a dead FILE*.
  if (!f) delete s;
  return f;
}

void closePlog(FILE* handle) {
  // The destructor unregisters the stream and closes its FILE*; for an unknown handle find returns
  // null and delete does nothing.
  delete PlogStream::find(handle);
}

void plogHexDump(FILE* stream, const char* format, const void* data, int size, bool ascii) {
  if (!stream || !data || size <= 0) return;
  static const char kHex[] = "0123456789abcdef";
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The format only selects the layout and is never used for printing.
  const bool words = format && std::strstr(format, "08x");
  // A row: a tab, eight groups of at most 11 bytes ("0x%08x " or four
  // "0x%02x," and a blank), the ascii part ("  /* ", 32 bytes, " */"), a
  // line feed and a terminator.
  char line[1 + 8 * 21 + 5 + 32 + 3 + 2];
  for (int row = 0; row < size; row += 32) {
    const int n = size - row < 32 ? size - row : 32;
    const unsigned char* at = bytes + row;
    char* out = line;
    *out++ = '\t';
    for (int i = 0; i < n; i += 4) {
      const int g = n - i < 4 ? n - i : 4;
      if (words) {
        *out++ = '0';
        *out++ = 'x';
        for (int b = 0; b < 4; ++b) {
          // A short last word is filled with zeros at its low end: the bytes 01 02 print as
          // "0x01020000 ", while the byte layout prints "0x01,0x02, ".
          const unsigned char c = b < g ? at[i + b] : 0;
          *out++ = kHex[c >> 4];
          *out++ = kHex[c & 15];
        }
        *out++ = ' ';
      } else {
        for (int b = 0; b < g; ++b) {
          *out++ = '0';
          *out++ = 'x';
          *out++ = kHex[at[i + b] >> 4];
          *out++ = kHex[at[i + b] & 15];
          *out++ = ',';
        }
        *out++ = ' ';
      }
    }
    if (ascii) {
      std::memcpy(out, "  /* ", 5);
      out += 5;
      for (int i = 0; i < n; ++i) *out++ = (at[i] >= 32 && at[i] < 127) ? char(at[i]) : '.';
      std::memcpy(out, " */", 3);
      out += 3;
    }
    *out++ = '\n';
    *out = 0;
    // The row goes in as an argument because its ascii part may hold '%'. It has at most 210
    // bytes, well under the length at which scrambled lines are cut.
    plog(stream, "%s", line);
  }
}
