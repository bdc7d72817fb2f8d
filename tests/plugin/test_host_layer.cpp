/*
 * Checks how the plug-in finds the sequence to export, fetches its XML and registers its command,
 * with a HostServices object playing the host. Free functions such as hostSelectedSequence and
 * registerPlugin take no host argument, so setHostServices has to install that object before they
 * are called. The fixtures also create an fcpVANTREL, which the selection calls search with and
 * which registration hands to the host as its command. Tests that install services set the pointer
 * back to null when done, because it would otherwise outlive the object it points to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/HostServices.h"
#include "plugin/HostLayer.h"
#include "plugin/PluginCallbacks.h"
#include "plugin/fcpVANTREL.h"

namespace {

// A host tree built by hand: root -> items, each with a name, a type, a
// selection and children.
std::unique_ptr<HostElement> element(const char* name, const char* type, bool container, bool selected) {
  // The caller owns the element until it passes it to addChild or setDefaultElement; after that
  // the tests keep only the raw pointer that addChild returns.
  std::unique_ptr<HostElement> e(new HostElement(name, type, container));
  e->setSelected(selected);
  return e;
}

class Selection : public ::testing::Test {
 protected:
  // Creates the plug-in first and installs the host second; TearDown undoes the two in reverse, so
  // the plug-in is destroyed with no host installed.
  void SetUp() override {
    plugin_.reset(new fcpVANTREL());
    setHostServices(&host_);
  }
  void TearDown() override {
    setHostServices(nullptr);
    plugin_.reset();  // its terminate callback finds a context that never started
  }
  HostServices host_;
  std::unique_ptr<fcpVANTREL> plugin_;
};

// The bin is a selected container, so its children are searched: A alone gives a count of one and
// status 0.
TEST_F(Selection, BinWithOneOrTwoSelectedSequences) {
  HostElement* bin = host_.root()->addChild(element("Bin", "bin", true, true));
  bin->addChild(element("A", "sequence", false, true));
  HostElement* found = nullptr;
  EXPECT_EQ(hostSelectedSequence(&found), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name(), "A");

  // With B the count is two and no element is handed out. found is cleared first so that A from
  // the call above cannot hide this.
  bin->addChild(element("B", "sequence", false, true));
  found = nullptr;
  EXPECT_EQ(hostSelectedSequence(&found), 2);  // two selected sequences count as none
  EXPECT_EQ(found, nullptr);
  // A null result pointer is accepted, and the status is the same.
  EXPECT_EQ(hostSelectedSequence(nullptr), 2);
}

// Lone is selected and of the right type, but a top-level item is considered only for its
// children, so the search falls back to the default element.
TEST_F(Selection, ChildlessTopItemsArePassedOverForTheDefault) {
  host_.root()->addChild(element("Lone", "sequence", false, true));  // selected, no children
  host_.setDefaultElement(element("Default", "clip", false, false));
  HostElement* found = nullptr;
  EXPECT_EQ(hostSelectedSequence(&found), 0);
  EXPECT_EQ(found->name(), "Default");  // used as it is, whatever its type
}

// The two levels answer differently when nothing is found: getSelectedItem gives 1 and
// hostSelectedSequence gives 2, the same pair that remapStatus maps from 1 to 2.
TEST_F(Selection, NothingAtAll) {
  HostElement* found = nullptr;
  EXPECT_EQ(hostSelectedSequence(&found), 2);
  EXPECT_EQ(plugin_->getSelectedItem(nullptr, false, "sequence"), 1);
  setHostServices(nullptr);
  EXPECT_EQ(plugin_->getSelectedItem(&found, false, "sequence"), 1);
}

// Three sequences are selected, so a count of 2 instead of 3 shows that Deeper was never reached.
// Inner is not selected itself, yet its selected children count.
TEST_F(Selection, PartialSelectionIsSearchedOnlyUntilTheCountPassesOne) {
  HostElement* project = host_.root()->addChild(element("Project", "project", true, true));
  project->addChild(element("First", "sequence", false, true));
  HostElement* inner = project->addChild(element("Inner", "bin", true, false));
  inner->addChild(element("Deep", "sequence", false, true));
  inner->addChild(element("Deeper", "sequence", false, true));
  int count = 0;
  HostElement* r = plugin_->recurseToSelectedChild(project, "sequence", &count);
  // First counts 1; the bin is still searched, finds a second and stops.
  EXPECT_EQ(count, 2);
  // The first match is returned even when the count has passed one, so a caller has to look at the
  // count before using the element.
  EXPECT_EQ(r->name(), "First");
  EXPECT_EQ(plugin_->recurseToSelectedChild(project, "sequence", nullptr), nullptr);

  HostElement* found = nullptr;
  EXPECT_EQ(hostSelectedSequence(&found), 2);

  // count still holds 2 from the search above; clearing it makes the zero below this search's own
  // result.
  count = 0;
  EXPECT_EQ(plugin_->recurseToSelectedChild(inner, "bin", &count), nullptr);  // wrong type: none
  EXPECT_EQ(count, 0);
}

TEST_F(Selection, FindingAContainer) {
  HostElement* project = host_.root()->addChild(element("Project", "project", true, true));
  project->addChild(element("S", "sequence", false, true));
  // Without a default element, the answer can only come from the selection.
  host_.setDefaultElement(nullptr);
  HostElement* found = nullptr;
  EXPECT_EQ(plugin_->getSelectedItem(&found, true, "sequence"), 0);
  EXPECT_EQ(found, project);  // a container stays as it is

  // Here the default element is the only candidate, and asking for a container fails because
  // Orphan has no parent to offer.
  HostServices other;
  other.setDefaultElement(element("Orphan", "sequence", false, false));
  setHostServices(&other);
  found = nullptr;
  EXPECT_EQ(plugin_->getSelectedItem(&found, true, "sequence"), 1);  // no parent
  EXPECT_EQ(found, nullptr);
  // other is destroyed when the test body ends, before TearDown runs, so it must not stay
  // installed.
  setHostServices(&host_);
}

// Each pair is an input and its expected result. Status codes without a mapping of their own, such
// as 2, -1 and 99, become 4. Menu codes count from 1 and results from 0, except that 5 gives 5 and
// 6 gives 4; 0 and 9 lie outside the range and give -1. A version of 0 is passed on as -1, other
// versions unchanged.
TEST(HostLayer, RemapMenuAndVersionArguments) {
  const int remap[][2] = {{0, 0}, {1, 2}, {7, 1}, {23, 13}, {24, 11}, {2, 4}, {-1, 4}, {99, 4}};
  for (const auto& r : remap) EXPECT_EQ(fcpVANTREL::remapStatus(r[0]), r[1]) << r[0];
  const int menu[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 4}, {7, 6}, {8, 7}, {0, -1}, {9, -1}};
  for (const auto& m : menu) EXPECT_EQ(hostMenuLocation(m[0]), m[1]) << m[0];
  EXPECT_DOUBLE_EQ(hostXmlVersionArgument(0), -1.0);
  EXPECT_DOUBLE_EQ(hostXmlVersionArgument(5), 5.0);
  EXPECT_DOUBLE_EQ(hostXmlVersionArgument(1), 1.0);
}

TEST(HostLayer, RetrieveXmlOpensAndClosesTheHostProgress) {
  HostServices host;
  setHostServices(&host);
  HostElement e("S", "sequence", false);
  double asked = 0;
  // The source reports whether the progress was open at the moment it was asked, which cannot be
  // seen once hostRetrieveXml has returned.
  e.setXmlSource([&](double version, std::string* data) {
    asked = version;
    *data = host.hostProgressOpen() ? "<xmeml/>" : "closed";
    return true;
  });
  std::unique_ptr<std::string> data;
  EXPECT_EQ(hostRetrieveXml(&e, &data, 0), 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, "<xmeml/>");
  EXPECT_DOUBLE_EQ(asked, -1.0);
  EXPECT_FALSE(host.hostProgressOpen());
  HostElement none("N", "sequence", false);
  // data still holds the earlier string and must come back null, so callers have to test the
  // pointer and not the status.
  EXPECT_EQ(hostRetrieveXml(&none, &data, 5), 0);  // 0 even without data
  EXPECT_FALSE(data);
  EXPECT_EQ(hostElementName(&none), std::string("N"));
  HostElement unnamed("", "sequence", false);
  EXPECT_EQ(hostElementName(&unnamed), nullptr);
  setHostServices(nullptr);
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = new fcpVANTREL();
    setHostServices(&host_);
  }
  // The version overrides are global and would carry over into later tests, so both are cleared
  // here even if the test never set them.
  void TearDown() override {
    setHostApiVersionForTests(nullptr);
    clearHostSystemVersionForTests();
    setHostServices(nullptr);
    delete plugin_;
  }
  HostServices host_;
  fcpVANTREL* plugin_ = nullptr;
};

TEST_F(Registration, RegistersTheCommand) {
  EXPECT_EQ(registerPlugin(), 0);
  EXPECT_TRUE(host_.commandRegistered());
  // registerPlugin takes no argument, so it has to find the live plug-in object itself and
  // register that one.
  EXPECT_EQ(host_.registeredCommand(), plugin_);
  EXPECT_EQ(host_.commandName(), "Tarnwick Vantrel FCP...");
  EXPECT_EQ(host_.commandLocation(), 2);
  EXPECT_EQ(host_.commandScope(), 3);
  const PluginCallbackTable* table = pluginCallbackTable();
  EXPECT_EQ(table->reserved, 0u);
  EXPECT_EQ(table->init, pluginInit);
  EXPECT_EQ(table->execute, pluginExecute);
  EXPECT_EQ(table->terminate, pluginTerminate);
  EXPECT_EQ(plugin_->commandExecuteFunction, pluginExecute);
}

TEST_F(Registration, RefusedForOldSystemsWithConsoleLines) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* console = open_memstream(&buf, &size);
  host_.setConsoleStream(console);
  // The limit lies between 0x1029, which is refused, and 0x1030, which is accepted below. A first
  // argument of -1 is refused with the same two lines.
  setHostSystemVersionForTests(0, 0x1029);
  EXPECT_EQ(registerPlugin(), 4);
  setHostSystemVersionForTests(-1, 0);
  EXPECT_EQ(registerPlugin(), 4);
  // open_memstream makes buf and size valid only after a flush or close, and the caller has to
  // free the buffer.
  std::fclose(console);
  std::string lines(buf, size);
  std::free(buf);
  EXPECT_EQ(lines,
            "Tarnwick - Vantrel FCP\nNot supported on OSX < 10.3\n"
            "Tarnwick - Vantrel FCP\nNot supported on OSX < 10.3\n");
  EXPECT_FALSE(host_.commandRegistered());
  setHostSystemVersionForTests(0, 0x1030);
  EXPECT_EQ(registerPlugin(), 0);
}

TEST_F(Registration, RefusedSilentlyForOtherInterfaceVersions) {
  const uint32_t refused[][4] = {{0, 0, 2, 0}, {1, 0, 3, 0}, {1, 0, 2, 1}};
  for (const auto& v : refused) {
    setHostApiVersionForTests(v);
    EXPECT_EQ(registerPlugin(), 4);
  }
  EXPECT_FALSE(host_.commandRegistered());
  // The first number alone can decide: 2 is accepted with zeros in the last two places, while a
  // first number of 0 was refused above.
  const uint32_t accepted[4] = {2, 9, 0, 0};
  setHostApiVersionForTests(accepted);
  EXPECT_EQ(registerPlugin(), 0);
  EXPECT_TRUE(host_.commandRegistered());
}

}  // namespace
