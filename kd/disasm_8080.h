// SPDX-License-Identifier: GPL-3.0-or-later
// A file's records read as Intel 8080 code, the machine code of nearly every program on a
// Vector-06C disk, in the mnemonics and operand forms of Intel's 8080 manual.
// No historical names: all ours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kd/code_pages.h"

namespace kd {

// Where CP/M loads a .COM program, and so where its code is meant to run.
inline constexpr uint16_t Com_origin = 0x100;

struct Instruction_8080 {
  std::array<uint8_t, 3> bytes{};  // the first length of them
  int length = 1;
  std::string mnemonic;            // "MOV", "LXI", "DB"
  std::string operands;            // "A,B", "H,1234h", "0CBh"; empty when it has none
  std::optional<uint16_t> target;  // where a jump, call or RST goes
  std::string remark;              // what a DB stands for; empty on an instruction
};

// Decodes the instruction at the start of code (not empty). Numbers are hex with a trailing
// h, a leading 0 where they would begin with a letter (0FFh), two digits for a byte and
// four for an address. An undocumented opcode is DB of its byte, with a remark of what the
// 8080 does with it; an instruction that code ends inside is DB of the bytes there are.
Instruction_8080 Decode_8080(std::span<const uint8_t> code);

// The listing of bytes as 8080 code loaded at origin, a line each ("0100  C3 00 02   JMP
// 0200h"), each line ending in '\n'. A jump or call target inside the file gets a label
// line ("L0200:") before its instruction, or a note when it falls inside one; a run of 4 or
// more bytes that read as text in page, with no target inside, shows as DB 'TEXT'.
std::u32string Disassemble_8080(std::span<const uint8_t> bytes, uint16_t origin, Code_page page);

}  // namespace kd
