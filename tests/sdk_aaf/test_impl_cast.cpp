#include <gtest/gtest.h>

#include "sdk/aaf/impl/ImplUnknown.h"

namespace {

// Interfaces and implementations laid out as the library's are: several
// interface bases per class, at different offsets in different classes.
struct Left {
  virtual ~Left() = default;
  int left = 1;
};
struct Right {
  virtual ~Right() = default;
  int right = 2;
};
struct Impl : Left, Right {
  int impl = 3;
};
struct DirectRight : Right {};
struct Deeper : DirectRight, Impl {  // a second Right, ahead of Impl's
  int deeper = 4;
};
struct Swapped : Right, Left {};
struct Foreign : Left {};

}  // namespace

// The cast gives what dynamic_cast gives, for objects of every kind, in
// turns of more kinds than it keeps offsets for, and for objects that are
// not of the class (null).
TEST(ImplCast, GivesWhatDynamicCastGives) {
  Impl impl;
  Deeper deeper;
  Swapped swapped;
  Foreign foreign;
  Right* deeperRights[] = {static_cast<Right*>(static_cast<DirectRight*>(&deeper)),
                           static_cast<Right*>(static_cast<Impl*>(&deeper))};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(implCast<Impl>(static_cast<Left*>(&impl)), &impl);
    EXPECT_EQ(implCast<Impl>(static_cast<Right*>(&impl)), &impl);
    EXPECT_EQ(implCast<Impl>(static_cast<Left*>(&deeper)), static_cast<Impl*>(&deeper));
    for (Right* r : deeperRights) {
      EXPECT_EQ(implCast<Impl>(r), static_cast<Impl*>(&deeper));
      EXPECT_EQ(implCast<Impl>(r), dynamic_cast<Impl*>(r));
    }
    EXPECT_EQ(implCast<Impl>(static_cast<Left*>(&swapped)), nullptr);
    EXPECT_EQ(implCast<Impl>(static_cast<Right*>(&swapped)), nullptr);
    EXPECT_EQ(implCast<Impl>(static_cast<Left*>(&foreign)), nullptr);
    EXPECT_EQ(implCast<Right>(static_cast<Left*>(&swapped)), static_cast<Right*>(&swapped));
    EXPECT_EQ(implCast<Impl>(static_cast<Left*>(nullptr)), nullptr);
  }
  // A second object of a kind already seen gets its own address.
  Impl other;
  EXPECT_EQ(implCast<Impl>(static_cast<Right*>(&other)), &other);
  EXPECT_EQ(implCast<Impl>(static_cast<Right*>(&other))->impl, 3);
}
