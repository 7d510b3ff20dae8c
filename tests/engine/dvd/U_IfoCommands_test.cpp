/*
 * Checks the DVD VM command encoders in three ways. Byte-exact worked examples are encoded into
 * slots prefilled with two patterns, so every byte must be written. The same encoders are also
 * read back through a separate decoder written here, which turns the big-endian 64-bit word into
 * text. A final test writes into a slot in the middle of a larger table and checks that the
 * neighbouring bytes are untouched. Encode, Hex and TDecoder are shared by all three.
 */
#include "engine/dvd/U_IfoCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace orv;

namespace {

using TCmd = std::array<std::uint8_t, 8>;
using TEncode = std::function<void(TIfoCommandSlot)>;

// Prefills the array with Fill before the encoder runs, so a byte the encoder skips shows up as a
// mismatch between the 0x00 and 0xAA runs.
TCmd Encode(const TEncode& F, std::uint8_t Fill = 0) {
    TCmd C;
    C.fill(Fill);
    F(C);
    return C;
}

// Formats as upper-case hex pairs separated by spaces, e.g. {0x30, 0x02} gives "30 02". Four chars
// fit a space, two digits and the terminator.
std::string Hex(const TCmd& C) {
    std::string S;
    char B[4];
    for (std::uint8_t X : C) {
        std::snprintf(B, sizeof B, "%s%02X", S.empty() ? "" : " ", X);
        S += B;
    }
    return S;
}

// Decoder of the DVD-Video virtual machine's command words, written from the
// public description of the format: bits numbered 63 (top of byte 0) to 0.
class TDecoder {
public:
    // Packs the bytes big-endian, so byte 0 lands in bits 63..56.
    explicit TDecoder(const TCmd& C) {
        for (std::uint8_t B : C) W = (W << 8) | B;
    }

    // Dispatches on the top three bits. For example 0x00 gives 0 (special), 0x20 and 0x30 give 1
    // (bit 60 then picks link or jump), 0x53 gives 2 and 0x71 gives 3.
    std::string Text() const {
        switch (Bits(63, 3)) {
            case 0: return Cond1() + Special();
            case 1: return Bits(60, 1) ? Cond2() + JumpCall() : Cond1() + Link(Bits(51, 4), Bits(15, 16));
            case 2: return Cond2() + SystemSet();
            case 3: return RegisterSet();
        }
        return "?";
    }

private:
    std::uint64_t W = 0;

    // Start is the highest bit and Count runs downward: Bits(63, 3) shifts right by 61 and masks
    // with 7.
    unsigned Bits(int Start, int Count) const {
        return static_cast<unsigned>((W >> (Start - Count + 1)) & ((1ull << Count) - 1));
    }
    static std::string Num(unsigned V) { return std::to_string(V); }
    // Bit 7 marks a system register numbered by the low 5 bits; otherwise it is a general register
    // numbered by the low 4 bits, so 0x84 reads s[4].
    static std::string Reg(unsigned R) {
        return (R & 0x80) ? "s[" + Num(R & 0x1F) + "]" : "g[" + Num(R & 0x0F) + "]";
    }
    static std::string CmpOp(unsigned Op) {
        static const char* Ops[] = {"", "&", "==", "!=", ">=", ">", "<=", "<"};
        return Ops[Op];
    }
    // Register (byte 3) against an immediate (bytes 4-5) or a register (byte 5).
    std::string Cond1() const {
        // For "00 B1 00 00 00 02 00 05", byte 1 = 0xB1 sets immediate bit 55 and operator 3
        // ("!="), byte 3 gives g[0] and bytes 4-5 give 2.
        const unsigned Op = Bits(54, 3);
        if (!Op) return "";
        const std::string Rhs = Bits(55, 1) ? Num(Bits(31, 16)) : Reg(Bits(23, 8));
        return "if (" + Reg(Bits(39, 8)) + " " + CmpOp(Op) + " " + Rhs + ") ";
    }
    // Register (byte 6) against register (byte 7).
    std::string Cond2() const {
        const unsigned Op = Bits(54, 3);
        if (!Op) return "";
        return "if (" + Reg(Bits(15, 8)) + " " + CmpOp(Op) + " " + Reg(Bits(7, 8)) + ") ";
    }
    std::string Special() const {
        // The special operation is the low nibble of byte 1; Goto takes its target from byte 7.
        switch (Bits(51, 4)) {
            case 0: return "Nop";
            case 1: return "Goto " + Num(Bits(7, 8));
            case 2: return "Break";
        }
        return "?special";
    }
    // Op 0 gives no text, which lets SystemSet leave out the link part.
    static std::string Link(unsigned Op, unsigned Pgcn) {
        switch (Op) {
            case 0: return "";
            case 4: return "LinkPGCN " + Num(Pgcn & 0x7FFF);
        }
        return "?link";
    }
    std::string JumpTarget() const {
        // Top two bits of byte 5: 0xC0 selects a VMGM PGC whose number is the low 15 bits of bytes
        // 2-3, so "30 06 00 01 00 C0" reads JumpSS VMGM PGC 1.
        switch (Bits(23, 2)) {
            case 0: return "FP";
            case 1: return "VMGM menu " + Num(Bits(19, 4));
            case 2: return "VTSM";
            case 3: return "VMGM PGC " + Num(Bits(46, 15));
        }
        return "?";
    }
    std::string JumpCall() const {
        switch (Bits(51, 4)) {
            case 1: return "Exit";
            case 2: return "JumpTT " + Num(Bits(22, 7));
            case 6: return "JumpSS " + JumpTarget();
            case 8: return "CallSS " + JumpTarget() + " rsm_cell " + Num(Bits(31, 8));
        }
        return "?jump";
    }
    // For SetSTN the flags are the top bits of bytes 3, 4 and 5. For "51 00 00 00 C2", byte 4 sets
    // the subpicture flag and display bit 30 and gives subpicture 2. SetHL_BTNN holds the button
    // in bytes 4-5 above bit 10, so 1024 is button 1.
    std::string SystemSet() const {
        std::string S;
        switch (Bits(59, 4)) {
            case 1: {
                S = "SetSTN";
                if (Bits(39, 1)) S += " audio=" + Num(Bits(38, 7));
                if (Bits(31, 1)) S += " subp=" + Num(Bits(29, 6)) + (Bits(30, 1) ? " on" : " off");
                if (Bits(23, 1)) S += " angle=" + Num(Bits(22, 7));
                break;
            }
            case 3:
                S = "SetGPRMMD " + Reg(Bits(19, 4)) + " = " + Num(Bits(47, 16)) +
                    (Bits(23, 1) ? " counter" : " register");
                break;
            case 6: S = "SetHL_BTNN " + Num(Bits(31, 16) >> 10); break;
            default: return "?sysset";
        }
        const std::string L = Link(Bits(51, 4), Bits(15, 16));
        return L.empty() ? S : S + "; " + L;
    }
    // Bit 60 picks an immediate in bytes 4-5 (0x71) or a source register in byte 5 (0x61). The
    // destination is the low nibble of byte 3, and operators past 11 print "?".
    std::string RegisterSet() const {
        static const char* Ops[] = {"?", "=", "<->", "+=", "-=", "*=", "/=", "%=", "rnd", "&=", "|=", "^="};
        const unsigned Op = Bits(59, 4);
        const std::string Src = Bits(60, 1) ? Num(Bits(31, 16)) : Reg(Bits(23, 8));
        return Reg(Bits(35, 4)) + " " + (Op < 12 ? Ops[Op] : "?") + " " + Src;
    }
};

}  // namespace

// The last four cases show masking. Register 17 becomes 1, op 17 becomes 1 in byte 0's low nibble,
// and compare 10 becomes 2 (byte 1 = 0x22). Audio 9, subpicture 33 and angle 17 each read 1 beside
// their set flag, giving 0x81.
TEST(IfoCommands, WorkedExamplesGiveTheirBytes) {
    struct { const char* Name; TEncode F; const char* Bytes; } Cases[] = {
        {"SetGPRMImm", [](auto S) { SetGPRMImm(S, 1, 3, CMD_SET_ASSIGN); }, "71 00 00 03 00 01 00 00"},
        {"SetGPRMReg", [](auto S) { SetGPRMReg(S, CMD_SPRM + 4, 0, CMD_SET_ASSIGN); }, "61 00 00 00 00 84 00 00"},
        {"SetStreams", [](auto S) { SetStreams(S, false, true, true, false, 0, 2, 0); }, "51 00 00 00 C2 00 00 00"},
        {"IfGPRMGoto", [](auto S) { IfGPRMGoto(S, 5, 0, CMP_NE, 2); }, "00 B1 00 00 00 02 00 05"},
        {"IfGPRMLinkPGCN", [](auto S) { IfGPRMLinkPGCN(S, 9, 1, CMP_GE, 1); }, "20 C4 00 01 00 01 00 09"},
        {"IfGPRMLinkPGCN cmp 0", [](auto S) { IfGPRMLinkPGCN(S, 1, 0, 0, 0); }, "20 04 00 00 00 00 00 01"},
        {"SetHLButtonLinkPGCN", [](auto S) { SetHLButtonLinkPGCN(S, 2, 1024); }, "56 04 00 00 04 00 00 02"},
        {"JumpTT", [](auto S) { JumpTT(S, 1); }, "30 02 00 00 00 01 00 00"},
        {"JumpSSVmgmPgc", [](auto S) { JumpSSVmgmPgc(S, 1); }, "30 06 00 01 00 C0 00 00"},
        {"CallSSVmgmPgc", [](auto S) { CallSSVmgmPgc(S, 1, 1); }, "30 08 00 01 01 C0 00 00"},
        {"CallSSFirstPlay", [](auto S) { CallSSFirstPlay(S, 1); }, "30 08 00 00 01 00 00 00"},
        {"SetGPRMMode", [](auto S) { SetGPRMMode(S, 2, 1, false); }, "53 00 00 01 00 02 00 00"},
        {"SetGPRMMode counter", [](auto S) { SetGPRMMode(S, 2, 1, true); }, "53 00 00 01 00 82 00 00"},
        {"ExitCommand", [](auto S) { ExitCommand(S, 0, 0, 1); }, "30 01 00 00 00 00 00 01"},
        // Fields and operands wider than their room keep their low bits.
        {"register 17", [](auto S) { SetGPRMMode(S, 17, 1, false); }, "53 00 00 01 00 01 00 00"},
        {"op 17", [](auto S) { SetGPRMImm(S, 0x1234, 3, 17); }, "71 00 00 03 12 34 00 00"},
        {"cmp 10", [](auto S) { JumpTT(S, 1, 10, 4, 5); }, "30 22 00 00 00 01 04 05"},
        {"streams cut", [](auto S) { SetStreams(S, true, true, false, true, 9, 33, 17); }, "51 00 00 81 81 81 00 00"},
    };
    for (auto& C : Cases) {
        // Every byte is written: stale contents of the slot never survive.
        EXPECT_EQ(Hex(Encode(C.F, 0x00)), C.Bytes) << C.Name;
        EXPECT_EQ(Hex(Encode(C.F, 0xAA)), C.Bytes) << C.Name;
    }
}

// 0x8000 still prints as 32768 because the immediate is a full 16-bit field.
TEST(IfoCommands, IndependentDecoderReadsTheIntendedCommand) {
    struct { TEncode F; const char* Text; } Cases[] = {
        {[](auto S) { SetGPRMImm(S, 1, 3, CMD_SET_ASSIGN); }, "g[3] = 1"},
        {[](auto S) { SetGPRMImm(S, 500, 15, 3); }, "g[15] += 500"},
        {[](auto S) { SetGPRMReg(S, CMD_SPRM + 4, 0, CMD_SET_ASSIGN); }, "g[0] = s[4]"},
        {[](auto S) { SetGPRMReg(S, 2, 1, CMD_SET_ASSIGN); }, "g[1] = g[2]"},
        {[](auto S) { SetGPRMMode(S, 2, 1, false); }, "SetGPRMMD g[2] = 1 register"},
        {[](auto S) { SetGPRMMode(S, 1, 300, true); }, "SetGPRMMD g[1] = 300 counter"},
        {[](auto S) { SetStreams(S, false, true, true, false, 0, 2, 0); }, "SetSTN subp=2 on"},
        {[](auto S) { SetStreams(S, true, true, false, true, 3, 31, 2); }, "SetSTN audio=3 subp=31 off angle=2"},
        {[](auto S) { IfGPRMGoto(S, 5, 0, CMP_NE, 2); }, "if (g[0] != 2) Goto 5"},
        {[](auto S) { IfGPRMGoto(S, 7, 3, CMP_EQ, 1); }, "if (g[3] == 1) Goto 7"},
        {[](auto S) { IfGPRMGoto(S, 2, 0, 0, 0); }, "Goto 2"},
        {[](auto S) { IfGPRMLinkPGCN(S, 9, 1, CMP_GE, 1); }, "if (g[1] >= 1) LinkPGCN 9"},
        {[](auto S) { IfGPRMLinkPGCN(S, 12, 0x8000, CMP_LT, 2); }, "if (g[2] < 32768) LinkPGCN 12"},
        {[](auto S) { IfGPRMLinkPGCN(S, 1, 0, 0, 0); }, "LinkPGCN 1"},
        {[](auto S) { SetHLButtonLinkPGCN(S, 2, 3 * 1024); }, "SetHL_BTNN 3; LinkPGCN 2"},
        {[](auto S) { JumpTT(S, 99); }, "JumpTT 99"},
        {[](auto S) { JumpTT(S, 4, CMP_EQ, 0, 1); }, "if (g[0] == g[1]) JumpTT 4"},
        {[](auto S) { JumpSSVmgmPgc(S, 300); }, "JumpSS VMGM PGC 300"},
        {[](auto S) { CallSSVmgmPgc(S, 6, 1); }, "CallSS VMGM PGC 6 rsm_cell 1"},
        {[](auto S) { CallSSFirstPlay(S, 2); }, "CallSS FP rsm_cell 2"},
        {[](auto S) { ExitCommand(S, 0, 0, 1); }, "Exit"},
    };
    for (auto& C : Cases) {
        const TCmd Cmd = Encode(C.F);
        EXPECT_EQ(TDecoder(Cmd).Text(), C.Text) << Hex(Cmd);
    }
    // All-zero bytes decode as type 0, special 0, with no condition.
    EXPECT_EQ(TDecoder(TCmd{}).Text(), "Nop");  // an empty slot does nothing
}

// Bytes 0, 7, 16 and 23 are the outer edges and the bytes right beside the slot at offsets 8..15.
TEST(IfoCommands, WritesOnlyItsOwnSlot) {
    // A slot inside a larger command table: the neighbours keep their bytes.
    std::vector<std::uint8_t> Table(24, 0xEE);
    JumpTT(TIfoCommandSlot(Table.data() + 8, 8), 3);
    EXPECT_EQ(Hex(TCmd{Table[8], Table[9], Table[10], Table[11], Table[12], Table[13], Table[14], Table[15]}),
              "30 02 00 00 00 03 00 00");
    for (std::size_t I : {0u, 7u, 16u, 23u}) EXPECT_EQ(Table[I], 0xEE) << I;
}
