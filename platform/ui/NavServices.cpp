/*
 * Runs a file dialog as a headless window. The constructor builds the window, run() lets the
 * client's procedure settle a custom area and then blocks in the modal loop, and confirm, choose
 * or cancel, called during that loop, record the outcome and end it. The outcome travels in
 * action_ and reply_, which getReply reads afterwards. Rectangles are written in the order top,
 * left, bottom, right.
 */
#include "platform/ui/NavServices.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/FinderInfo.h"
#include "platform/ui/UiControl.h"
#include "platform/ui/UiWindow.h"

namespace {

// Where the custom area begins in the dialog window (below the browser),
// and the room the buttons take beneath it.
constexpr int32_t kCustomTop = 320;
constexpr int32_t kButtonsHeight = 48;
constexpr int32_t kWindowWidth = 640;
// A client that never agrees ends the negotiation after this many rounds.
constexpr int kMaxRounds = 64;

// A path that stat cannot read keeps isFolder false and so still goes through the Finder lookup.
// stat follows symbolic links, so a link to a folder counts as a folder.
NavFileOrFolderInfo infoOf(const std::string& path) {
  NavFileOrFolderInfo info;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) info.isFolder = S_ISDIR(st.st_mode);
  if (!info.isFolder) platformGetFinderTypeCreator(path, info.fileType, info.fileCreator);
  return info;
}

}  // namespace

NavDialogCreationOptions navDefaultCreationOptions() { return NavDialogCreationOptions(); }

// Trailing slashes are dropped first, so "/a/b/" gives "b"; a path without a slash is returned
// whole.
std::string NavItem::name() const {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

NavDialog::NavDialog(NavDialogKind kind, const NavDialogCreationOptions& options, NavEventProc eventProc,
                     NavObjectFilterProc filterProc, void* clientData)
    : kind_(kind), options_(options), eventProc_(eventProc), filterProc_(filterProc), clientData_(clientData),
      window_(new UiWindow(kWindowName, UiRect{0, 0, kCustomTop + kButtonsHeight, kWindowWidth})),
      editFileName_(options.saveFileName) {
  window_->setTitle(options.windowTitle);
  // of() casts this owner back to a NavDialog, so it must stay the dialog itself for as long as
  // the window has this name.
  window_->setOwner(this);
  // Answering false leaves the click to the window. With a procedure the answer is true, since the
  // client has then been given the control to track itself.
  window_->setMouseDownFilter([this](UiControl* control, uint32_t modifiers, int32_t part) {
    if (!eventProc_) return false;
    NavCBRec rec = record();
    rec.event = NavEventData{1, modifiers, control, part};
    eventProc_(kNavCBEvent, &rec, clientData_);
    return true;
  });
}

NavDialog::~NavDialog() = default;

NavCBRec NavDialog::record() {
  NavCBRec rec;
  rec.context = this;
  rec.window = window_.get();
  rec.customRect = customArea_;
  return rec;
}

NavDialog* NavDialog::of(UiWindow& window) {
  return window.name() == kWindowName ? static_cast<NavDialog*>(window.owner()) : nullptr;
}

void NavDialog::setCustomAreaLimit(int32_t width, int32_t height) {
  limitWidth_ = std::max(0, width);
  limitHeight_ = std::max(0, height);
}

// Needs a non-null eventProc_. With the default limits of 640 by 400, an answer of {320, 0, 800,
// 700} is cut to {320, 0, 720, 640} and proposed again; if it comes back unchanged, the window
// becomes 320 + 400 + 48 = 768 high.
void NavDialog::negotiate(NavDialog* self) {
  // The first proposal has no size; each later one is the client's answer
  // cut to what the dialog can give, until the client answers the
  // proposal unchanged.
  UiRect proposal{kCustomTop, 0, 0, 0};
  for (self->rounds_ = 0; self->rounds_ < kMaxRounds;) {
    NavCBRec rec = self->record();
    rec.customRect = proposal;
    self->eventProc_(kNavCBCustomize, &rec, self->clientData_);
    ++self->rounds_;
    UiRect answer = rec.customRect;
    // The first round never settles the matter, because its proposal is only a placeholder. A
    // client that leaves it alone gets {320, 0, 320, 0} in round two and agrees to an empty area
    // there.
    if (self->rounds_ > 1 && answer == proposal) break;
    proposal = answer;
    proposal.top = kCustomTop;
    proposal.left = 0;
    proposal.bottom = std::max(proposal.top, std::min(proposal.bottom, proposal.top + self->limitHeight_));
    proposal.right = std::max(proposal.left, std::min(proposal.right, proposal.left + self->limitWidth_));
  }
  // When the rounds run out, the last cut answer is used as if it had been agreed.
  self->customArea_ = proposal;
  self->window_->setBounds(
      UiRect{0, 0, kCustomTop + proposal.height() + kButtonsHeight, std::max(kWindowWidth, proposal.right)});
}

int NavDialog::run() {
  // Clearing both here keeps the outcome of an earlier run from showing through in this one.
  action_ = UserAction::None;
  reply_ = NavReply();
  if (eventProc_) {
    negotiate(this);
    NavCBRec rec = record();
    eventProc_(kNavCBStart, &rec, clientData_);
  }
  window_->show();
  window_->select();
  window_->runModal();
  // The loop can end without an answer from the user. This must be settled before Terminate, where
  // the client may ask for userAction.
  if (action_ == UserAction::None) action_ = UserAction::Cancel;
  if (eventProc_) {
    NavCBRec rec = record();
    eventProc_(kNavCBTerminate, &rec, clientData_);
  }
  window_->hide();
  return 0;
}

int NavDialog::getReply(NavReply* reply) const {
  // A choice that left nothing selected also reports a cancel here, even though action_ says Open
  // or Choose. *reply is untouched in these cases.
  if (action_ == UserAction::Cancel || action_ == UserAction::None || !reply_.validRecord) return kUiUserCanceled;
  *reply = reply_;
  return 0;
}

int NavDialog::addControl(UiControl* view) {
  UiWindow* from = view ? view->window() : nullptr;
  // A window's root has no parent to release it, so it is refused like a null or unattached view.
  if (!from || !view->parent()) return -50;
  std::unique_ptr<UiControl> taken = view->parent()->release(view);
  UiControl* placed = window_->root()->adopt(std::move(taken));
  UiRect b = placed->bounds();
  // Moves the view to the area's top left corner and keeps its size; the bounds of controls inside
  // it are not changed.
  placed->setBounds(UiRect{customArea_.top, customArea_.left, customArea_.top + b.height(), customArea_.left + b.width()});
  return 0;
}

bool NavDialog::mouseDown(UiControl* control, uint32_t modifiers, int32_t part) {
  return window_->click(control, modifiers, part);
}

// The negotiation limits do not apply here. A width of 700 widens the window to 700, while 300
// leaves it at the minimum of 640; the height stays as it was.
void NavDialog::resizeCustomArea(int32_t width) {
  UiRect previous = customArea_;
  customArea_.right = customArea_.left + std::max(0, width);
  window_->setBounds(UiRect{0, 0, window_->bounds().height(), std::max(kWindowWidth, customArea_.right)});
  if (!eventProc_) return;
  NavCBRec rec = record();
  rec.previousCustomRect = previous;
  eventProc_(kNavCBAdjustRect, &rec, clientData_);
}

bool NavDialog::shows(const NavItem& item, const NavFileOrFolderInfo& info) const {
  return !filterProc_ || filterProc_(item, info, clientData_);
}

void NavDialog::confirm(const std::string& folder, bool replacing) {
  // Outside the loop there is nothing to end, so a late or early call leaves the recorded outcome
  // alone.
  if (!window_->inModalLoop()) return;
  reply_ = NavReply();
  reply_.validRecord = true;
  reply_.selection.push_back(folder);
  reply_.saveFileName = editFileName_;
  reply_.replacing = replacing;
  action_ = kind_ == NavDialogKind::PutFile ? UserAction::Save : UserAction::Choose;
  window_->endModal(0);
}

void NavDialog::choose(const std::vector<std::string>& paths) {
  if (!window_->inModalLoop()) return;
  reply_ = NavReply();
  for (const std::string& p : paths) {
    NavItem item{NavItem::Form::FileRef, p};
    if (!shows(item, infoOf(p))) continue;
    reply_.selection.push_back(p);
    // Stops at the first accepted item, not the first given: if the filter hides the first of
    // three paths, the second is the one chosen.
    if (!(options_.optionFlags & kNavAllowMultipleFiles)) break;
  }
  reply_.validRecord = !reply_.selection.empty();
  action_ = kind_ == NavDialogKind::GetFile ? UserAction::Open : UserAction::Choose;
  window_->endModal(0);
}

void NavDialog::cancel() {
  if (!window_->inModalLoop()) return;
  action_ = UserAction::Cancel;
  window_->endModal(kUiUserCanceled);
}
