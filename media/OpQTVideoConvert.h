#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "media/OpQTVideoRead.h"

class PartFile;
class QtMovie;
class QtMovieExporter;

// The video reader that first makes sure the frames suit the export's
// compression: a movie whose codec the compression takes as it is
// (isCodecCompatible) is read as stored, its frames labelled with the
// compression's codec (the bypass); any other is re-encoded, the footage's
// stretch only, into a temporary movie with the movie exporter and the
// preset of the project type and compression, and that movie is read. The
// temporary movie is made exclusively under a name of its own beside the
// media (the media folder, else the temporary folder) and removed when the
// chain ends, also after a cancel or a failure.
class OpQTVideoConvert : public OpQTVideoRead {
 public:
  OpQTVideoConvert(OpJob* job, MovieSource* source, FILE* log);
  ~OpQTVideoConvert() override;

  bool open(OpStack* stack) override;
  bool close(OpStack* stack) override;

  // For tests: called with the temporary movie's path just before it is
  // removed (the hook may copy it); null for none.
  typedef void (*TemporaryMovieHook)(const char* path);
  static TemporaryMovieHook setTemporaryMovieHook(TemporaryMovieHook hook);

  uint8_t flag = 0;
  uint8_t bypass = 0;
  std::unique_ptr<PartFile> temporaryMovie;
  std::string projectName;
  std::string compressionName;
  uint32_t compressionCodec = 0;
  int32_t projectHeight = 0;
  int32_t projectWidth = 0;
  std::unique_ptr<QtMovieExporter> exporter;
  int16_t (*progress)(int32_t percent) = nullptr;

 private:
  // Whether bypassed frames fit the compression as well as the codec
  // does: DV frames of the compression's data rate and raster.
  bool bypassFits(uint32_t codec) const;
  bool convert(OpStack* stack);
  void removeTemporaryMovie();
};

// Whether frames of the source codec can be written as the target
// compression's without re-encoding: the same codec (but never 'AVDJ',
// whose frames are always made anew), the DV codecs for 'AVdv' and the IMX
// codecs for 'AVmp'.
bool isCodecCompatible(uint32_t sourceCodec, uint32_t targetCodec);

// The movie exporter's progress procedure: the open message reports 0 per
// cent, an update the fraction done, the close message 100, each to the
// callback that reference points at (an int16_t (*)(int32_t)); its answer
// is the procedure's (non-zero cancels the export). Other messages answer
// 0.
int16_t movieExportProgressProc(const QtMovie* movie, int16_t message, int16_t operation, int32_t percentDone,
                                void* reference);
