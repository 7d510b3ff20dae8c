// Encoders of DVD-Video navigation commands. Each writes all 8 bytes of one
// command (byte 0 first, as stored in the file) into a slot given by the caller:
// a pre- or post-command of a program chain, or a menu button's command.
// Values wider than their field are cut to their low bits; the set operation
// keeps 4 bits and the comparison operator 3.
#pragma once

#include <cstdint>
#include <span>

namespace orv {

using TIfoCommandSlot = std::span<std::uint8_t, 8>;

// Set operations (low four bits of byte 0 of a register set).
inline constexpr std::uint8_t CMD_SET_ASSIGN = 1;
inline constexpr std::uint8_t CMD_SET_ADD = 3;

// Comparison operators (byte 1, bits 6-4); 0 means no comparison.
inline constexpr std::uint8_t CMP_NONE = 0;
inline constexpr std::uint8_t CMP_BC = 1;  // bitwise test
inline constexpr std::uint8_t CMP_EQ = 2;
inline constexpr std::uint8_t CMP_NE = 3;
inline constexpr std::uint8_t CMP_GE = 4;
inline constexpr std::uint8_t CMP_GT = 5;
inline constexpr std::uint8_t CMP_LE = 6;
inline constexpr std::uint8_t CMP_LT = 7;

// A source operand 0x80 + n names system register SPRM n.
inline constexpr std::uint8_t CMD_SPRM = 0x80;

// GPRM[Register] op= Value.
void SetGPRMImm(TIfoCommandSlot Slot, std::uint16_t Value, std::uint8_t Register, std::uint8_t Op);

// GPRM[Register] op= the register Source (GPRM, or SPRM as 0x80 + n).
void SetGPRMReg(TIfoCommandSlot Slot, std::uint8_t Source, std::uint8_t Register, std::uint8_t Op);

// GPRM[Register] := Value, in counter mode when Counter, else in register mode.
void SetGPRMMode(TIfoCommandSlot Slot, std::uint8_t Register, std::uint16_t Value, bool Counter,
                 std::uint8_t Extra6 = 0, std::uint8_t Cmp = 0, std::uint8_t Extra7 = 0);

// Selects the audio stream, the sub-picture stream (shown or not) and the angle,
// each only when its set flag is on.
void SetStreams(TIfoCommandSlot Slot, bool AudioSet, bool SubpictureSet, bool SubpictureDisplay,
                bool AngleSet, std::uint8_t Audio, std::uint8_t Subpicture, std::uint8_t Angle,
                std::uint8_t Extra6 = 0, std::uint8_t Cmp = 0, std::uint8_t Extra7 = 0);

// When GPRM[Register] Cmp Value holds (always when Cmp is 0), continue at command
// line Line (counted from 1).
void IfGPRMGoto(TIfoCommandSlot Slot, std::uint8_t Line, std::uint8_t Register, std::uint8_t Cmp,
                std::uint16_t Value);

// When GPRM[Register] Cmp Value holds (always when Cmp is 0), link to program
// chain PGCN of the current domain.
void IfGPRMLinkPGCN(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint16_t Value, std::uint8_t Cmp,
                    std::uint8_t Register);

// Highlights the button (its number times 1024), then links to program chain PGCN.
void SetHLButtonLinkPGCN(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint16_t ButtonValue);

// Starts title Title.
void JumpTT(TIfoCommandSlot Slot, std::uint8_t Title, std::uint8_t Cmp = 0, std::uint8_t Extra6 = 0,
            std::uint8_t Extra7 = 0);

// Jumps to program chain PGCN of the video manager menu domain.
void JumpSSVmgmPgc(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint8_t Extra6 = 0, std::uint8_t Cmp = 0,
                   std::uint8_t Extra7 = 0);

// Calls program chain PGCN of the video manager menu domain, resuming later at
// cell ResumeCell of the caller.
void CallSSVmgmPgc(TIfoCommandSlot Slot, std::uint16_t PGCN, std::uint8_t ResumeCell, std::uint8_t Cmp = 0,
                   std::uint8_t Extra6 = 0, std::uint8_t Extra7 = 0);

// Calls the first-play program chain, resuming later at cell ResumeCell.
void CallSSFirstPlay(TIfoCommandSlot Slot, std::uint8_t ResumeCell, std::uint8_t Cmp = 0,
                     std::uint8_t Extra6 = 0, std::uint8_t Extra7 = 0);

// Stops playback.
void ExitCommand(TIfoCommandSlot Slot, std::uint8_t Cmp = 0, std::uint8_t Extra6 = 0, std::uint8_t Extra7 = 0);

}  // namespace orv
