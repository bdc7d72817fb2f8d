#pragma once

#include "model/FcpMediaWriterFactory.h"

// The media writers of this build for new media files: MXF OP-Atom files of
// one video track or one audio channel, Broadcast WAV and AIFC files of one
// channel, and the OMF media container written into the latter (the OMF
// writer's media conversion; a WAV file's sizes are then patched to take the
// container in); the MXF writer's synchronising and inspecting forms.
class FcpWritersMediaFactory : public FcpMediaWriterFactory {
 public:
  FcpBaseExport* newMxfVideo(FcpExportContext* context, DFile* path, FcpFileInfo* copy, int32_t track,
                             FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record) override;
  FcpBaseExport* newMxfAudio(FcpExportContext* context, DFile* path, int32_t format, FcpFileInfo* copy,
                             int32_t channel, FcpBaseExport* composition, FcpBaseFileClip* clip,
                             FcpFileInfo* record) override;
  FcpBaseExport* newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;
  FcpBaseExport* newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags) override;
  void markFailed(FcpBaseExport* mxfWriter) override;
  void convertToOmf(FcpExportContext* context, DFile* path, int32_t kind, FcpFileInfo* copy, int32_t channel,
                    FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record,
                    FcpBaseExport* mediaWriter) override;
  void syncMxf(FcpExportContext* context, DFile* path, FcpBaseExport* composition, FcpBaseFileClip* clip,
               FcpFileInfo* record, int32_t slotId, uint32_t what) override;
  void inspectMxf(FcpExportContext* context, DFile* path, uintptr_t mob, CStr* labels) override;

  // The one factory the export driver puts in force.
  static FcpWritersMediaFactory& instance();
};
