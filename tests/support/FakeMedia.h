#pragma once

// Fakes of the media seams of the record phases, for tests. Each logs what
// it is asked into the log of a recording writer (the sink), one line per
// call, so that a test's golden shows the media work in the order the
// walk does it:
// - FakeMediaRunner: one "job ..." line per media job with its fields;
// - FakeMediaWriterFactory: "new MXF|PCM|WAVE|AIFC 'leaf' ..." per media
//   file, the writers' SyncMedia, failure mark and end, the OMF container
//   and the media-server synchronisation and inspection;
// - FakeSoundProbe: answers as a WAV or AIFF file of a given frame count.
// Installing one (install()) puts it in force until it is destroyed.

#include <cstdint>
#include <string>

#include "model/FcpBaseExport.h"
#include "model/FcpMediaJobRunner.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpSoundFileProbe.h"

class RecordingExport;

class FakeMediaRunner : public FcpMediaJobRunner {
 public:
  FakeMediaRunner();
  ~FakeMediaRunner() override;
  void setSink(RecordingExport* sink) { sink_ = sink; }

  int32_t runOpChainByFrames(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;
  int32_t runOpChainBySamples(FcpBaseExport* writer, int32_t track, OpJob* job, FILE* log) override;

  int jobs = 0;
  // What video jobs answer (a failing job marks an MXF writer failed).
  int32_t videoResult = 0;

 private:
  std::string line(const char* kind, FcpBaseExport* writer, int32_t track, const OpJob* job);
  RecordingExport* sink_ = nullptr;
  FcpMediaJobRunner* previous_ = nullptr;
};

// A media writer of the fake factory: it logs its synchronisation and its
// end into the sink.
class FakeMediaWriter : public FcpBaseExport {
 public:
  FakeMediaWriter(const std::string& label, RecordingExport* sink);
  ~FakeMediaWriter() override;
  int32_t SyncMedia(FcpBaseExport* compositionWriter) override;
  const char* GetFormatName() override { return label_.c_str(); }
  const std::string& label() const { return label_; }
  bool failed = false;

 private:
  std::string label_;
  RecordingExport* sink_;
};

class FakeMediaWriterFactory : public FcpMediaWriterFactory {
 public:
  FakeMediaWriterFactory();
  ~FakeMediaWriterFactory() override;
  void setSink(RecordingExport* sink) { sink_ = sink; }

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

  int files = 0;
  // What inspectMxf appends to the labels.
  std::string missingTracks;
  // The leaf names of the files asked for, in order.
  std::string names;

 private:
  FcpBaseExport* make(const char* kind, DFile* path, const std::string& details, uint32_t options);
  RecordingExport* sink_ = nullptr;
  FcpMediaWriterFactory* previous_ = nullptr;
};

class FakeSoundProbe : public FcpSoundFileProbe {
 public:
  enum Kind { None, Wave, Aiff };
  FakeSoundProbe(Kind kind, int32_t frames);
  ~FakeSoundProbe() override;

  int32_t probeAiff(DFile* file, bool* isAiff, bool* notIff) override;
  int32_t readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames) override;
  int32_t isWave(DFile* file, bool* isWave, bool* notRiff) override;
  int32_t readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log) override;

  int probes = 0;

 private:
  Kind kind_;
  int32_t frames_;
  FcpSoundFileProbe* previous_ = nullptr;
};
