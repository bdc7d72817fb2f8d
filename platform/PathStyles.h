#pragma once

#include <string>

// Conversions between POSIX paths, the Mac's HFS paths and file URLs, in
// place of the Mac's URL path styles. An HFS path names the volume first:
// the boot volume (a name such as "Macintosh HD") stands for "/", and any
// other volume V for "/Volumes/V". Inside a component a "/" of an HFS name
// is a ":" of the POSIX name and the other way round.

// The boot volume's name used when no other is given.
extern const char* const kDefaultBootVolumeName;

// POSIX to HFS: "/Users/x/a.mov" -> "<boot>:Users:x:a.mov",
// "/Volumes/Media/a" -> "Media:a", "/" -> "<boot>:". A relative path is
// taken relative to the working folder; "." and ".." components are
// resolved by name. A trailing "/" gives a trailing ":".
std::string posixToHfsPath(const std::string& posix, const std::string& bootVolume);

// HFS to POSIX: the inverse of posixToHfsPath. Empty components ("::") are
// dropped; a path that starts with ":" or holds no ":" is relative and
// gives a relative POSIX path. The volume name is compared without regard
// to ASCII case; "<boot>:Volumes:V:..." is the same as "V:...".
std::string hfsToPosixPath(const std::string& hfs, const std::string& bootVolume);

// "file://" and the percent-encoded path ("file:///a%20b/c"). A relative
// path is taken relative to the working folder.
std::string posixToFileUrl(const std::string& posix);

// The POSIX path of a file URL: "file:///p", "file://localhost/p" and
// "file:/p" are accepted (scheme and host without regard to case). False,
// with the path left empty, for any other scheme, another host, a URL
// whose path does not start with "/", control bytes or an encoded NUL.
bool fileUrlToPosix(const std::string& url, std::string& posix);

// Percent-encoding of a path for a URL: bytes other than letters, digits
// and -._~!$&'()*+,=:@/ are written as %XX (upper-case hex).
std::string percentEncodePath(const std::string& path);

// "%XX" (either case) becomes its byte; anything else is copied.
std::string percentDecode(const std::string& text);

// The absolute, lexically normalised form of a POSIX path (no "." or ".."
// components, no repeated "/"); a trailing "/" is kept.
std::string absolutePosixPath(const std::string& posix);
