// Lists and timecode texts under load: appending, walking, removing while
// walking, the bubble sort of an event log, and timecode formatting.
#include <benchmark/benchmark.h>

#include "share/Rates.h"
#include "share/TList.h"
#include "share/TListValue.h"
#include "share/str/CStr.h"

namespace {

struct Element {
  explicit Element(int v) : value(v) {}
  virtual ~Element() = default;
  int value;
};

// The list is declared inside the timed loop, so its destruction at the end of each pass is
// measured together with the appends.
void BM_AppendAndFree(benchmark::State& state) {
  for (auto _ : state) {
    TList<Element> list;
    for (int i = 0; i < state.range(0); ++i) list.addTail(new Element(i));
    benchmark::DoNotOptimize(list.count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendAndFree)->Range(1 << 10, 1 << 20);

// Only the filling is left out of the timing; the list's destructor still runs with the clock on.
// With 256 elements the walk takes out the 128 even values.
void BM_RemoveWhileWalking(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TList<Element> list;
    for (int i = 0; i < state.range(0); ++i) list.addTail(new Element(i));
    state.ResumeTiming();
    for (Element* e = list.getFirst(); e; e = list.getNext()) {
      if (e->value % 2 == 0) {
        // Unlinked before it is freed, so the list never holds a pointer to a dead element;
        // getNext() then has to carry on from the list's own position, not from e.
        list.remove(e);
        delete e;
      }
    }
    benchmark::DoNotOptimize(list.count());
  }
}
// Removal looks its element up from the head, so a walk that removes is quadratic.
BENCHMARK(BM_RemoveWhileWalking)->Range(1 << 8, 1 << 14);

void BM_SortReversed(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TList<Element> list;
    // Adding at the head leaves the values descending, 63 down to 0 for 64 elements, so all 2016
    // pairs start out of ascending order.
    for (int i = 0; i < state.range(0); ++i) list.addHead(new Element(i));
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.sort([](Element* a, Element* b) { return a->value > b->value; }));
  }
}
BENCHMARK(BM_SortReversed)->Range(1 << 6, 1 << 12);

void BM_ValueList(benchmark::State& state) {
  for (auto _ : state) {
    TListValue<long long> values;
    for (long long i = 0; i < state.range(0); ++i) values.add(i);
    long long sum = 0;
    // The loop tests the pointer, not the value, so the leading 0 does not end the walk.
    for (long long* v = values.getFirst(); v; v = values.getNext()) sum += *v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ValueList)->Range(1 << 10, 1 << 18);

void BM_FormatTimecode(benchmark::State& state) {
  CStr text;
  long long frame = 0;
  for (auto _ : state) {
    formatTimecode(frame, true, 30, text);
    // The step shares no factor with the modulus, so every frame from 0 to 2589407 comes up once
    // before any repeats.
    frame = (frame + 7919) % 2589408;
    benchmark::DoNotOptimize(text.getLength());
  }
}
BENCHMARK(BM_FormatTimecode);

}  // namespace
