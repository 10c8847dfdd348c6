// Decodes every one of the 2^32 instruction words and checks each against the reference
// decoder built from the rows; also reads every field of the decoded row, asks for the
// written registers, and disassembles every 61st word. Built with the address and
// undefined-behaviour sanitizers; run by hand (it takes a while):
//   build/tests/gekko/gekko_sweep [threads]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "gekko/disasm.h"
#include "gekko/ops.h"
#include "reference_decode.h"

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 4;
  const gekko_test::ReferenceDecoder reference;
  std::atomic<uint64_t> mismatches{0}, ambiguous{0}, valid{0};
  std::atomic<uint64_t> checksum{0};
  std::mutex print_lock;
  const auto start = std::chrono::steady_clock::now();

  auto work = [&](unsigned index) {
    uint64_t local_valid = 0, local_sum = 0;
    // Thread t takes the primaries t, t + threads, ...: 2^26 words each.
    for (uint32_t primary = index; primary < 64; primary += threads) {
      const uint32_t first = primary << 26;
      for (uint32_t low = 0; low < (1u << 26); ++low) {
        const uint32_t word = first | low;
        const gekko::Op op = gekko::decode(word);
        int matches = 0;
        const gekko::Op expected = reference.decode(word, &matches);
        if (matches > 1) ++ambiguous;
        if (op != expected) {
          if (mismatches++ < 20) {
            std::lock_guard<std::mutex> lock(print_lock);
            std::printf("mismatch %08X: decode %u, reference %u\n", word,
                        static_cast<unsigned>(op), static_cast<unsigned>(expected));
          }
        }
        if (op == gekko::Op::invalid) continue;
        ++local_valid;
        for (const gekko::FieldDesc& f : gekko::sig_fields(gekko::op_info(op).sig))
          local_sum += static_cast<uint64_t>(gekko::field_get(f, word));
        local_sum += gekko::gpr_writes(word, op);
        if (word % 61 == 0) local_sum += gekko::disasm(word, word).size();
      }
    }
    valid += local_valid;
    checksum += local_sum;
  };

  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (auto& t : pool) t.join();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("words: 4294967296, valid: %llu, invalid: %llu, mismatches: %llu, ambiguous: %llu, "
              "checksum %llx, %.1f s on %u threads\n",
              static_cast<unsigned long long>(valid.load()),
              static_cast<unsigned long long>(4294967296ull - valid.load()),
              static_cast<unsigned long long>(mismatches.load()),
              static_cast<unsigned long long>(ambiguous.load()),
              static_cast<unsigned long long>(checksum.load()), seconds, threads);
  return mismatches == 0 && ambiguous == 0 ? 0 : 1;
}
