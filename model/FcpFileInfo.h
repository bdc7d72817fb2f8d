#pragma once

#include <cstdint>

#include "model/FcpPlugin.h"

// The record of one media file (or of one stretch of it) that clips of the
// edit share. This is the part of the record that the export context needs
// (its name, flag word and number of users); the media-file records of the
// edit model fill in the rest.
//
// Records live in FcpExportContext::fileInfos, which owns them.
class FcpFileInfo : public FcpPlugin {
 public:
  FcpFileInfo(TarnNode* node, FcpPlugin* parent);
  FcpFileInfo(const char* name, FcpPlugin* parent);
  ~FcpFileInfo() override;

  // Number of clips using the record; 1 at creation.
  int32_t refCount = 1;
};

// Resets the record counters at the start of an export.
void resetFileInfoCounters();
