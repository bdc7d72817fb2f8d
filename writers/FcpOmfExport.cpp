// The OMF writer: construction, the toolkit session, the registrations and
// the export run.

#include "writers/FcpOmfExport.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ProductSettings.h"
#include "model/FcpExportContext.h"
#include "model/FcpVersionInfo.h"
#include "platform/PartFile.h"
#include "sdk/omf/qtmd/QtmdCodec.h"
#include "share/DFile.h"
#include "share/Plog.h"

namespace {

// One row becomes one OmfRegisterProperty call. The row order is the registration order, while
// word alone decides where the returned id is kept: in the composition table BlackReferenceLevel
// is registered fifteenth, yet its id goes to slot 16.
struct PropertyRow {
  // Index into FcpExportContext::omfPropertyIds, so it has to be one of the PropertyWord values.
  int word;
  const char* name;
  const char* classCode;
  omfType_t type;
  bool optional;
};

// The composition writer's private properties, in the order they are
// registered (2.x files). "info2" holds the comment's integers: it is an
// Int32Array, as every writer of it stores it.
const PropertyRow kCompositionProperties[] = {
    {FcpOmfExport::kWordClipName, "name", "SCLP", kOmfType_String, true},
    {FcpOmfExport::kWordClipColor, "color", "SCLP", kOmfType_Int32Array, true},
    {FcpOmfExport::kWordClipSlide, "slide", "SCLP", kOmfType_Int32, true},
    {FcpOmfExport::kWordClipInfo1, "info1", "SCLP", kOmfType_String, true},
    {FcpOmfExport::kWordClipInfo2, "info2", "SCLP", kOmfType_Int32Array, true},
    {FcpOmfExport::kWordCompositionWidth, "width", "CMOB", kOmfType_Int32, true},
    {FcpOmfExport::kWordCompositionHeight, "height", "CMOB", kOmfType_Int32, true},
    {FcpOmfExport::kWordCompositionPixel, "pixel", "CMOB", kOmfType_Rational, true},
    {FcpOmfExport::kWordCompositionStart, "start", "CMOB", kOmfType_Int32, true},
    {FcpOmfExport::kWordCompositionEnd, "end", "CMOB", kOmfType_Int32, true},
    {FcpOmfExport::kWordAppCode, "AppCode", "MOBJ", kOmfType_Int32, true},
    {FcpOmfExport::kWordResolutionId, "DIDResolutionID", "DIDD", kOmfType_Int32, true},
    {FcpOmfExport::kWordFrameSampleSize, "DIDDFrameSampleSize", "DIDD", kOmfType_Int32, true},
    {FcpOmfExport::kWordFirstFrameOffset, "DIDDFirstFrameOffset", "DIDD", kOmfType_Int32, true},
    {FcpOmfExport::kWordBlackReferenceLevel, "BlackReferenceLevel", "CDCI", kOmfType_UInt32, true},
    {FcpOmfExport::kWordWhiteReferenceLevel, "WhiteReferenceLevel", "CDCI", kOmfType_UInt32, true},
    {FcpOmfExport::kWordPrivateEffectId, "AvidPrivateEffectID", "EFFE", kOmfType_String, true},
    {FcpOmfExport::kWordPathName, "PathName", "MACL", kOmfType_String, true},
};

// The media conversion's private properties, in their order (1.x files);
// -1: a property the conversion keeps for itself.
const PropertyRow kConversionProperties[] = {
    {FcpOmfExport::kWordFirstFrameOffset, "FirstFrameOffset", "DIDD", kOmfType_Int32, true},
    {FcpOmfExport::kWordBlackReferenceLevel, "BlackReferenceLevel", "CDCI", kOmfType_UInt32, true},
    {FcpOmfExport::kWordWhiteReferenceLevel, "WhiteReferenceLevel", "CDCI", kOmfType_UInt32, true},
    {FcpOmfExport::kWordColorRange, "ColorRange", "CDCI", kOmfType_UInt32, true},
    {FcpOmfExport::kWordComponentWidth, "ComponentWidth", "CDCI", kOmfType_Int32, true},
    {FcpOmfExport::kWordResolutionId, "DIDResolutionID", "DIDD", kOmfType_Int32, true},
    {FcpOmfExport::kWordFrameIndexByteOrder, "FrameIndexByteOrder", "DIDD", kOmfType_Int16, true},
    {FcpOmfExport::kWordFrameSampleSize, "FrameSampleSize", "DIDD", kOmfType_Int32, false},
};

// A null context falls back to the shared instance, so a writer built without one still finds its
// log, report and outputs.
FcpExportContext& contextOf(FcpExportContext* c) { return c ? *c : FcpExportContext::instance(); }

}  // namespace

omfErr_t (*FcpOmfExport::sessionBegin)(const omfProductIdentification_t*, omfSessionHdl_t*) = OmfSessionBegin;

FcpOmfExport::FcpOmfExport(FcpExportContext* ctx, FcpSequence* sequence, uint32_t opts)
    : FcpBaseExport(ctx, sequence, opts) {}

FcpOmfExport::FcpOmfExport(FcpExportContext* ctx, DFile* output, FcpSequence* sequence, uint32_t opts)
    : FcpBaseExport(ctx, sequence, opts) {
  // The virtual calls made during the run reach this class's own overrides, since its base and
  // members are complete here; overrides of a class derived from this one would not be reached.
  runExport(output, sequence);
}

// EndSession does nothing without a session, so this costs nothing after a complete run.
FcpOmfExport::~FcpOmfExport() { EndSession(); }

FcpExportContext& FcpOmfExport::exportContext() const { return contextOf(context); }

void FcpOmfExport::logLine(const char* format, ...) const {
  FILE* log = contextOf(context).log;
  if (!log) return;
  // Longer text is cut at 1023 characters. The result is then passed on as an argument of "%s", so
  // a percent sign in a file name is not read as a format a second time.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  plog(log, "%s", text);
}

omfProductVersion_t FcpOmfExport::ProductVersionOf(const char* text) {
  omfProductVersion_t version{};
  version.type = kVersionReleased;
  // A null text is read as an empty one, which leaves the version at 0.0.
  const char* p = text ? text : "";
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  int major = 0, minor = 0;
  // Both numbers must be read: "v2.10 beta" gives major 2 and minor 10, while "v2" yields one
  // number and stays 0.0.
  if (*p && std::sscanf(p, "%d.%d", &major, &minor) == 2) {
    version.major = uint16_t(major);
    version.minor = uint16_t(minor);
  }
  return version;
}

omfProperty_t FcpOmfExport::PrivateProperty(int word) {
  // 21 is one past kWordPathName, the last word, so a new word needs this bound raised. The 0
  // returned here is also what a failed registration leaves in a slot.
  if (word < 0 || word >= 21) return 0;
  // Read from the shared instance, because both registration methods store their ids there
  // whatever context the writer was given.
  return omfProperty_t(FcpExportContext::instance().omfPropertyIds[word]);
}

int32_t FcpOmfExport::BeginSession() {
  // A second call keeps the running session and does not initialise the media layer again.
  if (session) return 0;
  FcpExportContext& c = contextOf(context);
  // The text is built in a member, so the pointer placed in ident stays valid after this call
  // returns.
  std::snprintf(productName_, sizeof productName_, "%s %s", "Tarnwick - Vantrel FCP", "[ACM]");
  omfProductIdentification_t ident{};
  ident.companyName = VANTREL_COMPANY_LINE;
  ident.productName = productName_;
  ident.productID = 501;
  ident.platform = "Mac";
  ident.productVersion.type = kVersionReleased;
  if (c.versionInfo) {
    ident.productVersionString = c.versionInfo->versionText();
    ident.productVersion = ProductVersionOf(ident.productVersionString);
  }
  // A null sessionBegin counts as a session that could not start.
  omfErr_t result = sessionBegin ? sessionBegin(&ident, &session) : OM_ERR_BAD_SESSION;
  // A success code without a handle is treated as a failure too. Clearing session keeps the other
  // methods' null tests reliable.
  if (result != 0 || !session) {
    session = nullptr;
    return result != 0 ? result : OM_ERR_BAD_SESSION;
  }
  // When the media layer fails the session stays open and the code is returned; the caller has to
  // end it, as runExport does through notWritten.
  return omfmInit(session);
}

void FcpOmfExport::EndSession() {
  if (!session) return;
  OmfSessionEnd(session);
  session = nullptr;
  // The file and media handles belong to the session that has just ended, so they must not outlive
  // it. A file that is still open is not closed here.
  file = nullptr;
  media = nullptr;
}

void FcpOmfExport::RegisterCompositionProperties() {
  if (!session) return;
  FcpExportContext& c = FcpExportContext::instance();
  // CreateTapeMob makes its source mobs with a "GMFL" descriptor, so the class has to be known
  // before the walk starts.
  omfErr_t result = OmfRegisterClass(session, "GMFL", kOmfClassKindObject, kOmfValid2x, "MDFL");
  if (result != 0) logLine("** omf register class GMFL failed %d\n", int(result));
  result = OmfRegisterCodec(session, qtmdCodecEntry);
  if (result != 0) logLine("** omf register codec QTMD failed %d\n", int(result));
  for (const PropertyRow& row : kCompositionProperties) {
    omfProperty_t id = 0;
    result = OmfRegisterProperty(session, kOmfValid2x, row.name, row.classCode, row.type, row.optional, &id);
    if (result != 0) logLine("** omf register '%s' failed %d\n", row.name, int(result));
    // A failed registration stores 0, which also wipes an id left by an earlier session. Slots 14,
    // 15 and 18 have no row in this table and keep what they held.
    c.omfPropertyIds[row.word] = uint32_t(result == 0 ? id : 0);
  }
}

void FcpOmfExport::RegisterConversionProperties() {
  if (!session) return;
  FcpExportContext& c = FcpExportContext::instance();
  for (const PropertyRow& row : kConversionProperties) {
    omfProperty_t id = 0;
    omfErr_t result = OmfRegisterProperty(session, kOmfValid1x, row.name, row.classCode, row.type, row.optional, &id);
    if (result != 0) logLine("** omf register '%s' failed %d\n", row.name, int(result));
    // These rows fill slots 11 to 18, which overlap the composition writer's, so PrivateProperty
    // answers with the ids of whichever registration ran last.
    c.omfPropertyIds[row.word] = uint32_t(result == 0 ? id : 0);
  }
}

void FcpOmfExport::LookupKinds() {
  // Cleared first, so that definitions from a file closed earlier cannot be used with the next
  // one.
  soundKind = pictureKind = nullptr;
  if (!file) return;
  OmfDatakindLookup(file, "omfi:data:Sound", &soundKind);
  OmfDatakindLookup(file, "omfi:data:Picture", &pictureKind);
}

int32_t FcpOmfExport::CloseFile() {
  omfErr_t result = 0;
  if (file) {
    result = OmfFileClose(file);
    // Cleared even when the close failed: the handle is finished either way, and the code is kept
    // in result while the session ends.
    file = nullptr;
    media = nullptr;
  }
  EndSession();
  return result;
}

omfDDefObj_t FcpOmfExport::kindOf(uint32_t dataKind) const {
  if (dataKind == DataKindPicture) return pictureKind;
  if (dataKind == DataKindSound) return soundKind;
  return nullptr;
}

int32_t FcpOmfExport::GetErrorText(int32_t code, char* buffer, int16_t bufferSize) {
  // A negative size would turn into a huge one in the conversion to size_t below, so it is refused
  // before the buffer is touched.
  if (!buffer || bufferSize < 1) return 0;
  std::snprintf(buffer, size_t(bufferSize), "%s", OmfGetErrorString(code));
  return 0;
}

void FcpOmfExport::runExport(DFile* output, FcpSequence* sequence) {
  FcpExportContext& c = contextOf(context);
  // The value pairs with kOmfRev2x below: the writing methods choose their property types by it.
  revision = 2;
  // A failure before the walk ends the export with error 114, as a file
  // that could not be created: there is nothing to walk into.
  auto notWritten = [&](const char* why) {
    c.report.noteFailedFile(output->posixPath(), why);
    reportWarning(114, nullptr);
    c.outputs.discard(output->posixPath());
    // Ending the session also drops a file that was created but not closed.
    EndSession();
  };
  try {
    int32_t result = BeginSession();
    if (result != 0 || !session) {
      logLine("** omf session failed %d\n", int(result));
      notWritten("the OMF toolkit could not start");
      return;
    }
    // The properties are registered before the file is created, so their ids are ready for the
    // first object written.
    RegisterCompositionProperties();

    // The file is written under a part name beside the output; the end of
    // the export renames it over the output once the whole export has
    // succeeded, so that a file there now stays as it was until then, and
    // for good when the export fails. The toolkit itself writes to a part
    // file of its own and renames it only when the file is whole.
    int reserveErr = 0;
    PartFile* part = c.outputs.reserve(output->posixPath(), &reserveErr);
    if (!part) {
      logLine("** omf open failed %d\n", -reserveErr);
      notWritten(std::strerror(reserveErr));
      return;
    }
    result = OmfFileCreate(part->path().c_str(), session, kOmfRev2x, &file);
    if (result != 0 || !file) {
      // A handle that came with an error code is dropped as well.
      file = nullptr;
      logLine("** omf open failed %d\n", int(result));
      char why[96];
      std::snprintf(why, sizeof why, "the OMF toolkit could not create it (%d: %s)", int(result),
                    OmfGetErrorString(result));
      notWritten(why);
      return;
    }
    logLine("opening file '%s' %d\n", output->hfsPath(), int(result));
    LookupKinds();
  } catch (...) {
    // Exceptions are turned into a reported failure here, so none from these steps leaves the
    // constructor.
    notWritten("the export stopped");
    return;
  }

  bool closed = false;
  try {
    ExportSequence(context, output, sequence);
    // The file has to be closed before FinishExport, which needs it whole on disk.
    omfErr_t result = CloseFile();
    // Set before the result is tested: from here on a close failure is reported just below, and an
    // exception from FinishExport must not report or discard the output again.
    closed = true;
    if (result != 0) {
      // The toolkit leaves nothing of a file it could not finish.
      logLine("** omf close failed %d\n", int(result));
      char why[96];
      std::snprintf(why, sizeof why, "the OMF toolkit could not write it (%d: %s)", int(result),
                    OmfGetErrorString(result));
      c.report.noteFailedFile(output->posixPath(), why);
      reportWarning(114, nullptr);
    }
    // FinishExport works on a copy, so the caller's DFile keeps its path.
    DFile copy(*output);
    FinishExport(context, &copy);
  } catch (...) {
    if (!closed) {
      notWritten("the export stopped");
    }
  }
  EndSession();
}
