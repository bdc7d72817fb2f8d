/*
 * Drives TList, TListValue, TStack, the iterators and the two scope holders through tables of
 * cases and repeatable random changes, comparing the outcome with a vector or with a second list.
 * The typed tests use elements whose constructors and destructors keep one shared live count; the
 * fixture zeroes it before a test and requires zero afterwards, so an element nobody deleted fails
 * the test. Contents are read back through a separate iterator, which lets a check sit in the
 * middle of a walk without moving the list's own cursor. The value-list tests store copies of
 * plain data and do without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "share/List.h"
#include "share/ListValue.h"
#include "share/TList.h"
#include "share/TListIterator.h"
#include "share/TListRef.h"
#include "share/TListRefDeleteOnScopeExit.h"
#include "share/TListValue.h"
#include "share/TStack.h"

namespace {

// An element that counts its live instances.
struct Counted {
  // Shared with derived elements too. It means something only within one test, because SetUp sets
  // it back to zero.
  static int alive;
  explicit Counted(int i) : id(i) { ++alive; }
  // A compiler-made copy would not raise alive, yet its destructor would lower it, so copying is
  // ruled out to keep the count true.
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  // Virtual because elements are deleted through Counted pointers; without it the destructors of
  // derived elements would not run.
  virtual ~Counted() { --alive; }
  int id;
};
int Counted::alive = 0;

struct CountedChild : Counted {
  // Rises only when the derived destructor runs, which tells a proper virtual delete from one that
  // ended an element as a bare Counted. The fixture does not reset it; the test that reads it
  // does.
  static int childrenDeleted;
  explicit CountedChild(int i) : Counted(i) {}
  ~CountedChild() override { ++childrenDeleted; }
};
int CountedChild::childrenDeleted = 0;

// A list whose own deletion is counted.
struct CountingList : TList<Counted> {
  // Counts list objects, not elements, so a test can tell the fate of the container from that of
  // its contents. The test that uses it zeroes it first.
  static int deleted;
  ~CountingList() override { ++deleted; }
};
int CountingList::deleted = 0;

class Lists : public ::testing::Test {
 protected:
  void SetUp() override { Counted::alive = 0; }
  // Runs after the locals of the test body are gone, so lists declared there have already deleted
  // what they own by the time the count is compared.
  void TearDown() override { EXPECT_EQ(Counted::alive, 0) << "an element leaked"; }
};

// Into an empty list this gives ids equal to positions, 0 to n-1, which later checks rely on. The
// list becomes the owner of the new elements.
void fill(TList<Counted>& list, int n) {
  for (int i = 0; i < n; ++i) list.addTail(new Counted(i));
}

// Uses its own iterator rather than getFirst and getNext of the list, because callers compare the
// list's cursor before and after this call.
std::vector<int> ids(TList<Counted>& list) {
  std::vector<int> out;
  TListIterator<Counted> it(list);
  for (Counted* c = it.getFirst(); c; c = it.getNext()) out.push_back(c->id);
  return out;
}

// The cursor's index always names the element the cursor is on.
void expectCursorConsistent(TList<Counted>& list, Counted* current) {
  // A fatal assertion returns from this helper only; the caller's loop carries on.
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(list.getAt(list.cursorIndex()), current) << "cursor index " << list.cursorIndex();
}

}  // namespace

// The walk removes and deletes the very element the cursor stands on, then asks the list for the
// next one. Whatever is removed, the walk must neither skip nor repeat an element: with "even" on
// 0 to 5 it visits all six and leaves 1, 3, 5.
TEST_F(Lists, RemovingWhileIteratingVisitsEveryElementOnce) {
  struct Case {
    const char* name;
    int n;
    // A plain function pointer is enough, since lambdas without captures convert to it. It decides
    // by id alone.
    bool (*removeIt)(int id);
    // Ids that survive, in order; the size doubles as the expected count.
    std::vector<int> left;
  };
  const Case cases[] = {
      {"all", 5, [](int) { return true; }, {}},
      {"none", 5, [](int) { return false; }, {0, 1, 2, 3, 4}},
      {"even", 6, [](int id) { return id % 2 == 0; }, {1, 3, 5}},
      {"odd", 6, [](int id) { return id % 2 == 1; }, {0, 2, 4}},
      {"head only", 4, [](int id) { return id == 0; }, {1, 2, 3}},
      {"tail only", 4, [](int id) { return id == 3; }, {0, 1, 2}},
      {"single element", 1, [](int) { return true; }, {}},
      {"first two", 4, [](int id) { return id < 2; }, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TList<Counted> list;
    fill(list, c.n);
    std::vector<int> visited;
    for (Counted* e = list.getFirst(); e; e = list.getNext()) {
      visited.push_back(e->id);
      if (c.removeIt(e->id)) {
        EXPECT_TRUE(list.remove(e));
        // remove hands the element back undeleted. It is gone before getNext runs, so the list
        // must hold no path through it any more.
        delete e;
      } else {
        // Checked only for elements that stay: after a removal there is no element left for the
        // index to name.
        expectCursorConsistent(list, e);
      }
    }
    // The expected visits are all ids from 0 to n-1, independent of which were removed on the way.
    std::vector<int> all;
    for (int i = 0; i < c.n; ++i) all.push_back(i);
    EXPECT_EQ(visited, all);
    EXPECT_EQ(ids(list), c.left);
    EXPECT_EQ(list.count(), static_cast<int>(c.left.size()));
    if (c.left.empty()) {
      // Head and tail are both gone: the next element added is both.
      EXPECT_EQ(list.getFirst(), nullptr);
      // An empty list has nothing to clamp an index to, so even 0 gives null.
      EXPECT_EQ(list.getAt(0), nullptr);
      Counted* one = list.addTail(new Counted(99));
      EXPECT_EQ(list.getAt(0), one);
      // An index past the end gives the tail. With one element that is the head as well, so this
      // lookup and the one before it must agree.
      EXPECT_EQ(list.getAt(5), one);
    } else {
      // The tail is right: an append lands after the last survivor.
      list.addTail(new Counted(99));
      EXPECT_EQ(ids(list).back(), 99);
      EXPECT_EQ(ids(list).size(), c.left.size() + 1);
    }
  }
}

// An insertion at or before the cursor's place pushes its element right, so index 2 becomes 3; a
// removal before it gives 1. Changes behind it leave the index at 2 and show only in what the walk
// still returns.
TEST_F(Lists, ChangesAroundTheCursorKeepItsIndex) {
  // Each case walks to element 2 of 0..4, changes the list and expects the
  // cursor's index and the rest of the walk.
  struct Case {
    const char* name;
    void (*change)(TList<Counted>& list, Counted* current);
    // Expected cursor index after the change; it was 2 before.
    int index;
    // Ids that getNext gives after the change. With insertAt 3 the new 10 lands directly behind
    // the cursor and so comes first: 10, 3, 4.
    std::vector<int> rest;
  };
  const Case cases[] = {
      {"addHead", [](TList<Counted>& l, Counted*) { l.addHead(new Counted(10)); }, 3, {3, 4}},
      {"insertAt 0", [](TList<Counted>& l, Counted*) { l.insertAt(0, new Counted(10)); }, 3, {3, 4}},
      {"insertAt 1 (before)", [](TList<Counted>& l, Counted*) { l.insertAt(1, new Counted(10)); }, 3, {3, 4}},
      {"insertAt 2 (before the cursor's element)", [](TList<Counted>& l, Counted*) { l.insertAt(2, new Counted(10)); }, 3,
       {3, 4}},
      {"insertAt 3 (after)", [](TList<Counted>& l, Counted*) { l.insertAt(3, new Counted(10)); }, 2, {10, 3, 4}},
      {"addTail", [](TList<Counted>& l, Counted*) { l.addTail(new Counted(10)); }, 2, {3, 4, 10}},
      {"remove the head (before)",
       [](TList<Counted>& l, Counted*) {
         // The lookup by index must not move the cursor, or the expected index of 1 would not
         // hold.
         Counted* h = l.getAt(0);
         l.remove(h);
         delete h;
       },
       1, {3, 4}},
      {"remove the element after",
       [](TList<Counted>& l, Counted*) {
         Counted* n = l.getAt(3);
         l.remove(n);
         delete n;
       },
       2, {4}},
      {"remove the tail",
       [](TList<Counted>& l, Counted*) {
         // Index 4 is the last of five. Once it is gone, 3 is the tail and the walk has to stop
         // there.
         Counted* t = l.getAt(4);
         l.remove(t);
         delete t;
       },
       2, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TList<Counted> list;
    fill(list, 5);
    Counted* e = list.getFirst();
    e = list.getNext();
    e = list.getNext();
    ASSERT_EQ(e->id, 2);
    c.change(list, e);
    EXPECT_EQ(list.cursorIndex(), c.index);
    // The number alone could be right while the cursor's element is not at that place, so the
    // index is also resolved back to the pointer.
    expectCursorConsistent(list, e);
    std::vector<int> rest;
    while (Counted* n = list.getNext()) rest.push_back(n->id);
    EXPECT_EQ(rest, c.rest);
  }
}

// With the head gone there is no earlier element for the cursor to fall back on, so this case has
// a rule of its own: the following getNext gives the new head.
TEST_F(Lists, RemovingTheHeadUnderTheCursorRestartsAtTheNewHead) {
  TList<Counted> list;
  fill(list, 3);
  Counted* head = list.getFirst();
  list.remove(head);
  delete head;
  // Of 0, 1, 2 the new head is 1, now at index 0. A cursor that moved on from the new head would
  // give 2 instead and skip an element.
  Counted* next = list.getNext();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->id, 1);
  EXPECT_EQ(list.cursorIndex(), 0);
  // Before any getFirst, getNext gives nothing.
  TList<Counted> fresh;
  // Filled but never started, so the null below comes from the unset cursor and not from an empty
  // list.
  fill(fresh, 2);
  EXPECT_EQ(fresh.getNext(), nullptr);
}

// removeUnique against remove over random changes (removals about a
// wandering spot, inserts, sorts, a cursor walking): the same elements in the same
// order, the same cursor and tail after every step.
TEST_F(Lists, RemoveUniqueLeavesTheListAsRemoveDoes) {
  // The seed fixes the whole sequence of changes, so a failure reported with its seed can be
  // repeated exactly.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    unsigned state = seed;
    // A linear congruential generator on unsigned numbers, whose wraparound is well defined. It
    // takes the upper 16 bits, as the low bits of such generators repeat quickly. The result lies
    // in 0 to n-1, so n must be above zero.
    auto next = [&state](int n) {
      state = state * 1103515245u + 12345u;
      return int((state >> 16) % unsigned(n));
    };
    // The test owns the elements, because the same pointer sits in both lists at once and two
    // owners would delete it twice. Both lists must therefore be emptied in mode 0 before they are
    // destroyed.
    std::vector<std::unique_ptr<Counted>> elements;
    // The two lists get identical changes except that one removes with remove and the other with
    // removeUnique.
    TList<Counted> plain, unique;
    auto add = [&](int how) {
      elements.push_back(std::make_unique<Counted>(int(elements.size())));
      Counted* e = elements.back().get();
      // Reaches from 0 to count() + 1, so inserting exactly at the end and one past it both occur.
      // It is drawn for appends and prepends too, so an addition uses one number whatever its
      // kind.
      int at = next(plain.count() + 2);
      if (how == 0) {
        plain.addTail(e), unique.addTail(e);
      } else if (how == 1) {
        plain.addHead(e), unique.addHead(e);
      } else {
        plain.insertAt(at, e), unique.insertAt(at, e);
      }
    };
    for (int i = 0; i < 30; ++i) add(0);
    int run = 0;
    for (int step = 0; step < 300; ++step) {
      int op = next(10);
      // Half the steps ask for a removal and a tenth for an addition, so the 30 elements tend to
      // run out and many steps work on a list that is empty or nearly so.
      if (op < 5 && plain.count() > 0) {
        // Removals wander about a random start, now and then far from it.
        if (run >= plain.count() || next(20) == 0) run = next(plain.count());
        // Picks a place up to four either side of run, held within 0 to count() - 1: run 1 with an
        // offset of -4 gives -3, which becomes 0. Because run stays put between jumps, successive
        // removals fall close together.
        int at = std::min(plain.count() - 1, std::max(0, run + next(9) - 4));
        Counted* e = plain.getAt(at);
        EXPECT_TRUE(plain.remove(e));
        EXPECT_TRUE(unique.removeUnique(e));
        // The element has just left this list, so a second removal must find nothing, report false
        // and change nothing.
        EXPECT_FALSE(unique.removeUnique(e));
      } else if (op == 5) {
        add(next(3));
      } else if (op == 6) {
        plain.getFirst(), unique.getFirst();
      } else if (op < 9) {
        // Removal steps end up here as well when the list is empty, so getNext is also tried with
        // no elements. Both lists hold the same pointers, so the results compare directly.
        EXPECT_EQ(plain.getNext(), unique.getNext());
      } else if (next(8) == 0) {
        // True means the pair stands in the wrong order, so this gives ascending ids.
        auto byId = [](Counted* a, Counted* b) { return a->id > b->id; };
        plain.sort(byId), unique.sort(byId);
      }
      // Reading the ids leaves both cursors where they were, so the cursor comparison below still
      // sees the result of the step.
      ASSERT_EQ(ids(plain), ids(unique)) << "step " << step;
      ASSERT_EQ(plain.cursorIndex(), unique.cursorIndex()) << "step " << step;
    }
    // An append shows whether the tail survived the removals: with a wrong tail the new element
    // would be missing or misplaced in the walk.
    Counted* last = plain.addTail(new Counted(-1));
    unique.addTail(last);
    EXPECT_EQ(ids(plain), ids(unique));
    EXPECT_EQ(unique.getAt(unique.count() - 1), last);
    // The elements are the test's.
    plain.removeAll(0), unique.removeAll(0);
    // Made outside the elements vector, so it needs its own delete, after both lists have let go
    // of it.
    delete last;
  }
}

// Indexes are clamped rather than refused: an insertion below 0 goes to the head and one at or
// past the count goes to the end. A null element is turned down with null and leaves the count
// alone.
TEST_F(Lists, InsertGetAndNullRules) {
  struct Case {
    int index;
    std::vector<int> after;  // of 0,1,2 with 9 inserted at index
  };
  const Case cases[] = {{-3, {9, 0, 1, 2}}, {0, {9, 0, 1, 2}}, {1, {0, 9, 1, 2}}, {2, {0, 1, 9, 2}},
                        {3, {0, 1, 2, 9}},  {100, {0, 1, 2, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TList<Counted> list;
    fill(list, 3);
    list.insertAt(c.index, new Counted(9));
    EXPECT_EQ(ids(list), c.after);
    EXPECT_EQ(list.count(), 4);
    list.addTail(new Counted(7));
    EXPECT_EQ(ids(list).back(), 7) << "tail kept";
  }

  TList<Counted> list;
  EXPECT_EQ(list.getAt(0), nullptr);
  EXPECT_EQ(list.insertAt(2, new Counted(0))->id, 0);  // empty list: at the head
  list.addTail(new Counted(1));
  list.addTail(new Counted(2));
  // Pairs of index asked for and id expected. Ids equal positions here, so -1 gives 0, while 3 and
  // 100 give the last id, 2.
  const int getCases[][2] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
  for (const auto& g : getCases) EXPECT_EQ(list.getAt(g[0])->id, g[1]) << g[0];

  EXPECT_EQ(list.addTail(nullptr), nullptr);
  EXPECT_EQ(list.addHead(nullptr), nullptr);
  EXPECT_EQ(list.insertAt(1, nullptr), nullptr);
  EXPECT_EQ(list.count(), 3);
  // Never added to the list, so remove has to search, fail and leave the three elements untouched.
  // It lives on the stack and must not end up owned by the list.
  Counted stranger(5);
  EXPECT_FALSE(list.remove(&stranger));
  EXPECT_FALSE(list.remove(nullptr));
  EXPECT_EQ(list.count(), 3);
}

// foundIndex counts from the head even when the search began further in: starting at 3, the
// multiple of two is found at index 4, not 1.
TEST_F(Lists, FindAndContainsRecordTheIndex) {
  TList<Counted> list;
  fill(list, 6);
  // Id 0 is left out because it is divisible by everything and would match at the head each time.
  // The argument travels as a void pointer and must point to an int that outlives the call.
  auto multipleOf = [](Counted* c, void* arg) { return c->id % *static_cast<int*>(arg) == 0 && c->id > 0; };
  int three = 3;
  EXPECT_EQ(list.find(multipleOf, &three)->id, 3);
  EXPECT_EQ(list.foundIndex(), 3);
  // Nothing from index 4 onwards is a multiple of three, and the 3 before the start must not be
  // found.
  EXPECT_EQ(list.findFrom(4, multipleOf, &three), nullptr);
  int two = 2;
  EXPECT_EQ(list.findFrom(3, multipleOf, &two)->id, 4);
  EXPECT_EQ(list.foundIndex(), 4);
  EXPECT_EQ(list.find(nullptr, nullptr), nullptr);
  Counted* last = list.getAt(5);
  // contains shares its recorded index with find, so a successful call replaces the result of the
  // last search.
  EXPECT_TRUE(list.contains(last));
  EXPECT_EQ(list.foundIndex(), 5);
  Counted stranger(1);
  EXPECT_FALSE(list.contains(&stranger));
}

// sort must end for whatever the comparison says: true once the list is in order, false when it
// gives up. Either way it may lose no element and must leave a correct tail.
TEST_F(Lists, SortWithinTheBudget) {
  auto ascending = [](Counted* a, Counted* b) { return a->id > b->id; };
  // No order can satisfy a comparison that wants every pair swapped, so sort has to stop by itself
  // instead of running on.
  auto always = [](Counted*, Counted*) { return true; };
  struct Case {
    const char* name;
    std::vector<int> in;
    bool (*mustSwap)(Counted*, Counted*);
    bool sorted;
    std::vector<int> out;  // empty: not checked
  };
  // The repeats in 3, 1, 3, 0, 2, 1 are settled because ascending uses a strict comparison: two
  // equal ids never ask to be swapped.
  const Case cases[] = {
      {"reverse of five", {4, 3, 2, 1, 0}, ascending, true, {0, 1, 2, 3, 4}},
      {"already sorted", {0, 1, 2}, ascending, true, {0, 1, 2}},
      {"mixed with repeats", {3, 1, 3, 0, 2, 1}, ascending, true, {0, 1, 1, 2, 3, 3}},
      {"single", {7}, ascending, true, {7}},
      {"empty", {}, ascending, true, {}},
      {"always true on five", {0, 1, 2, 3, 4}, always, false, {}},
      {"always true on two ends", {0, 1}, always, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TList<Counted> list;
    for (int id : c.in) list.addTail(new Counted(id));
    EXPECT_EQ(list.sort(c.mustSwap), c.sorted);
    EXPECT_EQ(list.count(), static_cast<int>(c.in.size()));
    if (c.sorted) {
      // The order is defined only after a success; when sort gives up, just the count and the tail
      // are checked.
      EXPECT_EQ(ids(list), c.out);
    }
    list.addTail(new Counted(42));
    EXPECT_EQ(ids(list).back(), 42) << "tail kept";
  }
  TList<Counted> list;
  fill(list, 2);
  EXPECT_FALSE(list.sort(nullptr));
}

TEST_F(Lists, SortIsStable) {
  // Order by tens only: equal tens keep their order.
  TList<Counted> list;
  // Tens are 2, 1, 2, 1, 0, 2. Within each ten the ids already rise in the input, so a stable sort
  // yields 5, 10, 11, 21, 22, 23, while swapping equals would break that order.
  for (int id : {21, 10, 22, 11, 5, 23}) list.addTail(new Counted(id));
  EXPECT_TRUE(list.sort([](Counted* a, Counted* b) { return a->id / 10 > b->id / 10; }));
  EXPECT_EQ(ids(list), (std::vector<int>{5, 10, 11, 21, 22, 23}));
}

// Three ways out of a list: remove gives the element to the caller, removeAll keeps or deletes by
// its mode, and the destructor deletes whatever is still inside.
TEST_F(Lists, OwnershipOfTheTypedLists) {
  {
    TList<Counted> list;
    fill(list, 4);
    EXPECT_EQ(Counted::alive, 4);
    Counted* kept = list.getAt(1);
    EXPECT_TRUE(list.remove(kept));  // handed back, not deleted
    EXPECT_EQ(Counted::alive, 4);
    // The caller's job after remove. Ids 0, 2 and 3 are left for the list's destructor at the end
    // of the block.
    delete kept;
  }
  EXPECT_EQ(Counted::alive, 0) << "the owning list deletes its elements";

  TList<Counted> list;
  fill(list, 3);
  // Saves the pointers first, since after removeAll(0) nothing else leads to the three living
  // elements.
  std::vector<Counted*> held;
  for (Counted* c = list.getFirst(); c; c = list.getNext()) held.push_back(c);
  EXPECT_EQ(list.removeAll(0), 3);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(Counted::alive, 3) << "mode 0 keeps the elements";
  for (Counted* c : held) list.addTail(c);
  EXPECT_EQ(list.removeAll(1), 3);
  EXPECT_EQ(Counted::alive, 0) << "mode 1 deletes them";
  EXPECT_EQ(list.getFirst(), nullptr);

  // Through the base class's virtual destructor.
  CountedChild::childrenDeleted = 0;
  {
    TList<Counted> mixed;
    mixed.addTail(new CountedChild(1));
    mixed.addTail(new Counted(2));
    mixed.addTail(new CountedChild(3));
  }
  // Two of the three elements are children; the plain Counted between them adds nothing.
  EXPECT_EQ(CountedChild::childrenDeleted, 2);
}

// Both holders delete the list when their scope ends. They differ in what becomes of the elements:
// TListRef spares them, TListRefDeleteOnScopeExit lets the list delete them.
TEST_F(Lists, ListRefsDecideWhoDeletes) {
  CountingList::deleted = 0;
  std::vector<Counted*> owned;
  {
    CountingList* result = new CountingList;
    // addTail returns the element it was given, so the pointers are kept here for the delete after
    // the list is gone.
    for (int i = 0; i < 3; ++i) owned.push_back(result->addTail(new Counted(i)));
    // CountingList would delete its elements in its own destructor, so they have to be out of the
    // list before the holder deletes it.
    TListRef<CountingList> ref(result);
    EXPECT_EQ(ref->count(), 3);
    EXPECT_EQ((*ref).getAt(2)->id, 2);
  }
  EXPECT_EQ(CountingList::deleted, 1) << "the query list is deleted";
  EXPECT_EQ(Counted::alive, 3) << "its elements are not";
  for (Counted* c : owned) delete c;

  {
    CountingList* scoped = new CountingList;
    fill(*scoped, 3);
    TListRefDeleteOnScopeExit<CountingList> hold(scoped);
    EXPECT_TRUE(static_cast<bool>(hold));
  }
  // Not reset since the first block, so two means one list per block.
  EXPECT_EQ(CountingList::deleted, 2);
  EXPECT_EQ(Counted::alive, 0) << "an owning list held for a scope deletes its elements";

  // A null list makes both holders false, and their destructors at the end of the test must cope
  // with it too.
  TListRef<CountingList> none(nullptr);
  TListRefDeleteOnScopeExit<CountingList> none2(nullptr);
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_FALSE(static_cast<bool>(none2));
}

TEST_F(Lists, StackIsLastInFirstOut) {
  {
    TStack<Counted> stack;
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(stack.pop(), nullptr);
    for (int i = 0; i < 4; ++i) stack.push(new Counted(i));
    // Null is refused and not stacked, so the count stays at 4 and the top is still 3.
    EXPECT_EQ(stack.push(nullptr), nullptr);
    EXPECT_EQ(stack.count(), 4);
    EXPECT_EQ(stack.top()->id, 3);
    Counted* popped = stack.pop();
    EXPECT_EQ(popped->id, 3);
    EXPECT_EQ(stack.top()->id, 2);
    EXPECT_EQ(Counted::alive, 4) << "pop hands the element back";
    delete popped;
    // One of four was popped, so three are deleted and reported. Called without a mode, removeAll
    // deletes here.
    EXPECT_EQ(stack.removeAll(), 3);
    EXPECT_EQ(Counted::alive, 0);
    // Pushing again shows that the emptied stack is still usable, and gives the destructor two
    // elements to delete.
    stack.push(new Counted(7));
    stack.push(new Counted(8));
  }
  EXPECT_EQ(Counted::alive, 0) << "the destructor deletes what is left";
}

TEST_F(Lists, IteratorsAreIndependentOfTheCursor) {
  TList<Counted> list;
  fill(list, 3);
  // Puts the list's cursor on 0 before the nested walks, so that any movement they cause shows
  // below.
  EXPECT_EQ(list.getFirst()->id, 0);
  // Nested walks over one list.
  std::vector<int> pairs;
  TListIterator<Counted> outer(list);
  for (Counted* a = outer.getFirst(); a; a = outer.getNext()) {
    // A fresh inner walk for each outer element, built from a pointer where the outer one took a
    // reference. The pair 12 stands for outer id 1 and inner id 2.
    TListIterator<Counted> inner(&list);
    for (Counted* b = inner.getFirst(); b; b = inner.getNext()) pairs.push_back(a->id * 10 + b->id);
  }
  EXPECT_EQ(pairs, (std::vector<int>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
  EXPECT_EQ(list.getNext()->id, 1) << "the built-in cursor did not move";
  EXPECT_EQ(list.cursorIndex(), 1);

  TListIterator<Counted> it(list);
  EXPECT_EQ(it.getCurrent()->id, 0) << "constructed on the head";
  EXPECT_EQ(it.getNext()->id, 1);
  EXPECT_EQ(it.index(), 1);
  EXPECT_EQ(it.getCurrent()->id, 1);
  TList<Counted> empty;
  // Without a head to stand on, the iterator has no current element, and its calls give null.
  TListIterator<Counted> none(empty);
  EXPECT_EQ(none.getCurrent(), nullptr);
  EXPECT_EQ(none.getFirst(), nullptr);
  EXPECT_EQ(none.getNext(), nullptr);
}

TEST_F(Lists, LongListsAreFreedWithoutRecursion) {
  // A chain freed by recursion through a million items overflows the stack.
  const int n = 1000000;
  {
    TList<Counted> list;
    fill(list, n);
    EXPECT_EQ(list.count(), n);
  }
  // List stores bare addresses and does not own them, so a single static object can stand in it a
  // million times.
  static int marker;
  {
    List plain;
    for (int i = 0; i < n; ++i) plain.addHead(&marker);
  }
  {
    TListValue<int> values;
    // The list holds its own copies, so the loop variable may change and vanish.
    for (int i = 0; i < n; ++i) values.add(i);
  }
}

// A list keeps the items it unlinks for the ones it makes next: through
// many rounds of additions at both ends and inside, removals and emptyings,
// it holds what a plain sequence of the same changes holds.
TEST_F(Lists, ItemsUnlinkedServeTheNextOnes) {
  TList<Counted> list;
  // Holds the same pointers in the same order, but owns nothing; the list or the explicit delete
  // below ends the elements.
  std::vector<Counted*> model;
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int made = 0;
  for (int step = 0; step < 4000; ++step) {
    unsigned what = next(10);
    // Six draws in ten add and three remove, so the list grows until a 9 followed by a
    // one-in-eight draw empties it, about once in 80 steps. Each emptying is followed by a new
    // round of additions.
    if (what < 4) {
      model.push_back(list.addTail(new Counted(made++)));
    } else if (what == 4) {
      model.insert(model.begin(), list.addHead(new Counted(made++)));
    } else if (what == 5 && !model.empty()) {
      int at = static_cast<int>(next(static_cast<unsigned>(model.size())));
      if (at < 1) at = 0;
      // Both insertAt and the vector's insert put the new item before the one now at that index,
      // so one index serves both.
      Counted* c = list.insertAt(at, new Counted(made++));
      model.insert(model.begin() + (at < 1 ? 0 : at), c);
    } else if (what < 9 && !model.empty()) {
      size_t at = next(static_cast<unsigned>(model.size()));
      Counted* c = model[at];
      // Each element is in the list once, which is what makes the two removals interchangeable
      // here.
      EXPECT_TRUE(what == 8 ? list.removeUnique(c) : list.remove(c));
      model.erase(model.begin() + static_cast<long>(at));
      delete c;
    } else if (what == 9 && next(8) == 0) {
      // Mode 1 deletes the elements, so the pointers in the model dangle until it is cleared and
      // must not be read in between.
      EXPECT_EQ(list.removeAll(1), static_cast<int>(model.size()));
      model.clear();
    }
    ASSERT_EQ(list.count(), static_cast<int>(model.size())) << step;
    // Comparing everything takes time in proportion to the length, so it is done every 97th step,
    // and whenever fewer than four elements are left, where head and tail lie closest. The count
    // is compared at every step.
    if (step % 97 == 0 || model.size() < 4) {
      std::vector<int> expected;
      for (Counted* c : model) expected.push_back(c->id);
      ASSERT_EQ(ids(list), expected) << step;
    }
  }
}

// removeAll(1) deletes an element whose destructor calls back into the same list. The list must be
// in a usable state at that moment, and the total must still be 3.
TEST_F(Lists, AnElementThatLeavesItsListWhileBeingDeleted) {
  struct SelfRemoving : Counted {
    SelfRemoving(int i, TList<Counted>* l) : Counted(i), owner(l) {}
    // The result is ignored, because the list may already have unlinked the element that is being
    // deleted.
    ~SelfRemoving() override { owner->remove(this); }
    // Not owned. The list must outlive its elements, since their destructors use it.
    TList<Counted>* owner;
  };
  TList<Counted> list;
  for (int i = 0; i < 3; ++i) list.addTail(new SelfRemoving(i, &list));
  EXPECT_EQ(list.removeAll(1), 3);
  EXPECT_EQ(list.count(), 0);
}

TEST_F(Lists, PlainTextBuffers) {
  TList<char> texts;
  for (const char* s : {"one", "two"}) {
    // The extra byte takes the closing zero that strcpy writes.
    char* copy = new char[std::strlen(s) + 1];
    std::strcpy(copy, s);
    texts.addTail(copy);
  }
  EXPECT_STREQ(texts.getAt(1), "two");
}

TEST(ListValues, CopiesComparedOverTheirSize) {
  struct Record {
    int a, b, c;
  };
  // Three 4-byte ints leave no padding. Padding bytes have no fixed value and could make equal
  // records differ when compared over their full size.
  static_assert(sizeof(Record) == 12, "a 12-byte record");
  TListValue<Record> records;
  EXPECT_EQ(records.magic(), 0x4C737456u);
  Record r1{1, 2, 3};
  Record r2{1, 2, 4};  // differs only in the last four bytes
  // Points at the copy inside the list, not at r1.
  Record* stored = records.add(r1);
  records.add(r2);
  r1.a = 100;  // the list holds copies
  EXPECT_EQ(stored->a, 1);
  EXPECT_NE(static_cast<void*>(stored), static_cast<void*>(&r1));
  // Matches by content: this temporary was never added, but its bytes equal those of r2.
  EXPECT_TRUE(records.contains(Record{1, 2, 4}));
  EXPECT_FALSE(records.contains(Record{1, 2, 5}));
  EXPECT_TRUE(records.remove(Record{1, 2, 4}));
  EXPECT_EQ(records.count(), 1);
  // The remaining record has 3 in its last field, which shows that the removal took r2 and not its
  // near twin.
  EXPECT_EQ(records.getFirst()->c, 3);

  TListValue<int> ints;
  for (int v : {5, 6, 7, 6}) ints.add(v);
  // Takes out the first match only: 5, 6, 7, 6 becomes 5, 7, 6.
  EXPECT_TRUE(ints.remove(6));
  std::vector<int> left;
  for (int* v = ints.getFirst(); v; v = ints.getNext()) left.push_back(*v);
  EXPECT_EQ(left, (std::vector<int>{5, 7, 6}));
  // Holds once the walk above has received its null.
  EXPECT_TRUE(ints.atEnd());
  EXPECT_FALSE(ints.remove(42));
}

TEST(ListValues, RemovingWhileIterating) {
  struct Case {
    const char* name;
    bool (*removeIt)(long long v);
    std::vector<long long> left;
  };
  const Case cases[] = {
      {"all", [](long long) { return true; }, {}},
      {"even", [](long long v) { return v % 2 == 0; }, {1, 3}},
      {"head", [](long long v) { return v == 0; }, {1, 2, 3, 4}},
      {"tail", [](long long v) { return v == 4; }, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListValue<long long> values;
    for (long long v = 0; v < 5; ++v) values.add(v);
    std::vector<long long> visited;
    // How many values have stayed so far. Removed ones no longer count in the index: with "even",
    // 0 and 2 are gone when 3 is reached and only 1 precedes it, so its index is 1.
    int kept = 0;
    for (long long* v = values.getFirst(); v; v = values.getNext()) {
      // Copied before the removal, after which v no longer points at a stored value.
      long long copy = *v;
      visited.push_back(copy);
      if (c.removeIt(copy)) {
        EXPECT_TRUE(values.remove(copy));
      } else {
        // The values kept so far lie before this one.
        EXPECT_EQ(values.cursorIndex(), kept) << "at " << copy;
        ++kept;
      }
    }
    EXPECT_EQ(visited, (std::vector<long long>{0, 1, 2, 3, 4}));
    std::vector<long long> left;
    for (long long* v = values.getFirst(); v; v = values.getNext()) left.push_back(*v);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(values.count(), static_cast<int>(c.left.size()));
    values.add(9);
    left.clear();
    for (long long* v = values.getFirst(); v; v = values.getNext()) left.push_back(*v);
    EXPECT_EQ(left.back(), 9) << "tail kept";
  }
  ListValue raw;
  // A null source is refused even with a size given, and no empty item is left behind.
  EXPECT_EQ(raw.add(nullptr, 4), nullptr);
  EXPECT_EQ(raw.count(), 0);
  EXPECT_EQ(raw.getFirst(), nullptr);
  EXPECT_TRUE(raw.atEnd());
}
