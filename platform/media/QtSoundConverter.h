#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The sound a converter reads.
struct QtSoundConverterInput {
  uint32_t format = 0;     // four-char code; 'ms' and a WAVE tag for WAVE formats
  int32_t channels = 0;
  int32_t sampleSize = 0;  // bits of a sample as the description gives them
  double sampleRate = 0.0;
  // Bytes of one packet of every channel when the codec packs its data in
  // blocks of a fixed size (IMA 4:1, MACE, the WAVE ADPCM formats); 0 when
  // every input the fill procedure hands over is one packet.
  int64_t bytesPerPacket = 0;
  // For the uncompressed formats whose byte order and kind the format code
  // alone does not fix ('in24', 'in32', 'fl32', 'fl64', 'lpcm').
  bool bigEndian = true;
  bool isFloat = false;
  bool isSigned = true;
};

// The sound it writes: 16-bit samples ('sowt' little-endian, 'twos'
// big-endian), or 8-bit ones ('twos' signed, 'raw ' offset binary),
// interleaved.
struct QtSoundConverterOutput {
  uint32_t format = 0;
  int32_t channels = 0;
  int32_t sampleSize = 16;
  double sampleRate = 0.0;
};

// Hands the converter its next input: the bytes and the frames (samples of
// every channel) they hold. Answers false when no more input follows, and
// hands nothing then. The bytes stay valid until the next call.
typedef bool (*QtSoundFillProc)(void* reference, const uint8_t** data, size_t* bytes, int64_t* frames);

// Decodes sound of any format FFmpeg's decoders read and changes its rate
// and sample size, in the manner of the movie toolbox's sound converter:
// open it for an input and an output description, give it the description's
// 'wave' atom for the decoder's parameters, begin, fill output buffers
// from an input procedure until no data is left over, end (which flushes
// what the decoder and the resampler still hold) and delete it.
class QtSoundConverter {
 public:
  // 0 and the converter; -206 when no decoder here reads the input format,
  // -50 for descriptions without channels or rate, or an output format
  // other than the four above.
  static int32_t open(const QtSoundConverterInput& input, const QtSoundConverterOutput& output,
                      std::unique_ptr<QtSoundConverter>* converter);
  ~QtSoundConverter();
  QtSoundConverter(const QtSoundConverter&) = delete;
  QtSoundConverter& operator=(const QtSoundConverter&) = delete;

  // The decoder's parameters from the sound description's 'wave' atom
  // (whole, its size and type first): the 'esds' of MPEG-4 audio, the
  // 'alac' atom, the WAVE format chunk of 'ms' formats, or the atom itself
  // for the QDesign formats.
  int32_t setDecompressionParams(const uint8_t* wave, size_t size);
  void setOutputSampleRate(double rate);
  void setOutputChannels(int32_t channels);
  // Input frames to drop from the start of the decoded sound (the decoder's
  // warm-up when reading starts a packet early).
  void setStartSkip(int64_t frames);
  // The rate the output will have.
  double outputSampleRate() const { return output_.sampleRate; }
  // The name of the decoder, for log lines.
  const char* decoderName() const;
  // The decoder's output of a packet depends on the packet before (MPEG
  // audio): reading that starts inside the sound should hand over one
  // packet earlier and skip what it gives (setStartSkip).
  bool wantsWarmUpPacket() const;
  // The decoder takes many packets handed over as one input (uncompressed
  // and companded sound, and codecs of fixed blocks when the block size is
  // known); otherwise the fill procedure hands over one packet at a time.
  bool acceptsManyPackets() const;

  // Opens the decoder: 0, -206 when it cannot be opened, -108 without memory.
  int32_t begin();
  // Fills out (capacity bytes) with whole output frames: the bytes and
  // frames written, and whether data is left over (input not yet handed
  // over, or output still held). 0, or -8960 when decoding fails beyond
  // repair. A packet that does not decode is replaced by silence of its
  // length.
  int32_t fillBuffer(QtSoundFillProc proc, void* reference, uint8_t* out, size_t capacity, size_t* bytes,
                     int64_t* frames, bool* leftOver);
  // Writes what is still held after the input ended (as fillBuffer without
  // input).
  int32_t end(uint8_t* out, size_t capacity, size_t* bytes, int64_t* frames);

  // Packets that did not decode.
  int64_t failedPackets() const { return failedPackets_; }

 private:
  struct Codec;
  QtSoundConverter();
  int32_t receive(QtSoundFillProc proc, void* reference, bool inputAllowed);
  int32_t sendPending();
  int32_t convertFrame(const uint8_t* const* planes, int64_t count, bool flush);
  int32_t ensureResampler(int format, int rate, const void* layout);
  void silence(int64_t inputFrames);

  QtSoundConverterInput input_;
  QtSoundConverterOutput output_;
  std::unique_ptr<Codec> codec_;
  std::vector<uint8_t> extradata_;
  std::vector<uint8_t> pending_;  // output not yet handed out
  size_t pendingAt_ = 0;
  std::vector<uint8_t> packetData_;  // the input being sent
  size_t packetAt_ = 0;
  int64_t packetFrames_ = 0;
  int64_t skip_ = 0;
  int64_t failedPackets_ = 0;
  bool begun_ = false;
  bool inputEnded_ = false;
  bool drained_ = false;  // the decoder gave everything
  bool flushed_ = false;  // the resampler gave everything
};
