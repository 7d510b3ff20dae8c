/*
 * Each encoder packs its operands into fixed byte positions and passes all eight bytes to Put,
 * which overwrites the whole slot, so nothing from an earlier command in that slot survives. Hi
 * and Lo split 16-bit values high byte first. CmpBits places the comparison operator in byte 1.
 * Flag turns a bool into one bit. The functions share no state and can be called in any order.
 */
#include "engine/dvd/U_IfoCommands.h"

namespace orv {

namespace {

using U8 = std::uint8_t;

U8 Hi(std::uint16_t V) { return static_cast<U8>(V >> 8); }
U8 Lo(std::uint16_t V) { return static_cast<U8>(V & 0xFF); }

// Comparison operator in byte 1, bits 6-4.
U8 CmpBits(U8 Cmp) { return static_cast<U8>((Cmp & 0x07) << 4); }

// Byte 1 of a conditional command comparing a register with an immediate value:
// the immediate flag (bit 7) accompanies a comparison, so an unconditional command
// carries only its sub-operation.
U8 ImmediateCompare(U8 Cmp, U8 SubOp) {
    // Only the low 3 bits of Cmp count. CMP_EQ with sub-operation 0x01 gives 0x80 | 0x20 | 0x01 =
    // 0xA1. Cmp 0, or 8, whose low bits are 0, gives just 0x01.
    const U8 Bits = CmpBits(Cmp);
    return static_cast<U8>((Bits ? 0x80 | Bits : 0) | SubOp);
}

void Put(TIfoCommandSlot Slot, U8 B0, U8 B1, U8 B2, U8 B3, U8 B4, U8 B5, U8 B6, U8 B7) {
    Slot[0] = B0; Slot[1] = B1; Slot[2] = B2; Slot[3] = B3;
    Slot[4] = B4; Slot[5] = B5; Slot[6] = B6; Slot[7] = B7;
}

U8 Flag(bool On, U8 Bit) { return On ? Bit : 0; }

}  // namespace

void SetGPRMImm(TIfoCommandSlot Slot, std::uint16_t Value, U8 Register, U8 Op) {
    // CMD_SET_ADD gives byte 0 = 0x73. The register goes in byte 3, and Value 0x1234 goes in bytes
    // 4-5 as 0x12, 0x34.
    Put(Slot, static_cast<U8>(0x70 | (Op & 0x0F)), 0, 0, Register, Hi(Value), Lo(Value), 0, 0);
}

void SetGPRMReg(TIfoCommandSlot Slot, U8 Source, U8 Register, U8 Op) {
    // The register-source form differs from the immediate one only in 0x60 and in the source
    // sitting in byte 5 with byte 4 zero.
    Put(Slot, static_cast<U8>(0x60 | (Op & 0x0F)), 0, 0, Register, 0, Source, 0, 0);
}

void SetGPRMMode(TIfoCommandSlot Slot, U8 Register, std::uint16_t Value, bool Counter, U8 Extra6, U8 Cmp,
                 U8 Extra7) {
    // Bytes 2-3 hold the value. Byte 5 holds the register's low 4 bits, with bit 7 set for counter
    // mode, so register 3 as a counter gives 0x83.
    Put(Slot, 0x53, CmpBits(Cmp), Hi(Value), Lo(Value), 0,
        static_cast<U8>((Register & 0x0F) | Flag(Counter, 0x80)), Extra6, Extra7);
}

void SetStreams(TIfoCommandSlot Slot, bool AudioSet, bool SubpictureSet, bool SubpictureDisplay, bool AngleSet,
                U8 Audio, U8 Subpicture, U8 Angle, U8 Extra6, U8 Cmp, U8 Extra7) {
    // Each selection is masked to its field and flagged only when set, so audio 2 with AudioSet
    // gives 0x82. Without the flag the stream number is still written but marked unset.
    Put(Slot, 0x51, CmpBits(Cmp), 0, static_cast<U8>((Audio & 0x07) | Flag(AudioSet, 0x80)),
        static_cast<U8>((Subpicture & 0x1F) | Flag(SubpictureSet, 0x80) | Flag(SubpictureDisplay, 0x40)),
        static_cast<U8>((Angle & 0x0F) | Flag(AngleSet, 0x80)), Extra6, Extra7);
}

void IfGPRMGoto(TIfoCommandSlot Slot, U8 Line, U8 Register, U8 Cmp, std::uint16_t Value) {
    // The target line goes in byte 7, after the big-endian comparison value in bytes 4-5.
    Put(Slot, 0x00, ImmediateCompare(Cmp, 0x01), 0, Register, Hi(Value), Lo(Value), 0, Line);
}

void IfGPRMLinkPGCN(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint16_t Value, U8 Cmp, U8 Register) {
    Put(Slot, 0x20, ImmediateCompare(Cmp, 0x04), 0, Register, Hi(Value), Lo(Value), Hi(PGCN), Lo(PGCN));
}

void SetHLButtonLinkPGCN(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint16_t ButtonValue) {
    Put(Slot, 0x56, 0x04, 0, 0, Hi(ButtonValue), Lo(ButtonValue), Hi(PGCN), Lo(PGCN));
}

void JumpTT(TIfoCommandSlot Slot, U8 Title, U8 Cmp, U8 Extra6, U8 Extra7) {
    // All jump, call and exit commands share byte 0 = 0x30. They differ in the sub-operation in
    // the low bits of byte 1, combined with the comparison bits.
    Put(Slot, 0x30, static_cast<U8>(0x02 | CmpBits(Cmp)), 0, 0, 0, Title, Extra6, Extra7);
}

void JumpSSVmgmPgc(TIfoCommandSlot Slot, std::uint16_t PGCN, U8 Extra6, U8 Cmp, U8 Extra7) {
    Put(Slot, 0x30, static_cast<U8>(0x06 | CmpBits(Cmp)), Hi(PGCN), Lo(PGCN), 0, 0xC0, Extra6, Extra7);
}

void CallSSVmgmPgc(TIfoCommandSlot Slot, std::uint16_t PGCN, U8 ResumeCell, U8 Cmp, U8 Extra6, U8 Extra7) {
    Put(Slot, 0x30, static_cast<U8>(0x08 | CmpBits(Cmp)), Hi(PGCN), Lo(PGCN), ResumeCell, 0xC0, Extra6, Extra7);
}

void CallSSFirstPlay(TIfoCommandSlot Slot, U8 ResumeCell, U8 Cmp, U8 Extra6, U8 Extra7) {
    // This call has the same layout as CallSSVmgmPgc, except that bytes 2-3 (the chain number) and
    // byte 5 are zero.
    Put(Slot, 0x30, static_cast<U8>(0x08 | CmpBits(Cmp)), 0, 0, ResumeCell, 0, Extra6, Extra7);
}

void ExitCommand(TIfoCommandSlot Slot, U8 Cmp, U8 Extra6, U8 Extra7) {
    Put(Slot, 0x30, static_cast<U8>(0x01 | CmpBits(Cmp)), 0, 0, 0, 0, Extra6, Extra7);
}

}  // namespace orv
