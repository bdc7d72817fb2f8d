// Files of the KLV kind: an OP-Atom MXF file written through the library's
// interfaces (master mob, file mob with its descriptor and essence, tape mob
// with a timecode slot, an index table segment as the sample index), read
// back by mxfcheck.py and, where it is installed, by ffprobe.

#include "AafTestSupport.h"

#include <cstring>

using namespace aaftest;

namespace {

// The key ends in a zero byte, so a length taken up to the terminator would give 15. The
// comparison in SoundFileWithIndexReadBack therefore passes 16 explicitly.
const char* kHeaderPartitionKey = "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01\x02\x04\x00";

// An index table segment with a constant edit-unit size, as the media
// writer builds it: key, 9-byte length, then the local items.
std::vector<uint8_t> indexSegment(int32_t rateNum, int32_t rateDen, uint64_t duration, uint32_t unitBytes) {
  std::vector<uint8_t> v;
  // Appends the low n bytes of x, highest byte first: be(0x3c0a, 2) pushes 0x3c and then 0x0a. n
  // may be at most 8, since a larger one would shift a 64-bit value by its full width.
  auto be = [&](uint64_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
  };
  const uint8_t key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                           0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
  const uint8_t iid[16] = {0xAA, 0x09, 0x00, 0x00, 0xFF, 0xC0, 0x25, 0x00,
                           0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80};
  v.insert(v.end(), key, key + 16);
  // 0x88 is the BER long form: eight length bytes follow. With the 16-byte key this makes the
  // 25-byte head that the position arithmetic below counts on.
  v.push_back(0x88);
  // The sum of the items that follow, each with a 2-byte tag and a 2-byte size: 20 + 12 + 12 + 12
  // + 8 + 8 + 8 + 5 = 85.
  be(85, 8);
  be(0x3c0a, 2), be(16, 2), v.insert(v.end(), iid, iid + 16);
  be(0x3f0b, 2), be(8, 2), be(uint32_t(rateNum), 4), be(uint32_t(rateDen), 4);
  be(0x3f0c, 2), be(8, 2), be(0, 8);
  be(0x3f0d, 2), be(8, 2), be(duration, 8);
  be(0x3f05, 2), be(4, 2), be(unitBytes, 4);
  // IndexSID 2 and, on the next line, BodySID 1 must agree with the stream numbers in the file's
  // EssenceContainerData set, which the sound test expects to be the same pair.
  be(0x3f06, 2), be(4, 2), be(2, 4);
  be(0x3f07, 2), be(4, 2), be(1, 4);
  be(0x3f08, 2), be(1, 2), v.push_back(0);
  return v;
}

// The shell discards the path that command -v prints and echoes yes only when the lookup succeeds,
// so the comparison needs the newline that echo adds.
bool ffprobeThere() { return cfbtest::run("command -v ffprobe >/dev/null 2>&1 && echo yes") == "yes\n"; }

// googletest builds a fresh fixture for each test, so the tests share no home directory and may
// reuse file names. The helpers return values and so cannot use ASSERT_ macros, which need a void
// function. They use EXPECT_, and a failed step there is reported while the helper runs on.
class AafMxf : public ::testing::Test {
 protected:
  TempHome home;
  Deterministic deterministic;


  // A tape mob named "Reel 7" with a timecode slot, in the file.
  aafMobID_t tapeMob(NewFile& f, IAAFDataDef* kind) {
    auto tape = f.create<IAAFSourceMob>(kAAFClassID_SourceMob, IID_IAAFSourceMob);
    EXPECT_EQ(tape->Initialize(), 0);
    auto desc = f.create<IAAFTapeDescriptor>(kAAFClassID_TapeDescriptor, IID_IAAFTapeDescriptor);
    EXPECT_EQ(desc->Initialize(), 0);
    EXPECT_EQ(tape->SetEssenceDescriptor(as<IAAFEssenceDescriptor>(desc.get(), IID_IAAFEssenceDescriptor)), 0);
    // Slot 1 is the one that essenceOf points file mobs at. Its length of 2160000 frames at 25 per
    // second is 86400 seconds, a whole day of tape.
    EXPECT_EQ(tape->AddNilReference(1, 2160000, kind, aafRational_t{25, 1}), 0);
    // Start frame 90000 at 25 frames per second is 3600 seconds, so the tape starts at
    // 01:00:00:00.
    aafTimecode_t tc = {90000, kAAFTcNonDrop, 25};
    // The timecode goes into slot 2, beside the media slot 1. The reading test looks it up under
    // that number.
    EXPECT_EQ(tape->AppendTimecodeSlot(aafRational_t{25, 1}, 2, tc, 2160000), 0);
    auto mob = as<IAAFMob>(tape.get(), IID_IAAFMob);
    EXPECT_EQ(mob->SetName(L"Reel 7"), 0);
    EXPECT_EQ(f.header->AddMob(mob), 0);
    aafMobID_t id{};
    EXPECT_EQ(mob->GetMobID(&id), 0);
    return id;
  }

  // The essence data of the master mob's slot, and its file mob taking the
  // tape's slot 1 as its source.
  IAAFSmartPointer<IAAFEssenceData> essenceOf(NewFile& f, IAAFMasterMob* master, aafSlotID_t slot,
                                              IAAFDataDef* kind, const aafRational_t& rate,
                                              const aafMobID_t& tape, aafLength_t length) {
    IAAFSmartPointer<IAAFSegment> segment;
    EXPECT_EQ(master->GetRepresentation(slot, 0, &segment), 0);
    aafSourceRef_t ref{};
    EXPECT_EQ(as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip)->GetSourceReference(&ref), 0);
    IAAFSmartPointer<IAAFEssenceData> data;
    EXPECT_EQ(f.header->LookupEssenceData(ref.sourceID, &data), 0);
    IAAFSmartPointer<IAAFSourceMob> fileMob;
    EXPECT_EQ(data->GetFileMob(&fileMob), 0);
    // The reference goes into slot 1 of the file mob, starting at position 0 of the tape's slot 1.
    // OpenExistingReadGivesTheMobsBack finds the tape's id in that slot again. The length counts
    // units of the given rate: 48000 samples for the sound, 3 frames for the picture.
    EXPECT_EQ(fileMob->NewPhysSourceRef(rate, 1, kind, aafSourceRef_t{tape, 1, 0}, length), 0);
    return data;
  }

  // The mob joins the header here, before the tests give it essence. A caller may drop the
  // returned pointer, as the loop of 1200 mobs in the last test does, because the header holds the
  // mob.
  IAAFSmartPointer<IAAFMasterMob> masterMob(NewFile& f, const wchar_t* name) {
    auto m = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
    EXPECT_EQ(m->Initialize(), 0);
    auto mob = as<IAAFMob>(m.get(), IID_IAAFMob);
    EXPECT_EQ(mob->SetName(name), 0);
    EXPECT_EQ(f.header->AddMob(mob), 0);
    return m;
  }
};

// Writes one second of mono sound with an index and checks it at three levels: the raw bytes at
// their offsets, the structure as mxfcheck.py reports it, and the samples as ffmpeg decodes them.
TEST_F(AafMxf, SoundFileWithIndexReadBack) {
  std::string path = home.file("sound.mxf");
  NewFile f(path, kAAFFileKind_AafKlvBinary);
  ASSERT_EQ(f.result, 0) << AAFGetLastErrorText();
  auto header2 = as<IAAFHeader2>(f.header.get(), IID_IAAFHeader2);
  ASSERT_EQ(header2->SetOperationalPattern(kAAFOpDef_Atom), 0);
  auto sound = f.dataDef(kAAFDataDef_Sound);
  aafMobID_t tape = tapeMob(f, sound);
  auto master = masterMob(f, L"Clip A1");

  IAAFSmartPointer<IAAFEssenceAccess> access;
  // Edit rate and sample rate are both 48000/1, so one edit unit is one sample. The lengths, the
  // index duration and the container duration below are all 48000 for that reason.
  ASSERT_EQ(master->CreateEssence(1, sound, kAAFCodecPCM, aafRational_t{48000, 1}, aafRational_t{48000, 1},
                                  kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare, &access),
            0);
  ASSERT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 16}, {kAAFNumChannels, 1}})), 0);
  // One second: 48000 samples of one channel at 16 bits, 2 bytes each, make 96000 bytes.
  std::vector<uint8_t> samples(2 * 48000);
  // i * 7 alone would repeat every 256 bytes, and data shifted by a whole block would still
  // compare equal. Adding i / 256 changes each block from the one before: byte 0 is 0, byte 256 is
  // 1792 + 1, which is 1 after the cut to 8 bits.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + i / 256);
  aafUInt32 n = 0, bytes = 0;
  ASSERT_EQ(access->WriteSamples(48000, aafUInt32(samples.size()), samples.data(), &n, &bytes), 0);
  ASSERT_EQ(access->CompleteWrite(), 0);
  auto data = essenceOf(f, master, 1, sound, aafRational_t{48000, 1}, tape, 48000);

  // Positions count from the essence element's key: 25 bytes before the samples.
  aafPosition_t position = 0;
  // Writing leaves the position at the end of the samples, 96025.
  ASSERT_EQ(data->GetPosition(&position), 0);
  EXPECT_EQ(position, 25 + 96000);
  // Position 24 is the last byte of the element's length field, so it is refused. Position 25 is
  // the first byte of the first sample and is accepted.
  EXPECT_EQ(data->SetPosition(24), AAFRESULT_BADINDEX);
  ASSERT_EQ(data->SetPosition(25), 0);
  uint8_t first[4];
  aafUInt32 got = 0;
  ASSERT_EQ(data->Read(4, first, &got), 0);
  EXPECT_EQ(std::memcmp(first, samples.data(), 4), 0);

  // One index unit per sample, 2 bytes each: 48000 units cover exactly the 96000 bytes written.
  std::vector<uint8_t> index = indexSegment(48000, 1, 48000, 2);
  aafUInt32 written = 0;
  ASSERT_EQ(data->WriteSampleIndex(aafUInt32(index.size()), index.data(), &written), 0);
  EXPECT_EQ(written, 110u);
  aafLength_t indexSize = 0;
  ASSERT_EQ(data->GetSampleIndexSize(&indexSize), 0);
  EXPECT_EQ(indexSize, 110);
  ASSERT_EQ(data->SetSampleIndexPosition(0), 0);
  access = nullptr;
  data = nullptr;

  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  ASSERT_EQ(f.file->Close(), 0);
  std::string file = TempHome::readFile(path);
  // This stops the test before the comparison at 0x80000 when the file is too short, since
  // std::string::compare throws if its start lies beyond the end.
  ASSERT_GT(file.size(), 0x80000u + 96000u);
  EXPECT_EQ(file.compare(0, 16, kHeaderPartitionKey, 16), 0);
  // The samples start at 0x80000, right after the element's key and length.
  EXPECT_EQ(file.compare(0x80000, samples.size(),
                         std::string(reinterpret_cast<const char*>(samples.data()), samples.size())),
            0);

  // From the end of the essence (its last position minus 25, plus 0x80000)
  // the index table segment is a few whole items on: 25 bytes of key and
  // length each.
  uint64_t at = 0x80000 + (25 + 96000 - 25);
  bool found = false;
  // Walks from item to item by adding the 25-byte head and the length read from it. The size test
  // keeps the head inside the file, and the limit of five steps ends the walk if the lengths lead
  // nowhere.
  for (int step = 0; step < 5 && !found && at + 25 <= file.size(); ++step) {
    found = file.compare(at, 16, std::string(reinterpret_cast<const char*>(index.data()), 16)) == 0;
    uint64_t length = 0;
    // Byte 16 holds the length form, so the eight length bytes are 17 to 24, highest first. The
    // cast to uint8_t keeps a char above 0x7f from being sign-extended into the sum.
    for (int i = 17; i < 25; ++i) length = length << 8 | uint8_t(file[at + i]);
    if (!found) at += 25 + length;
  }
  EXPECT_TRUE(found);
  // The segment must stand in the file byte for byte as it was handed to WriteSampleIndex.
  EXPECT_EQ(file.compare(at, index.size(), std::string(index.begin(), index.end())), 0);

  // The checker's error output is merged into the text, so a crash of the script also shows in the
  // failure message.
  std::string text = cfbtest::run(cfbtest::tool("mxfcheck.py") + " --digest " + cfbtest::quote(path) + " 2>&1");
  EXPECT_FALSE(contains(text, "error:")) << text;
  // The numbers hang together. The samples start at 524288, so the element's key is at 524263, and
  // the body partition at 524134 lies 129 bytes before it. TrackNumber 0x16010201 repeats the last
  // four bytes of the essence key, 16.01.02.01. The index has entries=0 because a constant unit
  // size needs no entry array. The rip line stops after "0@", which leaves the footer's offset
  // open.
  for (const std::string& line :
       {std::string("partition: header closed-complete at=0 kag=256 prev=0"),
        std::string("partition: body closed-complete at=524134 kag=1 prev=0"),
        std::string("op=06.0e.2b.34.04.01.01.02.0d.01.02.01.10.00.00.00 "
                    "containers=06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.02.00"),
        std::string("index_sid=2 body_sid=0"),
        std::string("set: Preface"), std::string("set: Identification"),
        std::string("  3c02 ProductName = \"Tarnwick - Vantrel FCP\""),
        std::string("set: ContentStorage"), std::string("set: EssenceContainerData"),
        std::string("  3f07 BodySID = 1"), std::string("  3f06 IndexSID = 2"),
        std::string("set: MaterialPackage"), std::string("  4402 Name = \"Clip A1\""),
        std::string("set: SourcePackage"), std::string("  4402 Name = \"Reel 7\""),
        std::string("set: TapeDescriptor"), std::string("set: TimecodeComponent"),
        std::string("  1501 StartTimecode = 90000"), std::string("  1502 RoundedTimecodeBase = 25"),
        std::string("set: WaveAudioDescriptor"), std::string("  3d03 AudioSamplingRate = 48000/1"),
        std::string("  3d01 QuantizationBits = 16"), std::string("  3d07 ChannelCount = 1"),
        std::string("  3d0a BlockAlign = 2"), std::string("  3002 ContainerDuration = 48000"),
        std::string("  3004 EssenceContainer = 06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.02.00"),
        std::string("  3006 LinkedTrackID = 1"),
        std::string("  4804 TrackNumber = 369164801"),  // 0x16010201
        std::string("  0201 DataDefinition = 06.0e.2b.34.04.01.01.01.01.03.02.02.02.00.00.00"),
        std::string("essence: key=06.0e.2b.34.01.02.01.01.0d.01.03.01.16.01.02.01 length=96000 at=524288 sha256=" +
                    cfbtest::Sha256::of(samples)),
        std::string("index: edit_rate=48000/1 start=0 duration=48000 edit_unit_bytes=2 index_sid=2 body_sid=1 entries=0"),
        std::string("rip: 0@0 1@524134 0@")})
    EXPECT_TRUE(contains(text, line)) << line << "\n" << text;

  // The skip stands after the mxfcheck.py checks, so those have run even on a machine without
  // ffprobe, and a failure among them still fails the test.
  if (!ffprobeThere()) GTEST_SKIP() << "ffprobe is not installed";
  std::string probe = cfbtest::run("ffprobe -v error -show_streams -show_format " + cfbtest::quote(path) + " 2>&1");
  for (const char* line : {"codec_name=pcm_s16le", "sample_rate=48000", "channels=1", "duration_ts=48000",
                           "format_name=mxf", "TAG:operational_pattern_ul=060e2b34.04010102.0d010201.10000000",
                           "TAG:reel_name=Reel 7", "TAG:timecode="})
    EXPECT_TRUE(contains(probe, line)) << line << "\n" << probe;
  // "rror" matches both "Error" and "error".
  EXPECT_FALSE(contains(probe, "rror")) << probe;
  // Decodes to headerless 16-bit little-endian samples, so the hash covers the same bytes that
  // were written. sha256sum prints a file name after the hash, hence the cut to 64 digits.
  std::string decoded = cfbtest::run("ffmpeg -v error -i " + cfbtest::quote(path) + " -f s16le - | sha256sum");
  EXPECT_EQ(decoded.substr(0, 64), cfbtest::Sha256::of(samples));
}

// Writes three small uncompressed frames without an index, then checks the file with mxfcheck.py,
// with the library's own reader and with ffmpeg. It also follows a property outside the standard
// descriptor set, the resolution id, out to the file and back.
TEST_F(AafMxf, UncompressedPictureFile) {
  std::string path = home.file("picture.mxf");
  NewFile f(path, kAAFFileKind_AafKlvBinary);
  ASSERT_EQ(f.result, 0);
  auto picture = f.dataDef(kAAFDataDef_Picture);
  aafMobID_t tape = tapeMob(f, picture);
  auto master = masterMob(f, L"Clip V1");
  IAAFSmartPointer<IAAFEssenceAccess> access;
  ASSERT_EQ(master->CreateEssence(1, picture, kAAFCodecCDCI, aafRational_t{25, 1}, aafRational_t{25, 1},
                                  kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare, &access),
            0);
  // The picture's format is built up from an empty one. PutFileFormat must take it before the
  // frames are written, since the specifiers give the frame its size.
  IAAFSmartPointer<IAAFEssenceFormat> fmt;
  ASSERT_EQ(access->GetEmptyFileFormat(&fmt), 0);
  // Offsets come first, then width 64 and height 16. The checker's StoredWidth and StoredHeight
  // confirm that order.
  aafRect_t rect = {0, 0, 64, 16};
  ASSERT_EQ(fmt->AddFormatSpecifier(kAAFStoredRect, sizeof rect, reinterpret_cast<aafDataBuffer_t>(&rect)), 0);
  aafRational_t aspect = {4, 3};
  ASSERT_EQ(fmt->AddFormatSpecifier(kAAFAspectRatio, sizeof aspect, reinterpret_cast<aafDataBuffer_t>(&aspect)), 0);
  // These four specifiers take 4-byte integers, so one loop serves them. Each value is copied to v
  // because the interface wants a pointer to writable memory. The resolution id 76 is 0x4c, the
  // value the checker shows as 0000004c.
  for (auto s : {std::make_pair(kAAFFrameLayout, 0), std::make_pair(kAAFCDCICompWidth, 8),
                 std::make_pair(kAAFCDCIHorizSubsampling, 2), std::make_pair(kAAFResolutionID, 76)}) {
    aafInt32 v = s.second;
    ASSERT_EQ(fmt->AddFormatSpecifier(s.first, 4, reinterpret_cast<aafDataBuffer_t>(&v)), 0);
  }
  ASSERT_EQ(access->PutFileFormat(fmt), 0);
  // With 8-bit components and horizontal subsampling 2, a pixel takes 2 bytes on average. A frame
  // is 64 * 16 * 2 = 2048 bytes, and three frames make the 6144 expected below.
  std::vector<uint8_t> frames(3 * 64 * 16 * 2);
  // The pattern repeats every 200 bytes, which does not divide 2048, so the frames differ: the
  // first starts with 16, the second with 16 + 48 = 64, the third with 16 + 96 = 112. Swapped or
  // repeated frames would change the hash.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = uint8_t(16 + i % 200);
  aafUInt32 n = 0, bytes = 0;
  ASSERT_EQ(access->WriteSamples(3, aafUInt32(frames.size()), frames.data(), &n, &bytes), 0);
  ASSERT_EQ(access->CompleteWrite(), 0);
  auto data = essenceOf(f, master, 1, picture, aafRational_t{25, 1}, tape, 3);
  // The id is kept by value because it must find the same mob after the file has been closed and
  // opened again.
  aafMobID_t fileId{};
  ASSERT_EQ(data->GetFileMobID(&fileId), 0);
  IAAFSmartPointer<IAAFSourceMob> fileMob;
  ASSERT_EQ(data->GetFileMob(&fileMob), 0);
  IAAFSmartPointer<IAAFEssenceDescriptor> descriptor;
  ASSERT_EQ(fileMob->GetEssenceDescriptor(&descriptor), 0);
  // Vertical subsampling is not among the format specifiers above, so it is set on the file mob's
  // descriptor directly, before Save writes the descriptor out.
  ASSERT_EQ(as<IAAFCDCIDescriptor>(descriptor.get(), IID_IAAFCDCIDescriptor)->SetVerticalSubsampling(1), 0);
  data = nullptr;
  access = nullptr;
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  ASSERT_EQ(f.file->Close(), 0);

  std::string text = cfbtest::run(cfbtest::tool("mxfcheck.py") + " --digest " + cfbtest::quote(path) + " 2>&1");
  EXPECT_FALSE(contains(text, "error:")) << text;
  // No sample index was written, so index_sid is 0. TrackNumber 0x15010301 again equals the end of
  // the essence key. The text for the extension property starts with a blank and "dynamic", which
  // leaves the tag number itself unchecked.
  for (const std::string& line :
       {std::string("containers=06.0e.2b.34.04.01.01.01.0d.01.03.01.02.05.7f.02"),
        std::string("index_sid=0 body_sid=0"), std::string("set: CDCIEssenceDescriptor"),
        std::string("  3203 StoredWidth = 64"), std::string("  3202 StoredHeight = 16"),
        std::string("  3301 ComponentDepth = 8"), std::string("  320e AspectRatio = 4/3"),
        std::string("  4804 TrackNumber = 352387841"),  // 0x15010301
        std::string("  3308 VerticalSubsampling = 1"),
        // an extension property: a dynamic tag, declared in the primer with its id
        std::string(" dynamic a0.24.00.60.94.eb.75.cb.ce.2a.ca.4d.51.ab.11.d3 = 0000004c"),
        std::string("essence: key=06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.03.01 length=6144 at=524288 sha256=" +
                    cfbtest::Sha256::of(frames))})
    EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
  // The newline ties the match to the start of a line, where the checker reports an index segment.
  EXPECT_FALSE(contains(text, "\nindex:")) << text;

  // Read back: the picture descriptor's values, the extension property too.
  {
    // The block releases the reader's interfaces before the external tools open the file.
    std::wstring w = wide(path);
    IAAFSmartPointer<IAAFFile> file;
    ASSERT_EQ(AAFFileOpenExistingRead(w.c_str(), 0, &file), 0) << AAFGetLastErrorText();
    IAAFSmartPointer<IAAFHeader> header;
    ASSERT_EQ(file->GetHeader(&header), 0);
    IAAFSmartPointer<IAAFMob> mob;
    ASSERT_EQ(header->LookupMob(fileId, &mob), 0);
    IAAFSmartPointer<IAAFEssenceDescriptor> read;
    ASSERT_EQ(as<IAAFSourceMob>(mob.get(), IID_IAAFSourceMob)->GetEssenceDescriptor(&read), 0);
    auto image = as<IAAFDigitalImageDescriptor>(read.get(), IID_IAAFDigitalImageDescriptor);
    aafUInt32 height = 0, width = 0;
    // The height is returned first, then the width, the reverse of the order in the rectangle
    // written above.
    ASSERT_EQ(image->GetStoredView(&height, &width), 0);
    EXPECT_EQ(height, 16u);
    EXPECT_EQ(width, 64u);
    aafUInt32 sub = 0;
    ASSERT_EQ(as<IAAFCDCIDescriptor>(read.get(), IID_IAAFCDCIDescriptor)->GetHorizontalSubsampling(&sub), 0);
    EXPECT_EQ(sub, 2u);
    auto object = as<IAAFObject>(read.get(), IID_IAAFObject);
    IAAFSmartPointer<IAAFClassDef> cls;
    ASSERT_EQ(object->GetDefinition(&cls), 0);
    IAAFSmartPointer<IAAFPropertyDef> resolution;
    const aafUID_t resolutionId = {0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
    // The freshly opened file must know the property from its own contents, as this test registers
    // nothing in the new session.
    ASSERT_EQ(cls->LookupPropertyDef(resolutionId, &resolution), 0);
    IAAFSmartPointer<IAAFPropertyValue> value;
    ASSERT_EQ(object->GetPropertyValue(resolution, &value), 0);
    IAAFSmartPointer<IAAFTypeDef> type;
    ASSERT_EQ(value->GetType(&type), 0);
    aafInt32 v = 0;
    ASSERT_EQ(as<IAAFTypeDefInt>(type.get(), IID_IAAFTypeDefInt)->GetInteger(value, reinterpret_cast<aafMemPtr_t>(&v), 4), 0);
    EXPECT_EQ(v, 76);
  }

  if (!ffprobeThere()) GTEST_SKIP() << "ffprobe is not installed";
  std::string probe = cfbtest::run("ffprobe -v error -show_streams " + cfbtest::quote(path) + " 2>&1");
  // uyvy422 is the 8-bit layout with horizontal subsampling 2 and vertical 1, so this line depends
  // on the descriptor values set above.
  for (const char* line : {"codec_type=video", "codec_name=rawvideo", "width=64", "height=16",
                           "pix_fmt=uyvy422", "duration_ts=3"})
    EXPECT_TRUE(contains(probe, line)) << line << "\n" << probe;
  EXPECT_FALSE(contains(probe, "rror")) << probe;
  std::string decoded = cfbtest::run("ffmpeg -v error -i " + cfbtest::quote(path) + " -f rawvideo - | sha256sum");
  EXPECT_EQ(decoded.substr(0, 64), cfbtest::Sha256::of(frames));
}

// The reader finds each fault put into a good file.
TEST_F(AafMxf, ReaderFindsDamage) {
  std::string path = home.file("good.mxf");
  {
    NewFile f(path, kAAFFileKind_AafKlvBinary);
    ASSERT_EQ(f.result, 0);
    auto sound = f.dataDef(kAAFDataDef_Sound);
    auto master = masterMob(f, L"Clip");
    IAAFSmartPointer<IAAFEssenceAccess> access;
    ASSERT_EQ(master->CreateEssence(1, sound, kAAFCodecPCM, aafRational_t{48000, 1}, aafRational_t{48000, 1},
                                    kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare, &access),
              0);
    uint8_t samples[200] = {};
    aafUInt32 n = 0, bytes = 0;
    // 100 samples in 200 bytes, 2 bytes each. Their values do not matter here.
    ASSERT_EQ(access->WriteSamples(100, sizeof samples, samples, &n, &bytes), 0);
    ASSERT_EQ(access->CompleteWrite(), 0);
    access = nullptr;
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  }
  const std::string good = TempHome::readFile(path);
  std::string text = cfbtest::run(cfbtest::tool("mxfcheck.py") + " " + cfbtest::quote(path) + " 2>&1");
  // The undamaged file must pass first. Otherwise an error found later could not be put down to
  // the changed byte.
  ASSERT_FALSE(contains(text, "error:")) << text;
  // The fifth byte, 01, tells the element's key from the container labels in the header, which
  // have 04 there.
  size_t essenceKey = good.find(std::string("\x06\x0e\x2b\x34\x01\x02\x01\x01\x0d\x01\x03\x01", 12));
  ASSERT_NE(essenceKey, std::string::npos);
  size_t firstSet = good.find(std::string("\x06\x0e\x2b\x34\x02\x53\x01\x01\x0d\x01\x01\x01\x01\x01\x2f", 15));
  ASSERT_NE(firstSet, std::string::npos);
  // The search takes in the start of the label after the tag. In a set the tag 3c0a is followed by
  // a size instead, so this finds the primer's entry.
  size_t primerInstanceUID = good.find(std::string("\x3c\x0a\x06\x0e\x2b\x34", 6));
  ASSERT_NE(primerInstanceUID, std::string::npos);
  // The first 25 bytes are the partition's key and length. In its value the two 2-byte versions
  // come first, so offset 3 is the low byte of the minor one. FooterPartition follows the
  // versions, a 4-byte grid size and two 8-byte offsets, so it fills offsets 24 to 31. The set
  // case turns the 0x2f that ends the searched key into 0x30, and the primer case skips the 2-byte
  // tag to reach byte 10 of the label.
  struct Case {
    size_t at;
    char byte;
    const char* found;
  } cases[] = {
      {25 + 3, 3, "version 1.3"},         // the header's MinorVersion
      {25 + 31, 0x7f, "FooterPartition"},  // the low byte of the header's FooterPartition
      {essenceKey + 15, 0x09, "essence key track number"},
      {good.size() - 1, 0x01, "RIP overall length"},
      {firstSet + 14, 0x30, "the first set is Identification"},
      {primerInstanceUID + 2 + 10, 0x16, "primer: tag 3c0a (InstanceUID) has UL"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so the damage does not add up.
    std::string bad = good;
    bad[c.at] = c.byte;
    TempHome::writeFile(home.file("bad.mxf"), bad);
    std::string t = cfbtest::run(cfbtest::tool("mxfcheck.py") + " " + cfbtest::quote(home.file("bad.mxf")) + " 2>&1");
    // The message is checked as well as the error mark, so a case does not pass on some other
    // complaint.
    EXPECT_TRUE(contains(t, "error: ") && contains(t, c.found)) << c.found << "\n" << t;
  }
}

// An MXF file opened for reading: its packages come back as mobs with their
// ids, names, slots, physical track numbers, references and descriptors.
TEST_F(AafMxf, OpenExistingReadGivesTheMobsBack) {
  std::string path = home.file("read.mxf");
  // The ids outlive the writing block and are the link between the mobs written and the mobs read.
  aafMobID_t masterId{}, fileId{}, tapeId{};
  {
    NewFile f(path, kAAFFileKind_AafKlvBinary);
    ASSERT_EQ(f.result, 0);
    auto sound = f.dataDef(kAAFDataDef_Sound);
    tapeId = tapeMob(f, sound);
    auto master = masterMob(f, L"Clip A2");
    ASSERT_EQ(as<IAAFMob>(master.get(), IID_IAAFMob)->GetMobID(&masterId), 0);
    IAAFSmartPointer<IAAFEssenceAccess> access;
    ASSERT_EQ(master->CreateEssence(1, sound, kAAFCodecPCM, aafRational_t{48000, 1}, aafRational_t{48000, 1},
                                    kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare, &access),
              0);
    uint8_t samples[20] = {};
    aafUInt32 n = 0, bytes = 0;
    ASSERT_EQ(access->WriteSamples(10, sizeof samples, samples, &n, &bytes), 0);
    ASSERT_EQ(access->CompleteWrite(), 0);
    auto data = essenceOf(f, master, 1, sound, aafRational_t{48000, 1}, tapeId, 10);
    ASSERT_EQ(data->GetFileMobID(&fileId), 0);
    access = nullptr;
    data = nullptr;
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
    ASSERT_EQ(f.file->Close(), 0);
  }

  std::wstring w = wide(path);
  IAAFSmartPointer<IAAFFile> file;
  ASSERT_EQ(AAFFileOpenExistingRead(w.c_str(), 0, &file), 0) << AAFGetLastErrorText();
  IAAFSmartPointer<IAAFHeader> header;
  ASSERT_EQ(file->GetHeader(&header), 0);
  aafNumSlots_t mobs = 0;
  ASSERT_EQ(header->CountMobs(kAAFAllMob, &mobs), 0);
  // The master mob, the tape mob, and the file mob that CreateEssence made.
  EXPECT_EQ(mobs, 3u);
  ASSERT_EQ(header->CountMobs(kAAFMasterMob, &mobs), 0);
  EXPECT_EQ(mobs, 1u);
  auto name = [](IAAFMob* m) {
    // GetName takes the buffer's size in bytes, hence sizeof and not 64.
    aafCharacter text[64] = {};
    EXPECT_EQ(m->GetName(text, sizeof text), 0);
    return std::wstring(text);
  };

  IAAFSmartPointer<IAAFMob> master, fileMob, tape;
  ASSERT_EQ(header->LookupMob(masterId, &master), 0);
  ASSERT_EQ(header->LookupMob(fileId, &fileMob), 0);
  ASSERT_EQ(header->LookupMob(tapeId, &tape), 0);
  EXPECT_EQ(name(master), L"Clip A2");
  EXPECT_EQ(name(tape), L"Reel 7");

  // Master slot 1 refers to the file mob; the file mob's slot to the tape.
  IAAFSmartPointer<IAAFMobSlot> slot;
  ASSERT_EQ(master->LookupSlot(1, &slot), 0);
  IAAFSmartPointer<IAAFSegment> segment;
  ASSERT_EQ(slot->GetSegment(&segment), 0);
  aafSourceRef_t ref{};
  ASSERT_EQ(as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip)->GetSourceReference(&ref), 0);
  EXPECT_TRUE(ref.sourceID == fileId);
  EXPECT_EQ(ref.sourceSlotID, 1u);
  IAAFSmartPointer<IAAFDataDef> kind;
  ASSERT_EQ(slot->GetDataDef(&kind), 0);
  aafUID_t kindId{};
  ASSERT_EQ(as<IAAFDefObject>(kind.get(), IID_IAAFDefObject)->GetAUID(&kindId), 0);
  EXPECT_TRUE(kindId == kAAFDataDef_Sound);

  ASSERT_EQ(fileMob->LookupSlot(1, &slot), 0);
  aafUInt32 physical = 0;
  ASSERT_EQ(slot->GetPhysicalNum(&physical), 0);
  // The physical track number is the TrackNumber of the file package, the last four bytes of the
  // essence key.
  EXPECT_EQ(physical, 0x16010201u);
  ASSERT_EQ(slot->GetSegment(&segment), 0);
  ASSERT_EQ(as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip)->GetSourceReference(&ref), 0);
  EXPECT_TRUE(ref.sourceID == tapeId);
  IAAFSmartPointer<IAAFEssenceDescriptor> descriptor;
  ASSERT_EQ(as<IAAFSourceMob>(fileMob.get(), IID_IAAFSourceMob)->GetEssenceDescriptor(&descriptor), 0);
  auto pcm = as<IAAFFileDescriptor>(descriptor.get(), IID_IAAFFileDescriptor);
  aafLength_t length = 0;
  ASSERT_EQ(pcm->GetLength(&length), 0);
  // The length counts samples: 20 bytes at 2 bytes each.
  EXPECT_EQ(length, 10);
  aafRational_t rate{};
  ASSERT_EQ(pcm->GetSampleRate(&rate), 0);
  EXPECT_EQ(rate.numerator, 48000);

  // The tape's timecode slot.
  ASSERT_EQ(tape->LookupSlot(2, &slot), 0);
  ASSERT_EQ(slot->GetSegment(&segment), 0);
  aafTimecode_t tc{};
  ASSERT_EQ(as<IAAFTimecode>(segment.get(), IID_IAAFTimecode)->GetTimecode(&tc), 0);
  EXPECT_EQ(tc.startFrame, 90000);
  EXPECT_EQ(tc.fps, 25);

  // Read only.
  EXPECT_EQ(file->Save(), AAFRESULT_NOT_WRITEABLE);
  EXPECT_EQ(file->Close(), 0);

  // A copy cut short (in the essence, or in the index after the footer
  // partition pack) lacks what its header announces, and is refused.
  std::string whole = TempHome::readFile(path);
  // The first cut, at 524298, leaves 10 of the 20 essence bytes. The second takes 120 bytes off
  // the end.
  for (size_t cut : {size_t(0x80000 + 10), whole.size() - 120}) {
    std::string part = home.file("cut" + std::to_string(cut) + ".mxf");
    TempHome::writeFile(part, whole.substr(0, cut));
    IAAFSmartPointer<IAAFFile> cutFile;
    EXPECT_NE(AAFFileOpenExistingRead(wide(part).c_str(), 0, &cutFile), 0) << cut;
    EXPECT_TRUE(contains(AAFGetLastErrorText(), "cut short or damaged")) << AAFGetLastErrorText();
  }
}

TEST_F(AafMxf, RefusalsLeaveNoFile) {
  // Two essence streams do not fit one OP-Atom file; a sample index that is
  // not index table segments is refused; so is a header metadata too big
  // for the room before the essence at 0x80000 (readers take the essence
  // there).
  for (int c = 0; c < 3; ++c) {
    std::string path = home.file("bad" + std::to_string(c) + ".mxf");
    // Each case has its own path and session, so one refusal cannot affect the next.
    NewFile f(path, kAAFFileKind_AafKlvBinary);
    ASSERT_EQ(f.result, 0);
    auto sound = f.dataDef(kAAFDataDef_Sound);
    auto master = masterMob(f, L"Clip");
    IAAFSmartPointer<IAAFEssenceAccess> access;
    for (aafSlotID_t slot = 1; slot <= (c == 0 ? 2u : 1u); ++slot)
      ASSERT_EQ(master->CreateEssence(slot, sound, kAAFCodecPCM, aafRational_t{48000, 1},
                                      aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                      kAAFFileKind_DontCare, &access),
                0);
    if (c == 1) {
      // The file has one essence here, so the first item of the enumerator is the right one and no
      // walk through the master mob is needed.
      IAAFSmartPointer<IAAFEssenceData> data;
      IAAFSmartPointer<IEnumAAFEssenceData> all;
      ASSERT_EQ(f.header->EnumEssenceData(&all), 0);
      ASSERT_EQ(all->NextOne(&data), 0);
      uint8_t junk[40] = {1, 2, 3};
      aafUInt32 w = 0;
      // The call accepts bytes of any form. The check for index table segments comes at Save.
      ASSERT_EQ(data->WriteSampleIndex(sizeof junk, junk, &w), 0);
    }
    if (c == 2) {
      std::wstring name(250, L'n');
      // The names alone are enough: 250 characters at 2 bytes in UTF-16, times 1200, is 600000
      // bytes, more than the 524288 before the essence.
      for (int i = 0; i < 1200; ++i) masterMob(f, name.c_str());
    }
    access = nullptr;
    // The three cases share one result code, so the error text below is what shows that the
    // intended check refused the file.
    EXPECT_EQ(f.file->Save(), AAFRESULT_INVALID_OBJ);
    const char* why = c == 0 ? "one essence stream" : c == 1 ? "index table segments" : "leaves no room before the essence";
    EXPECT_TRUE(contains(AAFGetLastErrorText(), why)) << AAFGetLastErrorText();
    EXPECT_FALSE(TempHome::exists(path));
  }
}

}  // namespace
