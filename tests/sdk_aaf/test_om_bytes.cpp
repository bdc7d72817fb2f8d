/*
 * Puts OmBytes and a std::vector through the same edits and compares their contents after nearly
 * every step. The edits for one size build on each other, so each step starts from what the last
 * one left. A second test covers the comparison operators.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sdk/aaf/om/OmBytes.h"

namespace {

// Values wrap at 256: run(60, 200) gives 200 to 255, then 0 to 3.
std::vector<uint8_t> run(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
  return v;
}

// The fatal size check leaves only this helper, so the test carries on with its next step.
void expectSame(const OmBytes& b, const std::vector<uint8_t>& v, const char* step) {
  ASSERT_EQ(b.size(), v.size()) << step;
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), v) << step;
  EXPECT_EQ(b.toVector(), v) << step;
}

}  // namespace

// Every edit a property value makes, on both sides of the inline size and
// across it, gives the bytes that a vector given the same edits holds.
TEST(OmBytes, EditsMatchAVectorsAcrossTheInlineSize) {
  const size_t inl = OmBytes::kInline;
  const size_t sizes[] = {0, 1, 16, inl - 1, inl, inl + 1, 3 * inl + 5};
  for (size_t n : sizes) {
    std::vector<uint8_t> v = run(n, 1);
    OmBytes b(v);
    expectSame(b, v, "made from a vector");

    // Non-const iterators of another value, as the record and array accessors pass them.
    OmBytes other(run(n + 3, 100));
    b.assign(other.begin() + 1, other.begin() + 1 + long(n));
    v.assign(other.begin() + 1, other.begin() + 1 + long(n));
    expectSame(b, v, "assigned from a range");

    std::vector<uint8_t> more = run(inl / 2 + 1, 200);
    b.insert(b.end(), more.begin(), more.end());
    v.insert(v.end(), more.begin(), more.end());
    expectSame(b, v, "appended");

    // Valid even for n = 0, because the append has left at least one byte. Reading three bytes of
    // more needs kInline to be at least 4.
    b.insert(b.begin() + 1, more.data(), more.data() + 3);
    v.insert(v.begin() + 1, more.data(), more.data() + 3);
    expectSame(b, v, "inserted inside");

    b.erase(b.begin() + 1, b.begin() + 4);
    v.erase(v.begin() + 1, v.begin() + 4);
    expectSame(b, v, "erased");

    for (int i = 0; i < 40; ++i) {
      b.push_back(uint8_t(i));
      v.push_back(uint8_t(i));
    }
    expectSame(b, v, "pushed");

    // This shrinks: the value holds n + inl / 2 + 41 bytes by now.
    b.resize(n + 2);
    v.resize(n + 2);
    expectSame(b, v, "resized");

    OmBytes copy(b);
    expectSame(copy, v, "copied");
    EXPECT_TRUE(copy == b);
    OmBytes moved(std::move(copy));
    expectSame(moved, v, "moved");
    // The source of a move must end up empty, which later code may rely on.
    EXPECT_TRUE(copy.empty());
    OmBytes assigned;
    assigned = std::move(moved);
    expectSame(assigned, v, "move-assigned");
    assigned = b;
    expectSame(assigned, v, "copy-assigned");

    b.assign(n, 0xAB);
    v.assign(n, 0xAB);
    expectSame(b, v, "filled");
    b.clear();
    EXPECT_TRUE(b.empty());
  }
}

TEST(OmBytes, ComparesByItsBytes) {
  EXPECT_TRUE(OmBytes(run(3, 1)) == OmBytes(run(3, 1)));
  EXPECT_TRUE(OmBytes(run(3, 1)) != OmBytes(run(4, 1)));
  EXPECT_TRUE(OmBytes(run(3, 1)) < OmBytes(run(3, 2)));
  // A prefix sorts first: 1, 2, 3 comes before 1, 2, 3, 4.
  EXPECT_TRUE(OmBytes(run(3, 1)) < OmBytes(run(4, 1)));
  EXPECT_FALSE(OmBytes(run(40, 1)) < OmBytes(run(40, 1)));
  EXPECT_TRUE(OmBytes() == OmBytes());
}
