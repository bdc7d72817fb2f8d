// Calls the toolkit refuses: without a session, on a closed file, with a handle of another
// file, kind or of nothing, with the wrong type or class, past the container's 4 GiB; each
// gives its code and changes nothing, none crashes.
#include <cstdlib>
#include <functional>
#include <vector>

#include "OmfTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

// Turns an address into a handle of type T. The rows pass addresses of real memory, a string or a
// live object of another type, so the toolkit has to tell by the handle itself that it is not one
// of its own.
template <typename T>
T bogus(uintptr_t v) {
  return reinterpret_cast<T>(v);
}

}  // namespace

// First makes one valid thing of each sort with calls that must succeed, then runs a table of
// calls that must each give one code, and at last closes and reads back the files to see that the
// refusals left no trace. The rows run in order on shared objects, and some rely on earlier
// refusals having changed nothing, so new rows should not add to seq or set AppCode on comp.
TEST(OmfErrors, RefusedCallsAnswerTheirCodes) {
  TempHome home;
  OmfSession s;
  OmfSession bare(false);  // a session without its media layer
  omfSessionHdl_t ended;
  {
    omfProductIdentification_t id{};
    // Begun and ended at once, to have a handle that was valid and no longer is.
    OMF_OK(OmfSessionBegin(&id, &ended));
    OMF_OK(OmfSessionEnd(ended));
  }
  // f is the file most rows work on, g is the other file, closed is shut before the table runs,
  // plain belongs to the session without media, and old is a 1.x file.
  omfHdl_t f, g, closed, plain, old;
  OMF_OK(OmfFileCreate(home.file("f.omf").c_str(), s.session, kOmfRev2x, &f));
  OMF_OK(OmfFileCreate(home.file("g.omf").c_str(), s.session, kOmfRev2x, &g));
  OMF_OK(OmfFileCreate(home.file("c.omf").c_str(), s.session, kOmfRev2x, &closed));
  OMF_OK(OmfFileCreate(home.file("p.omf").c_str(), bare.session, kOmfRev2x, &plain));
  OMF_OK(OmfFileCreate(home.file("o.omf").c_str(), s.session, kOmfRev1x, &old));
  omfObject_t closedObj;
  // Must be made before the close, so that the row using it holds a once valid object of a closed
  // file.
  OMF_OK(OmfObjectNew(closed, "FILL", &closedObj));
  OMF_OK(OmfFileClose(closed));

  omfDDefObj_t sound, gSound;
  OMF_OK(OmfDatakindLookup(f, "Sound", &sound));
  // The same kind as sound but from the other file, so a row that mixes them differs only in the
  // owner.
  OMF_OK(OmfDatakindLookup(g, "Sound", &gSound));
  omfMobObj_t comp, master, fileMob, tape;
  OMF_OK(OmfCompositionMobNew(f, "c", false, &comp));
  OMF_OK(OmfMasterMobNew(f, "m", false, &master));
  // This file mob gets no track on purpose: a row below needs the master's reference to its track
  // 1 to fail.
  OMF_OK(OmfFileMobNew(f, "a", omfRational_t{48000, 1}, "AIFC", &fileMob));
  OMF_OK(OmfTapeMobNew(f, "t", &tape));
  omfSegObj_t fill, seq, nest, gFill;
  OMF_OK(OmfFillerNew(f, sound, 10, &fill));
  OMF_OK(OmfSequenceNew(f, sound, &seq));
  OMF_OK(OmfNestedScopeNew(f, sound, 10, &nest));
  OMF_OK(OmfFillerNew(g, gSound, 10, &gFill));
  omfEDefObj_t def;
  // Made under its short name; the row "effect twice" then asks for the full name and must find it
  // taken.
  OMF_OK(OmfEffectDefNew(f, "MonoAudioGain", nullptr, nullptr, nullptr, false, &def));
  omfSegObj_t effect;
  OMF_OK(OmfEffectNew(f, sound, 10, def, &effect));
  omfCpntObj_t tran;
  // A valid transition, so when seq refuses it the place is the only reason left.
  OMF_OK(OmfTransitionNew(f, sound, 5, 0, effect, &tran));
  omfMediaHdl_t media, done;
  // The accepted media call. Rows below repeat it with one argument changed, and done becomes the
  // handle of closed media.
  OMF_OK(OmfMediaCreate(f, master, 1, fileMob, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &done));
  OMF_OK(OmfMediaClose(done));
  omfIterHdl_t iter;
  // Allocated and disposed, to leave a handle that was once an iterator.
  OMF_OK(OmfIteratorAlloc(f, &iter));
  OMF_OK(OmfIteratorDispose(iter));
  omfProperty_t appCode;
  // Several rows lean on this registration: AppCode is an Int32 of MOBJ only, so a string, a
  // filler or a second registration with another type must each be refused.
  OMF_OK(OmfRegisterProperty(s.session, kOmfValid2x, "AppCode", "MOBJ", kOmfType_Int32, true, &appCode));
  omfObject_t head;
  OMF_OK(OmfFileGetHead(f, &head));

  // Shared by the rows as the place for a result; its contents are not checked.
  omfObject_t out = nullptr;
  omfHdl_t outFile = nullptr;
  int16_t samples[4] = {0};
  const char* garbage = "not a handle";
  // One refused call with the code it must give; what names the row in a failure message.
  struct Row {
    const char* what;
    omfErr_t expected;
    std::function<omfErr_t()> call;
  };
  // The lambdas capture by reference, so they see the handles made above and must run inside this
  // function.
  const std::vector<Row> rows = {
      {"file of an ended session", OM_ERR_BAD_SESSION,
       [&] { return OmfFileCreate(home.file("x.omf").c_str(), ended, kOmfRev2x, &outFile); }},
      {"file of no session", OM_ERR_BAD_SESSION,
       [&] { return OmfFileCreate(home.file("x.omf").c_str(), nullptr, kOmfRev2x, &outFile); }},
      {"register on garbage", OM_ERR_BAD_SESSION,
       [&] {
         // The handle here points at plain text, not at a session.
         omfProperty_t p;
         return OmfRegisterProperty(bogus<omfSessionHdl_t>(uintptr_t(garbage)), kOmfValid2x, "x", "MOBJ",
                                    kOmfType_Int32, true, &p);
       }},
      {"end an ended session", OM_ERR_BAD_SESSION, [&] { return OmfSessionEnd(ended); }},
      {"codec before media init", OM_ERR_MEDIA_NOT_INIT, [&] { return OmfRegisterCodec(bare.session, nullptr); }},
      {"file mob before media init", OM_ERR_MEDIA_NOT_INIT,
       [&] { return OmfFileMobNew(plain, "a", omfRational_t{1, 1}, "AIFC", &out); }},
      {"revision 1", OM_ERR_BAD_REVISION,
       [&] { return OmfFileCreate(home.file("x.omf").c_str(), s.session, kOmfRevIMA, &outFile); }},
      {"no folder", OM_ERR_OPEN_FAILED,
       [&] { return OmfFileCreate(home.file("none/x.omf").c_str(), s.session, kOmfRev2x, &outFile); }},
      {"closed file", OM_ERR_BAD_FHDL, [&] { return OmfCompositionMobNew(closed, "c", false, &out); }},
      {"close twice", OM_ERR_BAD_FHDL, [&] { return OmfFileClose(closed); }},
      {"object of a closed file", OM_ERR_BAD_FHDL, [&] { return OmfWriteInt32(closed, closedObj, appCode, 1); }},
      {"object handle as file", OM_ERR_BAD_FHDL,
       [&] { return OmfFillerNew(bogus<omfHdl_t>(uintptr_t(fill)), sound, 1, &out); }},
      {"garbage file", OM_ERR_BAD_FHDL, [&] { return OmfFileClose(bogus<omfHdl_t>(uintptr_t(garbage))); }},
      {"another file's object", OM_ERR_BAD_OBJECT, [&] { return OmfSequenceAppend(f, seq, gFill); }},
      {"another file's kind", OM_ERR_BAD_OBJECT, [&] { return OmfFillerNew(f, gSound, 1, &out); }},
      {"garbage object", OM_ERR_BAD_OBJECT,
       [&] { return OmfWriteInt32(f, bogus<omfObject_t>(uintptr_t(garbage)), appCode, 1); }},
      {"file handle as object", OM_ERR_BAD_OBJECT,
       [&] { return OmfWriteInt32(f, bogus<omfObject_t>(uintptr_t(f)), appCode, 1); }},
      {"no object", OM_ERR_NULLOBJECT, [&] { return OmfSequenceAppend(f, seq, nullptr); }},
      {"no out argument", OM_ERR_NULL_PARAM, [&] { return OmfFillerNew(f, sound, 1, nullptr); }},
      {"no kind", OM_ERR_NULLOBJECT, [&] { return OmfFillerNew(f, nullptr, 1, &out); }},
      {"kind that is no kind", OM_ERR_WRONG_CLASS, [&] { return OmfFillerNew(f, fill, 1, &out); }},
      {"append to a filler", OM_ERR_WRONG_CLASS, [&] { return OmfSequenceAppend(f, fill, seq); }},
      {"transition first", OM_ERR_TRANSITION_PLACE, [&] { return OmfSequenceAppend(f, seq, tran); }},
      {"track of a filler", OM_ERR_WRONG_CLASS,
       [&] { return OmfMobAppendTrack(f, fill, omfRational_t{25, 1}, fill, 0, 1, nullptr, nullptr); }},
      {"track id twice", OM_ERR_DUPLICATE_TRACK,
       [&] {
         // Two separate fillers, so the second append can be refused only for the track number 9,
         // not for using a segment again. The first append has to succeed for the row to test
         // anything.
         omfSegObj_t a, b;
         OmfFillerNew(f, sound, 5, &a);
         OmfFillerNew(f, sound, 5, &b);
         OmfMobAppendTrack(f, tape, omfRational_t{25, 1}, a, 0, 9, nullptr, nullptr);
         return OmfMobAppendTrack(f, tape, omfRational_t{25, 1}, b, 0, 9, nullptr, nullptr);
       }},
      {"missing track", OM_ERR_TRACK_NOT_FOUND, [&] { return OmfMobFindTrackByID(f, comp, 77, &out); }},
      {"master track of a missing file track", OM_ERR_TRACK_NOT_FOUND,
       [&] { return OmfMasterMobAddTrack(f, master, sound, 1, nullptr, fileMob, 1, nullptr); }},
      {"descriptor of a composition", OM_ERR_WRONG_CLASS, [&] { return OmfMobGetMediaDescription(f, comp, &out); }},
      {"locator on a composition", OM_ERR_WRONG_CLASS,
       [&] { return OmfMobAddMacLocator(f, comp, kForeignMedia, "v", 0, "a"); }},
      {"unknown codec", OM_ERR_CODEC_INVALID,
       [&] { return OmfFileMobNew(f, "x", omfRational_t{1, 1}, "MPEG", &out); }},
      {"unknown class", OM_ERR_BAD_CLASS, [&] { return OmfObjectNew(f, "ZZZZ", &out); }},
      {"1.x class in 2.x", OM_ERR_BAD_CLASS, [&] { return OmfObjectNew(f, "TRAK", &out); }},
      {"unknown kind", OM_ERR_DEF_NOT_FOUND, [&] { return OmfDatakindLookup(f, "KeyFrame", &out); }},
      {"kind twice", OM_ERR_DEF_EXISTS, [&] { return OmfDatakindNew(f, "omfi:data:Sound", &out); }},
      {"unknown effect", OM_ERR_DEF_NOT_FOUND, [&] { return OmfEffectDefLookup(f, "VideoDissolve", &out); }},
      {"effect twice", OM_ERR_DEF_EXISTS,
       [&] { return OmfEffectDefNew(f, "omfi:effect:MonoAudioGain", nullptr, nullptr, nullptr, false, &out); }},
      {"unique name of 64 bytes", OM_ERR_VALUE_SIZE,
       [&] { return OmfDatakindNew(f, ("omfi:data:" + std::string(54, 'k')).c_str(), &out); }},
      {"effect slot without value", OM_ERR_NULLOBJECT, [&] { return OmfEffectAddSlot(f, effect, 1, nullptr); }},
      {"nest slot of another length", OM_ERR_NEST_LENGTH, [&] {
         // The nest was made with length 10, so 11 does not fit.
         omfSegObj_t a;
         OmfFillerNew(f, sound, 11, &a);
         return OmfNestedScopeAppendSlot(f, nest, a);
       }},
      {"effect in 1.x", OM_ERR_NOT_IN_REVISION,
       [&] { return OmfEffectDefNew(old, "MonoAudioGain", nullptr, nullptr, nullptr, false, &out); }},
      {"physical track in 1.x", OM_ERR_NOT_IN_REVISION,
       [&] {
         // Builds a complete master mob with a track in the 1.x file first, so the revision is the
         // only ground for refusing the physical number.
         omfMobObj_t m;
         omfDDefObj_t k;
         omfSegObj_t c;
         omfTrackObj_t t;
         OmfMasterMobNew(old, "m", false, &m);
         OmfDatakindLookup(old, "Sound", &k);
         OmfFillerNew(old, k, 1, &c);
         OmfMobAppendTrack(old, m, omfRational_t{1, 1}, c, 0, 1, nullptr, &t);
         return OmfTrackSetPhysicalNum(old, t, 1);
       }},
      {"unknown property", OM_ERR_BAD_PROP, [&] { return OmfWriteInt32(f, comp, 9999, 1); }},
      {"unknown type", OM_ERR_BAD_TYPE, [&] { return OmfWriteInt(f, comp, appCode, 63, 1); }},
      {"1.x type in 2.x", OM_ERR_BAD_TYPE,
       [&] { return OmfWriteDataValue(f, fill, kOmfProp_CPNT_Attributes, kOmfType_VarLenBytes, 0, "x", 1); }},
      {"wrong type", OM_ERR_PROP_CHECK, [&] { return OmfWriteString(f, comp, appCode, kOmfType_String, "x"); }},
      {"wrong class", OM_ERR_PROP_CHECK, [&] { return OmfWriteInt32(f, fill, appCode, 1); }},
      {"1.x property in 2.x", OM_ERR_PROP_CHECK,
       [&] { return OmfAppendMobIndex(f, head, kOmfProp_MediaData, omfUID_t{1, 2, 3}, comp); }},
      {"references written as bytes", OM_ERR_PROP_CHECK,
       [&] { return OmfWriteDataValue(f, seq, kOmfProp_SEQU_Components, kOmfType_ObjRefArray, 0, "x", 1); }},
      {"value out of range", OM_ERR_VALUE_RANGE,
       [&] { return OmfWriteInt(f, fill, kOmfProp_CPNT_Length, kOmfType_Length32, int64_t(1) << 40); }},
      {"frame layout 0", OM_ERR_VALUE_RANGE,
       [&] {
         // The frame layout belongs to a picture descriptor, so the row needs a video file mob,
         // whose descriptor it then writes to.
         omfMobObj_t v;
         omfObject_t d;
         OmfFileMobNew(f, "v", omfRational_t{25, 1}, "JPEG", &v);
         OmfMobGetMediaDescription(f, v, &d);
         return OmfWriteInt(f, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 0);
       }},
      {"absent value", OM_ERR_PROP_NOT_PRESENT,
       [&] {
         // The property fits the object and the type, but comp has no value for it: the earlier
         // rows that tried to write one were refused and must have stored nothing.
         int32_t v;
         return OmfReadInt32(f, comp, appCode, &v);
       }},
      {"element 0", OM_ERR_INDEX, [&] { return OmfReadObjRefArray(f, head, kOmfProp_HEAD_Mobs, 0, &out); }},
      {"past 4 GiB", OM_ERR_FILE_TOO_BIG,
       [&] {
         // The constant starts with one byte. Writing another at offset 4294967296, just past what
         // 32 bits can count, must be refused on the offset alone, without filling the gap.
         omfObject_t c;
         OmfConstantValueNew(f, sound, 1, 1, "x", &c);
         return OmfWriteDataValue(f, c, kOmfProp_CVAL_Value, kOmfType_DataValue, int64_t(1) << 32, "x", 1);
       }},
      {"two channels", OM_ERR_BAD_PARAM,
       [&] {
         // The arguments of the accepted call above, except for 2 channels instead of 1.
         return OmfMediaCreate(f, master, 1, fileMob, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 2,
                               &media);
       }},
      {"media of a composition", OM_ERR_WRONG_CLASS,
       [&] {
         // A composition stands where the file mob should be.
         return OmfMediaCreate(f, master, 1, comp, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &media);
       }},
      {"media of a WAVE file mob", OM_ERR_INVALID_OP_CODEC,
       [&] {
         // Making a WAVE file mob is allowed; what the codec refuses is embedding samples for it.
         omfMobObj_t w;
         OmfFileMobNew(f, "w", omfRational_t{48000, 1}, "WAVE", &w);
         return OmfMediaCreate(f, master, 1, w, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &media);
       }},
      {"media twice", OM_ERR_MEDIA_OPEN,
       [&] {
         // The first media stays open, so the second create meets a file mob that is still being
         // written. Nothing closes the first one here; that is left to closing f.
         omfMobObj_t a;
         omfMediaHdl_t first;
         OmfFileMobNew(f, "a2", omfRational_t{48000, 1}, "AIFC", &a);
         OmfMediaCreate(f, master, 2, a, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &first);
         return OmfMediaCreate(f, master, 2, a, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &media);
       }},
      {"samples into closed media", OM_ERR_BAD_MDHDL, [&] { return OmfMediaWriteSamples(done, 1, samples, 2); }},
      {"close media twice", OM_ERR_BAD_MDHDL, [&] { return OmfMediaClose(done); }},
      {"garbage media", OM_ERR_BAD_MDHDL,
       [&] { return OmfMediaClose(bogus<omfMediaHdl_t>(uintptr_t(garbage))); }},
      {"short sample buffer", OM_ERR_SAMPLE_BUFFER,
       [&] {
         // 4 samples of 16 bits need 8 bytes and the call offers 7. It must be refused whole, not
         // cut to the 3 samples that fit.
         omfMobObj_t a;
         omfMediaHdl_t m;
         OmfFileMobNew(f, "a3", omfRational_t{48000, 1}, "AIFC", &a);
         OmfMediaCreate(f, master, 3, a, omfRational_t{48000, 1}, kToolkitCompressionDisable, 16, 1, &m);
         return OmfMediaWriteSamples(m, 4, samples, 7);
       }},
      {"disposed iterator", OM_ERR_BAD_ITHDL, [&] { return OmfSequenceGetNextCpnt(iter, seq, nullptr, &out); }},
      {"end of iteration", OM_ERR_NO_MORE_OBJECTS,
       [&] {
         // seq is still empty, since each append tried on it above was refused, so the very first
         // step must report the end. The code is kept in rc so that the iterator can be disposed
         // before returning.
         omfIterHdl_t it;
         OmfIteratorAlloc(f, &it);
         omfErr_t rc = OmfSequenceGetNextCpnt(it, seq, nullptr, &out);
         OmfIteratorDispose(it);
         return rc;
       }},
      {"iterator of a closed file", OM_ERR_BAD_FHDL,
       [&] {
         // The iterator outlives its file. It was never disposed, so the answer must be the code
         // for the file, not the one for a bad iterator. The head is fetched before the close,
         // while it still can be.
         omfHdl_t h;
         omfIterHdl_t it;
         OmfFileCreate(home.file("i.omf").c_str(), s.session, kOmfRev2x, &h);
         OmfIteratorAlloc(h, &it);
         omfObject_t hd;
         OmfFileGetHead(h, &hd);
         OmfFileClose(h);
         omfProperty_t p;
         omfType_t t;
         return OmfGetNextProperty(it, hd, &p, &t);
       }},
      {"class registered under another parent", OM_ERR_REGISTRATION,
       [&] { return OmfRegisterClass(s.session, "WAVD", kOmfClassKindObject, kOmfValid2x, "MDES"); }},
      {"property registered with another type", OM_ERR_REGISTRATION,
       [&] {
         // The session already knows AppCode as an Int32, so the same name and class with String
         // contradicts it.
         omfProperty_t p;
         return OmfRegisterProperty(s.session, kOmfValid2x, "AppCode", "MOBJ", kOmfType_String, true, &p);
       }},
      {"built-in property with another type", OM_ERR_REGISTRATION,
       [&] {
         // Name comes with the toolkit itself, so this conflict needs no earlier registration.
         omfProperty_t p;
         return OmfRegisterProperty(s.session, kOmfValid2x, "Name", "MOBJ", kOmfType_Int32, true, &p);
       }},
      {"property of an unknown class", OM_ERR_BAD_CLASS,
       [&] {
         omfProperty_t p;
         return OmfRegisterProperty(s.session, kOmfValid2x, "x", "ZZZZ", kOmfType_Int32, true, &p);
       }},
      {"validity 3", OM_ERR_BAD_PARAM,
       [&] {
         // The cast is needed because 3 is passed as a value of the enum type.
         omfProperty_t p;
         return OmfRegisterProperty(s.session, static_cast<omfValidity_t>(3), "x", "MOBJ", kOmfType_Int32, true, &p);
       }},
  };
  // gtest evaluates the streamed message only after a mismatch, so a passing row runs its call
  // once. This matters because several rows create objects or open media as they run.
  for (const Row& r : rows) EXPECT_EQ(r.expected, r.call()) << r.what << ": " << OmfGetErrorString(r.call());

  // What was refused left the files whole: both read back, with no problem but the file
  // mobs left without tracks here.
  OMF_OK(OmfFileClose(f));
  // Both files must still close normally after the refusals, including f with the media some rows
  // left open.
  OMF_OK(OmfFileClose(old));
  for (const char* name : {"f.omf", "o.omf"}) {
    // The exit status is not checked, because the strict reader is expected to complain here.
    // Finding "objects:" in the output shows that it got as far as its count of objects.
    ToolResult r = omfdump(home.file(name), "--strict --no-tree");
    EXPECT_NE(std::string::npos, r.out.find("objects:")) << name << "\n" << r.out;
    // Goes through every error in the output and accepts only those about file mobs without sound
    // tracks; any other would mean that a refused call had changed the file.
    for (size_t at = r.out.find("error:"); at != std::string::npos; at = r.out.find("error:", at + 1)) {
      // Cuts out the rest of the line. If no newline follows, the count becomes huge and substr
      // stops at the end of the text.
      std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      EXPECT_NE(std::string::npos, line.find("0 sound tracks")) << name << ": " << line;
    }
  }
  // Each refused OmfFileCreate aimed at this name, and none may leave a file behind.
  EXPECT_FALSE(TempHome::exists(home.file("x.omf")));
  OMF_OK(OmfFileClose(g));
  OMF_OK(OmfFileClose(plain));
}

// Goes through a list of codes written out as numbers, so a code added to the toolkit has to be
// added here too.
TEST(OmfErrors, EveryCodeHasItsText) {
  for (omfErr_t code : {0, 1, 2, 3, 4, 20, 21, 22, 25, 27, 28, 29, 30, 31, 40, 41, 42, 43, 44, 45, 46, 47, 48, 50, 52, 53,
                        54, 55, 56, 57, 85, 87, 116, 118, 119, 120, 121, 122, 123, 124, 136, 150, 151, 170, 193, 205}) {
    EXPECT_STRNE("unknown error", OmfGetErrorString(code)) << code;
  }
  // Pins the fallback text. If it were worded differently, the loop above would pass for codes
  // that have no text.
  EXPECT_STREQ("unknown error", OmfGetErrorString(9999));
}

// Writes real audio until the container is full, then checks that the refusal comes near the limit
// and leaves a file that still closes and reads.
TEST(OmfErrors, EmbeddedAudioPastFourGiBIsRefused) {
  // Any value of the variable turns the test on, since only its presence is checked.
  if (!std::getenv("VANTREL_LARGE_TESTS")) GTEST_SKIP() << "writes 4 GiB; set VANTREL_LARGE_TESTS=1";
  TempHome home;
  OmfSession s;
  omfHdl_t f;
  std::string path = home.file("big.omf");
  OMF_OK(OmfFileCreate(path.c_str(), s.session, kOmfRev2x, &f));
  omfMobObj_t master, fileMob;
  OMF_OK(OmfMasterMobNew(f, "m", false, &master));
  OMF_OK(OmfFileMobNew(f, "a", omfRational_t{48000, 1}, "AIFC", &fileMob));
  omfDDefObj_t sound;
  omfSegObj_t clip;
  OMF_OK(OmfDatakindLookup(f, "Sound", &sound));
  // The zeroed source reference ends the chain at this file mob. The clip is there to give the mob
  // a sound track, without which the reader reports an error.
  OMF_OK(OmfSourceClipNew(f, sound, 1, omfSourceRef_t{}, &clip));
  OMF_OK(OmfMobAppendTrack(f, fileMob, omfRational_t{48000, 1}, clip, 0, 1, nullptr, nullptr));
  omfMediaHdl_t m;
  OMF_OK(OmfMediaCreate(f, master, 1, fileMob, omfRational_t{48000, 1}, kToolkitCompressionDisable, 24, 1, &m));
  std::vector<uint8_t> block(3 << 20, 0x11);  // 1 Mi samples of 24 bits
  omfErr_t rc = OM_ERR_NONE;
  int64_t written = 0;
  // The bound only stops the test if no refusal ever comes: 2000 blocks of 3 MiB are 6000 MiB,
  // well past 4096.
  for (int i = 0; i < 2000 && rc == OM_ERR_NONE; ++i) {
    rc = OmfMediaWriteSamples(m, 1 << 20, block.data(), block.size());
    // Counts samples, not bytes, and only those of accepted blocks.
    if (rc == OM_ERR_NONE) written += 1 << 20;
  }
  EXPECT_EQ(OM_ERR_FILE_TOO_BIG, rc);
  // The limit must not strike early. 4096 MiB hold at most 1365 blocks of 3 MiB, so more than 1300
  // must have gone in before the refusal.
  EXPECT_GT(written, int64_t(1300) << 20);
  // A refused write must leave the media usable enough to close, and the file after it.
  OMF_OK(OmfMediaClose(m));
  OMF_OK(OmfFileClose(f));
  ToolResult r = omfdump(path, "--no-tree");
  EXPECT_EQ(0, r.status) << r.out;
}
