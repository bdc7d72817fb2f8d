/*
 * Drives the navigation dialogs, picture reader and graphics function table with no person at the
 * screen. A modal driver plays the user: run() hands it the dialog's window, and what it confirms
 * or chooses comes back through getReply and userAction. The client procedure runs inside that
 * same call and talks to the dialog by changing the record it is given. The picture tests build
 * small images in memory and compare pixels, where 0 is black and 255 is white. Rectangles here
 * are written top, left, bottom, right.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/ui/NavServices.h"
#include "platform/ui/UiGraphics.h"
#include "platform/ui/UiPictures.h"
#include "platform/ui/UiWindow.h"

namespace {

// A client that asks for a custom area of 300 x 100, agreeing to what it
// is offered after three rounds, and records what it saw.
struct Client {
  // In order of arrival, so the last entry shows which message closed the conversation.
  std::vector<int32_t> messages;
  // The rectangle as offered, stored before the client changes it.
  std::vector<UiRect> proposals;
  int rounds = 0;
  UiControl* seenControl = nullptr;
  uint32_t seenModifiers = 0;
  // Belongs to a window of the test at first; null makes the client add nothing at the start.
  UiControl* view = nullptr;
};

// The record is both question and answer: a rectangle changed here goes back to the dialog as the
// size the client wants. The data pointer is the Client handed to the dialog's constructor, so
// that object must outlive the dialog's run.
void clientProc(int32_t message, NavCBRec* rec, void* data) {
  Client* c = static_cast<Client*>(data);
  c->messages.push_back(message);
  if (message == kNavCBCustomize) {
    c->proposals.push_back(rec->customRect);
    // Rounds 1 to 3 ask for 300 x 100 again, whatever was offered. Round 4 leaves the rectangle
    // alone, and an unchanged rectangle is what ends the negotiation.
    if (++c->rounds <= 3) {
      rec->customRect.right = rec->customRect.left + 300;
      rec->customRect.bottom = rec->customRect.top + 100;
    }
  } else if (message == kNavCBStart && c->view) {
    rec->context->addControl(c->view);
  } else if (message == kNavCBEvent) {
    c->seenControl = rec->event.control;
    c->seenModifiers = rec->event.modifiers;
    // Without this call the click would be reported but the check box would keep its value; the
    // test looks for the value 1 afterwards.
    rec->window->track(rec->event.control, rec->event.modifiers, rec->event.part);
  }
}

// Folders pass so that a user can still browse through them. The match is case-sensitive and looks
// anywhere in the name: "c.OMF.omf" passes through its last four characters, not through ".OMF".
bool omfOnly(const NavItem& item, const NavFileOrFolderInfo& info, void*) {
  return info.isFolder || item.name().find(".omf") != std::string::npos;
}

// Installs a modal driver for one scope and puts the earlier one back at its end, also when a
// failed ASSERT leaves the test early. Otherwise a later test would run with a lambda whose
// captured locals are gone.
struct Driver {
  explicit Driver(UiWindow::ModalDriver d) { previous = UiWindow::setModalDriver(std::move(d)); }
  ~Driver() { UiWindow::setModalDriver(previous); }
  UiWindow::ModalDriver previous;
};

TEST(UiDialogs, ThePutFileDialogNegotiatesItsAreaAndRoutesMouseDowns) {
  Client client;
  UiWindow extension("extension");
  client.view = extension.root()->add(UiControlKind::UserPane, UiControlId{uiCode("usrp"), 100});
  // 300 wide and 100 high, the same size the client asks for.
  client.view->setBounds(UiRect{0, 0, 100, 300});
  UiControl* box = client.view->add(UiControlKind::CheckBox, UiControlId{uiCode("chek"), 1});

  NavDialogCreationOptions options = navDefaultCreationOptions();
  options.saveFileName = "cut.aaf";
  NavDialog dialog(NavDialogKind::PutFile, options, clientProc, nullptr, &client);
  // Width 250, height 400: of the wanted 300 x 100 only the width is cut, which gives 250 x 100.
  dialog.setCustomAreaLimit(250, 400);  // narrower than asked
  Driver driver([&](UiWindow& w) {
    NavDialog* nav = NavDialog::of(w);
    ASSERT_EQ(nav, &dialog);
    EXPECT_EQ(box->window(), &w);  // the view moved into the dialog
    // Goes to the client as kNavCBEvent, with the control and the modifier keys in the record.
    EXPECT_TRUE(nav->mouseDown(box, UiCmdKey));
    nav->setEditFileName("renamed.aaf");
    // Confirms with the folder; the file name was set separately and comes back in its own field
    // of the reply.
    nav->confirm("/tmp/out");
  });
  ASSERT_EQ(dialog.run(), 0);
  // First proposal without a size, then the answers cut to the limit until
  // the client agrees.
  ASSERT_GE(client.proposals.size(), 3u);
  // The empty first offer leaves the size to the client; a client that changed nothing here would
  // get no area.
  EXPECT_EQ(client.proposals[0].right, 0);
  EXPECT_EQ(client.proposals[0].bottom, 0);
  EXPECT_EQ(client.proposals[1].width(), 250);
  EXPECT_EQ(dialog.customArea().width(), 250);
  EXPECT_EQ(dialog.customArea().height(), 100);
  EXPECT_EQ(client.messages.back(), kNavCBTerminate);
  EXPECT_EQ(client.seenControl, box);
  EXPECT_EQ(client.seenModifiers, UiCmdKey);
  EXPECT_EQ(box->value(), 1);  // the client let it track the click
  NavReply reply;
  ASSERT_EQ(dialog.getReply(&reply), 0);
  EXPECT_EQ(reply.selection, std::vector<std::string>{"/tmp/out"});
  EXPECT_EQ(reply.saveFileName, "renamed.aaf");
  EXPECT_EQ(dialog.userAction(), NavDialog::UserAction::Save);
}

TEST(UiDialogs, WithoutAUserEveryDialogIsCancelled) {
  // A null driver means that nobody answers the window. The dialogs must then end by themselves,
  // or a run without a display would hang.
  Driver driver(nullptr);
  for (NavDialogKind kind : {NavDialogKind::GetFile, NavDialogKind::ChooseFolder, NavDialogKind::PutFile}) {
    NavDialog dialog(kind, navDefaultCreationOptions(), nullptr, nullptr, nullptr);
    // run() reports 0 for a cancelled dialog too; the cancel shows in userAction and in the result
    // of getReply.
    ASSERT_EQ(dialog.run(), 0);
    EXPECT_EQ(dialog.userAction(), NavDialog::UserAction::Cancel);
    NavReply reply;
    EXPECT_EQ(dialog.getReply(&reply), kUiUserCanceled);
  }
}

TEST(UiDialogs, ChosenItemsPassTheFilterAndOnlyOneWithoutMultipleFiles) {
  // Against the filter: a.wav fails, b.omf and c.OMF.omf pass by name, and "/" passes as a folder.
  std::vector<std::string> items = {"/tmp/a.wav", "/tmp/b.omf", "/tmp/c.OMF.omf", "/"};
  for (bool multiple : {false, true}) {
    NavDialogCreationOptions options = navDefaultCreationOptions();
    if (multiple) options.optionFlags |= kNavAllowMultipleFiles;
    NavDialog dialog(NavDialogKind::GetFile, options, nullptr, omfOnly, nullptr);
    // The same four items are chosen in both rounds. Without the multiple flag the first one that
    // passes, /tmp/b.omf, is kept and the rest are dropped.
    Driver driver([&](UiWindow& w) { NavDialog::of(w)->choose(items); });
    dialog.run();
    NavReply reply;
    ASSERT_EQ(dialog.getReply(&reply), 0);
    if (multiple) {
      EXPECT_EQ(reply.selection, (std::vector<std::string>{"/tmp/b.omf", "/tmp/c.OMF.omf", "/"}));
    } else {
      EXPECT_EQ(reply.selection, std::vector<std::string>{"/tmp/b.omf"});
    }
  }
  // Nothing the filter shows: no reply.
  NavDialog dialog(NavDialogKind::GetFile, navDefaultCreationOptions(), nullptr, omfOnly, nullptr);
  Driver driver([&](UiWindow& w) { NavDialog::of(w)->choose({"/tmp/x.wav"}); });
  dialog.run();
  NavReply reply;
  EXPECT_NE(dialog.getReply(&reply), 0);
}

TEST(UiDialogs, NetpbmPicturesAndMasks) {
  UiPort grey, bits, raw;
  // Samples run row by row and pixel takes x before y, so pixel(2, 1) is the last sample, 64. The
  // comment line between the format and the size must be skipped.
  ASSERT_TRUE(uiReadNetpbm("P2\n# a comment\n3 2\n255\n0 128 255\n255 0 64\n", &grey));
  EXPECT_EQ(grey.width(), 3);
  EXPECT_EQ(grey.height(), 2);
  EXPECT_EQ(grey.pixel(1, 0), 128);
  EXPECT_EQ(grey.pixel(2, 1), 64);
  // In a bitmap 1 is black, the reverse of a grey sample: the rows 101 and 010 become 0 255 0 and
  // 255 0 255.
  ASSERT_TRUE(uiReadNetpbm("P1 3 2 101010", &bits));  // digits run together
  EXPECT_EQ(bits.pixel(0, 0), 0);
  EXPECT_EQ(bits.pixel(1, 0), 255);
  EXPECT_EQ(bits.pixel(1, 1), 0);
  // The packed form of the same picture. Each row starts on a new byte with its first pixel in the
  // top bit: 0xA0 is 101 and 0x40 is 010, followed by padding bits.
  ASSERT_TRUE(uiReadNetpbm(std::string("P4\n3 2\n") + char(0xA0) + char(0x40), &raw));
  EXPECT_EQ(raw.pixel(0, 0), 0);
  EXPECT_EQ(raw.pixel(2, 0), 0);
  EXPECT_EQ(raw.pixel(1, 1), 0);
  EXPECT_EQ(raw.pixel(0, 1), 255);
  // In turn: no data, a colour format, a width of zero, three samples for four pixels, and two raw
  // bytes for four pixels.
  for (const char* bad : {"", "P3 1 1 1 0 0 0", "P2 0 4 255", "P2 2 2 255 1 2 3", "P5 2 2 255 ab"}) {
    UiPort p;
    EXPECT_FALSE(uiReadNetpbm(bad, &p)) << bad;
  }
  // Through the mask only the mask's black pixels reach the port.
  UiPort port(3, 2);
  port.copyFrom(grey, UiRect{0, 0, 2, 3}, UiRect{0, 0, 2, 3}, &bits);
  EXPECT_EQ(port.pixel(0, 0), 0);    // mask black: copied
  EXPECT_EQ(port.pixel(1, 0), 255);  // mask white: left
  EXPECT_EQ(port.pixel(1, 1), 0);
  // The mask is black at (0,0), (2,0) and (1,1), where grey holds 0, 255 and 0, so two pixels
  // carry ink. The 64 at (2,1) lies under mask white; had it been copied, the count would be 3.
  EXPECT_EQ(port.inkIn(UiRect{0, 0, 2, 3}), 2);  // (2,0) came through white
  port.erase(UiRect{0, 0, 2, 3});
  EXPECT_EQ(port.inkIn(UiRect{0, 0, 2, 3}), 0);
}

TEST(UiDialogs, PngImagesAreKnownByTheirHeader) {
  // A PNG's signature and IHDR chunk: 16 x 9.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                    std::string("\0\0\0\x10\0\0\0\x09\x08\x02\0\0\0", 13);
  // The string pieces above are given their lengths because they contain zero bytes, at which a
  // plain C string would end. Together they make 8 + 8 + 13 = 29 bytes.
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(uiPngSize(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &w, &h));
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 9u);
  // Width takes bytes 16 to 19 and height bytes 20 to 23, so 20 bytes stop just before the height.
  EXPECT_FALSE(uiPngSize(reinterpret_cast<const uint8_t*>(png.data()), 20, &w, &h));
  // 44 bytes are long enough for a header, so the refusal here comes from the signature and not
  // from the length.
  std::string jpeg = "\xff\xd8\xff\xe0" + std::string(40, '\0');
  EXPECT_FALSE(uiPngSize(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), &w, &h));

  // A writable array, since mkstemp replaces the X's in place with the name it chose.
  char path[] = "/tmp/vantrel-png-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
  close(fd);
  // The functions are looked up by name and come back untyped, so each cast must match the
  // signature behind its name; the compiler can't check it.
  auto create = reinterpret_cast<UiDataProviderCreateWithUrlFn>(uiGraphicsFunction("CGDataProviderCreateWithURL"));
  auto image = reinterpret_cast<UiImageCreateFn>(uiGraphicsFunction("CGImageCreateWithPNGDataProvider"));
  auto width = reinterpret_cast<UiImageSizeFn>(uiGraphicsFunction("CGImageGetWidth"));
  auto releaseImage = reinterpret_cast<UiImageReleaseFn>(uiGraphicsFunction("CGImageRelease"));
  auto releaseProvider = reinterpret_cast<UiDataProviderReleaseFn>(uiGraphicsFunction("CGDataProviderRelease"));
  ASSERT_TRUE(create && image && width && releaseImage && releaseProvider);
  EXPECT_EQ(uiGraphicsFunction("CGNothing"), nullptr);
  // Compared with a starting count rather than zero, so objects alive before this point don't
  // matter. The two failed creations below are covered as well: one that left an object behind
  // would upset the final count.
  int alive = uiGraphicsObjectsAlive();
  EXPECT_EQ(create("/not/a/url"), nullptr);
  EXPECT_EQ(create("file:///no/such/file.png"), nullptr);
  // The path already starts with a slash, which gives the three slashes of a local file URL.
  UiDataProvider* provider = create((std::string("file://") + path).c_str());
  ASSERT_NE(provider, nullptr);
  UiImage* img = image(provider, nullptr, false, 0);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(width(img), 16u);
  // Image and provider are released separately; skipping either would leave the count above its
  // start.
  releaseImage(img);
  releaseProvider(provider);
  EXPECT_EQ(uiGraphicsObjectsAlive(), alive);
  std::remove(path);
}

}  // namespace
