#pragma once

#include <cstdint>

class CStr;
class DFile;
class FcpBaseExport;
class FcpBaseFileClip;
class FcpExportContext;
class FcpFileInfo;

// Makes the media writers of their own that the media-file records use for
// new media files (MXF OP-Atom, Broadcast WAV, AIFC), the OMF media
// container written into a finished WAV or AIFC file, and the MXF writer's
// synchronising and inspecting forms for media found on a media server.
// A media writer is an FcpBaseExport: its constructor opens the file, the
// media job writes into it, and deleting it finishes the file. The writers
// layer installs the real factory; tests install fakes.
class FcpMediaWriterFactory {
 public:
  virtual ~FcpMediaWriterFactory();

  // One video track of a new MXF file (copy: the record's copy for this
  // file; record: the composition's record). Null when none can be made.
  virtual FcpBaseExport* newMxfVideo(FcpExportContext* context, DFile* path, FcpFileInfo* copy, int32_t track,
                                     FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record);
  // One audio channel of a new MXF file (format 3, PCM).
  virtual FcpBaseExport* newMxfAudio(FcpExportContext* context, DFile* path, int32_t format, FcpFileInfo* copy,
                                     int32_t channel, FcpBaseExport* composition, FcpBaseFileClip* clip,
                                     FcpFileInfo* record);
  // A new Broadcast WAV or AIFC file of one channel; flags: the writer's
  // option word.
  virtual FcpBaseExport* newWave(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags);
  virtual FcpBaseExport* newAifc(FcpExportContext* context, DFile* path, FcpFileInfo* copy, uint32_t flags);
  // A video MXF writer whose job failed: it finishes the file as failed.
  virtual void markFailed(FcpBaseExport* mxfWriter);
  // Writes the OMF 1.x media container into the finished file of a media
  // writer (kind 1 WAVE, 2 AIFC); a WAVE writer then patches the file after
  // the container.
  virtual void convertToOmf(FcpExportContext* context, DFile* path, int32_t kind, FcpFileInfo* copy,
                            int32_t channel, FcpBaseExport* composition, FcpBaseFileClip* clip,
                            FcpFileInfo* record, FcpBaseExport* mediaWriter);
  // Re-links the composition to an existing MXF file: what is a bit set
  // (1 identities, 2 picture descriptor, 8 master-mob name, 0x40 tape-mob
  // name).
  virtual void syncMxf(FcpExportContext* context, DFile* path, FcpBaseExport* composition, FcpBaseFileClip* clip,
                       FcpFileInfo* record, int32_t slotId, uint32_t what);
  // Appends to labels the tracks ("V11", "A21" ...) that the MXF file has
  // and the mob lacks.
  virtual void inspectMxf(FcpExportContext* context, DFile* path, uintptr_t mob, CStr* labels);

  // The factory in use: the installed one, else the build's own, else one
  // that has no media writers (every new* answers null; synchronising
  // reports warning 328).
  static FcpMediaWriterFactory& installed();
  // Installs a factory (null: back to the build's own); returns the
  // previous one. The factory is not owned.
  static FcpMediaWriterFactory* install(FcpMediaWriterFactory* factory);
  // The build's own factory (the export driver gives the writers layer's),
  // in force while none is installed, so that a test's fake stays in force
  // through a whole export. Null: none. The factory is not owned.
  static void setOwn(FcpMediaWriterFactory* factory);
};
