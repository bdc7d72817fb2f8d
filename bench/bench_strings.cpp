// Strings and text conversion under load: byte-by-byte growth (the exact
// capacity rule reallocates every 16 bytes), replace over long texts,
// %K formatting, the iconv and escape conversions and pattern search.
#include <benchmark/benchmark.h>

#include <string>

#include "share/PatternMatch.h"
#include "share/str/CStr.h"

namespace {

// A fresh string each iteration makes growth start from empty, so the time covers each
// reallocation up to the final length of 256 to 65536 characters.
void BM_AppendChar(benchmark::State& state) {
  for (auto _ : state) {
    CStr s;
    for (int i = 0; i < state.range(0); ++i) s.appendChar('x');
    benchmark::DoNotOptimize(s.getLength());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendChar)->Range(1 << 8, 1 << 16);

// The literal "\\\\" is two backslashes, so each match lengthens the text by one byte: 64 repeats
// of "clip/" go from 320 to 384 bytes.
void BM_Replace(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += "clip/";
  for (auto _ : state) {
    CStr s(text.c_str());
    s.replace("/", "\\\\");
    benchmark::DoNotOptimize(s.getLength());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_Replace)->Range(1 << 6, 1 << 14);

void BM_FormatByteCount(benchmark::State& state) {
  unsigned long long n = 1;
  for (auto _ : state) {
    CStr s;
    s.format("%K", n);
    // Varies the magnitude (1, 4, 13, 40, ...); unsigned overflow wraps, so any iteration count is
    // well defined.
    n = n * 3 + 1;
    benchmark::DoNotOptimize(s.getLength());
  }
}
BENCHMARK(BM_FormatByteCount);

void BM_Convert(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::string text;
  // Each repeat is 20 bytes, 1280 in all, mixing an accented letter, markup characters and a
  // character MacRoman lacks.
  for (int i = 0; i < 64; ++i) text += "Caf\xC3\xA9 <Szene> \xE6\x97\xA5 & ";
  for (auto _ : state) {
    // convert() changes the string in place, so each iteration needs a new copy, which is timed
    // too.
    CStr s(text.c_str());
    s.convert(kind);
    benchmark::DoNotOptimize(s.getLength());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_Convert)
    ->Arg(ConvertUtf8ToMacRoman)
    ->Arg(ConvertMacUtf8ToUtf8)
    ->Arg(ConvertXmlEscape)
    ->Arg(ConvertUrlEscape);

void BM_PatternFind(benchmark::State& state) {
  // The run holds no underscore, so "_F.mov" sits at the very end, after 16 to 4096 other
  // characters.
  std::string name(static_cast<size_t>(state.range(0)), 'a');
  name += "_F.mov";
  for (auto _ : state) {
    int end = 0;
    benchmark::DoNotOptimize(patternFind(name.c_str(), "_[FHMP].[mM][oO][vV]", &end));
  }
}
BENCHMARK(BM_PatternFind)->Range(16, 4096);

}  // namespace
