/*
 * Makes a movie with one sound track out of a WAV or AIFF file without copying or converting its
 * sound. import picks a reader, which walks the file's chunks, gathers what the header says in a
 * Layout and passes it to makeTrack. That method builds the sound description and a sample table
 * of one run and one chunk pointing at the sound's place in the file. Sizes in headers are cut to
 * what the file holds, so truncated files still import. The movie's own fields are set only after
 * the media's tables are accepted.
 */
#include "platform/media/QtSoundFileImporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/media/Extended80.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtSoundDescription.h"

// What a header says of its sound.
struct QtSoundFileImporter::Layout {
  uint32_t format = 0;
  int32_t channels = 0;
  int32_t sampleSize = 0;  // for the description
  double rate = 0.0;
  int64_t framesPerPacket = 1;
  int64_t bytesPerPacket = 0;  // of every channel
  int32_t bytesPerSample = 0;
  int16_t compressionId = 0;
  bool littleEndian = false;  // an 'enda' atom says so
  uint32_t formatFlags = 0;
  // Counted from the start of the file; it becomes the track's only chunk offset.
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
  int64_t packets = -1;  // a count the header gives; -1: from the data's size
  std::vector<uint8_t> formatChunk;  // a WAV format chunk kept for the decoder
};

namespace {

// The size field counts the 8 header bytes, so the 2 bytes of 'enda' make an atom of 10. data must
// not point into out, because the resize may move its storage.
void appendAtom(std::vector<uint8_t>* out, uint32_t type, const uint8_t* data, size_t size) {
  size_t at = out->size();
  out->resize(at + 8 + size);
  qtPutBe32(out->data() + at, static_cast<uint32_t>(8 + size));
  qtPutBe32(out->data() + at + 4, type);
  if (size) std::memcpy(out->data() + at + 8, data, size);
}

// A chunk header of a RIFF or IFF file.
struct Chunk {
  uint32_t id = 0;
  uint64_t size = 0;
  uint64_t payload = 0;  // where its bytes start
};

// The chunks of a file from a position: each is its size plus a pad byte
// when the size is odd; a header that does not fit ends the walk.
class ChunkWalker {
 public:
  ChunkWalker(const QtDataFile& file, uint64_t from, uint64_t end, bool bigEndian)
      : file_(file), pos_(from), end_(std::min(end, file.size())), bigEndian_(bigEndian) {}
  bool next(Chunk* chunk) {
    // pos_ can lie past end_ after a chunk with an oversized length, so it is compared before the
    // subtraction, which would wrap otherwise. The count bounds the walk through a file made of
    // tiny chunks.
    if (walked_++ >= QtSoundFileImporter::kChunkLimit || pos_ >= end_ || end_ - pos_ < 8) return false;
    uint8_t h[8];
    if (file_.read(pos_, h, 8) != qtNoErr) return false;
    chunk->id = qtBe32(h);
    chunk->size = bigEndian_ ? qtBe32(h + 4) : qtLe32(h + 4);
    // Only the header is known to lie inside the file; the payload may run past its end, so
    // callers limit what they read.
    chunk->payload = pos_ + 8;
    // A payload of 5 bytes at 20 puts the next header at 26. The sum is 64-bit, so a 32-bit size
    // cannot wrap it and send the walk backwards.
    pos_ = chunk->payload + chunk->size + (chunk->size & 1);
    return true;
  }

 private:
  const QtDataFile& file_;
  uint64_t pos_;
  uint64_t end_;
  bool bigEndian_;
  int walked_ = 0;
};

// The bytes of a chunk at most limit long, as far as the file holds them.
std::vector<uint8_t> chunkBytes(const QtDataFile& file, const Chunk& chunk, size_t limit) {
  // The limit keeps a huge size in the header from becoming a huge allocation.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(chunk.size, limit)));
  int64_t got = file.readSome(chunk.payload, bytes.data(), bytes.size());
  // A failed read leaves the vector empty, which the callers' minimum-size checks then refuse.
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

// The tag fills the low 16 bits: tag 0x11 gives 0x6D730011.
constexpr uint32_t kMs = 0x6D730000;  // 'ms' and a WAVE format tag

}  // namespace

bool QtSoundFileImporter::recognises(const uint8_t* h, size_t size) {
  if (size < 12) return false;
  uint32_t id = qtBe32(h), form = qtBe32(h + 8);
  if (id == qtFourCC("RIFF")) return form == qtFourCC("WAVE");
  if (id == qtFourCC("FORM")) return form == qtFourCC("AIFF") || form == qtFourCC("AIFC");
  return false;
}

// Everything that does not start with 'RIFF' goes to the AIFF reader, and neither reader checks
// the form type as recognises does, so the file should have passed recognises before.
int32_t QtSoundFileImporter::import(QtMovie* movie) {
  uint8_t h[4];
  if (movie->file_.read(0, h, 4) != qtNoErr) return qtNotAMovie;
  return qtBe32(h) == qtFourCC("RIFF") ? importWave(movie) : importAiff(movie);
}

int32_t QtSoundFileImporter::importWave(QtMovie* movie) {
  const QtDataFile& file = movie->file_;
  uint8_t h[12];
  if (file.read(0, h, 12) != qtNoErr) return qtNotAMovie;
  // A size of 0 or past the end (a file still being written, or one over
  // 4 GB) reaches to the end of the file.
  uint64_t riffEnd = 8 + static_cast<uint64_t>(qtLe32(h + 4));
  if (qtLe32(h + 4) == 0 || riffEnd > file.size()) riffEnd = file.size();
  ChunkWalker walk(file, 12, riffEnd, false);
  Chunk chunk;
  std::vector<uint8_t> fmt;
  bool haveData = false;
  Layout s;
  while (walk.next(&chunk)) {
    if (chunk.id == qtFourCC("fmt ")) {
      fmt = chunkBytes(file, chunk, 1024);
    } else if (chunk.id == qtFourCC("data")) {
      s.dataOffset = chunk.payload;
      uint64_t size = chunk.size;
      // The inner min keeps the subtraction from wrapping when the payload would start past the
      // end of the file; the size is then 0.
      if (size == 0xFFFFFFFFu || chunk.payload + size > file.size()) size = file.size() - std::min(file.size(), chunk.payload);
      s.dataSize = size;
      haveData = true;
      // If the sound comes before the format chunk, the walk goes on to look for the format.
      if (!fmt.empty()) break;
    }
  }
  // The fields read below end at byte 16.
  if (fmt.size() < 16) return qtNotAMovie;
  uint32_t tag = qtLe16(fmt.data());
  s.channels = qtLe16(fmt.data() + 2);
  uint32_t rate = qtLe32(fmt.data() + 4);
  uint32_t byteRate = qtLe32(fmt.data() + 8);
  uint32_t blockAlign = qtLe16(fmt.data() + 12);
  int32_t bits = qtLe16(fmt.data() + 14);
  // The tag lies in bytes 24 and 25, hence the 26. A shorter chunk keeps 0xFFFE and is handled as
  // compressed.
  if (tag == 0xFFFE && fmt.size() >= 26) tag = qtLe16(fmt.data() + 24);  // the sub-format's tag
  // The channel count divides just below, and the block size divides in makeTrack.
  if (s.channels == 0 || rate == 0 || blockAlign == 0) return qtNotAMovie;
  s.rate = rate;
  // Bytes of one sample as stored, which decide the format instead of the header's bit count:
  // stereo blocks of 6 bytes give 3 and so 'in24', even if only 20 bits are used. Fewer bytes than
  // channels give 0, which leads to the compressed branch.
  int32_t container = static_cast<int32_t>(blockAlign) / s.channels;
  s.bytesPerPacket = blockAlign;
  s.bytesPerSample = container;
  if (tag == 1 && container >= 1 && container <= 4) {
    static const uint32_t formats[] = {qtFourCC("raw "), qtFourCC("sowt"), qtFourCC("in24"), qtFourCC("in32")};
    s.format = formats[container - 1];
    s.sampleSize = container * 8;
    // 'sowt' is little-endian by its code and single bytes have no order, so only the 3 and 4 byte
    // formats need the 'enda' atom.
    s.littleEndian = container >= 3;
    s.formatFlags = qtSoundFlagSignedInteger | qtSoundFlagPacked;
    // One-byte WAV samples are unsigned, so the signed flag is left out.
    if (container == 1) s.formatFlags = qtSoundFlagPacked;
  } else if (tag == 3 && (container == 4 || container == 8)) {
    s.format = container == 4 ? qtFourCC("fl32") : qtFourCC("fl64");
    s.sampleSize = container * 8;
    s.littleEndian = true;
    s.formatFlags = qtSoundFlagFloat | qtSoundFlagPacked;
  } else if ((tag == 6 || tag == 7) && container == 1) {
    s.format = tag == 6 ? qtFourCC("alaw") : qtFourCC("ulaw");
    // The decoded size; the stored byte per channel is already in bytesPerPacket.
    s.sampleSize = 16;
    s.bytesPerSample = 2;
  } else {
    // Compressed: a block of blockAlign bytes is one packet. The decoder
    // finds the format chunk in the description's 'wave' atom.
    s.format = kMs | (tag & 0xFFFF);
    s.sampleSize = 16;
    s.bytesPerSample = 2;
    s.compressionId = -1;
    int64_t frames = 0;
    // These two ADPCM formats state the frames of a block in the chunk's extra bytes, which is
    // exact where the estimate below is not.
    if ((tag == 0x0002 || tag == 0x0011) && fmt.size() >= 20) frames = qtLe16(fmt.data() + 18);
    // The time a block lasts at the average byte rate, in frames: 256 bytes at 22050 Hz and 11025
    // bytes a second give 512.
    if (frames <= 0 && byteRate > 0) frames = std::llround(static_cast<double>(blockAlign) * rate / byteRate);
    s.framesPerPacket = frames > 0 ? frames : 1;
    s.formatChunk = fmt;
    (void)bits;
  }
  if (!haveData) s.dataSize = 0;
  return makeTrack(movie, s);
}

int32_t QtSoundFileImporter::importAiff(QtMovie* movie) {
  const QtDataFile& file = movie->file_;
  uint8_t h[12];
  if (file.read(0, h, 12) != qtNoErr) return qtNotAMovie;
  bool aifc = qtBe32(h + 8) == qtFourCC("AIFC");
  uint64_t formEnd = 8 + static_cast<uint64_t>(qtBe32(h + 4));
  if (formEnd > file.size() || qtBe32(h + 4) == 0) formEnd = file.size();
  ChunkWalker walk(file, 12, formEnd, true);
  Chunk chunk;
  std::vector<uint8_t> comm;
  bool haveData = false;
  Layout s;
  while (walk.next(&chunk)) {
    if (chunk.id == qtFourCC("COMM")) {
      comm = chunkBytes(file, chunk, 256);
    } else if (chunk.id == qtFourCC("SSND")) {
      uint8_t head[8];
      // A sound chunk too short for its two leading fields is passed over, and the walk looks for
      // another.
      if (chunk.size < 8 || file.read(chunk.payload, head, 8) != qtNoErr) continue;
      uint64_t offset = qtBe32(head);
      // The samples start after those 8 bytes plus the offset they name: a payload at 54 with
      // offset 0 puts them at 62.
      s.dataOffset = chunk.payload + 8 + offset;
      uint64_t end = std::min(chunk.payload + chunk.size, file.size());
      // An offset that points past the chunk gives no sound instead of a wrapped size.
      s.dataSize = end > s.dataOffset ? end - s.dataOffset : 0;
      haveData = true;
      if (!comm.empty()) break;
    }
  }
  // The 80-bit rate takes bytes 8 to 17, so 18 is the least that holds every field read next.
  if (comm.size() < 18) return qtNotAMovie;
  s.channels = qtBe16(comm.data());
  int64_t frames = qtBe32(comm.data() + 2);
  int32_t bits = qtBe16(comm.data() + 6);
  s.rate = extended80ToDouble(comm.data() + 8);
  // Some writers put the rate down in reverse byte order.
  if (!(s.rate > 0.0)) s.rate = extended80LittleEndianToDouble(comm.data() + 8);
  // The negated range also refuses a rate that is not a number.
  if (s.channels == 0 || !(s.rate >= 1.0 && s.rate < 1e7)) return qtNotAMovie;
  uint32_t type = qtFourCC("NONE");
  if (aifc) {
    // The compression type that AIFC adds sits in bytes 18 to 21.
    if (comm.size() < 22) return qtNotAMovie;
    type = qtBe32(comm.data() + 18);
  }
  // Both spellings are folded into one, so that the switch and the description know a single code.
  if (type == qtFourCC("FL32")) type = qtFourCC("fl32");
  if (type == qtFourCC("FL64")) type = qtFourCC("fl64");
  // Rounded up to whole bytes: 12-bit samples take 2, and are described as 16-bit below.
  int32_t container = (bits + 7) / 8;
  s.sampleSize = bits;
  s.formatFlags = qtSoundFlagBigEndian | qtSoundFlagSignedInteger | qtSoundFlagPacked;
  switch (type) {
    case qtFourCC("NONE"):
    case qtFourCC("twos"):
    case qtFourCC("sowt"):
      if (container < 1 || container > 4) return qtNotAMovie;
      // 'NONE' is described as 'twos', which names the same big-endian signed samples.
      s.format = type == qtFourCC("sowt") ? type : qtFourCC("twos");
      if (type == qtFourCC("sowt")) s.formatFlags &= ~qtSoundFlagBigEndian;
      s.sampleSize = container * 8;
      break;
    case qtFourCC("in24"):
    case qtFourCC("in32"):
      // The code fixes the width here, whatever bit count the header gives.
      container = type == qtFourCC("in24") ? 3 : 4;
      s.format = type;
      s.sampleSize = container * 8;
      break;
    case qtFourCC("fl32"):
    case qtFourCC("fl64"):
      container = type == qtFourCC("fl32") ? 4 : 8;
      s.format = type;
      s.sampleSize = container * 8;
      s.formatFlags = qtSoundFlagBigEndian | qtSoundFlagFloat | qtSoundFlagPacked;
      break;
    case qtFourCC("raw "):
      container = 1;
      s.format = type;
      s.sampleSize = 8;
      s.formatFlags = qtSoundFlagPacked;
      break;
    case qtFourCC("ulaw"):
    case qtFourCC("alaw"):
      container = 1;
      s.format = type;
      s.sampleSize = 16;
      break;
    case qtFourCC("ima4"):
      // The frame count counts packets of 64 samples, 34 bytes a channel.
      s.format = type;
      s.sampleSize = 16;
      s.framesPerPacket = 64;
      s.bytesPerPacket = 34 * s.channels;
      s.bytesPerSample = 2;
      s.compressionId = -1;
      s.packets = frames;
      break;
    default:
      return qtNotAMovie;
  }
  // Still 0 for every format but 'ima4'. In those a packet is one frame, so the header's frame
  // count is the packet count too.
  if (s.bytesPerPacket == 0) {
    s.bytesPerPacket = static_cast<int64_t>(container) * s.channels;
    s.bytesPerSample = s.format == qtFourCC("ulaw") || s.format == qtFourCC("alaw") ? 2 : container;
    s.packets = frames;
  }
  if (!haveData) s.dataSize = 0;
  return makeTrack(movie, s);
}

int32_t QtSoundFileImporter::makeTrack(QtMovie* movie, const Layout& s) {
  // Both divide below, so neither may be 0.
  if (s.bytesPerPacket <= 0 || s.framesPerPacket <= 0 || s.framesPerPacket > 0xFFFF) return qtNotAMovie;
  // An incomplete packet at the end is dropped: 1000 bytes in packets of 68 give 14.
  int64_t packets = static_cast<int64_t>(s.dataSize / static_cast<uint64_t>(s.bytesPerPacket));
  // The header's count can only shorten the sound, never reach beyond the bytes present.
  if (s.packets >= 0) packets = std::min(packets, s.packets);
  // One table run holds at most 2^32 - 1 samples.
  packets = std::min<int64_t>(packets, 0xFFFFFFFFll / s.framesPerPacket);

  // The children of the 'wave' atom. Big-endian and single-byte formats without a kept format
  // chunk leave it empty, and the description then gets no such atom.
  std::vector<uint8_t> wave;
  uint8_t code[4];
  // Taken before 'lpcm' may replace the code in the description, so 'frma' keeps naming the real
  // format at high rates.
  qtPutBe32(code, s.format);
  if (s.littleEndian || !s.formatChunk.empty()) {
    appendAtom(&wave, qtFourCC("frma"), code, 4);
    if (s.littleEndian) {
      // The 16-bit big-endian value 1.
      const uint8_t little[2] = {0, 1};
      appendAtom(&wave, qtFourCC("enda"), little, 2);
    }
    // The atom's type is the format code itself, for example 'ms' with tag 0x11.
    if (!s.formatChunk.empty()) appendAtom(&wave, s.format, s.formatChunk.data(), s.formatChunk.size());
  }
  QtSoundDescriptionSpec spec;
  spec.format = s.format;
  // Above 65535 Hz the rate needs a version-2 description, which describes
  // uncompressed sound as 'lpcm' by its flags.
  static const uint32_t kUncompressed[] = {qtFourCC("raw "), qtFourCC("twos"), qtFourCC("sowt"), qtFourCC("in24"),
                                           qtFourCC("in32"), qtFourCC("fl32"), qtFourCC("fl64")};
  // Companded and block formats keep their own code at such rates, since the flags cannot describe
  // them.
  if (s.rate >= 65536.0 && std::find(std::begin(kUncompressed), std::end(kUncompressed), s.format) != std::end(kUncompressed)) {
    spec.format = qtFourCC("lpcm");
  }
  spec.channels = s.channels;
  spec.sampleSize = s.sampleSize;
  spec.sampleRate = s.rate;
  spec.compressionId = s.compressionId;
  spec.framesPerPacket = s.framesPerPacket;
  spec.bytesPerPacket = s.bytesPerPacket;
  spec.bytesPerSample = s.bytesPerSample;
  spec.formatFlags = s.formatFlags;
  // Points into wave, which has to stay alive and unchanged until makeSoundDescription has copied
  // it.
  spec.waveChildren = wave.empty() ? nullptr : wave.data();
  spec.waveChildrenSize = wave.size();

  // One time unit is one frame, so durations below are plain frame counts; a fractional rate is
  // rounded here but kept in the description.
  uint32_t scale = static_cast<uint32_t>(std::llround(s.rate));
  if (scale == 0) scale = 1;
  std::unique_ptr<QtTrack> track(new QtTrack());
  QtMedia& media = track->media_;
  media.file_ = &movie->file_;
  media.handlerType_ = qtFourCC("soun");
  media.timeScale_ = scale;
  media.duration_ = packets * s.framesPerPacket;
  media.descriptions_.emplace_back();
  makeSoundDescription(spec, &media.descriptions_.back());
  // Without a whole packet the tables stay empty and the duration is 0.
  if (packets > 0) {
    // A single run covers the sound, as each packet lasts equally long, and a single chunk holds
    // all packets because they lie back to back in the file.
    media.times_.push_back({static_cast<uint32_t>(packets), static_cast<uint32_t>(s.framesPerPacket), 0, 0});
    media.chunks_.push_back({0, static_cast<uint32_t>(packets), 1, 0, 0});
    media.chunkOffsets_.push_back(s.dataOffset);
  }
  // One size serves every packet, so no list of sizes is filled.
  media.constantSize_ = static_cast<uint32_t>(s.bytesPerPacket);
  media.listedSizes_ = packets;
  // Checked once the tables are filled; on failure the track is dropped and the movie's scale,
  // duration and tracks are as before.
  if (!media.finish()) return qtNotAMovie;
  track->id_ = 1;
  // No conversion is needed, as the movie and the media get the same time scale.
  track->duration_ = media.duration_;
  track->movieTimeScale_ = scale;
  track->finishEdits();
  movie->timeScale_ = scale;
  movie->duration_ = media.duration_;
  movie->tracks_.push_back(std::move(track));
  return qtNoErr;
}
