#pragma once

#include <cstdint>
#include <string>

// The export driver: the host callbacks run it with a mode. Mode 2 runs one
// export (selection, save dialog, options, the sequence's xmeml, the model,
// event log and media folder, the writer of the chosen format, the closing
// log line, the alert and the flush of the export context) and returns 0
// whatever the outcome; modes 1 (set-up) and 3 (finish) do nothing and
// return 0; any other mode returns 5.
int32_t runFcpExport(int32_t mode);

// Whether an export frees its document and the objects of the AAF file it
// wrote when it ends (the default). A program that ends right after its
// export (the command line) turns it off: the end of the process gives that
// memory back at once, where freeing a large edit's tree node by node takes
// about as long as reading it. What is not freed stays reachable until
// then. (The edit model always goes: its release gives back what its nodes
// hold of the export context.)
void setExportFreesItsTree(bool frees);

// The name the save dialog proposes for an element name: cut to 27 bytes
// (at a whole character), trailing white space, then trailing dots, then
// leading white space removed, "sequence" when nothing is left; then ".aaf"
// for the AAF format (0) and ".omf" for any other.
std::string proposedOutputName(const char* elementName, int fileFormat);

// The xmeml version asked of the host: the setting's version, or 1 for a
// host whose major version (the leading number of its version text) is 4
// or less.
int xmemlVersionForHost(const char* hostVersion, int settingVersion);
