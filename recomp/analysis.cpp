/*
 * Analyzes one function for the recompiler. It decodes the words, splits them into basic blocks
 * and follows known constant values of the general registers along the control flow. Those values
 * serve two ends: jump tables behind bctr (an lwzx from a table, then mtctr, then bctr), whose
 * targets become labels and successors; and a class for each load or store, RAM or checked.
 * Configured tables are read first, then block building and table searching alternate. Unresolved
 * bctrs, invalid words and dropped table entries end up as warnings in the FunctionAnalysis.
 */
#include "recomp/analysis.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "gekko/fields.h"
#include "recomp/branch.h"

namespace recomp {
namespace {

using gekko::Op;
using gekko::field;
namespace fields = gekko::fields;

// Each round can only add tables, so at most eight searches and nine block builds run.
constexpr int kRounds = 8;                 // table searches per function
// How many words a table of unknown object size may hold; such a table also ends at its first
// entry that is outside the function or unaligned.
constexpr uint32_t kUnsizedTableLimit = 1024;
constexpr uint32_t kCallClobbered = 0x00001FF9u;  // r0 and r3 to r12
constexpr uint32_t kCtr = 9;               // SPR number of the count register

// Known general-register values: bit n of known is set when value[n] holds rn.
struct RegState {
  uint32_t value[32] = {};
  uint32_t known = 0;
};

// A basic block, by instruction index within the function.
struct Block {
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
  uint32_t successors_begin = 0;  // range in Analyzer::successors_
  uint32_t successors_end = 0;
  // The register values that agree on every path into the block; reached tells whether propagate
  // has set them yet.
  RegState entry;
  bool reached = false;
};

// snprintf cuts off text past 127 characters; the pattern must take unsigned 32-bit arguments.
std::string format(const char* pattern, uint32_t a, uint32_t b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// A field as a 32-bit register value (signed fields sign-extended).
template <class Field>
uint32_t value_of(uint32_t word) {
  return static_cast<uint32_t>(field<Field>(word));
}

uint32_t rotate_left(uint32_t value, uint32_t shift) {
  shift &= 31;
  // A shift of 0 returns the value as it is, which avoids the undefined 32-bit shift value >> 32.
  return shift ? (value << shift) | (value >> (32 - shift)) : value;
}

// Bits mb to me counted from the most significant bit, wrapping round when me < mb.
uint32_t rotate_mask(uint32_t mb, uint32_t me) {
  // Example: mb 4, me 7 gives 0x0FFFFFFF & 0xFF000000 = 0x0F000000; the wrapping mb 28, me 3 gives
  // 0x0000000F | 0xF0000000 = 0xF000000F.
  const uint32_t from_mb = 0xFFFFFFFFu >> mb;
  const uint32_t to_me = 0xFFFFFFFFu << (31 - me);
  return mb <= me ? (from_mb & to_me) : (from_mb | to_me);
}

using branch::links;
using branch::unconditional;

// sc and rfi end a block just as branches do, so the instruction after any of these starts a new
// block.
bool ends_block(Op op) {
  switch (op) {
    case Op::b: case Op::bc: case Op::bclr: case Op::bcctr: case Op::sc: case Op::rfi:
      return true;
    default:
      return false;
  }
}

// One instruction's effect on the known register values.
void transfer(RegState& s, uint32_t word, Op op) {
  auto known = [&](uint32_t r) { return (s.known >> r) & 1u; };
  auto set = [&](uint32_t r, uint32_t v) {
    s.value[r] = v;
    s.known |= 1u << r;
  };
  auto forget = [&](uint32_t r) { s.known &= ~(1u << r); };

  switch (op) {
    case Op::addi:
    case Op::addis: {
      const uint32_t d = value_of<fields::rD>(word), a = value_of<fields::rA>(word);
      // simm is sign-extended before the shift: addis with 0x8000 gives 0x80000000, and addi with
      // -4 adds 0xFFFFFFFC, which wraps as the hardware's add does.
      const uint32_t imm = op == Op::addis ? value_of<fields::simm>(word) << 16 : value_of<fields::simm>(word);
      // With rA = 0 as the constant 0, lis r3,0x8001 then addi r3,r3,-4 leaves r3 known as
      // 0x8000FFFC.
      if (a == 0) set(d, imm);
      else if (known(a)) set(d, s.value[a] + imm);
      else forget(d);
      return;
    }
    case Op::rlwinm: {
      const uint32_t rs = value_of<fields::rS>(word), a = value_of<fields::rA>(word);
      // Rotate, then mask: rS = 0x12345678 with sh 8, mb 24, me 31 rotates to 0x34567812 and masks
      // with 0xFF, giving 0x12.
      if (known(rs))
        set(a, rotate_left(s.value[rs], value_of<fields::sh>(word)) &
                   rotate_mask(value_of<fields::mb>(word), value_of<fields::me>(word)));
      else forget(a);
      return;
    }
    case Op::ori: case Op::oris: case Op::xori: case Op::xoris: {
      const uint32_t rs = value_of<fields::rS>(word), a = value_of<fields::rA>(word);
      const uint32_t uimm = value_of<fields::uimm>(word);
      const uint32_t imm = (op == Op::oris || op == Op::xoris) ? uimm << 16 : uimm;
      if (!known(rs)) forget(a);
      else if (op == Op::ori || op == Op::oris) set(a, s.value[rs] | imm);
      else set(a, s.value[rs] ^ imm);
      return;
    }
    case Op::or_: {
      const uint32_t rs = value_of<fields::rS>(word), a = value_of<fields::rA>(word), b = value_of<fields::rB>(word);
      // or rA,rS,rS is mr, so a known value is copied into rA.
      if (known(rs) && known(b)) set(a, s.value[rs] | s.value[b]);
      else forget(a);
      return;
    }
    case Op::b: case Op::bc: case Op::bclr: case Op::bcctr:
      // A call may change the volatile registers; r1, r2 and r13 to r31 survive it.
      if (links(word)) s.known &= ~kCallClobbered;
      return;
    default:
      // Every other instruction forgets each register that gpr_writes reports it writes; ops not
      // modeled above never yield a value.
      s.known &= ~gekko::gpr_writes(word, op);
      return;
  }
}

// The stack pointer and the two small-data anchors of the PowerPC EABI, taken to point into RAM
// even when their value is unknown.
bool is_pointer_register(uint32_t r) { return r == 1 || r == 2 || r == 13; }

// The memory class a load or store reaches, from the registers known before it.
AccessKind access_kind(const RegState& s, uint32_t word, Op op) {
  const gekko::OpInfo& row = gekko::op_info(op);
  const uint32_t ra = value_of<fields::rA>(word), rb = value_of<fields::rB>(word);
  // rA = 0 without update is the constant 0, not the register.
  const bool ra_is_zero = ra == 0 && !(row.flags & gekko::Update);
  const bool base_known = ra_is_zero || ((s.known >> ra) & 1u);
  const uint32_t base = ra_is_zero ? 0 : s.value[ra];

  uint32_t displacement;
  bool indexed = false;
  // D-form and paired-single forms use base plus displacement, and lswi/stswi use rA alone; every
  // other memory form is taken as rA + rB.
  switch (row.sig) {
    case gekko::Sig::D_LOAD: case gekko::Sig::D_STORE:
    case gekko::Sig::D_FLOAD: case gekko::Sig::D_FSTORE:
      displacement = value_of<fields::d>(word);
      break;
    case gekko::Sig::PSQ_D:
      displacement = value_of<fields::psq_d>(word);
      break;
    case gekko::Sig::X_LSWI: case gekko::Sig::X_STSWI:
      displacement = 0;
      break;
    default:
      displacement = 0;
      indexed = true;
      break;
  }
  if (!indexed) {
    if (base_known) return classify_address(base + displacement);
    // An unknown base still means RAM when it is a pointer register; anything else is left to a
    // check at run time.
    return is_pointer_register(ra) ? AccessKind::Ram : AccessKind::Checked;
  }

  const bool index_known = (s.known >> rb) & 1u;
  if (base_known && index_known) return classify_address(base + s.value[rb]);
  // With a side unknown, RAM is assumed when either register is a pointer register, or when the
  // known side by itself classifies as RAM; a constant-zero rA never counts.
  if (!ra_is_zero && is_pointer_register(ra)) return AccessKind::Ram;
  if (is_pointer_register(rb)) return AccessKind::Ram;
  if (!ra_is_zero && base_known && classify_address(base) == AccessKind::Ram) return AccessKind::Ram;
  if (index_known && classify_address(s.value[rb]) == AccessKind::Ram) return AccessKind::Ram;
  return AccessKind::Checked;
}

class Analyzer {
 public:
  Analyzer(const Program& program, const Function& function, FunctionAnalysis& out)
      : program_(program), function_(function), out_(out) {}

  void run() {
    out_.function = &function_;
    // The size is in whole words, and an end at or before the start gives 0: the analysis then
    // holds the function pointer and empty words.
    const uint32_t count = function_.end > function_.address ? (function_.end - function_.address) / 4 : 0;
    read_words(count);
    if (count == 0) return;
    count_ = count;

    const Config& config = *program_.config;
    // r13 and r2 start out holding the configured small-data bases, so accesses through them can
    // be classified by address in every block.
    if (config.sda_base) initial_.value[13] = *config.sda_base, initial_.known |= 1u << 13;
    if (config.sda2_base) initial_.value[2] = *config.sda2_base, initial_.known |= 1u << 2;

    find_direct_labels();
    read_configured_tables();

    // Each table found adds labels and successors, so the blocks are rebuilt and the values
    // followed again. A table found in the last search still needs its targets as labels
    // (the emitter jumps to every in-function target), hence one more pass without search.
    for (int round = 1;; ++round) {
      build_blocks();
      if (round > kRounds || !search_tables()) break;
    }

    // Classification and warnings run once, on the final blocks, whose entry states reflect every
    // table found.
    classify_accesses();
    collect_warnings();
  }

 private:
  bool in_function(uint32_t address) const {
    return address >= function_.address && address < function_.end;
  }
  uint32_t address_of(uint32_t index) const { return function_.address + index * 4; }
  // Callers pass only in-function, aligned addresses: branch targets are aligned by their
  // encoding, and store_table drops unaligned table entries.
  uint32_t index_of(uint32_t address) const { return (address - function_.address) / 4; }

  void read_words(uint32_t count) {
    out_.words.resize(count);
    program_.read_instructions(function_.address, out_.words);
    out_.ops.resize(count);
    // One op per word, so ops[i] always describes words[i].
    for (uint32_t i = 0; i < count; ++i) out_.ops[i] = gekko::decode(out_.words[i]);
  }

  // The in-function targets of b and bc without link; the same in every round.
  void find_direct_labels() {
    for (uint32_t i = 0; i < count_; ++i) {
      const Op op = out_.ops[i];
      const uint32_t word = out_.words[i];
      // Linking branches are calls that return to the next instruction, so their targets are not
      // labels here.
      if ((op != Op::b && op != Op::bc) || links(word)) continue;
      const uint32_t target = branch::target(word, op, address_of(i));
      if (in_function(target)) direct_labels_.push_back(target);
    }
  }

  // Stores a table, leaving out the entries that are no instruction address: in the
  // function they would name a label that cannot exist, and anywhere the switch on the
  // count register (low bits cleared) could never select them.
  void store_table(uint32_t bctr, uint32_t table, std::vector<uint32_t> entries) {
    // The bad entries, each distinct one once per bctr, for collect_warnings; cleared first so
    // that a table stored again replaces earlier drops.
    std::vector<uint32_t>& dropped = dropped_[bctr];
    dropped.clear();
    std::erase_if(entries, [&](uint32_t entry) {
      if (entry % 4 == 0) return false;
      if (std::find(dropped.begin(), dropped.end(), entry) == dropped.end()) dropped.push_back(entry);
      return true;
    });
    // An empty list is erased, so the presence of a key alone means there are warnings to give.
    if (dropped.empty()) dropped_.erase(bctr);
    // Stored even when every entry was dropped: the bctr then has a table with no targets and gets
    // no unresolved warning.
    out_.jump_tables[bctr] = JumpTable{table, std::move(entries)};
  }

  void read_configured_tables() {
    const Dol& dol = *program_.dol;
    for (const JumpTableOverride& entry : program_.config->jump_tables) {
      if (!in_function(entry.bctr)) continue;
      std::vector<uint32_t> entries;
      for (uint32_t i = 0; i < entry.count; ++i) {
        uint32_t word;
        // An entry that cannot be read is skipped rather than ending the table, so it may hold
        // fewer than entry.count targets.
        if (dol.read_u32(entry.table + i * 4, &word)) entries.push_back(word);
      }
      store_table(entry.bctr, entry.table, std::move(entries));
    }
  }

  // Labels, blocks, successors and the known register values at each block's entry.
  void build_blocks() {
    // Labels are rebuilt from nothing each round: direct targets plus the in-function targets of
    // every table known so far.
    out_.labels.clear();
    out_.labels.insert(direct_labels_.begin(), direct_labels_.end());
    for (const auto& [bctr, table] : out_.jump_tables) {
      for (uint32_t target : table.targets) {
        if (in_function(target)) out_.labels.insert(target);
      }
    }

    leader_.assign(count_, 0);
    // The first instruction always starts block 0, which block_of_ relies on; so do labels and
    // whatever follows a block-ending op.
    leader_[0] = 1;
    for (uint32_t label : out_.labels) leader_[index_of(label)] = 1;
    for (uint32_t i = 0; i + 1 < count_; ++i) {
      if (ends_block(out_.ops[i])) leader_[i + 1] = 1;
    }

    blocks_.clear();
    block_of_.resize(count_);
    for (uint32_t i = 0; i < count_; ++i) {
      if (leader_[i]) {
        // Each leader closes the block before it.
        if (!blocks_.empty()) blocks_.back().end = i;
        blocks_.emplace_back();
        blocks_.back().start = i;
      }
      block_of_[i] = static_cast<uint32_t>(blocks_.size() - 1);
    }
    blocks_.back().end = count_;

    successors_.clear();
    for (Block& block : blocks_) {
      block.successors_begin = static_cast<uint32_t>(successors_.size());
      add_successors(block);
      block.successors_end = static_cast<uint32_t>(successors_.size());
    }

    // Blocks never reached from the entry, such as targets of an unresolved bctr, are given
    // initial_ as if entered with only the configured bases known.
    propagate();
    for (Block& block : blocks_) {
      if (!block.reached) block.entry = initial_;
    }
  }

  void add_successors(const Block& block) {
    const uint32_t last = block.end - 1;
    const uint32_t word = out_.words[last];
    const Op op = out_.ops[last];
    auto add = [&](uint32_t address) {
      // Targets outside the function, such as tail calls, add no successor.
      if (in_function(address)) successors_.push_back(block_of_[index_of(address)]);
    };
    auto fall_through = [&] {
      if (block.end < count_) successors_.push_back(block_of_[block.end]);
    };
    const bool is_branch = op == Op::b || op == Op::bc || op == Op::bclr || op == Op::bcctr;
    // A linking branch returns to the next instruction, so the fall-through is its only successor,
    // whatever its target.
    if (is_branch && links(word)) return fall_through();
    switch (op) {
      case Op::b:
        add(branch::target(word, op, address_of(last)));
        return;
      case Op::bc:
        add(branch::target(word, op, address_of(last)));
        if (!unconditional(word)) fall_through();
        return;
      case Op::bclr:
        // bclr returns out of the function and adds no in-function successor; only a conditional
        // one can fall through.
        if (!unconditional(word)) fall_through();
        return;
      case Op::bcctr: {
        auto table = out_.jump_tables.find(address_of(last));
        // A bctr without a table only falls through, and only when it is conditional; its real
        // targets are left to run time.
        if (table != out_.jump_tables.end()) {
          for (uint32_t target : table->second.targets) add(target);
        }
        if (!unconditional(word)) fall_through();
        return;
      }
      case Op::rfi:
        return;
      default:
        fall_through();
        return;
    }
  }

  // A forward dataflow over constants: a block's entry keeps only the registers that hold the same
  // value on every path seen so far.
  void propagate() {
    std::deque<uint32_t> work;
    blocks_[0].entry = initial_;
    blocks_[0].reached = true;
    work.push_back(0);
    while (!work.empty()) {
      const uint32_t current = work.front();
      work.pop_front();
      RegState state = blocks_[current].entry;
      const Block& block = blocks_[current];
      for (uint32_t i = block.start; i < block.end; ++i) transfer(state, out_.words[i], out_.ops[i]);
      for (uint32_t s = block.successors_begin; s < block.successors_end; ++s) {
        const uint32_t next = successors_[s];
        Block& successor = blocks_[next];
        if (!successor.reached) {
          successor.entry = state;
          successor.reached = true;
          work.push_back(next);
          continue;
        }
        // A later path intersects: r3 = 5 on one edge and 6 on another drops r3 at the successor.
        uint32_t keep = successor.entry.known & state.known;
        for (uint32_t bits = keep; bits; bits &= bits - 1) {
          const int r = __builtin_ctz(bits);
          if (successor.entry.value[r] != state.value[r]) keep &= ~(1u << r);
        }
        // A block is queued again only when it lost bits, and known bits only shrink, so each
        // block is requeued at most 32 times and the loop ends.
        if (keep != successor.entry.known) {
          successor.entry.known = keep;
          work.push_back(next);
        }
      }
    }
  }

  // Looks for lwzx rX,<table>,<index>; mtctr rX; bctr at the end of each block whose bcctr
  // has no table yet. True when a table was found.
  bool search_tables() {
    bool found = false;
    const Dol& dol = *program_.dol;
    for (const Block& block : blocks_) {
      const uint32_t last = block.end - 1;
      const uint32_t bctr = address_of(last);
      // Calls (bctrl) and bctrs that already have a table, configured or found in an earlier
      // round, are passed over.
      if (out_.ops[last] != Op::bcctr || links(out_.words[last]) || out_.jump_tables.contains(bctr)) continue;

      uint32_t mtctr = last;
      bool have_mtctr = false;
      // The nearest mtspr to SPR 9 (mtctr) before the bctr within the same block.
      while (mtctr > block.start) {
        --mtctr;
        if (out_.ops[mtctr] == Op::mtspr && value_of<fields::spr>(out_.words[mtctr]) == kCtr) {
          have_mtctr = true;
          break;
        }
      }
      if (!have_mtctr) continue;

      const uint32_t rs = value_of<fields::rS>(out_.words[mtctr]);
      uint32_t load = mtctr;
      bool have_writer = false;
      // Then the nearest writer of mtctr's source register before it, which must be an lwzx into
      // that register or the pattern is dropped.
      while (load > block.start) {
        --load;
        if (gekko::gpr_writes(out_.words[load], out_.ops[load]) & (1u << rs)) {
          have_writer = true;
          break;
        }
      }
      if (!have_writer) continue;
      const uint32_t lwzx = out_.words[load];
      if (out_.ops[load] != Op::lwzx || value_of<fields::rD>(lwzx) != rs) continue;

      // The block is replayed from its entry up to the lwzx, so the registers hold their values
      // just before the load.
      RegState state = block.entry;
      for (uint32_t i = block.start; i < load; ++i) transfer(state, out_.words[i], out_.ops[i]);
      const uint32_t ra = value_of<fields::rA>(lwzx), rb = value_of<fields::rB>(lwzx);
      uint32_t table;
      // The table base is rA when known (rA = 0 is the constant 0 here and is passed over),
      // otherwise rB; the other register is the index.
      if (ra != 0 && ((state.known >> ra) & 1u)) table = state.value[ra];
      else if ((state.known >> rb) & 1u) table = state.value[rb];
      else continue;

      uint32_t limit = kUnsizedTableLimit;
      const std::optional<uint32_t> size = program_.object_size(table);
      // With a known object size every readable word counts, 12 bytes giving 3 entries; an object
      // under 4 bytes holds none.
      if (size) {
        if (*size < 4) continue;
        limit = *size / 4;
      }
      std::vector<uint32_t> entries;
      for (uint32_t i = 0; i < limit; ++i) {
        uint32_t entry;
        if (!dol.read_u32(table + i * 4, &entry)) break;
        // With no size, reading stops at the first word outside the function or unaligned, or at
        // kUnsizedTableLimit.
        if (!size && (!in_function(entry) || entry % 4 != 0)) break;
        entries.push_back(entry);
      }
      if (entries.empty()) continue;
      store_table(bctr, table, std::move(entries));
      found = true;
    }
    return found;
  }

  void classify_accesses() {
    for (const Block& block : blocks_) {
      // Each block is replayed from its entry, so every access is judged by the values known just
      // before it.
      RegState state = block.entry;
      for (uint32_t i = block.start; i < block.end; ++i) {
        const Op op = out_.ops[i];
        if (gekko::op_info(op).category == gekko::OpCategory::Memory) {
          // Blocks come in address order, so the hint at the end matches the ascending keys.
          out_.access.emplace_hint(out_.access.end(), address_of(i), access_kind(state, out_.words[i], op));
        }
        transfer(state, out_.words[i], op);
      }
    }
  }

  void collect_warnings() {
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t address = address_of(i);
      const uint32_t word = out_.words[i];
      const Op op = out_.ops[i];
      auto table = out_.jump_tables.find(address);
      if (op == Op::bcctr && !links(word) && table == out_.jump_tables.end()) {
        out_.warnings.push_back(format("unresolved bctr at %08X (dispatched at runtime)", address));
      }
      if (op == Op::invalid) out_.warnings.push_back(format("invalid instruction %08X at %08X", word, address));
      auto dropped = dropped_.find(address);
      if (dropped != dropped_.end()) {
        for (uint32_t entry : dropped->second) {
          // table is valid here: dropped_ holds only bctrs whose table store_table has just stored
          // under the same key.
          out_.warnings.push_back(format("jump table at %08X: entry %08X is not an instruction address; dispatched at runtime",
                                         table->second.table, entry));
        }
      }
    }
  }

  const Program& program_;
  const Function& function_;
  FunctionAnalysis& out_;
  uint32_t count_ = 0;
  // The state at the function's entry: only the configured small-data bases are known.
  RegState initial_;
  std::vector<uint32_t> direct_labels_;
  std::map<uint32_t, std::vector<uint32_t>> dropped_;  // bcctr address -> entries left out
  // 1 where an instruction starts a block; filled afresh by each build.
  std::vector<uint8_t> leader_;
  std::vector<uint32_t> block_of_;  // instruction index -> block index
  std::vector<Block> blocks_;
  // Successor block indices of every block, each block owning its slice from successors_begin to
  // successors_end.
  std::vector<uint32_t> successors_;
};

}  // namespace

FunctionAnalysis Program::analyze(const Function& function) const {
  FunctionAnalysis analysis;
  // The analysis keeps a pointer to function, so the function must outlive it.
  Analyzer(*this, function, analysis).run();
  return analysis;
}

}  // namespace recomp
