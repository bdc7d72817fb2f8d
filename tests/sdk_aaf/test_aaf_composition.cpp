// A whole composition built through the library's interfaces only, saved
// with 512-byte and with 4 KiB sectors, and read back by the independent
// reader: every object, property and value (a golden dump), the embedded
// essence bytes (checksum), and the compound file opened by olefile and gsf.

#include "AafTestSupport.h"
#include "../support/Golden.h"

#include <cstring>

using namespace aaftest;

namespace {

// The property id that build() registers on the mob class as an optional property. The test later
// looks for its name and its local id in the full dump.
const aafUID_t kAppCode = {0x96c46992, 0x4f62, 0x11d3, {0xa0, 0x22, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const aafUID_t kLevel = kAAFParameterDef_Level;
const aafUID_t kWipeNumber = kAAFParameterDef_SMPTEWipeNumber;

// The samples of the embedded sound: 4 stereo frames of 16 bits.
std::vector<uint8_t> soundSamples() {
  // Sixteen bytes, 0x10 to 0x1F: 4 frames x 2 channels x 2 bytes. No value repeats, so a lost or
  // swapped byte changes the checksum. expectedWaveStream() calls this too, which keeps the
  // written and the expected samples in step.
  std::vector<uint8_t> s;
  for (int i = 0; i < 16; ++i) s.push_back(uint8_t(0x10 + i));
  return s;
}

// Two frames of picture essence.
std::vector<uint8_t> pictureFrames() {
  // Two frames of 64 bytes, the frame size that build() declares. The bytes wrap modulo 256: i =
  // 37 gives 259, stored as 3. The second frame starts at 64 x 7 = 448, stored as 192, so the two
  // frames differ.
  std::vector<uint8_t> f(2 * 64);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 7);
  return f;
}

// Builds the composition in a new file at path and saves it.
void build(const std::string& path, const aafUID_t& kind) {
  // Declared before the file so that the clock and the id seed are set when the file is opened and
  // stay set until it is destroyed. Each call starts again from the same seed, which is what lets
  // the test compare the dumps of two builds.
  Deterministic deterministic;
  NewFile f(path, kind);
  // On a failed open NewFile leaves its header and dictionary empty, so nothing below may run. An
  // ASSERT here ends only build(); the caller has to look for the failure itself.
  ASSERT_EQ(f.result, 0);
  // A borrowed pointer: the smart pointer in f keeps the dictionary alive, so d must not outlive
  // f.
  IAAFDictionary* d = f.dictionary;
  auto picture = f.dataDef(kAAFDataDef_Picture);
  auto sound = f.dataDef(kAAFDataDef_Sound);
  auto timecode = f.dataDef(kAAFDataDef_Timecode);
  auto meta = f.dataDef(kAAFDataDef_DescriptiveMetadata);
  auto header2 = as<IAAFHeader2>(f.header.get(), IID_IAAFHeader2);
  ASSERT_EQ(header2->SetOperationalPattern(kAAFOPDef_EditProtocol), 0);

  // Tape mob: a sound slot and a timecode slot.
  auto tape = f.create<IAAFSourceMob>(kAAFClassID_SourceMob, IID_IAAFSourceMob);
  ASSERT_EQ(tape->Initialize(), 0);
  auto tapeDesc = f.create<IAAFTapeDescriptor>(kAAFClassID_TapeDescriptor, IID_IAAFTapeDescriptor);
  ASSERT_EQ(tapeDesc->Initialize(), 0);
  ASSERT_EQ(tape->SetEssenceDescriptor(as<IAAFEssenceDescriptor>(tapeDesc.get(), IID_IAAFEssenceDescriptor)), 0);
  // 2160000 edit units at 25 per second are 86400 seconds, a reel of 24 hours. The timecode slot
  // below has the same length.
  ASSERT_EQ(tape->AddNilReference(1, 2160000, sound, aafRational_t{25, 1}), 0);
  // The timecode starts at frame 90000: at 25 frames a second that is 3600 seconds, or
  // 01:00:00:00.
  aafTimecode_t tc = {90000, kAAFTcNonDrop, 25};
  ASSERT_EQ(tape->AppendTimecodeSlot(aafRational_t{25, 1}, 2, tc, 2160000), 0);
  auto tapeMob = as<IAAFMob>(tape.get(), IID_IAAFMob);
  ASSERT_EQ(tapeMob->SetName(L"Reel 001"), 0);
  ASSERT_EQ(f.header->AddMob(tapeMob), 0);
  aafMobID_t tapeId;
  // Source references name a mob by its id and not by a pointer, so the id is read back here for
  // the file mob's reference to the tape.
  ASSERT_EQ(tapeMob->GetMobID(&tapeId), 0);

  // File mob: a WAVE descriptor with a network locator, slot 1 from the tape.
  auto fileMob = f.create<IAAFSourceMob>(kAAFClassID_SourceMob, IID_IAAFSourceMob);
  ASSERT_EQ(fileMob->Initialize(), 0);
  auto wave = f.create<IAAFWAVEDescriptor>(kAAFClassID_WAVEDescriptor, IID_IAAFWAVEDescriptor);
  ASSERT_EQ(wave->Initialize(), 0);
  // A 44-byte RIFF/WAVE header with little-endian fields for 16-bit stereo PCM. The bytes 0x80,
  // 0xBB are 48000 samples a second, and 0, 0xEE, 2, 0 are 192000 bytes a second, which is 48000 x
  // the block size of 4.
  uint8_t summary[44] = {'R', 'I', 'F', 'F', 36, 0x77, 1, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                         16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0,
                         'd', 'a', 't', 'a', 0, 0x77, 1, 0};
  ASSERT_EQ(wave->SetSummary(sizeof summary, summary), 0);
  auto waveFile = as<IAAFFileDescriptor>(wave.get(), IID_IAAFFileDescriptor);
  ASSERT_EQ(waveFile->SetLength(96000), 0);
  ASSERT_EQ(waveFile->SetSampleRate(aafRational_t{48000, 1}), 0);
  IAAFSmartPointer<IAAFCodecDef> waveCodec;
  // The codec and container definitions are looked up and not created: the dictionary of a new
  // file already resolves them, unlike the effect's definitions further down, which have to be
  // registered first.
  ASSERT_EQ(d->LookupCodecDef(kAAFCodecWAVE, &waveCodec), 0);
  ASSERT_EQ(waveFile->SetCodecDef(waveCodec), 0);
  IAAFSmartPointer<IAAFContainerDef> waveContainer;
  ASSERT_EQ(d->LookupContainerDef(kAAFContainerDef_RIFFWAVE, &waveContainer), 0);
  ASSERT_EQ(waveFile->SetContainerFormat(waveContainer), 0);
  auto locator = f.create<IAAFNetworkLocator>(kAAFClassID_NetworkLocator, IID_IAAFNetworkLocator);
  ASSERT_EQ(locator->Initialize(), 0);
  auto loc = as<IAAFLocator>(locator.get(), IID_IAAFLocator);
  ASSERT_EQ(loc->SetPath(L"file:///media/K%C3%B6ln/take%201.wav"), 0);
  auto waveDesc = as<IAAFEssenceDescriptor>(wave.get(), IID_IAAFEssenceDescriptor);
  ASSERT_EQ(waveDesc->AppendLocator(loc), 0);
  ASSERT_EQ(fileMob->SetEssenceDescriptor(waveDesc), 0);
  aafSourceRef_t fromTape = {tapeId, 1, 90000};
  // The slot counts in audio samples: 96000 units at 48000 per second are two seconds, the length
  // and rate given to the descriptor above.
  ASSERT_EQ(fileMob->NewPhysSourceRef(aafRational_t{48000, 1}, 1, sound, fromTape, 96000), 0);
  auto file = as<IAAFMob>(fileMob.get(), IID_IAAFMob);
  ASSERT_EQ(file->SetName(L"Audio File"), 0);
  ASSERT_EQ(f.header->AddMob(file), 0);

  // Master mob: slot 1 from the file mob; slots 2 and 3 embedded essence.
  auto master = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
  ASSERT_EQ(master->Initialize(), 0);
  auto masterMob = as<IAAFMob>(master.get(), IID_IAAFMob);
  ASSERT_EQ(masterMob->SetName(L"Take 1"), 0);
  ASSERT_EQ(f.header->AddMob(masterMob), 0);
  ASSERT_EQ(master->AddMasterSlot(sound, 1, fileMob, 1, L"A1"), 0);

  IAAFSmartPointer<IAAFEssenceAccess> access;
  // Unlike slot 1, which refers to the file mob made by hand, this call makes the slot and the
  // embedded essence behind it. The slot is edited at 25 units a second while the sound is sampled
  // at 48000.
  ASSERT_EQ(master->CreateEssence(2, sound, kAAFCodecWAVE, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            0);
  ASSERT_EQ(access->SetEssenceCodecFlavour(kAAFNilCodecFlavour), 0);
  // The format has to be set before the first samples: the WAVE header is written along with them,
  // and a later PutFileFormat is refused.
  ASSERT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 16}, {kAAFNumChannels, 2}})), 0);
  std::vector<uint8_t> samples = soundSamples();
  aafUInt32 written = 0, bytes = 0;
  // A sample here spans both channels, so 4 samples take 4 x 2 x 2 = 16 bytes. The call reports
  // the two counts separately, and both are checked.
  ASSERT_EQ(access->WriteSamples(4, aafUInt32(samples.size()), samples.data(), &written, &bytes), 0);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(bytes, 16u);
  // Finishes the sound before the same pointer is reused for the picture essence.
  ASSERT_EQ(access->CompleteWrite(), 0);

  ASSERT_EQ(master->CreateEssence(3, picture, kAAFCodecVideoEssence, aafRational_t{25, 1},
                                  aafRational_t{25, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            0);
  // The specifiers are added one by one because essenceFormat() handles only 4-byte integers,
  // while this format also needs a UID, rectangles and a rational.
  IAAFSmartPointer<IAAFEssenceFormat> format;
  ASSERT_EQ(access->GetEmptyFileFormat(&format), 0);
  // Rectangles are x offset, y offset, width and height. The display area skips the first stored
  // line: 1 + 3 lines reach the stored height of 4.
  aafRect_t stored = {0, 0, 8, 4}, display = {0, 1, 8, 3};
  aafInt32 layout = kAAFSeparateFields, frameSize = 64, lineMap[2] = {21, 284};
  aafRational_t aspect = {16, 9};
  aafUID_t dv25 = {0x04010202, 0x0201, 0x0200, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
  // The second argument is the value's size in bytes and must fit the specifier: 16 for a UID or a
  // rectangle, 8 for a rational or the two line numbers, 4 for one integer. PutFileFormat answers
  // a wrong size with AAFRESULT_BAD_SIZE.
  ASSERT_EQ(format->AddFormatSpecifier(kAAFCompression, 16, reinterpret_cast<aafDataBuffer_t>(&dv25)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFFrameLayout, 4, reinterpret_cast<aafDataBuffer_t>(&layout)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFStoredRect, 16, reinterpret_cast<aafDataBuffer_t>(&stored)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFDisplayRect, 16, reinterpret_cast<aafDataBuffer_t>(&display)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFAspectRatio, 8, reinterpret_cast<aafDataBuffer_t>(&aspect)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFVideoLineMap, 8, reinterpret_cast<aafDataBuffer_t>(lineMap)), 0);
  ASSERT_EQ(format->AddFormatSpecifier(kAAFFrameSampleSize, 4, reinterpret_cast<aafDataBuffer_t>(&frameSize)), 0);
  ASSERT_EQ(access->PutFileFormat(format), 0);
  std::vector<uint8_t> frames = pictureFrames();
  // Both frames go in one call, 2 x 64 = 128 bytes. The JPEG codec would refuse this, since it
  // takes one frame per call.
  ASSERT_EQ(access->WriteSamples(2, aafUInt32(frames.size()), frames.data(), &written, &bytes), 0);
  ASSERT_EQ(access->CompleteWrite(), 0);
  access = nullptr;
  // Comes after the file mobs and both essences exist, because the header's list of essence
  // containers is derived from the mobs present at the time of the call.
  ASSERT_EQ(header2->UpdateEssenceContainers(), 0);
  aafMobID_t masterId;
  ASSERT_EQ(masterMob->GetMobID(&masterId), 0);

  // Definitions of the effect: a wipe with a constant wipe number and a
  // varying level, linearly interpolated.
  IAAFSmartPointer<IAAFTypeDef> int32, rational;
  // These two types fix how parameter values are stored: the wipe number as a 4-byte integer, the
  // level as an 8-byte rational. int32 is used again for the optional mob property near the end.
  ASSERT_EQ(d->LookupTypeDef(kAAFTypeID_Int32, &int32), 0);
  ASSERT_EQ(d->LookupTypeDef(kAAFTypeID_Rational, &rational), 0);
  auto levelDef = f.create<IAAFParameterDef>(kAAFClassID_ParameterDefinition, IID_IAAFParameterDef);
  // Each new definition is initialized and registered in the dictionary before anything refers to
  // it: parameters first, then the operation that lists them, then the group that uses the
  // operation.
  ASSERT_EQ(levelDef->Initialize(kLevel, L"Level", L"Level, equal to mix ratio of B/A.", rational), 0);
  ASSERT_EQ(d->RegisterParameterDef(levelDef), 0);
  auto wipeDef = f.create<IAAFParameterDef>(kAAFClassID_ParameterDefinition, IID_IAAFParameterDef);
  ASSERT_EQ(wipeDef->Initialize(kWipeNumber, L"SMPTEWipeNumber", L"SMPTE Wipe Number. No Default", int32), 0);
  ASSERT_EQ(d->RegisterParameterDef(wipeDef), 0);
  auto opDef = f.create<IAAFOperationDef>(kAAFClassID_OperationDefinition, IID_IAAFOperationDef);
  ASSERT_EQ(opDef->Initialize(kAAFOperationDef_SMPTEVideoWipe, L"SMPTE Video Wipe", L"SMPTE Video Wipe"), 0);
  ASSERT_EQ(opDef->SetBypass(0), 0);
  ASSERT_EQ(opDef->SetCategory(kAAFOperationCategory_Effect), 0);
  ASSERT_EQ(opDef->SetDataDef(picture), 0);
  ASSERT_EQ(opDef->SetIsTimeWarp(kAAFFalse), 0);
  // The inputs are the outgoing and the incoming picture. In a transition they come from the
  // neighbouring segments of the sequence, so no input segment is added to the group.
  ASSERT_EQ(opDef->SetNumberInputs(2), 0);
  ASSERT_EQ(opDef->AddParameterDef(wipeDef), 0);
  ASSERT_EQ(opDef->AddParameterDef(levelDef), 0);
  ASSERT_EQ(d->RegisterOperationDef(opDef), 0);
  IAAFSmartPointer<IAAFInterpolationDef> linear;
  ASSERT_EQ(d->LookupInterpolationDef(kAAFInterpolationDef_Linear, &linear), 0);

  auto group = f.create<IAAFOperationGroup>(kAAFClassID_OperationGroup, IID_IAAFOperationGroup);
  // The length of 10 matches that of the transition which carries this group.
  ASSERT_EQ(group->Initialize(picture, 10, opDef), 0);
  auto constant = f.create<IAAFConstantValue>(kAAFClassID_ConstantValue, IID_IAAFConstantValue);
  aafInt32 wipe = 1;
  ASSERT_EQ(constant->Initialize(wipeDef, 4, reinterpret_cast<aafDataBuffer_t>(&wipe)), 0);
  ASSERT_EQ(group->AddParameter(as<IAAFParameter>(constant.get(), IID_IAAFParameter)), 0);
  auto varying = f.create<IAAFVaryingValue>(kAAFClassID_VaryingValue, IID_IAAFVaryingValue);
  ASSERT_EQ(varying->Initialize(levelDef, linear), 0);
  // Each row is a time and a value. The level rises from 0 at time 0 to 1 at time 1, and the later
  // point is added first.
  aafRational_t points[2][2] = {{{1, 1}, {1, 1}}, {{0, 1}, {0, 1}}};  // added out of order
  for (auto& p : points) {
    auto cp = f.create<IAAFControlPoint>(kAAFClassID_ControlPoint, IID_IAAFControlPoint);
    // The point is tied to the varying value, so that one must already have its parameter
    // definition, which says that the 8 bytes are a rational.
    ASSERT_EQ(cp->Initialize(varying, p[0], 8, reinterpret_cast<aafDataBuffer_t>(&p[1])), 0);
    ASSERT_EQ(cp->SetEditHint(kAAFNoEditHint), 0);
    ASSERT_EQ(varying->AddControlPoint(cp), 0);
  }
  ASSERT_EQ(group->AddParameter(as<IAAFParameter>(varying.get(), IID_IAAFParameter)), 0);
  // A separate object with the same parameter definition as the constant above. The group must
  // refuse it, because duplicates are judged by definition and not by object.
  auto again = f.create<IAAFConstantValue>(kAAFClassID_ConstantValue, IID_IAAFConstantValue);
  ASSERT_EQ(again->Initialize(wipeDef, 4, reinterpret_cast<aafDataBuffer_t>(&wipe)), 0);
  EXPECT_EQ(group->AddParameter(as<IAAFParameter>(again.get(), IID_IAAFParameter)),
            AAFRESULT_DUPLICATE_DEFINITION);

  // The composition: a picture slot (clip, filler, wipe, clip), a sound slot
  // (a clip with fades) and an event slot with a comment marker.
  auto comp = f.create<IAAFCompositionMob>(kAAFClassID_CompositionMob, IID_IAAFCompositionMob);
  ASSERT_EQ(comp->Initialize(L"Sequence 1"), 0);
  auto compMob = as<IAAFMob>(comp.get(), IID_IAAFMob);
  auto compMob2 = as<IAAFMob2>(comp.get(), IID_IAAFMob2);
  ASSERT_EQ(compMob2->SetUsageCode(kAAFUsage_TopLevel), 0);
  // The accented letters check that text beyond ASCII survives the save. The cast is needed
  // because the interface takes the comment's name as a non-const string.
  ASSERT_EQ(compMob->AppendComment(const_cast<aafCharacter*>(L"Comments"), L"first cut \u00e9t\u00e9"), 0);
  ASSERT_EQ(compMob2->AppendAttribute(L"_USER_POS", L"12"), 0);

  auto seq = f.create<IAAFSequence>(kAAFClassID_Sequence, IID_IAAFSequence);
  ASSERT_EQ(seq->Initialize(picture), 0);
  // Takes IUnknown so that clips, fillers, transitions and markers can all be passed, then asks
  // for the component interface that the sequence needs. An ASSERT inside ends only the lambda, so
  // build() carries on after a failure here.
  auto add = [&](IAAFSequence* s, IUnknown* c) {
    IAAFSmartPointer<IAAFComponent> comp;
    ASSERT_EQ(c->QueryInterface(IID_IAAFComponent, reinterpret_cast<void**>(&comp)), 0);
    ASSERT_EQ(s->AppendComponent(comp), 0);
  };
  auto clip1 = f.create<IAAFSourceClip>(kAAFClassID_SourceClip, IID_IAAFSourceClip);
  ASSERT_EQ(clip1->Initialize(picture, 50, aafSourceRef_t{masterId, 3, 0}), 0);
  add(seq, clip1);
  auto filler = f.create<IAAFFiller>(kAAFClassID_Filler, IID_IAAFFiller);
  ASSERT_EQ(filler->Initialize(picture, 25), 0);
  add(seq, filler);
  auto transition = f.create<IAAFTransition>(kAAFClassID_Transition, IID_IAAFTransition);
  // A transition overlaps the segments on both sides, so it needs one before and one after it,
  // each at least as long as its 10 units. The cut point lies 5 units in.
  ASSERT_EQ(transition->Initialize(picture, 10, 5, group), 0);
  add(seq, transition);
  auto clip2 = f.create<IAAFSourceClip>(kAAFClassID_SourceClip, IID_IAAFSourceClip);
  ASSERT_EQ(clip2->Initialize(picture, 40, aafSourceRef_t{masterId, 3, 1}), 0);
  add(seq, clip2);
  aafLength_t seqLength = 0;
  ASSERT_EQ(as<IAAFComponent>(seq.get(), IID_IAAFComponent)->GetLength(&seqLength), 0);
  // The overlap is taken off the total: 50 + 25 - 10 + 40 = 105.
  EXPECT_EQ(seqLength, 105);
  IAAFSmartPointer<IAAFTimelineMobSlot> v1;
  // The new slot is returned in v1 because its physical track number still has to be set. The
  // sound slot below needs nothing more and passes null.
  ASSERT_EQ(compMob->AppendNewTimelineSlot(aafRational_t{25, 1}, as<IAAFSegment>(seq.get(), IID_IAAFSegment),
                                           1, L"V1", 0, &v1),
            0);
  ASSERT_EQ(as<IAAFMobSlot>(v1.get(), IID_IAAFMobSlot)->SetPhysicalNum(1), 0);

  auto soundSeq = f.create<IAAFSequence>(kAAFClassID_Sequence, IID_IAAFSequence);
  ASSERT_EQ(soundSeq->Initialize(sound), 0);
  auto clip3 = f.create<IAAFSourceClip>(kAAFClassID_SourceClip, IID_IAAFSourceClip);
  ASSERT_EQ(clip3->Initialize(sound, 100, aafSourceRef_t{masterId, 1, 25}), 0);
  // Fades in over the first 5 units and out over the last 10, each with its own curve.
  ASSERT_EQ(clip3->SetFade(5, kAAFFadeLinearAmp, 10, kAAFFadeLinearPower), 0);
  add(soundSeq, clip3);
  // The filler holds picture data, so the sound sequence must refuse it. The sequence goes into
  // its slot right afterwards with the clip alone.
  EXPECT_EQ(soundSeq->AppendComponent(as<IAAFComponent>(filler.get(), IID_IAAFComponent)),
            AAFRESULT_INVALID_DATADEF);
  ASSERT_EQ(compMob->AppendNewTimelineSlot(aafRational_t{25, 1}, as<IAAFSegment>(soundSeq.get(), IID_IAAFSegment),
                                           2, L"A1", 0, nullptr),
            0);

  auto events = f.create<IAAFSequence>(kAAFClassID_Sequence, IID_IAAFSequence);
  ASSERT_EQ(events->Initialize(meta), 0);
  auto marker = f.create<IAAFDescriptiveMarker>(kAAFClassID_DescriptiveMarker, IID_IAAFDescriptiveMarker);
  ASSERT_EQ(marker->Initialize(), 0);
  // The marker describes slot 1 of the composition, the picture slot V1.
  aafUInt32 described[1] = {1};
  ASSERT_EQ(marker->SetDescribedSlotIDs(1, described), 0);
  auto event = as<IAAFEvent>(marker.get(), IID_IAAFEvent);
  ASSERT_EQ(event->SetComment(L"check the flash frame"), 0);
  // Counted in the event slot's edit rate: unit 12 at 25 per second is 0.48 seconds.
  ASSERT_EQ(event->SetPosition(12), 0);
  // The marker's Initialize takes no data definition, so it is set here. This must come before the
  // marker is appended, since a sequence refuses a component whose data definition does not match
  // its own.
  ASSERT_EQ(as<IAAFComponent>(marker.get(), IID_IAAFComponent)->SetDataDef(meta), 0);
  add(events, marker);
  auto eventSlot = f.create<IAAFEventMobSlot>(kAAFClassID_EventMobSlot, IID_IAAFEventMobSlot);
  aafRational_t rate = {25, 1};
  ASSERT_EQ(eventSlot->SetEditRate(&rate), 0);
  auto slot = as<IAAFMobSlot>(eventSlot.get(), IID_IAAFMobSlot);
  ASSERT_EQ(slot->SetSlotID(1000), 0);
  ASSERT_EQ(slot->SetName(L""), 0);
  ASSERT_EQ(slot->SetSegment(as<IAAFSegment>(events.get(), IID_IAAFSegment)), 0);
  ASSERT_EQ(compMob->AppendSlot(slot), 0);
  ASSERT_EQ(slot->SetPhysicalNum(1), 0);

  // An optional property of the mob class, with a dynamic local id.
  IAAFSmartPointer<IAAFClassDef> mobClass;
  ASSERT_EQ(d->LookupClassDef(kAAFClassID_Mob, &mobClass), 0);
  IAAFSmartPointer<IAAFPropertyDef> appCode;
  // Registered on the general mob class, so the composition mob inherits it. The id has no fixed
  // local id; the library assigns one, and the test expects 65535, the top of the 16-bit range.
  ASSERT_EQ(mobClass->RegisterOptionalPropertyDef(kAppCode, L"AppCode", int32, &appCode), 0);
  ASSERT_EQ(appCode->SetDescription(L"AppCode Property"), 0);
  auto compObject = as<IAAFObject>(comp.get(), IID_IAAFObject);
  IAAFSmartPointer<IAAFPropertyValue> value;
  // An optional property is absent until it is set. The value object is created first, then filled
  // through the integer type definition, and only SetPropertyValue puts it on the mob.
  ASSERT_EQ(compObject->CreateOptionalPropertyValue(appCode, &value), 0);
  aafInt32 code = 0;
  ASSERT_EQ(as<IAAFTypeDefInt>(int32.get(), IID_IAAFTypeDefInt)
                ->SetInteger(value, reinterpret_cast<aafMemPtr_t>(&code), 4),
            0);
  ASSERT_EQ(compObject->SetPropertyValue(appCode, value), 0);
  ASSERT_EQ(f.header->AddMob(compMob), 0);

  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  ASSERT_EQ(f.file->Close(), 0);
}

std::string expectedWaveStream() {
  // The header the WAVE codec should write for soundSamples(): the RIFF size is 36 + 16 = 52 and
  // the data size 16. With the samples the stream has 44 + 16 = 60 bytes. The result is worded
  // like the dump's stream line so that it can be searched for as text.
  std::vector<uint8_t> s = {'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0,
                            'd', 'a', 't', 'a', 16, 0, 0, 0};
  std::vector<uint8_t> samples = soundSamples();
  s.insert(s.end(), samples.begin(), samples.end());
  return "size=" + std::to_string(s.size()) + " sha256=" + cfbtest::Sha256::of(s);
}

TEST(AafComposition, SavedWithBothSectorSizesAndReadBack) {
  TempHome home;
  std::string small = home.file("composition-512.aaf"), large = home.file("composition-4k.aaf");
  build(small, kAAFFileKind_Aaf512Binary);
  build(large, kAAFFileKind_Aaf4KBinary);
  // A failed ASSERT in build() returns only from build(), so without this check the test would go
  // on to read files that are incomplete or missing.
  if (HasFatalFailure()) return;

  Dump d512 = dump(small, "--skip-meta"), d4k = dump(large, "--skip-meta");
  ASSERT_EQ(d512.status, 0) << d512.text;
  ASSERT_EQ(d4k.status, 0) << d4k.text;
  EXPECT_TRUE(matchesGolden(d512.text, "sdk_aaf/composition.txt"));
  // Sector size may change only the container, not the objects, so both dumps must be the same
  // text. This relies on both builds using the same clock and id seed.
  EXPECT_EQ(d4k.text, d512.text);

  // The essence streams hold exactly what was written.
  EXPECT_TRUE(contains(d512.text, "stream Data-2702 " + expectedWaveStream()));
  std::vector<uint8_t> frames = pictureFrames();
  EXPECT_TRUE(contains(d512.text, "stream Data-2702 size=128 sha256=" + cfbtest::Sha256::of(frames)));

  // The MetaDictionary describes the dynamic property and the stored classes.
  Dump full = dump(small);
  ASSERT_EQ(full.status, 0);
  EXPECT_TRUE(contains(full.text, "Name: \"AppCode\""));
  EXPECT_TRUE(contains(full.text, "LocalIdentification: 65535"));

  for (const std::string& path : {small, large}) {
    int status = -1;
    // Opens the file with a second reader and counts its streams and storages. The lower bound of
    // 100 only shows that the directory was really read; the exact content is left to the golden
    // dump.
    std::string out = cfbtest::run(
        "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
        "print(len(o.listdir(streams=True, storages=True)))\" " + cfbtest::quote(path), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_GT(std::atoi(out.c_str()), 100);
    // Only the exit status matters here: gsf has to be able to walk the file, and its listing is
    // thrown away.
    cfbtest::run("gsf list " + cfbtest::quote(path) + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << path;
    std::string bytes = TempHome::readFile(path);
    // Offset 26 of a compound file header holds the low byte of the major version, which is 3 for
    // 512-byte sectors and 4 for 4096-byte ones.
    EXPECT_EQ(uint8_t(bytes[26]), path == small ? 3 : 4);

    // The class ids that mark the file as AAF: the header's by sector size,
    // the root entry's, and each object's storage named by its class.
    cfbtest::CheckReport check = cfbtest::cfbcheck(path, "");
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_EQ(check.sectorSize, path == small ? 512 : 4096);
    EXPECT_EQ(check.major, path == small ? 3 : 4);
    EXPECT_EQ(check.headerClsid, path == small ? "42464141-000d-4d4f-060e-2b34010101ff"
                                               : "0d010201-0200-0000-060e-2b3403020101");
    EXPECT_EQ(check.rootClsid, "b3b398a5-1c90-11d4-8053-080036210804");
    EXPECT_EQ(check.storages["Header-2"], "0d010101-0101-2f00-060e-2b3402060101");
    EXPECT_EQ(check.storages["MetaDictionary-1"], "0d010101-0225-0000-060e-2b3402060101");
  }
}

}  // namespace
