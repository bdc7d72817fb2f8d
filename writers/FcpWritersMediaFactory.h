#pragma once

#include "model/FcpMediaWriterFactory.h"

// The media writers of this build for new media files: Broadcast WAV and
// AIFC files of one channel. The MXF writers and the OMF media container
// are not built yet: those requests are answered as the model's own
// factory answers them (logged; null, nothing written).
class FcpWritersMediaFactory : public FcpMediaWriterFactory {
 public:
  FcpBaseExport* newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;
  FcpBaseExport* newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;

  // The one factory the export driver puts in force.
  static FcpWritersMediaFactory& instance();
};
