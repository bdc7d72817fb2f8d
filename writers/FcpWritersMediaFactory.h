#pragma once

#include "model/FcpMediaWriterFactory.h"

// The media writers of this build for new media files: Broadcast WAV and
// AIFC files of one channel, and the OMF media container written into them
// (the OMF writer's media conversion; a WAV file's sizes are then patched
// to take the container in). The MXF writers are not built yet: those
// requests are answered as the model's own factory answers them (logged;
// null, nothing written).
class FcpWritersMediaFactory : public FcpMediaWriterFactory {
 public:
  FcpBaseExport* newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;
  FcpBaseExport* newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;
  void convertToOmf(FcpExportContext* context, DFile* path, int32_t kind, FcpFileInfo* copy, int32_t channel,
                    FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record,
                    FcpBaseExport* mediaWriter) override;

  // The one factory the export driver puts in force.
  static FcpWritersMediaFactory& instance();
};
