// A game's symbol file holds tens of thousands of lines, and the analysis reads every
// instruction word through the DOL's section lookup.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "recomp/dol.h"
#include "recomp/symbols.h"

namespace {

// count symbol lines for functions 0x40 bytes apart from 0x80003100; for example, i = 2 gives
// fn_80003180. Each formatted line fits the 160-byte buffer.
std::string symbol_text(int count) {
  std::string text = "// generated\n";
  char line[160];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "fn_%08X = .text:0x%08X; // type:function size:0x%X scope:global align:4\n",
                  0x80003100 + 0x40 * i, 0x80003100 + 0x40 * i, 0x40);
    text += line;
  }
  return text;
}

void BM_ParseSymbols(benchmark::State& state) {
  std::string text = symbol_text(int(state.range(0)));
  for (auto _ : state) {
    recomp::SymbolFile file;
    bool ok = file.parse(text, nullptr);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  // Items are symbol lines, alongside bytes of text per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseSymbols)->Arg(50000);

void BM_SerializeSymbols(benchmark::State& state) {
  recomp::SymbolFile file;
  // Parsed once, outside the loop, so only serialize is timed.
  file.parse(symbol_text(int(state.range(0))), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(file.serialize());
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SerializeSymbols)->Arg(50000);

// Every word of all 18 sections, read in address order.
void BM_ReadWords(benchmark::State& state) {
  recomp::DolBuilder builder;
  // Seven text sections and eleven data sections of 0x40000 bytes each, 1 MiB apart: 18 sections
  // of 65,536 words, so 1,179,648 words per pass.
  for (uint32_t i = 0; i < 7; ++i) builder.add_text(0x80003100 + i * 0x100000, std::vector<uint8_t>(0x40000, 0x60));
  for (uint32_t i = 0; i < 11; ++i) builder.add_data(0x80800000 + i * 0x100000, std::vector<uint8_t>(0x40000, 0x42));
  recomp::Dol dol;
  dol.parse(builder.build(), nullptr);
  int64_t words = 0;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const recomp::DolSection& s : dol.sections) {
      // Steps one word at a time up to the section's end, in ascending address order.
      for (uint32_t at = s.address; at < s.address + s.size; at += 4) {
        uint32_t word = 0;
        dol.read_u32(at, &word);
        sum += word;
      }
      // Accumulates over every iteration, so it already holds the total that SetItemsProcessed
      // expects.
      words += s.size / 4;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(words);
}
BENCHMARK(BM_ReadWords);

}  // namespace

BENCHMARK_MAIN();
