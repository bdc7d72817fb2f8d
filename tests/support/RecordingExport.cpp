/*
 * Takes the place of an AAF or OMF writer in tests and turns the calls an export makes into lines
 * of text. A recorded operation builds its line from its arguments, asks begin() for an injected
 * failure, gets a made-up handle from make() if it creates an object, and ends in end(), which
 * stores the line and returns the status. Handles are printed through name(), which notes a
 * violation when one is unknown or, for AAF, already released. Reference counts change for AAF
 * alone. runner() wraps this into one export run that writes the recording, its violations and the
 * handles still held to a part file.
 */
#include "tests/support/RecordingExport.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "model/FcpExportContext.h"
#include "model/FcpPlugin.h"
#include "model/FcpSequence.h"
#include "share/DFile.h"
#include "share/TarnMobID.h"

namespace {

// Null and empty stay distinct in the recording: a null pointer prints as null without quotes, an
// empty text as ''. Quotes inside the text are not escaped.
std::string q(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }
std::string n(long long v) { return std::to_string(v); }
std::string u(unsigned long long v) { return std::to_string(v); }
std::string b(bool v) { return v ? "1" : "0"; }
// The fraction is printed as it stands, not reduced, so 50/2 and 25/1 give different lines.
std::string r(Rational v) { return n(v.numerator) + "/" + n(v.denominator); }
// Six significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3. Larger values lose digits,
// so 1234567 prints as 1.23457e+06.
std::string d(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Two lower-case digits per byte in memory order: the bytes 10 and 255 give 0aff. A null pointer
// gives "null" and a length of zero gives "-", so the two can be told apart in a line.
std::string hex(const void* bytes, size_t size) {
  if (!bytes) return "null";
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s.empty() ? "-" : s;
}

// FNV-1a over the bytes: a block's content in eight hex digits.
std::string checksum(const uint8_t* bytes, size_t size) {
  // With a null pointer or no bytes the loop does not run and the start value comes out, 811c9dc5.
  // The arithmetic is unsigned and wraps at 32 bits, which the hash relies on.
  uint32_t h = 2166136261u;
  for (size_t i = 0; bytes && i < size; ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

// Media is recorded by size and checksum, which keeps the line short while a changed byte still
// shows up in a comparison.
std::string block(const FcpMediaBlock* blk) {
  if (!blk) return "null";
  return "bytes=" + u(blk->size) + " sum=" + checksum(blk->bytes, blk->size);
}

// The text outlives the recorder that made it, since a recorder exists only for the length of one
// run. There is one copy for the process, and it is overwritten by the next run that gets a file
// open.
std::string& lastRunText() {
  static std::string text;
  return text;
}

}  // namespace

// A null context falls back to the shared instance, the same choice runner() makes for its part
// file, so both work on one context.
RecordingExport::RecordingExport(Format format, FcpExportContext* ctx, FcpSequence* sequence, uint32_t opts)
    : FcpBaseExport(ctx ? ctx : &FcpExportContext::instance(), sequence, opts), format_(format) {
  // Phase changes are put between the recorded calls, so a line can be placed in its phase. The
  // lambda holds this pointer, so the observer must not be called once the recorder is gone.
  phaseObserver = [this](int phase) { note("-- phase " + n(phase)); };
}

RecordingExport::~RecordingExport() = default;

// Each line gets its own newline, the last one too, so more lines can be appended straight after
// the text. An empty recording gives an empty string.
std::string RecordingExport::text() const {
  std::string s;
  for (const std::string& line : lines_) s += line + "\n";
  return s;
}

// Arms a failure for one operation, named exactly as it is passed to begin(). An nth of 3 fails
// the third call alone, and 0 fails each call. Calls are counted from the recorder's creation, not
// from this point, and a second failOn() for the same operation replaces the first.
void RecordingExport::failOn(const std::string& operation, int nth, int32_t code) {
  failures_[operation] = Failure{nth, code};
}

// Starts a recorded call: counts it, clears handle names left from before and returns the armed
// failure code, or 0 to go on. It must run before make(), because it would wipe the handle name
// that make() leaves for end().
int32_t RecordingExport::begin(const char* operation) {
  // Calls count from 1 and are counted even when no failure is armed, so nth matches the position
  // of the call among those of the same name.
  int call = ++calls_[operation];
  pendingResult_.clear();
  auto f = failures_.find(operation);
  if (f == failures_.end()) return 0;
  return (f->second.nth == 0 || f->second.nth == call) ? f->second.code : 0;
}

// Finishes a call by storing its line with the outcome: "-> error 5" for a failure, "-> seg#4"
// when a handle was made, or the bare line. The status is passed back so that callers can return
// it directly.
int32_t RecordingExport::end(const std::string& line, int32_t status) {
  if (status != 0) {
    lines_.push_back(line + " -> error " + n(status));
  } else if (!pendingResult_.empty()) {
    lines_.push_back(line + " -> " + pendingResult_);
  } else {
    lines_.push_back(line);
  }
  // Cleared on the failure path as well, so a handle name cannot slip into the next call's line.
  pendingResult_.clear();
  return status;
}

// Creates a handle, writes it to the caller and queues its name for the line that end() stores.
// Returns 0 when there is nowhere to write it; in that case no handle exists and no number is used
// up.
uintptr_t RecordingExport::make(const char* kind, uintptr_t* out) {
  if (!out) {
    pendingResult_ += pendingResult_.empty() ? "(no out)" : " (no out)";
    return 0;
  }
  // The step keeps handles apart and gives each a value of its own. They are plain numbers, never
  // pointers to anything.
  nextHandle_ += 0x10;
  uintptr_t h = nextHandle_;
  Handle handle;
  // The number counts handles of all kinds together, so a first mob and the sequence after it are
  // mob#1 and seq#2. Names depend on the order of creation alone, which makes two recordings of
  // the same export comparable.
  handle.name = std::string(kind) + "#" + n(static_cast<long long>(order_.size() + 1));
  handles_[h] = handle;
  // Keeps the order of creation, which outstanding() lists by and GetMobID() numbers by. Entries
  // are not removed on release, so positions stay stable.
  order_.push_back(h);
  *out = h;
  pendingResult_ += (pendingResult_.empty() ? "" : " ") + handle.name;
  return h;
}

// Looks a name up without judging it: unlike name(), it notes no violation for an unknown or
// released handle, so it can be asked without changing the recording's outcome.
std::string RecordingExport::handleName(uintptr_t h) const {
  if (h == 0) return "0";
  auto it = handles_.find(h);
  return it == handles_.end() ? "?" : it->second.name;
}

// Gives the text for a handle passed to an operation and checks it on the way. It runs whether or
// not the call is set to fail, so misuse is noted on failing calls too. A zero handle is accepted
// as "0".
std::string RecordingExport::name(uintptr_t h) {
  if (h == 0) return "0";
  auto it = handles_.find(h);
  if (it == handles_.end()) {
    char buf[32];
    // The raw value goes into the line, for instance ?0x1234, because an unknown handle has no
    // name.
    std::snprintf(buf, sizeof buf, "?%#" PRIxPTR, h);
    violations_.push_back(std::string("unknown handle ") + buf + " used");
    return buf;
  }
  // OMF handles are not counted, so the check would mean nothing there. A released handle keeps
  // its entry and its name, which lets the violation say which object was meant.
  if (format_ == Format::Aaf && it->second.references <= 0) {
    violations_.push_back(it->second.name + " used after its release");
  }
  return it->second.name;
}

std::string RecordingExport::mobIdText(const TarnMobID& id) const {
  // The brackets around major and minor keep them from being expanded as the function-like macros
  // that some system headers define under those names.
  std::string s = u(id.prefix()) + "." + u((id.major)()) + "." + u((id.minor)());
  // The 32 identity bytes are added only for an identity that came from AAF; otherwise the three
  // numbers stand alone.
  if (id.fromAaf()) s += " umid=" + hex(id.mobId(), 32);
  return s;
}

// Lists the AAF handles whose count is still above zero, in order of creation, each with that
// count, such as "seg#4 (2)". For OMF the list is empty, as nothing has to be released there.
std::vector<std::string> RecordingExport::outstanding() const {
  std::vector<std::string> out;
  if (format_ != Format::Aaf) return out;
  for (uintptr_t h : order_) {
    // at() finds the entry because make() fills the map and the order together and nothing here
    // erases from either.
    const Handle& handle = handles_.at(h);
    if (handle.references > 0) out.push_back(handle.name + " (" + n(handle.references) + ")");
  }
  return out;
}

// Sums up the run in one line, such as "handles: 12 made, 0 outstanding, 0 violations".
std::string RecordingExport::balance() const {
  return "handles: " + n(handlesMade()) + " made, " + n(static_cast<long long>(outstanding().size())) +
         " outstanding, " + n(static_cast<long long>(violations_.size())) + " violations";
}

// Returns a function that performs one whole export with a recorder of the given format. The
// recorder is new for each run, so calls and handle numbers start afresh and no failure armed on
// another recorder carries over. What remains afterwards is the written file and lastRun().
FcpWriterRun RecordingExport::runner(Format format) {
  return [format](FcpExportContext* ctx, DFile* output, FcpSequence* sequence, uint32_t opts) {
    RecordingExport writer(format, ctx, sequence, opts);
    // Written as the writers write their files: a part file beside the
    // output, which the export driver renames over it when the export
    // succeeded.
    FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
    PartFile* part = output ? c.outputs.create(output->posixPath()) : nullptr;
    FILE* file = part ? part->stream() : nullptr;
    // Covers a missing output as well as a part file that could not be opened. The export is then
    // skipped with a warning, and lastRun() keeps the text of the run before.
    if (!file) {
      writer.reportWarning(114, output ? output->posixPath() : "");
    } else {
      writer.ExportSequence(ctx, output, sequence);
      // The text is taken before FinishExport() runs, so calls recorded from there on are not in
      // the file. Violations, outstanding handles and the balance follow the calls in that order.
      std::string text = writer.text();
      for (const std::string& v : writer.violations()) text += "violation: " + v + "\n";
      for (const std::string& o : writer.outstanding()) text += "outstanding: " + o + "\n";
      text += writer.balance() + "\n";
      std::fputs(text.c_str(), file);
      // If finishing the part file fails, a warning is reported, but the text is still kept for
      // lastRun().
      if (part->finish() != 0) writer.reportWarning(114, output->posixPath());
      lastRunText() = text;
    }
    // Runs on both paths, also when no file could be opened and nothing was exported.
    writer.FinishExport(ctx, output);
  };
}

// Gives a reference to the shared text, so its content changes with the next run; copy it to
// compare two runs.
const std::string& RecordingExport::lastRun() { return lastRunText(); }

// Format queries.
int32_t RecordingExport::AdjustEffectScale(FcpBaseEffect*) { return end("AdjustEffectScale", begin("AdjustEffectScale")); }
// This answer and the format answers below come straight from the chosen format and are not
// recorded, so asking them adds no line and cannot be made to fail.
bool RecordingExport::IsBigEndianAudio() { return format_ == Format::Omf; }
bool RecordingExport::IsAaf() { return format_ == Format::Aaf; }
bool RecordingExport::IsOmf() { return format_ == Format::Omf; }
bool RecordingExport::IsMxf() { return false; }
const char* RecordingExport::GetFormatName() { return format_ == Format::Aaf ? "AAF" : "OMF"; }
// AAF has no OMF revision and answers -1.
int32_t RecordingExport::GetOmfRevision() { return format_ == Format::Omf ? 2 : -1; }

// Shows the pattern of the operations that create an object. An injected failure returns before
// make(), so the out parameter stays untouched and no handle number is spent. On success the line
// might read: CreateMasterMob name='A' mobid=null subclip=0 -> mob#1.
int32_t RecordingExport::CreateMasterMob(const char* nm, const char* mobIdText, uintptr_t* mob, bool subClip) {
  std::string line = "CreateMasterMob name=" + q(nm) + " mobid=" + q(mobIdText) + " subclip=" + b(subClip);
  if (int32_t f = begin("CreateMasterMob")) return end(line, f);
  make("mob", mob);
  return end(line, 0);
}

// Shows the pattern of the operations that create nothing: the failure code is fetched first and
// handed to end() with the finished line. The arguments are recorded the same way on success and
// failure; only the ending differs.
int32_t RecordingExport::AddCommentMarker(uintptr_t compositionMob, uint32_t eventSlotId, Rational editRate,
                                          const char* comment, int64_t position, uint32_t describedSlotId,
                                          uint32_t physicalNumber) {
  int32_t f = begin("AddCommentMarker");
  return end("AddCommentMarker mob=" + name(compositionMob) + " slot=" + u(eventSlotId) + " rate=" + r(editRate) +
                 " comment=" + q(comment) + " position=" + n(position) + " described=" + u(describedSlotId) +
                 " physical=" + u(physicalNumber),
             f);
}

int32_t RecordingExport::CreateCompositionMob(const char* nm, uintptr_t* mob, bool primary, int32_t usage,
                                              int64_t fullLength) {
  std::string line = "CreateCompositionMob name=" + q(nm) + " primary=" + b(primary) + " usage=" + n(usage) +
                     " length=" + n(fullLength);
  if (int32_t f = begin("CreateCompositionMob")) return end(line, f);
  make("mob", mob);
  return end(line, 0);
}

int32_t RecordingExport::CreateTapeMob(int32_t descriptorKind, const char* nm, const char* mediaPath,
                                       const char* mobIdText, uintptr_t* mob) {
  std::string line = "CreateTapeMob kind=" + n(descriptorKind) + " name=" + q(nm) + " path=" + q(mediaPath) +
                     " mobid=" + q(mobIdText);
  if (int32_t f = begin("CreateTapeMob")) return end(line, f);
  make("mob", mob);
  return end(line, 0);
}

int32_t RecordingExport::CreateFileMob(uint32_t dataKind, const char* containerName, Rational editRate,
                                       FcpFileInfo* record, const char* mobIdText, uintptr_t* mob) {
  // The record is taken to be the plugin node itself, and name() is called on it, so a caller has
  // to pass the address of an FcpPlugin. Null is caught below before the call.
  const FcpPlugin* node = reinterpret_cast<const FcpPlugin*>(record);
  std::string line = "CreateFileMob kind=" + u(dataKind) + " container=" + q(containerName) + " rate=" + r(editRate) +
                     " record=" + (record ? q(node->name()) : std::string("null")) + " mobid=" + q(mobIdText);
  if (int32_t f = begin("CreateFileMob")) return end(line, f);
  make("mob", mob);
  return end(line, 0);
}

int32_t RecordingExport::CreateSequence(uint32_t dataKind, uintptr_t* sequence) {
  std::string line = "CreateSequence kind=" + u(dataKind);
  if (int32_t f = begin("CreateSequence")) return end(line, f);
  make("seq", sequence);
  return end(line, 0);
}

int32_t RecordingExport::CreateFiller(uint32_t dataKind, int64_t length, uintptr_t* segment) {
  std::string line = "CreateFiller kind=" + u(dataKind) + " length=" + n(length);
  if (int32_t f = begin("CreateFiller")) return end(line, f);
  make("seg", segment);
  return end(line, 0);
}

int32_t RecordingExport::CreateScopeReference(uint32_t dataKind, uint32_t relativeScope, uint32_t relativeSlot,
                                              int64_t length, uintptr_t* segment) {
  std::string line = "CreateScopeReference kind=" + u(dataKind) + " scope=" + u(relativeScope) + " slot=" +
                     u(relativeSlot) + " length=" + n(length);
  if (int32_t f = begin("CreateScopeReference")) return end(line, f);
  make("seg", segment);
  return end(line, 0);
}

int32_t RecordingExport::CreateNestedScope(uintptr_t* scope, const char* dataDefName, int64_t length,
                                           uint32_t dataKind) {
  std::string line = "CreateNestedScope def=" + q(dataDefName) + " length=" + n(length) + " kind=" + u(dataKind);
  if (int32_t f = begin("CreateNestedScope")) return end(line, f);
  make("scope", scope);
  return end(line, 0);
}

// The operation group is only named here, not taken over, so its reference count stays as it was
// and the caller still has to release it.
int32_t RecordingExport::CreateTransition(uint32_t dataKind, int64_t length, int64_t cutPoint,
                                          uintptr_t operationGroup, uintptr_t* transition) {
  std::string line = "CreateTransition kind=" + u(dataKind) + " length=" + n(length) + " cut=" + n(cutPoint) +
                     " group=" + name(operationGroup);
  if (int32_t f = begin("CreateTransition")) return end(line, f);
  make("trans", transition);
  return end(line, 0);
}

int32_t RecordingExport::LookupDataDef(const char* dataDefName, uintptr_t* definition) {
  std::string line = "LookupDataDef name=" + q(dataDefName);
  if (int32_t f = begin("LookupDataDef")) return end(line, f);
  make("def", definition);
  return end(line, 0);
}

int32_t RecordingExport::AppendTimelineSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                            uint32_t dataKind, uint32_t slotId, uint32_t physicalNumber,
                                            uintptr_t* slot) {
  std::string line = "AppendTimelineSlot mob=" + name(mob) + " rate=" + r(editRate) + " segment=" + name(segment) +
                     " origin=" + n(origin) + " kind=" + u(dataKind) + " slot=" + u(slotId) + " physical=" +
                     u(physicalNumber);
  if (int32_t f = begin("AppendTimelineSlot")) return end(line, f);
  // Remembers the slot id under its mob for HasSlot(). This comes after the failure check, so a
  // slot whose creation failed is not reported as present.
  slots_[mob].insert(slotId);
  make("slot", slot);
  return end(line, 0);
}

int32_t RecordingExport::AddMasterMobSlot(uintptr_t masterMob, uint32_t dataKind, Rational editRate, uint32_t slotId,
                                          uint32_t fileMobSlotId, const char* slotName, int64_t length,
                                          uintptr_t fileMob, Rational mediaEditRate) {
  int32_t f = begin("AddMasterMobSlot");
  // The slot goes on the master mob, not on the file mob, and only when the call succeeds. No
  // handle is made for it.
  if (f == 0) slots_[masterMob].insert(slotId);
  return end("AddMasterMobSlot mob=" + name(masterMob) + " kind=" + u(dataKind) + " rate=" + r(editRate) +
                 " slot=" + u(slotId) + " fileslot=" + u(fileMobSlotId) + " name=" + q(slotName) + " length=" +
                 n(length) + " filemob=" + name(fileMob) + " mediarate=" + r(mediaEditRate),
             f);
}

int32_t RecordingExport::SetMediaLocator(uintptr_t mob, const char* mediaPath) {
  int32_t f = begin("SetMediaLocator");
  return end("SetMediaLocator mob=" + name(mob) + " path=" + q(mediaPath), f);
}

int32_t RecordingExport::CreateSourceClip(uint32_t dataKind, int64_t length, const FcpSourceRef* ref,
                                          uintptr_t targetMob, uintptr_t* segment) {
  std::string line = "CreateSourceClip kind=" + u(dataKind) + " length=" + n(length) + " ref=" +
                     (ref ? "(" + mobIdText(ref->mobId) + " slot=" + u(ref->slotId) + " start=" + n(ref->start) + ")"
                          : std::string("null")) +
                     " target=" + name(targetMob);
  if (int32_t f = begin("CreateSourceClip")) return end(line, f);
  // A source clip counts only if a handle was really made: with a null out parameter make()
  // returns 0 and the count stays.
  if (make("seg", segment)) countSourceClip();
  return end(line, 0);
}

// The unnamed handle parameter is left out of the line, so it is not checked for being unknown or
// released either.
int32_t RecordingExport::CreateSourceClipFromRef(uint32_t dataKind, int64_t length, const FcpSourceRef* ref,
                                                 uintptr_t, uintptr_t* segment) {
  std::string line = "CreateSourceClipFromRef kind=" + u(dataKind) + " length=" + n(length) + " ref=" +
                     (ref ? "(" + mobIdText(ref->mobId) + " slot=" + u(ref->slotId) + " start=" + n(ref->start) + ")"
                          : std::string("null"));
  if (int32_t f = begin("CreateSourceClipFromRef")) return end(line, f);
  if (make("seg", segment)) countSourceClip();
  return end(line, 0);
}

// The clone is a new handle with a count of its own, so releasing the original does not release
// it. It is not added to the source clip count.
int32_t RecordingExport::CloneSourceClip(uintptr_t sourceClip, int64_t newLength, uintptr_t* clone) {
  std::string line = "CloneSourceClip clip=" + name(sourceClip) + " length=" + n(newLength);
  if (int32_t f = begin("CloneSourceClip")) return end(line, f);
  make("seg", clone);
  return end(line, 0);
}

// Appending changes no reference count. Under AAF the caller still holds the component afterwards
// and has to release it, or outstanding() will list it.
int32_t RecordingExport::AppendComponent(uintptr_t sequence, uintptr_t component) {
  int32_t f = begin("AppendComponent");
  return end("AppendComponent seq=" + name(sequence) + " component=" + name(component), f);
}

int32_t RecordingExport::SetPhysicalTrackNumber(uintptr_t slot, uint32_t number) {
  int32_t f = begin("SetPhysicalTrackNumber");
  return end("SetPhysicalTrackNumber slot=" + name(slot) + " number=" + u(number), f);
}

int32_t RecordingExport::NameSlot(uintptr_t slot, uint32_t dataKind, uint32_t number) {
  int32_t f = begin("NameSlot");
  return end("NameSlot slot=" + name(slot) + " kind=" + u(dataKind) + " number=" + u(number), f);
}

int32_t RecordingExport::AddTimecodeSlot(uintptr_t mob, Rational editRate, uint32_t* slotId, uint32_t startFrame,
                                         bool dropFrame, uint16_t framesPerSecond, int64_t length,
                                         uintptr_t* segment) {
  std::string line = "AddTimecodeSlot mob=" + name(mob) + " rate=" + r(editRate) + " slot=" +
                     (slotId ? u(*slotId) : std::string("null")) + " start=" + u(startFrame) + " drop=" +
                     b(dropFrame) + " fps=" + u(framesPerSecond) + " length=" + n(length);
  if (int32_t f = begin("AddTimecodeSlot")) return end(line, f);
  // The slot id is read through the pointer and never changed here. With a null pointer there is
  // no id to remember, and HasSlot() learns nothing of the slot.
  if (slotId) slots_[mob].insert(*slotId);
  make("seg", segment);
  return end(line, 0);
}

int32_t RecordingExport::AppendCompositionSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                               uint32_t slotId, uintptr_t* slot) {
  std::string line = "AppendCompositionSlot mob=" + name(mob) + " rate=" + r(editRate) + " segment=" + name(segment) +
                     " origin=" + n(origin) + " slot=" + u(slotId);
  if (int32_t f = begin("AppendCompositionSlot")) return end(line, f);
  slots_[mob].insert(slotId);
  make("slot", slot);
  return end(line, 0);
}

// Answers from the slot ids that the slot-adding operations stored. An injected failure leaves
// *has as it was.
int32_t RecordingExport::HasSlot(uintptr_t mob, uint32_t slotId, bool* has) {
  std::string line = "HasSlot mob=" + name(mob) + " slot=" + u(slotId);
  if (int32_t f = begin("HasSlot")) return end(line, f);
  auto found = slots_.find(mob);
  bool present = found != slots_.end() && found->second.count(slotId) != 0;
  if (has) *has = present;
  // The answer is joined to the line by hand because it is no handle; nothing is pending, so end()
  // stores the line unchanged.
  return end(line + (present ? " -> 1" : " -> 0"), 0);
}

// Makes a slot handle and counts as a source clip at once. The call carries no id for the new
// slot, so nothing is stored for HasSlot().
int32_t RecordingExport::CreatePulldownSourceClip(uintptr_t mob, uintptr_t targetMob, uint32_t dataKind,
                                                  int64_t length, const FcpSourceRef* ref, Rational editRate,
                                                  int64_t origin, uint32_t physicalNumber, uintptr_t* slot) {
  std::string line = "CreatePulldownSourceClip mob=" + name(mob) + " target=" + name(targetMob) + " kind=" +
                     u(dataKind) + " length=" + n(length) + " ref=" +
                     (ref ? "(" + mobIdText(ref->mobId) + " slot=" + u(ref->slotId) + " start=" + n(ref->start) + ")"
                          : std::string("null")) +
                     " rate=" + r(editRate) + " origin=" + n(origin) + " physical=" + u(physicalNumber);
  if (int32_t f = begin("CreatePulldownSourceClip")) return end(line, f);
  if (make("slot", slot)) countSourceClip();
  return end(line, 0);
}

int32_t RecordingExport::AppendNestedScopeSegment(uintptr_t scope, uintptr_t segment) {
  int32_t f = begin("AppendNestedScopeSegment");
  return end("AppendNestedScopeSegment scope=" + name(scope) + " segment=" + name(segment), f);
}

int32_t RecordingExport::CreateOperationGroup(int64_t length, const char* effectName, uint32_t dataKind,
                                              uintptr_t operationDef, uintptr_t* group) {
  std::string line = "CreateOperationGroup length=" + n(length) + " effect=" + q(effectName) + " kind=" +
                     u(dataKind) + " def=" + name(operationDef);
  // The code is held back instead of returned at once, because the reference to the definition
  // must be taken over on the failing path too.
  int32_t failed = begin("CreateOperationGroup");
  if (format_ == Format::Aaf && operationDef) {
    // The call takes over the caller's reference to the definition, made
    // or not (as the AAF writer does).
    auto it = handles_.find(operationDef);
    if (it != handles_.end()) {
      // An already released definition gives two violations: name() has noted its use above, and
      // this one notes the takeover. The count is left alone so that it does not go below zero.
      if (it->second.references <= 0) {
        violations_.push_back(it->second.name + " taken over by a group after its release");
      } else {
        // With a count of 1 the definition drops to 0 and leaves outstanding(). If the caller then
        // releases it as well, ReleaseObject() reports it as released twice.
        --it->second.references;
      }
    }
  }
  if (failed) return end(line, failed);
  make("group", group);
  return end(line, 0);
}

int32_t RecordingExport::LookupOperationDef(const char* effectName, const char* shortEffectId, const char* displayName,
                                            bool timeWarp, uint32_t dataKind, int32_t* inputCount,
                                            uintptr_t* definition) {
  std::string line = "LookupOperationDef effect=" + q(effectName) + " id=" + q(shortEffectId) + " display=" +
                     q(displayName) + " timewarp=" + b(timeWarp) + " kind=" + u(dataKind);
  if (int32_t f = begin("LookupOperationDef")) return end(line, f);
  // Tests can set the number of inputs per effect in inputCounts. An effect that is not listed, or
  // a null name, has one input.
  auto listed = effectName ? inputCounts.find(effectName) : inputCounts.end();
  int32_t inputs = listed == inputCounts.end() ? 1 : listed->second;
  if (inputCount) *inputCount = inputs;
  // Only an unusual count is written, so the lines of one-input effects stay short: a count of 2
  // adds " inputs=2".
  if (inputs != 1) line += " inputs=" + n(inputs);
  make("def", definition);
  return end(line, 0);
}

int32_t RecordingExport::AddOperationInput(uintptr_t group, uintptr_t input, int32_t argumentId) {
  int32_t f = begin("AddOperationInput");
  return end("AddOperationInput group=" + name(group) + " input=" + name(input) + " argument=" + n(argumentId), f);
}

int32_t RecordingExport::CreateVaryingValue(uintptr_t group, uintptr_t, int32_t effectId, int32_t parameterNumber,
                                            int64_t length, int32_t interpolation, uintptr_t dataDefinition,
                                            uintptr_t* value) {
  std::string line = "CreateVaryingValue group=" + name(group) + " effect=" + n(effectId) + " parameter=" +
                     n(parameterNumber) + " length=" + n(length) + " interpolation=" + n(interpolation) + " def=" +
                     name(dataDefinition);
  if (int32_t f = begin("CreateVaryingValue")) return end(line, f);
  make("value", value);
  return end(line, 0);
}

// The time stays a fraction of two integers, as passed. A size of zero or less prints no bytes:
// "-" for a valid pointer, "null" for a null one.
int32_t RecordingExport::AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator,
                                         int32_t valueSize, const void* valueBytes, uintptr_t dataDefinition) {
  int32_t f = begin("AddControlPoint");
  return end("AddControlPoint value=" + name(varyingValue) + " time=" + n(timeNumerator) + "/" + n(timeDenominator) +
                 " size=" + n(valueSize) + " bytes=" +
                 hex(valueBytes, valueSize > 0 ? static_cast<size_t>(valueSize) : 0) + " def=" + name(dataDefinition),
             f);
}

// Prints the value in a form that depends on its type, because the record holds either the bytes
// themselves or a pointer to them. Addresses are never printed, as they would differ from run to
// run.
int32_t RecordingExport::CreateConstantValue(uintptr_t group, const FcpValueRecord* value, int32_t effectId,
                                             int32_t parameterNumber, double length) {
  std::string record = "null";
  if (value) {
    // A negative size becomes 0; cast directly it would turn into a huge length.
    size_t size = value->valueSize < 0 ? 0 : static_cast<size_t>(value->valueSize);
    const void* pointed = nullptr;
    // The pointer is copied out of the value's bytes, which avoids reading them through a pointer
    // of the wrong type. For inline values the result is meaningless, and it is not used.
    std::memcpy(&pointed, value->value, sizeof pointed);
    std::string content;
    if (value->valueType == 4) {
      // A text: its pointer is the writer's business, its characters ours.
      content = "text=" + q(static_cast<const char*>(pointed));
    } else if (value->valueType >= 11 && value->valueType <= 14) {
      content = "block=" + hex(pointed, pointed ? size : 0);
    } else {
      // Inline values are limited to 16 bytes: a stated size of 20 prints 32 hex digits, while the
      // size in the line still says 20.
      content = "bytes=" + hex(value->value, size > 16 ? 16 : size);
    }
    record = "(type=" + n(value->valueType) + " size=" + n(value->valueSize) + " " + content + ")";
  }
  int32_t f = begin("CreateConstantValue");
  return end("CreateConstantValue group=" + name(group) + " value=" + record + " effect=" + n(effectId) +
                 " parameter=" + n(parameterNumber) + " length=" + d(length),
             f);
}

int32_t RecordingExport::WrapInSubmaster(uintptr_t segment, uintptr_t* group) {
  std::string line = "WrapInSubmaster segment=" + name(segment);
  if (int32_t f = begin("WrapInSubmaster")) return end(line, f);
  make("group", group);
  return end(line, 0);
}

// Does not consult the stored slot ids, so it succeeds for any id. Looking up the same slot twice
// gives two handles, and under AAF each needs its own release.
int32_t RecordingExport::LookupSlot(uintptr_t mob, uint32_t slotId, uintptr_t* slot) {
  std::string line = "LookupSlot mob=" + name(mob) + " slot=" + u(slotId);
  if (int32_t f = begin("LookupSlot")) return end(line, f);
  make("slot", slot);
  return end(line, 0);
}

int32_t RecordingExport::AddAttribute(uintptr_t object, const char* nm, const char* txt) {
  int32_t f = begin("AddAttribute");
  return end("AddAttribute object=" + name(object) + " name=" + q(nm) + " text=" + q(txt), f);
}

// The handle already in *segment is neither read nor released; make() simply overwrites it. A
// caller that still owes its release must keep a copy.
int32_t RecordingExport::ReplacePlaceholderSegment(uintptr_t nestedSequence, uintptr_t, int32_t compositionTrackCount,
                                                   uintptr_t enclosingSequence, uintptr_t* segment,
                                                   FcpPlugin* clip) {
  std::string line = "ReplacePlaceholderSegment nested=" + name(nestedSequence) + " tracks=" +
                     n(compositionTrackCount) + " enclosing=" + name(enclosingSequence) +
                     " clip=" + (clip ? q(clip->name()) : std::string("null"));
  if (int32_t f = begin("ReplacePlaceholderSegment")) return end(line, f);
  make("seg", segment);
  return end(line, 0);
}

// The values are printed as 32 bytes, so the array must hold at least eight int32_t. The size
// parameter is only recorded and does not limit what is read.
int32_t RecordingExport::SetClipCommentInfo(uintptr_t clip, const char* txt, int32_t size, const int32_t* values) {
  int32_t f = begin("SetClipCommentInfo");
  return end("SetClipCommentInfo clip=" + name(clip) + " text=" + q(txt) + " size=" + n(size) +
                 " values=" + hex(values, values ? 32 : 0),
             f);
}

// As in SetClipCommentInfo(), eight int32_t are read when the pointer is not null. They show in
// memory order: on a little-endian machine the value 1 prints as 01000000.
int32_t RecordingExport::SetInt32ArrayProperty(uintptr_t object, uint32_t propertyId, const int32_t* values) {
  int32_t f = begin("SetInt32ArrayProperty");
  return end("SetInt32ArrayProperty object=" + name(object) + " property=" + u(propertyId) +
                 " values=" + hex(values, values ? 32 : 0),
             f);
}

int32_t RecordingExport::SetCompositionStartEnd(uintptr_t compositionMob, int64_t start, int64_t stop) {
  int32_t f = begin("SetCompositionStartEnd");
  return end("SetCompositionStartEnd mob=" + name(compositionMob) + " start=" + n(start) + " end=" + n(stop), f);
}

int32_t RecordingExport::SetClipComment(uintptr_t clip, const char* txt) {
  int32_t f = begin("SetClipComment");
  return end("SetClipComment clip=" + name(clip) + " text=" + q(txt), f);
}

int32_t RecordingExport::SetPrivateEffectId(uintptr_t object, uint32_t propertyId, const char* txt) {
  int32_t f = begin("SetPrivateEffectId");
  return end("SetPrivateEffectId object=" + name(object) + " property=" + u(propertyId) + " text=" + q(txt), f);
}

int32_t RecordingExport::SetCompositionRaster(uintptr_t compositionMob, int32_t width, int32_t height,
                                              int32_t aspectNumerator, int32_t aspectDenominator, bool aspectFlag) {
  int32_t f = begin("SetCompositionRaster");
  return end("SetCompositionRaster mob=" + name(compositionMob) + " size=" + n(width) + "x" + n(height) + " aspect=" +
                 n(aspectNumerator) + "/" + n(aspectDenominator) + " flag=" + b(aspectFlag),
             f);
}

int32_t RecordingExport::SetStartEndAttributes(uintptr_t object, int64_t start, int64_t stop) {
  int32_t f = begin("SetStartEndAttributes");
  return end("SetStartEndAttributes object=" + name(object) + " start=" + n(start) + " end=" + n(stop), f);
}

// The call returns nothing, so a failure armed for it has no effect; begin() is needed only to
// count the call and clear the pending text.
void RecordingExport::DumpNestedScope(int32_t errorCode, uintptr_t nestedScope, uintptr_t sequence) {
  begin("DumpNestedScope");
  end("DumpNestedScope error=" + n(errorCode) + " scope=" + name(nestedScope) + " seq=" + name(sequence), 0);
}

// Not recorded and not counted, so it cannot be made to fail. The text is cut to the buffer and
// terminated, and a null or empty buffer is left alone.
int32_t RecordingExport::GetErrorText(int32_t code, char* buffer, int16_t bufferSize) {
  if (buffer && bufferSize > 0) std::snprintf(buffer, static_cast<size_t>(bufferSize), "recorded error %d", code);
  return 0;
}

// Reads the count without touching it. OMF, a zero handle and an unknown handle all answer 0.
int32_t RecordingExport::GetRefCount(uintptr_t object) {
  int32_t count = 0;
  if (format_ == Format::Aaf && object) {
    auto it = handles_.find(object);
    if (it != handles_.end()) count = it->second.references;
  }
  begin("GetRefCount");
  // The name is taken from the map directly, so asking for the count of a released object is no
  // violation. Only an unknown handle goes through name() and is reported.
  end("GetRefCount object=" + (object ? (handles_.count(object) ? handles_[object].name : name(object)) : "0") +
          " -> " + n(count),
      0);
  return count;
}

// Gives back one reference. The result has no status, so an armed failure is ignored. A null
// pointer and a zero handle are recorded but do nothing else.
void RecordingExport::ReleaseObject(uintptr_t* handle) {
  begin("ReleaseObject");
  if (!handle) {
    end("ReleaseObject null", 0);
    return;
  }
  uintptr_t h = *handle;
  if (h == 0) {
    end("ReleaseObject 0", 0);
    return;
  }
  auto it = handles_.find(h);
  if (it == handles_.end()) {
    // Here name() notes the unknown handle as a violation, and the caller's variable keeps its
    // value.
    end("ReleaseObject " + name(h), 0);
    return;
  }
  // The name is read directly and not through name(), so a second release gives the one violation
  // below and not a further "used after its release".
  end("ReleaseObject " + it->second.name, 0);
  // The variable is not cleared in this case, so an OMF caller can go on using the handle
  // afterwards.
  if (format_ != Format::Aaf) return;  // the file owns the toolkit's objects
  // This catches a second release through a copy of the handle. Through the same variable it would
  // arrive as 0, because the variable is cleared at the end.
  if (it->second.references <= 0) {
    violations_.push_back(it->second.name + " released twice");
  } else {
    --it->second.references;
  }
  *handle = 0;
}

// Adds one reference under AAF and records the new count, so a count of 1 gives "-> 2". For OMF
// nothing changes, and the -1 returned is written as a plain result, not as an error.
int32_t RecordingExport::RetainObject(uintptr_t object) {
  begin("RetainObject");
  if (format_ != Format::Aaf) {
    end("RetainObject object=" + name(object) + " -> -1", 0);
    return -1;
  }
  // The name is taken before the count goes up, so retaining an object that has already dropped to
  // zero is reported as use after release.
  std::string who = name(object);
  auto it = handles_.find(object);
  if (it != handles_.end()) ++it->second.references;
  end("RetainObject object=" + who + " -> " + n(it != handles_.end() ? it->second.references : 0), 0);
  return 0;
}

int32_t RecordingExport::OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob,
                                        uint32_t masterSlotId, uint32_t channelCount, int32_t editRateNumerator,
                                        int32_t editRateDenominator, int32_t sampleRateNumerator,
                                        int32_t sampleRateDenominator, uint32_t bytesPerSample) {
  int32_t f = begin("OpenAudioMedia");
  return end("OpenAudioMedia master=" + name(masterMob) + " track=" + name(trackMob) + " source=" + name(sourceMob) +
                 " slot=" + u(masterSlotId) + " channels=" + u(channelCount) + " rate=" + n(editRateNumerator) + "/" +
                 n(editRateDenominator) + " samplerate=" + n(sampleRateNumerator) + "/" + n(sampleRateDenominator) +
                 " bytes=" + u(bytesPerSample),
             f);
}

int32_t RecordingExport::WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* blk) {
  int32_t f = begin("WriteAudioSamples");
  return end("WriteAudioSamples master=" + name(masterMob) + " samples=" + u(sampleCount) + " " + block(blk), f);
}

// The block comes through a pointer to a pointer, and either of them may be null; both cases print
// as null. The caller's pointer is left as it was.
int32_t RecordingExport::WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t, FcpMediaBlock** blk) {
  int32_t f = begin("WriteMediaData");
  return end("WriteMediaData master=" + name(masterMob) + " samples=" + u(sampleCount) + " " +
                 block(blk ? *blk : nullptr),
             f);
}

// The inner begin() is evaluated before end() starts, so the count and the clearing of pending
// text happen in the usual order.
int32_t RecordingExport::CloseAudioMedia() { return end("CloseAudioMedia", begin("CloseAudioMedia")); }

int32_t RecordingExport::OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob,
                                        uint32_t masterSlotId, int32_t rateNumerator, int32_t rateDenominator,
                                        const FcpVideoSourceDesc* source) {
  std::string desc = "null";
  if (source) {
    // Splits the codec into its four characters, highest byte first: 0x61766331 gives avc1. The
    // last zero ends the text, and a zero byte within the code would cut it short.
    char codec[5] = {static_cast<char>(source->codec >> 24), static_cast<char>(source->codec >> 16),
                     static_cast<char>(source->codec >> 8), static_cast<char>(source->codec), 0};
    desc = "(codec='" + std::string(codec) + "' size=" + n(source->width) + "x" + n(source->height) + " depth=" +
           n(source->depth) + " data=" + n(source->dataSize) + ")";
  }
  int32_t f = begin("OpenVideoMedia");
  return end("OpenVideoMedia master=" + name(masterMob) + " track=" + name(trackMob) + " source=" + name(sourceMob) +
                 " slot=" + u(masterSlotId) + " rate=" + n(rateNumerator) + "/" + n(rateDenominator) +
                 " description=" + desc,
             f);
}

int32_t RecordingExport::WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* blk) {
  int32_t f = begin("WriteVideoSamples");
  return end("WriteVideoSamples master=" + name(masterMob) + " frames=" + u(frameCount) + " " + block(blk), f);
}

int32_t RecordingExport::WriteVideoMediaData(uintptr_t masterMob, uint32_t frameCount, uintptr_t,
                                             FcpMediaBlock** blk) {
  int32_t f = begin("WriteVideoMediaData");
  return end("WriteVideoMediaData master=" + name(masterMob) + " frames=" + u(frameCount) + " " +
                 block(blk ? *blk : nullptr),
             f);
}

int32_t RecordingExport::CloseVideoMedia() { return end("CloseVideoMedia", begin("CloseVideoMedia")); }

int32_t RecordingExport::SyncMedia(FcpBaseExport* compositionWriter) {
  int32_t f = begin("SyncMedia");
  // Only the other writer's format name is recorded, since its address would differ between runs.
  return end(std::string("SyncMedia writer=") + (compositionWriter ? compositionWriter->GetFormatName() : "null"), f);
}

int32_t RecordingExport::GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings) {
  int32_t f = begin("GetCDCIDescriptorSettings");
  // The settings are filled with their defaults on success only; after an injected failure the
  // caller's values are unchanged.
  if (settings && f == 0) *settings = FcpCdciSettings();
  return end("GetCDCIDescriptorSettings mob=" + name(mob), f);
}

int32_t RecordingExport::SetCDCIDescriptorSettings(uintptr_t mob, const FcpCdciSettings* s) {
  std::string desc = "null";
  if (s) {
    // The compression text may fill its array without a terminator, so its length is bounded by
    // the array's size. This depends on the member being an array; for a pointer, sizeof would
    // give the wrong bound.
    desc = "(compression='" + std::string(s->compression, strnlen(s->compression, sizeof s->compression)) +
           "' stored=" + n(s->storedWidth) + "x" + n(s->storedHeight) + " sampled=" + n(s->sampledWidth) + "x" +
           n(s->sampledHeight) + "+" + n(s->sampledXOffset) + "+" + n(s->sampledYOffset) + " display=" +
           n(s->displayWidth) + "x" + n(s->displayHeight) + "+" + n(s->displayXOffset) + "+" + n(s->displayYOffset) +
           " layout=" + n(s->frameLayout) + " linemap=" + n(s->videoLineMap[0]) + "," + n(s->videoLineMap[1]) +
           " aspect=" + n(s->imageAspectNumerator) + "/" + n(s->imageAspectDenominator) + " resolution=" +
           n(s->resolutionId) + " framesize=" + n(s->frameSampleSize) + " component=" + n(s->componentWidth) +
           " levels=" + u(s->blackReferenceLevel) + "," + u(s->whiteReferenceLevel) + "," + u(s->colorRange) + ")";
  }
  int32_t f = begin("SetCDCIDescriptorSettings");
  return end("SetCDCIDescriptorSettings mob=" + name(mob) + " settings=" + desc, f);
}

// The summary is recorded by length and checksum. A length of zero or less reads nothing and gives
// the checksum's start value.
int32_t RecordingExport::SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) {
  int32_t f = begin("SetAudioSummary");
  return end("SetAudioSummary mob=" + name(mob) + " length=" + n(length) + " sum=" +
                 checksum(static_cast<const uint8_t*>(bytes), length > 0 ? static_cast<size_t>(length) : 0),
             f);
}

int32_t RecordingExport::GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId) {
  std::string line = "GetMobID mob=" + name(mob);
  if (int32_t f = begin("GetMobID")) return end(line, f);
  // A mob answers the identity 42.<its number>.1.
  uint32_t number = 0;
  // The number is the handle's place in the order of creation, counted from 1, which is also the
  // number in its name: mob#3 answers 42.3.1. An unknown or zero handle keeps the 0 and answers
  // 42.0.1.
  for (size_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == mob) number = static_cast<uint32_t>(i + 1);
  }
  // Both identities get the same numbers, and either pointer may be null. An injected failure has
  // returned by now, leaving both unchanged.
  if (aafId) aafId->setOmfID(42, number, 1);
  if (omfId) omfId->setOmfID(42, number, 1);
  return end(line + " -> 42." + u(number) + ".1", 0);
}

// The new identities are recorded but not stored, so GetMobID() goes on answering with the number
// from the order of creation.
int32_t RecordingExport::SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId) {
  int32_t f = begin("SetMobID");
  return end("SetMobID mob=" + name(mob) + " aaf=" + (aafId ? mobIdText(*aafId) : std::string("null")) +
                 " omf=" + (omfId ? mobIdText(*omfId) : std::string("null")),
             f);
}
