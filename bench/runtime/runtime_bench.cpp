// Guest loops written the way the recompiler emits them, against the same loops in
// plain C++ over host memory. The ratio of the pairs is what matters: recompiled code
// is meant to stay within a small factor of native code.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "guest_memory.h"
#include "ppc/recomp.h"
#include "ppc/module.h"

namespace guest {

// r3 = checksum of r6 words from r4 + 4 on: sum, rotate and xor per word.
PPC_FUNC_IMPL(checksum_80003100) {
  PPC_TRACE_ENTER(0x80003100u);
  ::ppc::op::mtspr(ctx, base, 9, 6);
  ::ppc::op::addi(ctx, 3, 0, 0);
loc_80003108:
  ::ppc::op::lwzu<::ppc::Mem::Ram>(ctx, base, 5, 4, 4);
  ::ppc::op::add(ctx, 3, 3, 5, 0, 0);
  ::ppc::op::rlwinm(ctx, 7, 3, 3, 0, 31, 0);
  ::ppc::op::xor_(ctx, 3, 3, 7, 0);
  if (::ppc::bc_cond(ctx, 16, 0)) { goto loc_80003108; }
  return;
}

// f1 = dot product of r6 singles at r4 + 4 and r5 + 4 on.
PPC_FUNC_IMPL(dot_80003200) {
  PPC_TRACE_ENTER(0x80003200u);
  ::ppc::op::mtspr(ctx, base, 9, 6);
  ::ppc::op::fsubs(ctx, 1, 1, 1, 0);
loc_80003208:
  ::ppc::op::lfsu<::ppc::Mem::Ram>(ctx, base, 2, 4, 4);
  ::ppc::op::lfsu<::ppc::Mem::Ram>(ctx, base, 3, 5, 4);
  ::ppc::op::fmadds(ctx, 1, 2, 3, 1, 0);
  if (::ppc::bc_cond(ctx, 16, 0)) { goto loc_80003208; }
  return;
}

extern const ::ppc::RecompiledModule g_module = {nullptr, 0, nullptr, 0, 0, 0, 0};

}  // namespace guest

namespace {

constexpr ppc::u32 kWords = 16384;
constexpr ppc::u32 kA = 0x80100000u;
constexpr ppc::u32 kB = 0x80200000u;

struct Fixture {
  ppc::GuestMemory memory;
  std::vector<ppc::u32> words;
  std::vector<float> xs, ys;
  Fixture() : words(kWords), xs(kWords), ys(kWords) {
    std::string error;
    if (!ppc::map_guest_memory(memory, &error)) std::abort();
    for (ppc::u32 i = 0; i < kWords; ++i) {
      words[i] = i * 2654435761u;
      xs[i] = static_cast<float>(i % 97) * 0.25f;
      ys[i] = static_cast<float>(i % 13) - 6.0f;
      ppc::Mem::Ram::write<ppc::u32>(memory.base, kA + 4 + 4 * i, words[i]);
      ppc::detail::store_be<ppc::u32>(memory.base + kB + 4 + 4 * i, ppc::bits_of(xs[i]));
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ChecksumRecompiled(benchmark::State& state) {
  Fixture& f = fixture();
  ppc::Context ctx;
  for (auto _ : state) {
    ctx.gpr[4] = kA;
    ctx.gpr[6] = kWords;
    guest::checksum_80003100(ctx, f.memory.base);
    benchmark::DoNotOptimize(ctx.gpr[3]);
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_ChecksumRecompiled);

[[gnu::noinline]] ppc::u32 checksum_native(const ppc::u32* p, ppc::u32 n) {
  ppc::u32 sum = 0;
  for (ppc::u32 i = 0; i < n; ++i) {
    sum += p[i];
    sum ^= (sum << 3) | (sum >> 29);
  }
  return sum;
}

void BM_ChecksumNative(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(checksum_native(f.words.data(), kWords));
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_ChecksumNative);

void BM_DotRecompiled(benchmark::State& state) {
  Fixture& f = fixture();
  ppc::Context ctx;
  for (auto _ : state) {
    ctx.gpr[4] = kB;
    ctx.gpr[5] = kB;
    ctx.gpr[6] = kWords;
    guest::dot_80003200(ctx, f.memory.base);
    benchmark::DoNotOptimize(ctx.fpr[1].ps0);
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_DotRecompiled);

[[gnu::noinline]] float dot_native(const float* x, const float* y, ppc::u32 n) {
  float sum = 0;
  for (ppc::u32 i = 0; i < n; ++i) sum = __builtin_fmaf(x[i], y[i], sum);
  return sum;
}

void BM_DotNative(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(dot_native(f.xs.data(), f.xs.data(), kWords));
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_DotNative);

}  // namespace
