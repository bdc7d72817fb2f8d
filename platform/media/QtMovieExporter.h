#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/QtAtomContainer.h"

class QtMovie;
class QtTrack;

// Messages of the export's progress procedure.
enum QtMovieProgressMessage : int16_t {
  qtMovieProgressOpen = 0,
  qtMovieProgressUpdatePercent = 1,
  qtMovieProgressClose = 2,
};

// The progress procedure: percentDone is a 16.16 fraction (0x10000 for the
// whole) with the update message; a non-zero answer cancels the export,
// which then ends with -128.
typedef int16_t (*QtMovieProgressProc)(const QtMovie* movie, int16_t message, int16_t operation,
                                       int32_t percentDone, void* reference);

// The movie-export component, in the manner of the movie toolbox's ('spit'
// of subtype 'MooV' by 'appl'): it exports a stretch of a movie's video
// track as a new QuickTime movie of one video track, re-encoded as its
// settings say. The source samples are decoded with FFmpeg's decoders, the
// pictures brought to the target raster, pixel format and field order with
// libswscale, encoded with FFmpeg's encoders and written with libavformat's
// QuickTime muxer into a file the caller has opened. Frames stream through
// one at a time: memory does not grow with the length exported.
//
// The settings are an atom container:
//   'vide' / 'sptl'  14 bytes: the codec type (the four-char code the new
//                    movie's sample description carries) at byte 2,
//                    big-endian; the rest is not read.
//   'isiz' / 'iwdt', 'ihgt'  the picture's width and height (big-endian
//                    32-bit); without them the source's.
//   'vide' / 'VTen'  the encoder and its options as text: the FFmpeg
//                    encoder's name, then "key=value" words separated by
//                    blanks, the encoder's own options (b, pix_fmt, flags,
//                    g, qmin ...) and these of the exporter:
//                      order=tff|bff|progressive  field order of the frame
//                      pad_top=N, pad_bottom=N    black lines above and
//                                                 below the picture
//                      store=WxH                   the codec's own raster:
//                                                 the picture is scaled to
//                                                 its width, and its lines
//                                                 past the raster's end
//                                                 (below the pads) are cut
//                      layout=fields               each frame stored as its
//                                                 two fields, one picture
//                                                 each, the first in time
//                                                 first
//                      field_pad=N                 black lines above each
//                                                 field picture
//                      frame_bytes=N               frames filled with zero
//                                                 bytes up to N bytes
//                      prefix=d10                  each frame preceded by
//                                                 the 20 bytes of a D-10
//                                                 picture element's key and
//                                                 length
//                      qscale=Q                    constant quantiser Q
//                      rgb=video                   RGB sources hold video
//                                                 levels (else full range)
//                      matrix=601|709              the Y'CbCr matrix
// Without settings the export writes Photo-JPEG ('jpeg') at the source's
// size.
class QtMovieExporter {
 public:
  // 0 and the component, or -2003 for a component other than the movie
  // exporter.
  static int32_t open(uint32_t type, uint32_t subtype, uint32_t manufacturer,
                      std::unique_ptr<QtMovieExporter>* exporter);
  ~QtMovieExporter();
  QtMovieExporter(const QtMovieExporter&) = delete;
  QtMovieExporter& operator=(const QtMovieExporter&) = delete;

  // The settings, as given (a copy is kept) and as they stand.
  int32_t setSettingsFromAtomContainer(const QtAtomContainer& settings);
  const QtAtomContainer& settings() const { return settings_; }
  bool hasSettings() const { return hasSettings_; }

  void setProgressProc(QtMovieProgressProc proc, void* reference);
  // The frame rate of the new movie; without one, the source track's own.
  void setFrameRate(uint32_t numerator, uint32_t denominator);

  // Exports the track's stretch from start for duration (both in the
  // movie's time scale, fractions allowed: one frame of the source need
  // not be a whole number of movie units) into the file open for writing
  // at fd, which the exporter does not close. The track's edit list is
  // applied: each frame of the new movie shows the source frame that plays
  // at its middle. A sample that cannot be read or decoded is replaced by
  // the frame before it (framesRepeated counts them).
  //
  // 0; -128 after a cancel by the progress procedure; -50 when no decoder
  // reads the source or no encoder takes the settings (missing codec);
  // -34 when the disk is full; -36 for another write error; -108 without
  // memory. The text of the failure is kept (failureText).
  int32_t exportTrackRange(const QtMovie& movie, const QtTrack* track, double start, double duration, int fd);

  int64_t framesWritten() const { return framesWritten_; }
  int64_t framesRepeated() const { return framesRepeated_; }
  const std::string& failureText() const { return failure_; }

 private:
  QtMovieExporter();
  class Run;

  QtAtomContainer settings_;
  bool hasSettings_ = false;
  QtMovieProgressProc progress_ = nullptr;
  void* progressReference_ = nullptr;
  uint32_t rate_[2] = {0, 0};
  int64_t framesWritten_ = 0;
  int64_t framesRepeated_ = 0;
  std::string failure_;
};
