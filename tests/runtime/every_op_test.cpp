// Every instruction op of the runtime, called in the generated code's form with both the
// RAM and the checked accessor: the set of ops is complete, each takes its operands in
// the instruction's field order, and the whole runtime compiles warning-free into code
// that runs.
#include <gtest/gtest.h>

#include "guest_memory.h"
#include "ppc/recomp.h"
#include "ppc/module.h"

namespace guest {

// One body for both accessors: the memory ops take the accessor as the generated code
// writes it, everything else is the same.
template <class Mem>
void every_op(::ppc::Context& ctx, ::ppc::u8* base) {
  // The trace entry comes first, as in a generated body. Its address matches the one passed to the
  // twi and tw at the end.
  PPC_TRACE_ENTER(0x80003100u);
  ::ppc::op::isync(ctx);
  ::ppc::op::sync(ctx);
  ::ppc::op::eieio(ctx);
  ::ppc::op::tlbsync(ctx);
  ::ppc::op::mulli(ctx, 3, 4, -16);
  ::ppc::op::subfic(ctx, 3, 4, -16);
  ::ppc::op::addic(ctx, 3, 4, -16);
  ::ppc::op::addic_rc(ctx, 3, 4, -16);
  ::ppc::op::addi(ctx, 3, 4, -16);
  ::ppc::op::addis(ctx, 3, 4, -16);
  ::ppc::op::ori(ctx, 3, 4, 0xFFFF);
  ::ppc::op::oris(ctx, 3, 4, 0xFFFF);
  ::ppc::op::xori(ctx, 3, 4, 0xFFFF);
  ::ppc::op::xoris(ctx, 3, 4, 0xFFFF);
  ::ppc::op::andi_rc(ctx, 3, 4, 0xFFFF);
  ::ppc::op::andis_rc(ctx, 3, 4, 0xFFFF);
  ::ppc::op::cmpi(ctx, 2, 4, -1);
  ::ppc::op::cmpli(ctx, 3, 4, 0x10);
  ::ppc::op::subfc(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::addc(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::subf(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::subfe(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::adde(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::mullw(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::add(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::divwu(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::divw(ctx, 3, 4, 6, 1, 1);
  ::ppc::op::neg(ctx, 3, 4, 1, 1);
  ::ppc::op::subfze(ctx, 3, 4, 1, 1);
  ::ppc::op::addze(ctx, 3, 4, 1, 1);
  ::ppc::op::subfme(ctx, 3, 4, 1, 1);
  ::ppc::op::addme(ctx, 3, 4, 1, 1);
  ::ppc::op::mulhwu(ctx, 3, 4, 6, 1);
  ::ppc::op::mulhw(ctx, 3, 4, 6, 1);
  ::ppc::op::slw(ctx, 3, 4, 6, 1);
  ::ppc::op::and_(ctx, 3, 4, 6, 1);
  ::ppc::op::andc(ctx, 3, 4, 6, 1);
  ::ppc::op::nor(ctx, 3, 4, 6, 1);
  ::ppc::op::eqv(ctx, 3, 4, 6, 1);
  ::ppc::op::xor_(ctx, 3, 4, 6, 1);
  ::ppc::op::orc(ctx, 3, 4, 6, 1);
  ::ppc::op::or_(ctx, 3, 4, 6, 1);
  ::ppc::op::nand(ctx, 3, 4, 6, 1);
  ::ppc::op::srw(ctx, 3, 4, 6, 1);
  ::ppc::op::sraw(ctx, 3, 4, 6, 1);
  ::ppc::op::cntlzw(ctx, 3, 4, 1);
  ::ppc::op::extsh(ctx, 3, 4, 1);
  ::ppc::op::extsb(ctx, 3, 4, 1);
  ::ppc::op::srawi(ctx, 3, 4, 5, 1);
  ::ppc::op::rlwimi(ctx, 3, 4, 8, 0, 23, 1);
  ::ppc::op::rlwinm(ctx, 3, 4, 8, 0, 23, 1);
  ::ppc::op::rlwnm(ctx, 3, 4, 6, 16, 31, 1);
  ::ppc::op::cmp(ctx, 7, 4, 6);
  ::ppc::op::cmpl(ctx, 7, 4, 6);
  ::ppc::op::crnor(ctx, 0, 29, 30);
  ::ppc::op::crandc(ctx, 0, 29, 30);
  ::ppc::op::crxor(ctx, 0, 29, 30);
  ::ppc::op::crnand(ctx, 0, 29, 30);
  ::ppc::op::crand(ctx, 0, 29, 30);
  ::ppc::op::creqv(ctx, 0, 29, 30);
  ::ppc::op::crorc(ctx, 0, 29, 30);
  ::ppc::op::cror(ctx, 0, 29, 30);
  ::ppc::op::mcrf(ctx, 1, 7);
  ::ppc::op::mcrxr(ctx, 6);
  ::ppc::op::mfcr(ctx, 3);
  ::ppc::op::mfmsr(ctx, 3);
  ::ppc::op::mtcrf(ctx, 0x81, 4);
  ::ppc::op::mfsr(ctx, 3, 2);
  ::ppc::op::mtsr(ctx, 2, 4);
  ::ppc::op::mfsrin(ctx, 3, 4);
  ::ppc::op::mtsrin(ctx, 4, 6);
  ::ppc::op::tlbie(ctx, 6);
  ::ppc::op::fmsubs(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fmadds(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fnmsubs(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fnmadds(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fsel(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fmsub(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fmadd(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fnmsub(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fnmadd(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_sum0(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_sum1(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_madds0(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_madds1(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_sel(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_msub(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_madd(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_nmsub(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::ps_nmadd(ctx, 1, 2, 3, 4, 1);
  ::ppc::op::fdivs(ctx, 1, 2, 4, 1);
  ::ppc::op::fsubs(ctx, 1, 2, 4, 1);
  ::ppc::op::fadds(ctx, 1, 2, 4, 1);
  ::ppc::op::fdiv(ctx, 1, 2, 4, 1);
  ::ppc::op::fsub(ctx, 1, 2, 4, 1);
  ::ppc::op::fadd(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_div(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_sub(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_add(ctx, 1, 2, 4, 1);
  ::ppc::op::fmuls(ctx, 1, 2, 3, 1);
  ::ppc::op::fmul(ctx, 1, 2, 3, 1);
  ::ppc::op::ps_muls0(ctx, 1, 2, 3, 1);
  ::ppc::op::ps_muls1(ctx, 1, 2, 3, 1);
  ::ppc::op::ps_mul(ctx, 1, 2, 3, 1);
  ::ppc::op::fres(ctx, 1, 4, 1);
  ::ppc::op::frsqrte(ctx, 1, 4, 1);
  ::ppc::op::ps_res(ctx, 1, 4, 1);
  ::ppc::op::ps_rsqrte(ctx, 1, 4, 1);
  ::ppc::op::frsp(ctx, 1, 4, 1);
  ::ppc::op::fctiw(ctx, 1, 4, 1);
  ::ppc::op::fctiwz(ctx, 1, 4, 1);
  ::ppc::op::fneg(ctx, 1, 4, 1);
  ::ppc::op::fmr(ctx, 1, 4, 1);
  ::ppc::op::fnabs(ctx, 1, 4, 1);
  ::ppc::op::fabs_(ctx, 1, 4, 1);
  ::ppc::op::ps_neg(ctx, 1, 4, 1);
  ::ppc::op::ps_mr(ctx, 1, 4, 1);
  ::ppc::op::ps_nabs(ctx, 1, 4, 1);
  ::ppc::op::ps_abs(ctx, 1, 4, 1);
  ::ppc::op::ps_merge00(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_merge01(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_merge10(ctx, 1, 2, 4, 1);
  ::ppc::op::ps_merge11(ctx, 1, 2, 4, 1);
  ::ppc::op::fcmpu(ctx, 5, 2, 4);
  ::ppc::op::fcmpo(ctx, 5, 2, 4);
  ::ppc::op::ps_cmpu0(ctx, 5, 2, 4);
  ::ppc::op::ps_cmpo0(ctx, 5, 2, 4);
  ::ppc::op::ps_cmpu1(ctx, 5, 2, 4);
  ::ppc::op::ps_cmpo1(ctx, 5, 2, 4);
  ::ppc::op::mcrfs(ctx, 4, 3);
  ::ppc::op::mffs(ctx, 1, 1);
  ::ppc::op::mtfsb1(ctx, 30, 1);
  ::ppc::op::mtfsb0(ctx, 30, 1);
  ::ppc::op::mtfsfi(ctx, 7, 0, 1);
  ::ppc::op::mtfsf(ctx, 0x1, 4, 1);
  ::ppc::op::lwz<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lbz<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lhz<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lha<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lmw<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lwzu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lbzu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lhzu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lhau<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::stw<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::stb<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::sth<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::stmw<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::stwu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::stbu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::sthu<Mem>(ctx, base, 29, 5, 16);
  ::ppc::op::lfs<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::lfd<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::lfsu<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::lfdu<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::stfs<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::stfd<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::stfsu<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::stfdu<Mem>(ctx, base, 1, 5, 16);
  ::ppc::op::psq_l<Mem>(ctx, base, 1, 5, 16, 0, 2);
  ::ppc::op::psq_lu<Mem>(ctx, base, 1, 5, 16, 0, 2);
  ::ppc::op::psq_st<Mem>(ctx, base, 1, 5, 16, 0, 2);
  ::ppc::op::psq_stu<Mem>(ctx, base, 1, 5, 16, 0, 2);
  ::ppc::op::psq_lx<Mem>(ctx, base, 1, 0, 5, 1, 3);
  ::ppc::op::psq_lux<Mem>(ctx, base, 1, 5, 0, 1, 3);
  ::ppc::op::psq_stx<Mem>(ctx, base, 1, 0, 5, 1, 3);
  ::ppc::op::psq_stux<Mem>(ctx, base, 1, 5, 0, 1, 3);
  ::ppc::op::lwarx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lwzx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lbzx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lhzx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::eciwx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lhax<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lswx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lwbrx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lhbrx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::lwzux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::lbzux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::lhzux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::lhaux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::stwcx_rc<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::stwx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::stbx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::sthx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::ecowx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::stswx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::stwbrx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::sthbrx<Mem>(ctx, base, 7, 0, 5);
  ::ppc::op::stwux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::stbux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::sthux<Mem>(ctx, base, 7, 5, 0);
  ::ppc::op::lfsx<Mem>(ctx, base, 1, 0, 5);
  ::ppc::op::lfdx<Mem>(ctx, base, 1, 0, 5);
  ::ppc::op::lfsux<Mem>(ctx, base, 1, 5, 0);
  ::ppc::op::lfdux<Mem>(ctx, base, 1, 5, 0);
  ::ppc::op::stfsx<Mem>(ctx, base, 1, 0, 5);
  ::ppc::op::stfdx<Mem>(ctx, base, 1, 0, 5);
  ::ppc::op::stfiwx<Mem>(ctx, base, 1, 0, 5);
  ::ppc::op::stfsux<Mem>(ctx, base, 1, 5, 0);
  ::ppc::op::stfdux<Mem>(ctx, base, 1, 5, 0);
  ::ppc::op::lswi<Mem>(ctx, base, 8, 5, 7);
  ::ppc::op::stswi<Mem>(ctx, base, 8, 5, 7);
  ::ppc::op::dcbz<Mem>(ctx, base, 0, 5);
  ::ppc::op::dcbz_l<Mem>(ctx, base, 0, 5);
  ::ppc::op::dcbst(ctx, base, 0, 5);
  ::ppc::op::dcbf(ctx, base, 0, 5);
  ::ppc::op::dcbtst(ctx, base, 0, 5);
  ::ppc::op::dcbt(ctx, base, 0, 5);
  ::ppc::op::icbi(ctx, base, 0, 5);
  ::ppc::op::dcbi(ctx, base, 0, 5);
  ::ppc::op::mfspr(ctx, base, 3, 268);
  ::ppc::op::mftb(ctx, base, 3, 268);
  ::ppc::op::mtspr(ctx, base, 9, 4);
  ::ppc::op::mtmsr(ctx, base, 4);
  ::ppc::op::twi(ctx, base, 0x80003100u, 0, 4, 0);
  ::ppc::op::tw(ctx, base, 0x80003100u, 0, 4, 6);
}

// Each accessor gets its own guest-callable entry point. This makes the template compile every op
// once with Ram and once with Checked.
PPC_FUNC_IMPL(every_op_ram) { every_op<::ppc::Mem::Ram>(ctx, base); }
PPC_FUNC_IMPL(every_op_checked) { every_op<::ppc::Mem::Checked>(ctx, base); }


}  // namespace guest

namespace {

// Both passes run on a fresh Context over the same mapped guest memory. Each pass must finish
// without a trap or an unmapped-access death.
TEST(EveryOp, RunsWithRamAndCheckedAccessors) {
  ppc::GuestMemory memory;
  std::string error;
  ASSERT_TRUE(ppc::map_guest_memory(memory, &error)) << error;
  for (auto* fn : {guest::every_op_ram, guest::every_op_checked}) {
    ppc::Context ctx;
    // Every register gets a distinct address in mapped RAM, so any register that ends up used as
    // an address stays inside the mapping.
    for (int r = 1; r < 32; ++r) ctx.gpr[r] = 0x80010000u + 0x100u * r;
    // An rA of 0 in the indexed forms means a base of 0, and r0 is also the index added by the
    // x-form update ops. Zero keeps those addresses equal to r5.
    ctx.gpr[0] = 0;
    // r5 is the base register for all the memory ops; with displacement 16 or index 0 their
    // addresses stay near 0x80020000.
    ctx.gpr[5] = 0x80020000u;
    // r6 feeds the shifts, the divides and rlwnm as a small nonzero count, so nothing divides by
    // zero.
    ctx.gpr[6] = 3;
    // This is the byte count that lswx and stswx take from XER.
    ctx.xer_bc = 9;
    // A nonzero f4 gives the reciprocal, square-root-estimate and divide ops finite operands.
    ctx.fpr[4].ps0 = 2.0;
    ctx.fpr[4].ps1 = -0.5;
    // The psq ops with GQR index 2 read this quantization setting for their loads and stores.
    ctx.gqr[2] = 0x00070007u;  // s16 both ways
    fn(ctx, memory.base);
    // psq_lux updated r5 by r0 (0); the update-form stores moved it 16 bytes per D form.
    EXPECT_EQ(ctx.gpr[5] & 0xFFF00000u, 0x80000000u);
  }
  // Unmapping only after both passes keeps the memory valid while each function runs.
  ppc::unmap_guest_memory(memory);
}

}  // namespace
