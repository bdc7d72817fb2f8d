/*
 * Reads a track's sound either as stored, through OpQTRead, or decoded by a sound converter, and
 * pushes it as packets. The open settles which: for decoding it sets converting, turns remaining
 * into a count of output samples and prepares the converter. In each cycle execute then asks for
 * no more than remaining, and the converter calls fillBufferDataProc back for stored bytes, which
 * moves currentTime through the media. When the input runs out, conversionEnded makes later cycles
 * drain the converter with end, and silence covers what is still missing. If the converter cannot
 * be opened, execute delivers silence in its place and marks the status.
 */
#include "media/OpQTConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/OpStatus.h"
#include "model/OpJob.h"
#include "platform/media/FfmpegLibraries.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtMedia.h"
#include "platform/media/QtSoundDescription.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

bool inside(int16_t id, int low, int high) { return id >= low && id <= high; }

// Compressed formats whose descriptions give an ordinary compression id.
const uint32_t kCompressed[] = {fourCharCode("Qclp"), fourCharCode("cdx4"), fourCharCode("cdx2"),
                                fourCharCode("ulaw"), fourCharCode("alaw"), fourCharCode("MAC3"),
                                fourCharCode("MAC6"), fourCharCode("QDM2"), fourCharCode("QDMC"),
                                fourCharCode(".mp3"), 0x6D730055u,          fourCharCode("fl64")};

// Sound the reader can deliver as it is stored: integers of 8 to 32 bits
// and 32-bit floats, packed, in either byte order.
bool readableAsStored(const SoundFormat& f) {
  int bits = f.sampleSize;
  bool size = bits == 8 || bits == 16 || bits == 24 || bits == 32;
  switch (f.format) {
    case fourCharCode("twos"):
    case fourCharCode("sowt"):
    case fourCharCode("NONE"):
      return size;
    case fourCharCode("raw "):
      return bits == 8;
    case fourCharCode("in24"):
      return bits == 24;
    case fourCharCode("in32"):
    case fourCharCode("fl32"):
      return bits == 32;
    case fourCharCode("lpcm"):
      // Of the float samples only 32-bit ones are taken as stored; 64-bit ones go to the
      // converter.
      if (f.formatFlags & 0x1) return bits == 32;
      // 8-bit samples may be unsigned; unpacked ones sit in wider words.
      return (bits == 16 || bits == 24 || bits == 32) && (bits == 32 || (f.formatFlags & 0x8));
    default:
      return false;
  }
}

}  // namespace

OpQTConvert::OpQTConvert(OpJob* job, bool forced, FILE* logStream)
    : OpQTRead(job, logStream, true), force(forced ? 1 : 0) {}

OpQTConvert::~OpQTConvert() {
  // The converter goes first, because fillBufferDataProc hands it pointers into sourceBuffer.
  converter.reset();
  sourceBuffer.dispose();
}

// The tests run from the cheapest to the most general: the forced flag, the listed compressed
// formats, an id outside -1 to 4, and finally whether the samples can be read as they are.
bool OpQTConvert::needsConversion(const SoundFormat& f, bool forced) {
  if (forced) return true;
  bool ordinaryId = inside(f.compressionId, -1, 4);
  if (ordinaryId && std::find(std::begin(kCompressed), std::end(kCompressed), f.format) != std::end(kCompressed)) {
    return true;
  }
  // An lpcm format of version 2 is let through to the last test whatever its id, so that plain
  // samples described that way are not decoded.
  if (!ordinaryId && !(f.format == fourCharCode("lpcm") && f.version == 2)) return true;
  // Whatever else the reader cannot take as stored ('ima4', MPEG-4 audio,
  // the WAVE ADPCM formats, ...) is decoded too, whatever its compression
  // id says: read as samples it would be noise.
  return !readableAsStored(f);
}

// Caps the rate for the converter's output: 96000/1 becomes 48000/1, while 48000 and below keep
// the base class's rate.
Rational OpQTConvert::rate() {
  double r = rateOf(opRate);
  if (r > 48000.0) return Rational{48000, 1};
  return OpBase::rate();
}

int32_t OpQTConvert::bits() { return opBits == 8 ? 8 : 16; }

bool OpQTConvert::open(OpStack* stack) {
  bool opened = OpQTRead::open(stack);
  // With a failed open or an offline channel there is nothing to decode, and converting stays 0,
  // so execute leaves the work to OpQTRead.
  if (!opened || channelOffline) return opened;
  if (!needsConversion(source.soundFormat, force != 0)) return true;
  converting = 1;
  name = "QTConvert";
  double sourceHz = rateOf(source.rate);
  if (sourceHz > 65000.0) plog(log, "** sampleRate err %1.2lgk\n", sourceHz / 1000.0);
  Rational out = rate();
  outputRate = out.denominator ? static_cast<double>(out.numerator) / out.denominator : 0.0;
  if (sourceHz > 0.0 && outputRate > 0.0) {
    // remaining was counted at the source's rate: 22050 samples at 44100 Hz become 24000 at 48000
    // Hz. Rounding up keeps a last partial sample, and the limit comes before the cast because a
    // double beyond the int32_t range cannot be converted validly.
    double converted = std::ceil(static_cast<double>(remaining) * outputRate / sourceHz);
    remaining = static_cast<int32_t>(std::min(converted, 2147483647.0));
  }
  plog(log, "++ qt conv %dHz[%d] -> %dHz[%d] (%d)\n", wholeInt(sourceHz), source.bits,
       wholeInt(outputRate), bits(), remaining);
  if (!openConverter()) {
    // converting stays 1, so an execute that still follows finds no converter and pads with
    // silence.
    converter.reset();
    return false;
  }
  return true;
}

bool OpQTConvert::openConverter() {
  const QtMedia* media = source.media;
  QtSoundDescription description;
  const std::vector<uint8_t>* entry = media ? media->description(1) : nullptr;
  if (entry) parseSoundDescription(entry->data(), entry->size(), &description);
  const SoundFormat& f = source.soundFormat;

  QtSoundConverterInput in;
  in.format = f.format;
  in.channels = source.channels;
  in.sampleSize = source.bits;
  in.sampleRate = rateOf(source.rate);
  in.bytesPerPacket = description.bytesPerPacketAllChannels();
  in.bigEndian = source.needsSwap != 0;
  in.isFloat = soundFormatIsFloat(f) || f.format == fourCharCode("fl64") || (f.formatFlags & 0x1);
  // Only 8-bit lpcm without flag 0x4 is announced as unsigned.
  in.isSigned = f.format != fourCharCode("lpcm") || (f.formatFlags & 0x4) || source.bits != 8;
  QtSoundConverterOutput output;
  output.sampleSize = bits();
  // 8-bit output stays 'raw ' for a 'raw ' source and is 'twos' for the others; 16-bit output is
  // little-endian 'sowt'.
  output.format = output.sampleSize == 8 ? (f.format == fourCharCode("raw ") ? fourCharCode("raw ") : fourCharCode("twos"))
                                         : fourCharCode("sowt");
  output.channels = source.channels;
  output.sampleRate = outputRate;

  int32_t err = QtSoundConverter::open(in, output, &converter);
  if (err != 0) {
    plog(log, "** SoundConverterOpen\n");
    plog(log, "** unexpected err %d\n", err);
    // The decoders' libraries may be what is missing.
    std::string missing;
    if (!FfmpegLibraries::load(&missing)) plog(log, "   %s\n", missing.c_str());
    return false;
  }
  // Only sources that carry this atom have parameters for the decoder, and a decoder that rejects
  // them fails the open.
  if (source.waveAtom.valid()) {
    err = converter->setDecompressionParams(source.waveAtom.bytes(), source.waveAtom.size());
    if (err != 0) {
      plog(log, "** SoundConverterOpen\n");
      plog(log, "** unexpected err %d\n", err);
      return false;
    }
  }
  converter->setOutputSampleRate(outputRate);
  converter->setOutputChannels(source.channels);
  // The rate is read back because the converter may settle on another one than it was asked for.
  double actual = converter->outputSampleRate();
  if (actual != outputRate) {
    plog(log, "** output sample rate changed %dHz -> %dHz\n", wholeInt(outputRate), wholeInt(actual));
    outputRate = actual;
  }
  err = converter->begin();
  if (err != 0) {
    plog(log, "** SoundConverterBeginConversion\n");
    plog(log, "** unexpected err %d\n", err);
    return false;
  }

  // The fill state: reading starts at the sample that holds the position
  // (a packet earlier for decoders that need the one before to warm up),
  // and the decoded frames before the position are skipped.
  sourceBuffer = Handle::allocate(std::max<size_t>(readBuffer.size(), 1), false);
  if (!sourceBuffer.valid()) return false;
  fillMedia = media;
  mediaDuration = media ? media->duration() : 0;
  moreData = 1;
  maxBytes = sourceBuffer.size();
  // Packets of varying size, and codecs that take one packet at a time,
  // are handed over one by one; the others in blocks.
  variableCompression = !converter->acceptsManyPackets() || (media && !media->constantSampleSize()) ? 1 : 0;
  currentTime = source.position;
  if (media) {
    int64_t start = 0;
    int64_t n = media->sampleAtDecodeTime(source.position, &start);
    if (n > 0) {
      // The first sample has none before it, so warming up needs n above 1.
      if (converter->wantsWarmUpPacket() && n > 1) start = media->decodeTimeOfSample(n - 1);
      currentTime = start;
      // The distance from the start of reading to the position is turned from media time into
      // frames. With position 1500, a start of 1024 and both time scale and rate 44100, 476 frames
      // are skipped.
      double units = static_cast<double>(source.position - start);
      double frames = media->timeScale() ? units * rateOf(source.rate) / media->timeScale() : units;
      converter->setStartSkip(static_cast<int64_t>(std::llround(frames)));
    }
  }
  plog(log, "++ qt decoder %s%s\n", converter->decoderName(), variableCompression ? " (packets)" : "");
  return true;
}

// state is the operation that execute passed in. The data points into sourceBuffer, which the next
// call overwrites, and false tells the converter that the input has ended.
bool OpQTConvert::fillBufferDataProc(void* state, const uint8_t** data, size_t* bytes, int64_t* frames) {
  OpQTConvert* op = static_cast<OpQTConvert*>(state);
  *data = nullptr;
  *bytes = 0;
  *frames = 0;
  // Clearing moreData makes the end final: later calls stop here without reading the media again.
  if (!op || !op->moreData || !op->fillMedia || op->currentTime >= op->mediaDuration) {
    if (op) op->moreData = 0;
    return false;
  }
  size_t got = 0;
  int64_t samples = 0, first = 0, duration = 0;
  int64_t most = op->variableCompression ? 1 : static_cast<int64_t>(op->maxBytes);
  int32_t err = op->fillMedia->readSamples(op->currentTime, op->maxBytes, most, op->sourceBuffer.bytes(), &got,
                                           &samples, &first, &duration);
  if (err != 0 || got == 0) {
    // Code -2015 ends the input as other errors do, but without a line in the log.
    if (err != 0 && err != -2015) plog(op->log, "-GetMediaSample - Failed in FillBufferDataProc\n");
    op->moreData = 0;
    return false;
  }
  // Counts from where the read really began, since the time asked for may lie inside a packet:
  // first 1024 and one sample of 1024 units lead to 2048.
  op->currentTime = first + samples * duration;
  *data = op->sourceBuffer.bytes();
  *bytes = got;
  // Media time becomes frames by way of the time scale: 300 units at a scale of 600 and 48000 Hz
  // are 24000 frames.
  double units = static_cast<double>(samples * duration);
  uint32_t scale = op->fillMedia->timeScale();
  *frames = scale ? std::llround(units * rateOf(op->source.rate) / scale) : samples * duration;
  return true;
}

// Pushes one packet of silence, no longer than the read buffer holds, and lowers remaining by it.
// A longer gap is therefore filled over several cycles, until execute finds nothing remaining and
// returns false.
void OpQTConvert::padConverted(OpStack* stack, bool fatal) {
  int32_t width = (bits() + 7) / 8;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(remaining, static_cast<int64_t>(readBuffer.size() / width)));
  Rational r = rate();
  uint32_t rateNow[2] = {static_cast<uint32_t>(r.numerator), static_cast<uint32_t>(r.denominator)};
  if (fatal) {
    plog(log, "** convert fatal; padding %d samples\n", n);
    status |= OpStatusPadded | OpStatusCodec;
  } else {
    // A shortfall within half an edit unit is the rounding of the length,
    // not missing sound.
    bool missing = n > halfEditUnit(rateNow);
    plog(log, "%s padding %d samples\n", missing ? "**" : "  ", n);
    if (missing) status |= OpStatusPadded;
  }
  remaining = std::max(0, remaining - n);
  pushSilence(stack, rateNow, bits(), n);
  ++cycle;
}

bool OpQTConvert::execute(OpStack* stack) {
  if (!converting) return OpQTRead::execute(stack);
  if (!stack || !readBuffer.valid()) return false;
  // The open failed to make a converter. The wanted length is still delivered as silence, and once
  // that is done the cycle returns false.
  if (!converter) {
    if (remaining > 0) {
      padConverted(stack, true);
      return true;
    }
    status |= OpStatusCodec;
    return false;
  }
  if (remaining <= 0) return false;
  size_t bytes = 0;
  int64_t frames = 0;
  int32_t err = 0;
  // No more than the samples still wanted: the converter decodes only what
  // it is asked for.
  size_t frameBytes = static_cast<size_t>(std::max(1, source.channels)) * ((bits() + 7) / 8);
  size_t room = std::min(readBuffer.size(), static_cast<size_t>(remaining) * frameBytes);
  if (!conversionEnded) {
    bool leftOver = false;
    err = converter->fillBuffer(fillBufferDataProc, this, readBuffer.bytes(), room, &bytes, &frames, &leftOver);
    // An error ends the input just as running out of it does, so the next cycle turns to end.
    if (!leftOver || err != 0) conversionEnded = 1;
  } else {
    err = converter->end(readBuffer.bytes(), room, &bytes, &frames);
  }
  if (err != 0) plog(log, "** unexpected err %d\n", err);
  bytesProduced = static_cast<int32_t>(bytes);
  if (bytes == 0 || frames <= 0) {
    // An empty result counts as missing sound only after the input has ended; before that it stops
    // the reading.
    if (!conversionEnded) return false;
    padConverted(stack, false);
    return true;
  }
  int64_t n = frames;
  int64_t left = static_cast<int64_t>(remaining) - n;
  // With 1200 frames and 1000 remaining, left is -200, so n drops to 1000 and left to 0.
  if (left < 0) {
    plog(log, "   discarding %d samples\n", wholeInt(-left));
    n += left;
    left = 0;
  }
  remaining = static_cast<int32_t>(left);
  // Has to come before the push, because the packet's count is for one channel while the buffer
  // holds them all.
  extractChannel(readBuffer.bytes(), static_cast<int32_t>(n), source.channelIndex, source.channels, bits(), false);
  Rational r = rate();
  uint32_t rateNow[2] = {static_cast<uint32_t>(r.numerator), static_cast<uint32_t>(r.denominator)};
  plog(log, "++ qt conv @%d req=%d got:%d rem:%d\n", wholeInt(currentTime), wholeInt(frames),
       wholeInt(n), remaining);
  samplesGot = static_cast<int32_t>(n);
  stack->push(new OpStackData(rateNow, bits(), static_cast<int32_t>(n), blockFlags(), readBuffer, false));
  ++cycle;
  return true;
}

bool OpQTConvert::close(OpStack* stack) {
  bool result = OpQTRead::close(stack);
  // The destructor repeats these two steps for an operation that was never closed.
  converter.reset();
  sourceBuffer.dispose();
  return result;
}
