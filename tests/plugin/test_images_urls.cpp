/*
 * Checks how the plug-in builds and opens URLs, draws pictures through masks and shows a PNG in a
 * window. Opened URLs go to a FakeOpener that records its arguments, and drawing goes to a
 * UiWindow whose log and pixels can be read back. DCGImage reaches the graphics calls through one
 * shared function table, so a test that clears entries has to bind them again at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PlatformFolders.h"
#include "platform/ui/UiGraphics.h"
#include "platform/ui/UiWindow.h"
#include "plugin/DCGImage.h"
#include "plugin/FcpPictures.h"
#include "plugin/InternetURL.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/TempHome.h"

namespace {

// A refused parameter leaves the URL untouched, so the first accepted one still gets the question
// mark and later ones an ampersand. Encoding works byte by byte: the two UTF-8 bytes of the
// accented letter become %C3%A9, a space becomes %20, and ~ _ . - stay as they are.
TEST(InternetUrl, ParametersAreSeparatedAndEncoded) {
  InternetURL url("https://vantrel.example/help");
  EXPECT_FALSE(url.addParameter("", "x"));
  EXPECT_FALSE(url.addParameter("topic", ""));
  EXPECT_FALSE(url.addParameter(nullptr, "x"));
  EXPECT_FALSE(url.appendValue(""));
  EXPECT_STREQ(url.getURL(), "https://vantrel.example/help");
  EXPECT_TRUE(url.addParameter("topic", "media server"));
  EXPECT_TRUE(url.addParameter("q", "a&b?c#d+e%f"));
  EXPECT_TRUE(url.addParameter("name", "Caf\xc3\xa9/~x_y.z-"));
  EXPECT_STREQ(url.getURL(),
               "https://vantrel.example/help?topic=media%20server&q=a%26b%3Fc%23d%2Be%25f&name=Caf%C3%A9%2F~x_y.z-");
  // Setting a URL replaces everything, the added parameters included.
  url.setURL("file:///guide.html");
  EXPECT_STREQ(url.getURL(), "file:///guide.html");
}

TEST(InternetUrl, OnlyWebAndFileUrlsReachTheOpenerWhole) {
  TempHome home;
  FakeOpener opener(home);
  // The scheme has to stand at the very start and be complete: a bare "https" is refused, and so
  // is a web address behind a leading "-n".
  for (const char* refused : {"javascript:alert(1)", "JavaScript:x", "data:text/html,x", "ftp://host/x", "", "https",
                              "-n http://x"}) {
    InternetURL url(refused);
    EXPECT_FALSE(url.open()) << refused;
    EXPECT_EQ(url.getLastError(), -50) << refused;
  }
  // Refused URLs never start the opener, so nothing was recorded.
  EXPECT_EQ(opener.args(), "");
  const std::string hostile = "https://vantrel.example/a;touch x$(touch y)'\"`z`\"";
  InternetURL url(hostile.c_str());
  EXPECT_TRUE(url.open());
  EXPECT_EQ(url.getLastError(), 0);
  // Spaces, quotes and semicolons arrive unchanged in a single argument, with no shell splitting
  // or expanding them.
  EXPECT_EQ(opener.args(), hostile + "\n");
  EXPECT_FALSE(TempHome::exists(home.file("x")));
  // The scheme is compared without regard to case, and the URL is passed on in its original
  // spelling.
  InternetURL file("FILE:///tmp/guide.html#EditShareAccess");
  EXPECT_TRUE(file.open());
  EXPECT_EQ(opener.args(), "FILE:///tmp/guide.html#EditShareAccess\n");
}

TEST(InternetUrl, AFailingOpenerIsTheAnswer) {
  TempHome home;
  FakeOpener opener(home, 3);
  // This URL has an accepted scheme, so the failure can only come from the opener.
  InternetURL url("http://vantrel.example/");
  EXPECT_FALSE(url.open());
  EXPECT_NE(url.getLastError(), 0);
}

TEST(MaskedPictures, APictureThroughItsMaskPlainlyOrNotAtAll) {
  UiWindow window("w", UiRect{0, 0, 100, 100});
  UiRect frame;
  EXPECT_NE(pictToGWorld(128, &frame), nullptr);
  EXPECT_EQ(frame, (UiRect{0, 0, 48, 48}));
  EXPECT_EQ(pictToGWorld(999, &frame), nullptr);

  // The rectangle is 48 by 48 like the picture, so nothing is scaled and the picture's corner
  // lands on pixel 10,10.
  UiRect r{10, 10, 58, 58};
  drawMaskedPict(999, 130, &window, r);  // no picture: nothing
  EXPECT_TRUE(window.drawLog().empty());
  EXPECT_EQ(window.port().inkIn(UiRect{0, 0, 100, 100}), 0);

  drawMaskedPict(128, 999, &window, r);  // no mask: the picture plainly
  EXPECT_EQ(window.drawLog(), (std::vector<std::string>{"erase 10,10,58,58", "picture 128 in 10,10,58,58"}));
  EXPECT_NE(window.port().pixel(10, 10), 255);  // the whole square, corners too
  // Kept as the measure for the masked drawing, which must leave less ink because the mask cuts
  // the corners off.
  int64_t plain = window.port().inkIn(r);

  window.clearDrawLog();
  drawMaskedPict(128, 130, &window, r);
  EXPECT_EQ(window.drawLog(),
            (std::vector<std::string>{"erase 10,10,58,58", "picture 128 through mask 130 in 10,10,58,58"}));
  // The plain drawing had put ink here, so reading 255 also proves that the rectangle is erased
  // before the masked picture is drawn.
  EXPECT_EQ(window.port().pixel(10, 10), 255);  // outside the disc: erased
  EXPECT_NE(window.port().pixel(34, 34), 255);  // inside: the logo
  EXPECT_LT(window.port().inkIn(r), plain);
  EXPECT_EQ(window.port().inkIn(UiRect{0, 0, 10, 100}), 0);  // nothing outside the rectangle
}

TEST(ImageWindow, ThePngIsShownUntilAClick) {
  DCGImage image(platformResourceFolder());
  EXPECT_TRUE(image.isAvailable());
  EXPECT_EQ(image.show(1), -1);  // no image yet
  EXPECT_EQ(image.loadResource("missing.png"), nullptr);
  // Taken before the image is loaded, so that the comparison at the end covers all that loading
  // and showing create.
  int alive = uiGraphicsObjectsAlive();
  ASSERT_NE(image.loadResource("FCPAbout.png"), nullptr);
  EXPECT_EQ(image.width(), 240.0f);
  EXPECT_EQ(image.height(), 120.0f);
  image.setAttributes(DCGImage::kStandardHandlerAttribute);
  int clicks = 0;
  // The driver plays the user while showModal is running; its click on the root has to end the
  // loop, or showModal would not return.
  UiWindow::ModalDriver previous = UiWindow::setModalDriver([&](UiWindow& w) {
    EXPECT_EQ(w.name(), DCGImage::kWindowName);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.attributes(), DCGImage::kStandardHandlerAttribute);
    EXPECT_EQ(w.bounds().width(), 240);
    ++clicks;
    w.click(w.root());
    EXPECT_FALSE(w.inModalLoop());
  });
  EXPECT_EQ(image.showModal(1), 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(image.showModal(1), -1);  // its click handler is still there
  // The driver refers to the local clicks, so it must not stay installed after this test.
  UiWindow::setModalDriver(previous);
  UiRect s = UiWindow::mainScreen();
  EXPECT_EQ(image.window()->bounds().left, (s.width() - 240) / 2);
  EXPECT_EQ(image.hide(), 0);
  image.release();
  EXPECT_EQ(image.window(), nullptr);
  EXPECT_EQ(uiGraphicsObjectsAlive(), alive);
}

TEST(ImageWindow, AnUnboundFunctionSkipsItsStep) {
  int count = 0;
  DCGImage::Function* table = DCGImage::functions(&count);
  ASSERT_EQ(count, 12);
  for (int i = 0; i < count; ++i) {
    // The JPEG function is the one entry that may be missing.
    if (std::string(table[i].name) != "CGImageCreateWithJPEGDataProvider") {
      EXPECT_NE(table[i].function, nullptr) << table[i].name;
    }
  }
  // Changes the shared table, so an entry stays cleared for later images too: the second block
  // below runs without both functions.
  auto unbind = [&](const char* name) {
    for (int i = 0; i < count; ++i) {
      if (std::string(table[i].name) == name) table[i].function = nullptr;
    }
  };
  {
    unbind("CGContextDrawImage");
    DCGImage image(platformResourceFolder());
    ASSERT_NE(image.loadResource("FCPAbout.png"), nullptr);
    ASSERT_EQ(image.show(0), 0);
    // Showing still succeeds; the window is cleared and flushed, and only the line for the image
    // is absent.
    EXPECT_EQ(image.window()->drawLog(),
              (std::vector<std::string>{"show with the zoom transition", "clear 0,0,120,240", "flush"}));
  }
  {
    // Without the PNG function no image can be made, so loading fails and there is nothing to
    // show.
    unbind("CGImageCreateWithPNGDataProvider");
    DCGImage image(platformResourceFolder());
    EXPECT_EQ(image.loadResource("FCPAbout.png"), nullptr);
    EXPECT_EQ(image.show(0), -1);
  }
  // Restores the cleared entries for tests that run later in the same process.
  DCGImage::bindFunctions();
}

}  // namespace
