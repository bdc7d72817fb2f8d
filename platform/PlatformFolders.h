#pragma once

#include <string>

// The folders the program keeps its files in, laid out on XDG paths:
//   temporary items   $TMPDIR (or /tmp)
//   application data  $XDG_DATA_HOME (or ~/.local/share)
//   preferences       $XDG_CONFIG_HOME (or ~/.config)
//   logs              $XDG_STATE_HOME/Tarnwick/Logs (or ~/.local/state/...)
//   desktop           $XDG_DESKTOP_DIR (or ~/Desktop)
// When the environment variable VANTREL_HOME is set, every one of them lies
// below it ("tmp", "data", "config", "state/Tarnwick/Logs", "Desktop"), so
// that a test run never writes outside its own temporary folder.
// Every path returned ends with "/".
enum PlatformFolderKind {
  PlatformFolderTemp = 1,
  PlatformFolderAppSupport = 2,
  PlatformFolderPreferences = 3,
  PlatformFolderLogs = 5,
  PlatformFolderDesktop = 7,
};

// VANTREL_HOME with a trailing "/", or the empty text when it is not set.
std::string platformHomeRoot();

// The folder of the kind. The temporary and logs folders are created when
// missing (with their parents); under VANTREL_HOME the desktop is too.
std::string platformFolderPath(PlatformFolderKind kind);

// The program's read-only resources (string tables, templates, texts):
// $VANTREL_RESOURCES, else the resources folder of the source tree the
// program was built from, else share/vantrel/resources beside the
// executable's folder. Empty when none of them exists.
std::string platformResourceFolder();

// mkdir -p: creates the folder and its missing parents; true when the
// folder exists afterwards.
bool platformMakeFolders(const std::string& path);
