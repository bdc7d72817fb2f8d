/*
 * Finds the movie atom by hopping over the file's top-level atoms, loads it whole into memory and
 * takes it apart there. Parsing follows the nesting, from movie to track to media to sample table,
 * with a BoxWalker over each level's bytes, and writes straight into the QtMovie and its tracks.
 * What depends on several boxes waits until the walk of its level has ended, since the boxes may
 * come in any order. A false from any level abandons the whole read, and run turns it into an
 * error code.
 */
#include "platform/media/QtAtomReader.h"

#include <cstring>
#include <vector>

#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtSoundDescription.h"

namespace {

// The payload excludes the box's header and points into the buffer that run holds, so whatever
// must outlast the read is copied out.
struct Box {
  uint32_t type = 0;
  const uint8_t* payload = nullptr;
  size_t size = 0;
};

// The boxes of a byte range in turn; a box that does not fit its range
// marks the range bad and ends the walk.
class BoxWalker {
 public:
  BoxWalker(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool next(Box* box) {
    // Fewer than 8 bytes left over end the walk without marking it bad. Callers therefore ask
    // bad() after the loop to tell an ordinary end from damage.
    if (bad_ || n_ - pos_ < 8) return false;
    const uint8_t* h = p_ + pos_;
    uint64_t size = qtBe32(h);
    size_t header = 8;
    // A size of 1 means that the real size follows as 64 bits, and 0 means that the box takes the
    // rest of the range.
    if (size == 1) {
      if (n_ - pos_ < 16) return fail();
      size = qtBe64(h + 8);
      header = 16;
    } else if (size == 0) {
      size = n_ - pos_;
    }
    // The lower bound keeps the payload size from wrapping and the walk from standing still. The
    // comparison is made in 64 bits, before the size is narrowed.
    if (size < header || size > n_ - pos_) return fail();
    box->type = qtBe32(h + 4);
    box->payload = h + header;
    box->size = static_cast<size_t>(size) - header;
    pos_ += static_cast<size_t>(size);
    return true;
  }
  bool bad() const { return bad_; }

 private:
  bool fail() {
    bad_ = true;
    return false;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool bad_ = false;
};

// A full box's table: version and flags, then a count of entries of the
// given size that must fit the box.
bool tableOf(const Box& box, size_t headerBytes, size_t entrySize, uint32_t* count, const uint8_t** entries) {
  if (box.size < headerBytes) return false;
  // The count is the last four of the header bytes.
  uint32_t n = qtBe32(box.payload + headerBytes - 4);
  // Dividing avoids a product that could overflow: a 24-byte box with 8 header bytes and 8-byte
  // entries allows a count of at most 2. Callers size their vectors by this count, so it has to be
  // bounded here.
  if (entrySize && n > (box.size - headerBytes) / entrySize) return false;
  *count = n;
  *entries = box.payload + headerBytes;
  return true;
}

// The types accepted for a file's first atom; a file that starts with another type is taken for
// something else than a movie. Later atoms may have any type.
const uint32_t kTopLevel[] = {qtFourCC("ftyp"), qtFourCC("moov"), qtFourCC("mdat"), qtFourCC("free"),
                              qtFourCC("skip"), qtFourCC("wide"), qtFourCC("pnot"), qtFourCC("PICT"),
                              qtFourCC("uuid"), qtFourCC("junk"), qtFourCC("pdin"), qtFourCC("meta"),
                              qtFourCC("sidx"), qtFourCC("styp"), qtFourCC("moof"), qtFourCC("mfra")};

bool knownTopLevel(uint32_t type) {
  for (uint32_t t : kTopLevel) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

class QtAtomReader::Reader {
 public:
  explicit Reader(QtMovie* movie) : movie_(movie) {}

  int32_t run();

 private:
  int32_t findMovieAtom(uint64_t* at, uint64_t* size);
  bool parseMovie(const uint8_t* p, size_t n);
  bool parseTrack(const uint8_t* p, size_t n, QtTrack* track);
  bool parseMedia(const uint8_t* p, size_t n, QtTrack* track);
  bool parseSampleTable(const uint8_t* p, size_t n, QtMedia* media);
  bool parseEdits(const Box& elst, QtTrack* track);
  void regroupSound(QtMedia* media);

  QtMovie* movie_;
  // Set when parseMovie stops at a compressed movie atom, so that run reports no movie instead of
  // a damaged one.
  bool compressed_ = false;
};

// Reads at most 16 bytes at each top-level atom and skips the rest, so media data in front of the
// movie atom costs no reading. The position never passes the end, which keeps end - pos from
// wrapping.
int32_t QtAtomReader::Reader::findMovieAtom(uint64_t* at, uint64_t* size) {
  const QtDataFile& file = movie_->file_;
  uint64_t end = file.size();
  uint64_t pos = 0;
  // Decides what an impossible length means: in the first atom that the file is no movie, after an
  // accepted one that the movie is damaged.
  bool first = true;
  while (end - pos >= 8) {
    uint8_t h[16] = {};
    int64_t got = file.readSome(pos, h, sizeof h);
    // Between 8 and 15 bytes are enough here, as a short atom may end the file; the 16 are needed
    // only for a 64-bit length.
    if (got < 8) return got < 0 ? qtIoErr : qtNotAMovie;
    uint64_t length = qtBe32(h);
    uint32_t type = qtBe32(h + 4);
    uint64_t header = 8;
    if (length == 1) {
      if (got < 16) return first ? qtNotAMovie : qtBadMovie;
      length = qtBe64(h + 8);
      header = 16;
    } else if (length == 0) {
      length = end - pos;
    }
    if (first && !knownTopLevel(type)) return qtNotAMovie;
    if (length < header) return first ? qtNotAMovie : qtBadMovie;
    if (type == qtFourCC("moov")) {
      if (length > end - pos) return qtBadMovie;  // cut short
      // Checked before run allocates a buffer of this size.
      if (length - header > QtAtomReader::kMovieAtomLimit) return qtBadMovie;
      *at = pos + header;
      *size = length - header;
      return qtNoErr;
    }
    // Nothing can follow an atom that runs past the end of the file, so the search ends without a
    // movie.
    if (length > end - pos) break;  // a last atom cut short (media data, mostly)
    pos += length;
    first = false;
  }
  return qtNotAMovie;
}

int32_t QtAtomReader::Reader::run() {
  uint64_t at = 0, size = 0;
  int32_t err = findMovieAtom(&at, &size);
  if (err != qtNoErr) return err;
  std::vector<uint8_t> moov(static_cast<size_t>(size));
  err = movie_->file_.read(at, moov.data(), moov.size());
  // The atom's length was checked against the file's size, so an early end of file counts as a
  // damaged movie; other read errors pass through unchanged.
  if (err != qtNoErr) return err == qtEofErr ? qtBadMovie : err;
  if (!parseMovie(moov.data(), moov.size())) return compressed_ ? qtNotAMovie : qtBadMovie;
  return qtNoErr;
}

bool QtAtomReader::Reader::parseMovie(const uint8_t* p, size_t n) {
  BoxWalker walk(p, n);
  Box box;
  bool header = false;
  std::vector<std::unique_ptr<QtTrack>> tracks;
  while (walk.next(&box)) {
    if (box.type == qtFourCC("mvhd")) {
      if (box.size < 4) return false;
      int version = box.payload[0];
      // Version 1 stores its two dates and the duration in 64 bits, which moves the time scale
      // from 4 + 4 + 4 = 12 to 4 + 8 + 8 = 20. Clearing the duration's top bit keeps the signed
      // value from turning negative.
      if (version == 1) {
        if (box.size < 32) return false;
        movie_->timeScale_ = qtBe32(box.payload + 20);
        movie_->duration_ = static_cast<int64_t>(qtBe64(box.payload + 24) & 0x7FFFFFFFFFFFFFFFull);
      } else {
        if (box.size < 20) return false;
        movie_->timeScale_ = qtBe32(box.payload + 12);
        movie_->duration_ = qtBe32(box.payload + 16);
      }
      header = true;
    } else if (box.type == qtFourCC("cmov")) {
      // A compressed movie atom: not read here.
      compressed_ = true;
      return false;
    } else if (box.type == qtFourCC("trak")) {
      std::unique_ptr<QtTrack> track(new QtTrack());
      // The media keeps a pointer to the movie's own file object, so the movie must stay where it
      // is while its tracks are in use.
      track->media_.file_ = &movie_->file_;
      if (!parseTrack(box.payload, box.size, track.get())) return false;
      tracks.push_back(std::move(track));
    }
  }
  if (walk.bad() || !header) return false;
  // The movie header may come after the tracks, so its time scale is handed to them only now,
  // before their edits are finished.
  for (auto& track : tracks) {
    track->movieTimeScale_ = movie_->timeScale_;
    track->finishEdits();
  }
  // The tracks reach the movie only when all of them parsed. The time scale and duration were
  // written earlier and may be set even after a failure.
  movie_->tracks_ = std::move(tracks);
  return true;
}

bool QtAtomReader::Reader::parseTrack(const uint8_t* p, size_t n, QtTrack* track) {
  BoxWalker walk(p, n);
  Box box;
  bool hasMedia = false;
  while (walk.next(&box)) {
    if (box.type == qtFourCC("tkhd")) {
      if (box.size < 4) return false;
      int version = box.payload[0];
      uint32_t flags = qtBe32(box.payload) & 0xFFFFFF;
      track->enabled_ = (flags & 1) != 0;
      // Three fields of 8 instead of 4 bytes shift the size from 76 to 88 in version 1. The check
      // below covers the earlier fields as well.
      size_t sizeAt = version == 1 ? 88 : 76;
      if (box.size < sizeAt + 8) return false;
      if (version == 1) {
        track->id_ = qtBe32(box.payload + 20);
        track->duration_ = static_cast<int64_t>(qtBe64(box.payload + 28) & 0x7FFFFFFFFFFFFFFFull);
      } else {
        track->id_ = qtBe32(box.payload + 12);
        track->duration_ = qtBe32(box.payload + 20);
      }
      // Width and height are 16.16 fixed point and lose their fraction: 0x02800000 gives 640.
      track->width_ = static_cast<int32_t>(qtBe32(box.payload + sizeAt) >> 16);
      track->height_ = static_cast<int32_t>(qtBe32(box.payload + sizeAt + 4) >> 16);
    } else if (box.type == qtFourCC("edts")) {
      BoxWalker edits(box.payload, box.size);
      Box elst;
      while (edits.next(&elst)) {
        if (elst.type == qtFourCC("elst") && !parseEdits(elst, track)) return false;
      }
      if (edits.bad()) return false;
    } else if (box.type == qtFourCC("mdia")) {
      if (!parseMedia(box.payload, box.size, track)) return false;
      hasMedia = true;
    }
  }
  // A track without a media atom is refused, while a missing track header or edit list is
  // accepted.
  return !walk.bad() && hasMedia;
}

bool QtAtomReader::Reader::parseEdits(const Box& elst, QtTrack* track) {
  if (elst.size < 8) return false;
  int version = elst.payload[0];
  // Duration and media time take 8 bytes each in version 1 and 4 in version 0, followed by a
  // 4-byte rate.
  size_t entry = version == 1 ? 20 : 12;
  uint32_t count = 0;
  const uint8_t* e = nullptr;
  if (!tableOf(elst, 8, entry, &count, &e)) return false;
  // A second edit list in the same track replaces the first.
  track->edits_.clear();
  track->edits_.reserve(count);
  for (uint32_t i = 0; i < count; ++i, e += entry) {
    QtTrack::Edit edit;
    if (version == 1) {
      edit.duration = static_cast<int64_t>(qtBe64(e) & 0x7FFFFFFFFFFFFFFFull);
      edit.mediaTime = static_cast<int64_t>(qtBe64(e + 8));
      edit.rate = static_cast<int32_t>(qtBe32(e + 16));
    } else {
      edit.duration = qtBe32(e);
      // The cast to a signed 32-bit value comes before widening, so 0xFFFFFFFF becomes -1, the
      // mark of an empty edit, and not 4294967295.
      edit.mediaTime = static_cast<int32_t>(qtBe32(e + 4));
      edit.rate = static_cast<int32_t>(qtBe32(e + 8));
    }
    // Every negative time becomes -1, so that one value stands for an empty edit.
    if (edit.mediaTime < -1) edit.mediaTime = -1;
    edit.start = 0;
    track->edits_.push_back(edit);
  }
  return true;
}

bool QtAtomReader::Reader::parseMedia(const uint8_t* p, size_t n, QtTrack* track) {
  QtMedia& media = track->media_;
  BoxWalker walk(p, n);
  Box box;
  bool header = false;
  while (walk.next(&box)) {
    if (box.type == qtFourCC("mdhd")) {
      if (box.size < 4) return false;
      if (box.payload[0] == 1) {
        if (box.size < 32) return false;
        media.timeScale_ = qtBe32(box.payload + 20);
        media.duration_ = static_cast<int64_t>(qtBe64(box.payload + 24) & 0x7FFFFFFFFFFFFFFFull);
      } else {
        if (box.size < 20) return false;
        media.timeScale_ = qtBe32(box.payload + 12);
        media.duration_ = qtBe32(box.payload + 16);
      }
      header = true;
    } else if (box.type == qtFourCC("hdlr")) {
      if (box.size < 12) return false;
      media.handlerType_ = qtBe32(box.payload + 8);
    } else if (box.type == qtFourCC("minf")) {
      BoxWalker info(box.payload, box.size);
      Box child;
      while (info.next(&child)) {
        if (child.type == qtFourCC("stbl") && !parseSampleTable(child.payload, child.size, &media)) return false;
      }
      if (info.bad()) return false;
    }
  }
  if (walk.bad() || !header) return false;
  // The handler may come after the sample table, so the sound tables are regrouped after the walk,
  // and before finish works on them.
  if (media.handlerType_ == qtFourCC("soun")) regroupSound(&media);
  return media.finish();
}

// Sound tables of the older form count the frames of a packet-compressed
// or uncompressed stream one by one with a nominal sample size of 1; the
// description gives the packets' real sizes.
void QtAtomReader::Reader::regroupSound(QtMedia* media) {
  // Listed sizes or a constant size above 1 are taken as real sizes and left alone.
  if (media->descriptions_.empty() || !media->sizes_.empty() || media->constantSize_ > 1) return;
  for (const QtMedia::TimeRun& run : media->times_) {
    // A single run with another duration means that the samples are not counted frame by frame.
    if (run.delta != 1) return;
  }
  QtSoundDescription sound;
  const std::vector<uint8_t>& entry = media->descriptions_.front();
  // A description that cannot be parsed leaves the tables as they are and does not fail the movie.
  if (!parseSoundDescription(entry.data(), entry.size(), &sound)) return;
  int64_t frames = sound.framesPerPacket();
  int64_t bytes = sound.bytesPerPacketAllChannels();
  // Rejects values that make no usable packet, and keeps the byte count within the 32 bits it is
  // narrowed to.
  if (frames < 1 || bytes < 1 || frames > 0xFFFF || bytes > 0xFFFFFF) return;
  media->regroupFramesAsPackets(frames, static_cast<uint32_t>(bytes));
}

bool QtAtomReader::Reader::parseSampleTable(const uint8_t* p, size_t n, QtMedia* media) {
  BoxWalker walk(p, n);
  Box box;
  uint32_t count = 0;
  const uint8_t* e = nullptr;
  bool sizes = false;
  while (walk.next(&box)) {
    switch (box.type) {
      case qtFourCC("stsd"): {
        // Descriptions vary in length, so 8 is only the least each can take; the loop checks every
        // one against the bytes left. Each is kept with its own size field in front.
        if (!tableOf(box, 8, 8, &count, &e)) return false;
        size_t pos = 8;
        media->descriptions_.clear();
        for (uint32_t i = 0; i < count; ++i) {
          if (box.size - pos < 8) return false;
          uint32_t length = qtBe32(box.payload + pos);
          if (length < 8 || length > box.size - pos) return false;
          media->descriptions_.emplace_back(box.payload + pos, box.payload + pos + length);
          pos += length;
        }
        break;
      }
      case qtFourCC("stts"): {
        if (!tableOf(box, 8, 8, &count, &e)) return false;
        media->times_.resize(count);
        // The two zeros are not in the file's entry, which holds just a count and a duration.
        for (uint32_t i = 0; i < count; ++i, e += 8) media->times_[i] = {qtBe32(e), qtBe32(e + 4), 0, 0};
        break;
      }
      case qtFourCC("ctts"): {
        if (!tableOf(box, 8, 8, &count, &e)) return false;
        media->offsets_.resize(count);
        for (uint32_t i = 0; i < count; ++i, e += 8) {
          // Offsets are read as signed whatever the box's version, so 0xFFFFFFFF is -1.
          media->offsets_[i] = {qtBe32(e), static_cast<int32_t>(qtBe32(e + 4)), 0};
        }
        break;
      }
      case qtFourCC("stsc"): {
        if (!tableOf(box, 8, 12, &count, &e)) return false;
        media->chunks_.resize(count);
        for (uint32_t i = 0; i < count; ++i, e += 12) {
          uint32_t first = qtBe32(e);
          // The file counts chunks from 1 and the media from 0. A first chunk of 0 would wrap to
          // 0xFFFFFFFF in the subtraction below.
          if (first == 0) return false;
          media->chunks_[i] = {first - 1, qtBe32(e + 4), qtBe32(e + 8), 0, 0};
        }
        break;
      }
      case qtFourCC("stsz"): {
        if (box.size < 12) return false;
        uint32_t constant = qtBe32(box.payload + 4);
        count = qtBe32(box.payload + 8);
        media->constantSize_ = constant;
        media->listedSizes_ = count;
        media->sizes_.clear();
        // With a constant size no list follows. The vector then stays empty, which regroupSound
        // looks for, and the count lives on in listedSizes_ alone.
        if (constant == 0) {
          if (count > (box.size - 12) / 4) return false;
          media->sizes_.resize(count);
          for (uint32_t i = 0; i < count; ++i) media->sizes_[i] = qtBe32(box.payload + 12 + 4 * i);
        }
        sizes = true;
        break;
      }
      case qtFourCC("stz2"): {
        if (box.size < 12) return false;
        int field = box.payload[7];
        count = qtBe32(box.payload + 8);
        if (field != 4 && field != 8 && field != 16) return false;
        // Compares bits in 64-bit arithmetic: three 4-bit sizes need 12 bits, so one byte is
        // refused and two are enough.
        if (static_cast<uint64_t>(count) * field > static_cast<uint64_t>(box.size - 12) * 8) return false;
        media->constantSize_ = 0;
        media->listedSizes_ = count;
        media->sizes_.resize(count);
        const uint8_t* f = box.payload + 12;
        for (uint32_t i = 0; i < count; ++i) {
          // Of two 4-bit sizes in a byte the high half comes first: 0x5A gives 5, then 10.
          if (field == 16) media->sizes_[i] = qtBe16(f + 2 * i);
          else if (field == 8) media->sizes_[i] = f[i];
          else media->sizes_[i] = i % 2 ? f[i / 2] & 0x0F : f[i / 2] >> 4;
        }
        sizes = true;
        break;
      }
      case qtFourCC("stco"): {
        if (!tableOf(box, 8, 4, &count, &e)) return false;
        media->chunkOffsets_.resize(count);
        for (uint32_t i = 0; i < count; ++i) media->chunkOffsets_[i] = qtBe32(e + 4 * i);
        break;
      }
      // Fills the same vector as the 32-bit table, so the rest of the code need not know which one
      // the file had.
      case qtFourCC("co64"): {
        if (!tableOf(box, 8, 8, &count, &e)) return false;
        media->chunkOffsets_.resize(count);
        for (uint32_t i = 0; i < count; ++i) media->chunkOffsets_[i] = qtBe64(e + 8 * i);
        break;
      }
      case qtFourCC("stss"): {
        if (!tableOf(box, 8, 4, &count, &e)) return false;
        media->syncSamples_.resize(count);
        // Sample numbers stay as the file has them, without the shift to 0 made for chunks.
        for (uint32_t i = 0; i < count; ++i) media->syncSamples_[i] = qtBe32(e + 4 * i);
        // Set for an empty table too, which keeps it distinct from a table that is absent.
        media->hasSyncTable_ = true;
        break;
      }
      default:
        break;
    }
  }
  if (!sizes) media->listedSizes_ = 0;
  return !walk.bad();
}

int32_t QtAtomReader::read(QtMovie* movie) {
  Reader reader(movie);
  return reader.run();
}
