// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/disasm_8080.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "support/image_fixture.h"

namespace kd {
namespace {

using Bytes = std::vector<uint8_t>;

struct Opcode_row {
  int length;
  const char* mnemonic;
  const char* operands;
  int target = -1;  // none
};

constexpr int J = 0x1234;  // where every jump and call of the table goes

// Each opcode followed by the bytes 34h 12h, as Intel's 8080 manual writes it; the twelve
// undocumented opcodes as DB.
// clang-format off
constexpr Opcode_row Opcodes[256] = {
  /* 00 */ {1, "NOP", ""}, {3, "LXI", "B,1234h"}, {1, "STAX", "B"}, {1, "INX", "B"},
  /* 04 */ {1, "INR", "B"}, {1, "DCR", "B"}, {2, "MVI", "B,34h"}, {1, "RLC", ""},
  /* 08 */ {1, "DB", "08h"}, {1, "DAD", "B"}, {1, "LDAX", "B"}, {1, "DCX", "B"},
  /* 0C */ {1, "INR", "C"}, {1, "DCR", "C"}, {2, "MVI", "C,34h"}, {1, "RRC", ""},
  /* 10 */ {1, "DB", "10h"}, {3, "LXI", "D,1234h"}, {1, "STAX", "D"}, {1, "INX", "D"},
  /* 14 */ {1, "INR", "D"}, {1, "DCR", "D"}, {2, "MVI", "D,34h"}, {1, "RAL", ""},
  /* 18 */ {1, "DB", "18h"}, {1, "DAD", "D"}, {1, "LDAX", "D"}, {1, "DCX", "D"},
  /* 1C */ {1, "INR", "E"}, {1, "DCR", "E"}, {2, "MVI", "E,34h"}, {1, "RAR", ""},
  /* 20 */ {1, "DB", "20h"}, {3, "LXI", "H,1234h"}, {3, "SHLD", "1234h"}, {1, "INX", "H"},
  /* 24 */ {1, "INR", "H"}, {1, "DCR", "H"}, {2, "MVI", "H,34h"}, {1, "DAA", ""},
  /* 28 */ {1, "DB", "28h"}, {1, "DAD", "H"}, {3, "LHLD", "1234h"}, {1, "DCX", "H"},
  /* 2C */ {1, "INR", "L"}, {1, "DCR", "L"}, {2, "MVI", "L,34h"}, {1, "CMA", ""},
  /* 30 */ {1, "DB", "30h"}, {3, "LXI", "SP,1234h"}, {3, "STA", "1234h"}, {1, "INX", "SP"},
  /* 34 */ {1, "INR", "M"}, {1, "DCR", "M"}, {2, "MVI", "M,34h"}, {1, "STC", ""},
  /* 38 */ {1, "DB", "38h"}, {1, "DAD", "SP"}, {3, "LDA", "1234h"}, {1, "DCX", "SP"},
  /* 3C */ {1, "INR", "A"}, {1, "DCR", "A"}, {2, "MVI", "A,34h"}, {1, "CMC", ""},
  /* 40 */ {1, "MOV", "B,B"}, {1, "MOV", "B,C"}, {1, "MOV", "B,D"}, {1, "MOV", "B,E"},
  /* 44 */ {1, "MOV", "B,H"}, {1, "MOV", "B,L"}, {1, "MOV", "B,M"}, {1, "MOV", "B,A"},
  /* 48 */ {1, "MOV", "C,B"}, {1, "MOV", "C,C"}, {1, "MOV", "C,D"}, {1, "MOV", "C,E"},
  /* 4C */ {1, "MOV", "C,H"}, {1, "MOV", "C,L"}, {1, "MOV", "C,M"}, {1, "MOV", "C,A"},
  /* 50 */ {1, "MOV", "D,B"}, {1, "MOV", "D,C"}, {1, "MOV", "D,D"}, {1, "MOV", "D,E"},
  /* 54 */ {1, "MOV", "D,H"}, {1, "MOV", "D,L"}, {1, "MOV", "D,M"}, {1, "MOV", "D,A"},
  /* 58 */ {1, "MOV", "E,B"}, {1, "MOV", "E,C"}, {1, "MOV", "E,D"}, {1, "MOV", "E,E"},
  /* 5C */ {1, "MOV", "E,H"}, {1, "MOV", "E,L"}, {1, "MOV", "E,M"}, {1, "MOV", "E,A"},
  /* 60 */ {1, "MOV", "H,B"}, {1, "MOV", "H,C"}, {1, "MOV", "H,D"}, {1, "MOV", "H,E"},
  /* 64 */ {1, "MOV", "H,H"}, {1, "MOV", "H,L"}, {1, "MOV", "H,M"}, {1, "MOV", "H,A"},
  /* 68 */ {1, "MOV", "L,B"}, {1, "MOV", "L,C"}, {1, "MOV", "L,D"}, {1, "MOV", "L,E"},
  /* 6C */ {1, "MOV", "L,H"}, {1, "MOV", "L,L"}, {1, "MOV", "L,M"}, {1, "MOV", "L,A"},
  /* 70 */ {1, "MOV", "M,B"}, {1, "MOV", "M,C"}, {1, "MOV", "M,D"}, {1, "MOV", "M,E"},
  /* 74 */ {1, "MOV", "M,H"}, {1, "MOV", "M,L"}, {1, "HLT", ""}, {1, "MOV", "M,A"},
  /* 78 */ {1, "MOV", "A,B"}, {1, "MOV", "A,C"}, {1, "MOV", "A,D"}, {1, "MOV", "A,E"},
  /* 7C */ {1, "MOV", "A,H"}, {1, "MOV", "A,L"}, {1, "MOV", "A,M"}, {1, "MOV", "A,A"},
  /* 80 */ {1, "ADD", "B"}, {1, "ADD", "C"}, {1, "ADD", "D"}, {1, "ADD", "E"},
  /* 84 */ {1, "ADD", "H"}, {1, "ADD", "L"}, {1, "ADD", "M"}, {1, "ADD", "A"},
  /* 88 */ {1, "ADC", "B"}, {1, "ADC", "C"}, {1, "ADC", "D"}, {1, "ADC", "E"},
  /* 8C */ {1, "ADC", "H"}, {1, "ADC", "L"}, {1, "ADC", "M"}, {1, "ADC", "A"},
  /* 90 */ {1, "SUB", "B"}, {1, "SUB", "C"}, {1, "SUB", "D"}, {1, "SUB", "E"},
  /* 94 */ {1, "SUB", "H"}, {1, "SUB", "L"}, {1, "SUB", "M"}, {1, "SUB", "A"},
  /* 98 */ {1, "SBB", "B"}, {1, "SBB", "C"}, {1, "SBB", "D"}, {1, "SBB", "E"},
  /* 9C */ {1, "SBB", "H"}, {1, "SBB", "L"}, {1, "SBB", "M"}, {1, "SBB", "A"},
  /* A0 */ {1, "ANA", "B"}, {1, "ANA", "C"}, {1, "ANA", "D"}, {1, "ANA", "E"},
  /* A4 */ {1, "ANA", "H"}, {1, "ANA", "L"}, {1, "ANA", "M"}, {1, "ANA", "A"},
  /* A8 */ {1, "XRA", "B"}, {1, "XRA", "C"}, {1, "XRA", "D"}, {1, "XRA", "E"},
  /* AC */ {1, "XRA", "H"}, {1, "XRA", "L"}, {1, "XRA", "M"}, {1, "XRA", "A"},
  /* B0 */ {1, "ORA", "B"}, {1, "ORA", "C"}, {1, "ORA", "D"}, {1, "ORA", "E"},
  /* B4 */ {1, "ORA", "H"}, {1, "ORA", "L"}, {1, "ORA", "M"}, {1, "ORA", "A"},
  /* B8 */ {1, "CMP", "B"}, {1, "CMP", "C"}, {1, "CMP", "D"}, {1, "CMP", "E"},
  /* BC */ {1, "CMP", "H"}, {1, "CMP", "L"}, {1, "CMP", "M"}, {1, "CMP", "A"},
  /* C0 */ {1, "RNZ", ""}, {1, "POP", "B"}, {3, "JNZ", "1234h", J}, {3, "JMP", "1234h", J},
  /* C4 */ {3, "CNZ", "1234h", J}, {1, "PUSH", "B"}, {2, "ADI", "34h"}, {1, "RST", "0", 0x00},
  /* C8 */ {1, "RZ", ""}, {1, "RET", ""}, {3, "JZ", "1234h", J}, {1, "DB", "0CBh"},
  /* CC */ {3, "CZ", "1234h", J}, {3, "CALL", "1234h", J}, {2, "ACI", "34h"}, {1, "RST", "1", 0x08},
  /* D0 */ {1, "RNC", ""}, {1, "POP", "D"}, {3, "JNC", "1234h", J}, {2, "OUT", "34h"},
  /* D4 */ {3, "CNC", "1234h", J}, {1, "PUSH", "D"}, {2, "SUI", "34h"}, {1, "RST", "2", 0x10},
  /* D8 */ {1, "RC", ""}, {1, "DB", "0D9h"}, {3, "JC", "1234h", J}, {2, "IN", "34h"},
  /* DC */ {3, "CC", "1234h", J}, {1, "DB", "0DDh"}, {2, "SBI", "34h"}, {1, "RST", "3", 0x18},
  /* E0 */ {1, "RPO", ""}, {1, "POP", "H"}, {3, "JPO", "1234h", J}, {1, "XTHL", ""},
  /* E4 */ {3, "CPO", "1234h", J}, {1, "PUSH", "H"}, {2, "ANI", "34h"}, {1, "RST", "4", 0x20},
  /* E8 */ {1, "RPE", ""}, {1, "PCHL", ""}, {3, "JPE", "1234h", J}, {1, "XCHG", ""},
  /* EC */ {3, "CPE", "1234h", J}, {1, "DB", "0EDh"}, {2, "XRI", "34h"}, {1, "RST", "5", 0x28},
  /* F0 */ {1, "RP", ""}, {1, "POP", "PSW"}, {3, "JP", "1234h", J}, {1, "DI", ""},
  /* F4 */ {3, "CP", "1234h", J}, {1, "PUSH", "PSW"}, {2, "ORI", "34h"}, {1, "RST", "6", 0x30},
  /* F8 */ {1, "RM", ""}, {1, "SPHL", ""}, {3, "JM", "1234h", J}, {1, "EI", ""},
  /* FC */ {3, "CM", "1234h", J}, {1, "DB", "0FDh"}, {2, "CPI", "34h"}, {1, "RST", "7", 0x38},
};
// clang-format on

TEST(Disasm8080, DecodesEveryOpcodeAsTheManualWritesIt) {
  for (int op = 0; op < 256; ++op) {
    SCOPED_TRACE("opcode " + std::to_string(op));
    const Opcode_row& row = Opcodes[op];
    const Bytes code = {static_cast<uint8_t>(op), 0x34, 0x12};
    const Instruction_8080 decoded = Decode_8080(code);
    EXPECT_EQ(decoded.length, row.length);
    EXPECT_EQ(decoded.mnemonic, row.mnemonic);
    EXPECT_EQ(decoded.operands, row.operands);
    EXPECT_EQ(decoded.target, row.target < 0 ? std::nullopt : std::optional<uint16_t>(row.target));
    EXPECT_TRUE(std::equal(code.begin(), code.begin() + row.length, decoded.bytes.begin()));
    EXPECT_EQ(decoded.remark.empty(), std::string(row.mnemonic) != "DB");
  }
}

TEST(Disasm8080, WritesNumbersAndRemarksOneWay) {
  const struct {
    Bytes code;
    const char* mnemonic;
    const char* operands;
    const char* remark;
  } cases[] = {
      {{0x3E, 0xFF}, "MVI", "A,0FFh", ""},
      {{0x06, 0x0A}, "MVI", "B,0Ah", ""},
      {{0xDB, 0x10}, "IN", "10h", ""},
      {{0x21, 0x00, 0x00}, "LXI", "H,0000h", ""},
      {{0x31, 0x00, 0xA0}, "LXI", "SP,0A000h", ""},
      {{0xC3, 0xFF, 0xFF}, "JMP", "0FFFFh", ""},
      {{0x08}, "DB", "08h", "undocumented, acts as NOP"},
      {{0xCB}, "DB", "0CBh", "undocumented, acts as JMP"},
      {{0xD9}, "DB", "0D9h", "undocumented, acts as RET"},
      {{0xFD}, "DB", "0FDh", "undocumented, acts as CALL"},
      {{0xC3, 0x34}, "DB", "0C3h,34h", "JMP cut short by the end of the file"},
      {{0x3E}, "DB", "3Eh", "MVI cut short by the end of the file"},
  };
  for (const auto& c : cases) {
    const Instruction_8080 decoded = Decode_8080(c.code);
    EXPECT_EQ(decoded.mnemonic + " " + decoded.operands + " ; " + decoded.remark,
              std::string(c.mnemonic) + " " + c.operands + " ; " + c.remark);
    EXPECT_EQ(decoded.length, static_cast<int>(c.code.size()));
  }
}

Bytes Of(std::string_view text) { return {text.begin(), text.end()}; }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(Disasm8080, LabelsTargetsAndShowsText) {
  using enum Code_page;
  const struct {
    const char* name;
    Bytes bytes;
    uint16_t origin;
    Code_page page;
    const char32_t* listing;
  } cases[] = {
      // clang-format off
      {"a jump forward and one back", {0xC3, 0x05, 0x01, 0x3E, 0x01, 0x3D, 0xC2, 0x05, 0x01, 0xC9},
       Com_origin, Cp1251,
       U"0100  C3 05 01   JMP  0105h\n"
       U"0103  3E 01      MVI  A,01h\n"
       U"L0105:\n"
       U"0105  3D         DCR  A\n"
       U"0106  C2 05 01   JNZ  0105h\n"
       U"0109  C9         RET\n"},
      {"a call out of the file", {0xCD, 0x05, 0x00, 0xC9}, Com_origin, Cp1251,
       U"0100  CD 05 00   CALL 0005h\n"
       U"0103  C9         RET\n"},
      {"the same call in a file loaded at 0", {0xCD, 0x05, 0x00, 0xC9, 0x00, 0xAF, 0xC9}, 0, Cp1251,
       U"0000  CD 05 00   CALL 0005h\n"
       U"0003  C9         RET\n"
       U"0004  00         NOP\n"
       U"L0005:\n"
       U"0005  AF         XRA  A\n"
       U"0006  C9         RET\n"},
      {"a jump into an instruction", {0x3E, 0xC9, 0xC3, 0x01, 0x01}, Com_origin, Cp1251,
       U"; jump into 0101h, inside the instruction at 0100h\n"
       U"0100  3E C9      MVI  A,0C9h\n"
       U"0102  C3 01 01   JMP  0101h\n"},
      {"three printable bytes are code", {0x0E, 0x09, 'A', 'B', 'C', 0x00}, Com_origin, Cp1251,
       U"0100  0E 09      MVI  C,09h\n"
       U"0102  41         MOV  B,C\n"
       U"0103  42         MOV  B,D\n"
       U"0104  43         MOV  B,E\n"
       U"0105  00         NOP\n"},
      {"four are text", {0x0E, 0x09, 'A', 'B', 'C', 'D', 0x00}, Com_origin, Cp1251,
       U"0100  0E 09      MVI  C,09h\n"
       U"0102             DB   'ABCD'\n"
       U"0106  00         NOP\n"},
      {"RET is a letter in 1251", {0x00, 'A', 'B', 'C', 0xC9}, Com_origin, Cp1251,
       U"0100  00         NOP\n"
       U"0101             DB   'ABCЙ'\n"},
      {"but not in KOI-7, a code of 7 bits", {0x00, 'A', 'B', 'C', 0xC9}, Com_origin, Koi7,
       U"0100  00         NOP\n"
       U"0101  41         MOV  B,C\n"
       U"0102  42         MOV  B,D\n"
       U"0103  43         MOV  B,E\n"
       U"0104  C9         RET\n"},
      {"Russian in 1251", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0x00}, Com_origin, Cp1251,
       U"0100             DB   'Привет'\n"
       U"0106  00         NOP\n"},
      {"Russian in KOI-7", {0x70, 0x72, 0x69, 0x77, 0x65, 0x74, 0x00}, Com_origin, Koi7,
       U"0100             DB   'ПРИВЕТ'\n"
       U"0106  00         NOP\n"},
      {"a quote in text", Join({Of("IT'S"), {0x00}}), Com_origin, Cp1251,
       U"0100             DB   'IT''S'\n"
       U"0104  00         NOP\n"},
      {"a long text", Join({Of("The quick brown fox jumps over the lazy!"), {0x00}}), Com_origin,
       Cp1251,
       U"0100             DB   'The quick brown fox jumps over t'\n"
       U"0120             DB   'he lazy!'\n"
       U"0128  00         NOP\n"},
      {"an instruction begun before text takes its first bytes",
       Join({{0x11}, Of("ABCDEF"), {0x00}}),
       Com_origin, Cp1251,
       U"0100  11 41 42   LXI  D,4241h\n"
       U"0103             DB   'CDEF'\n"
       U"0107  00         NOP\n"},
      {"a target in text makes it code", Join({Of("ABCDE"), {0xC3, 0x02, 0x01}}), Com_origin, Cp1251,
       U"0100  41         MOV  B,C\n"
       U"0101  42         MOV  B,D\n"
       U"L0102:\n"
       U"0102  43         MOV  B,E\n"
       U"0103  44         MOV  B,H\n"
       U"0104  45         MOV  B,L\n"
       U"0105  C3 02 01   JMP  0102h\n"},
      {"so does one at its start", Join({{0xC3, 0x03, 0x01}, Of("ABCD"), {0x00}}), Com_origin,
       Cp1251,
       U"0100  C3 03 01   JMP  0103h\n"
       U"L0103:\n"
       U"0103  41         MOV  B,C\n"
       U"0104  42         MOV  B,D\n"
       U"0105  43         MOV  B,E\n"
       U"0106  44         MOV  B,H\n"
       U"0107  00         NOP\n"},
      {"and one that only a jump after text shows",  // read as code, STA 08C3h hides the JMP
       Join({Of("ABC2"), {0xC3, 0x08, 0x01, 0x00}, Of("HELLO"), {0x00}}), Com_origin, Koi7,
       U"0100             DB   'ABC2'\n"
       U"0104  C3 08 01   JMP  0108h\n"
       U"0107  00         NOP\n"
       U"L0108:\n"
       U"0108  48         MOV  C,B\n"
       U"0109  45         MOV  B,L\n"
       U"010A  4C         MOV  C,H\n"
       U"010B  4C         MOV  C,H\n"
       U"010C  4F         MOV  C,A\n"
       U"010D  00         NOP\n"},
      {"an empty file", {}, Com_origin, Cp1251, U""},
      {"undocumented and cut short", {0xCB, 0x3E}, Com_origin, Cp1251,
       U"0100  CB         DB   0CBh       ; undocumented, acts as JMP\n"
       U"0101  3E         DB   3Eh        ; MVI cut short by the end of the file\n"},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Disassemble_8080(c.bytes, c.origin, c.page), c.listing) << c.name;
  }
}

// Listings reduced to what two disassemblers must agree on: an instruction as its address,
// mnemonic and operands in upper case with every number as plain hex ("0102 MVI A,12H"), a
// stretch of data as its address and length ("0102 DATA 5").
class Normal_form {
 public:
  void Instruction(unsigned address, const std::string& mnemonic, const std::string& operands) {
    std::string line = Hex4(address) + " " + mnemonic;
    std::stringstream parts(operands);
    std::string part;
    for (char separator = ' '; std::getline(parts, part, ','); separator = ',') {
      line += separator + Number(part);
    }
    lines_.push_back(line);
  }
  void Data(unsigned address, size_t length) {
    if (address != data_end_ || lines_.empty() || lines_.back().find("DATA") == std::string::npos) {
      data_start_ = address;
      lines_.push_back("");
    }
    data_end_ = address + length;
    lines_.back() = Hex4(data_start_) + " DATA " + std::to_string(data_end_ - data_start_);
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  // dz80 takes a 00h or FFh opcode that starts the code, or follows data or another of them,
  // for unfilled memory and leaves it out: our NOP or RST 7 where it shows nothing goes too.
  void Leave_out_fill(const Normal_form& theirs) {
    std::set<std::string> shown;
    for (const std::string& line : theirs.lines_) shown.insert(line.substr(0, 4));
    std::erase_if(lines_, [&](const std::string& line) {
      const std::string what = line.substr(5);
      return (what == "NOP" || what == "RST 7H") && !shown.count(line.substr(0, 4));
    });
  }

 private:
  static std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
  }
  // dz80 names an address X1234 and writes small numbers in decimal.
  static std::string Number(std::string operand) {
    for (char& c : operand) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::regex label("X([0-9A-F]{4})"), hex("([0-9][0-9A-F]*)H"), decimal("[0-9]+");
    std::smatch match;
    unsigned value;
    if (std::regex_match(operand, match, label) || std::regex_match(operand, match, hex)) {
      value = std::stoul(match[1], nullptr, 16);
    } else if (std::regex_match(operand, decimal)) {
      value = std::stoul(operand);
    } else {
      return operand;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%XH", value);
    return text;
  }
  std::vector<std::string> lines_;
  unsigned data_start_ = 0, data_end_ = 0;
};

struct Stretch {
  unsigned first, last;
};

// For the comparison with dz80, which runs on POSIX systems only.
#ifndef _WIN32
// Our listing in normal form, and the stretches it shows as text.
Normal_form Ours(const std::u32string& listing, std::vector<Stretch>& text) {
  std::string narrow;  // every character past ASCII as '?': one a byte still
  for (const char32_t c : listing) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  static const std::regex text_line(R"(([0-9A-F]{4}) {13}DB   '(.*)')");
  static const std::regex instruction(R"(([0-9A-F]{4})  [0-9A-F ]{8}   (\S+) *(\S*).*)");
  Normal_form ours;
  std::istringstream lines(narrow);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, text_line)) {
      const unsigned address = std::stoul(match[1], nullptr, 16);
      const size_t length = std::regex_replace(match[2].str(), std::regex("''"), "'").size();
      ours.Data(address, length);
      text.push_back({address, static_cast<unsigned>(address + length - 1)});
    } else if (std::regex_match(line, match, instruction)) {
      ours.Instruction(std::stoul(match[1], nullptr, 16), match[2], match[3]);
    } else {
      EXPECT_TRUE(line[0] == 'L' || line[0] == ';') << line;
    }
  }
  return ours;
}

// dz80's listing of code as a CP/M .COM file, told to leave the stretches as bytes, in normal
// form.
Normal_form Dz80s(const test::Temp_dir& dir, const Bytes& code, const std::vector<Stretch>& text) {
  test::Write_file(dir.Path("prog.com"), code);
  std::ofstream control(dir.Path("prog.ctl"));
  for (const Stretch& s : text) control << "b " << std::hex << s.first << "-" << s.last << "\n";
  control.close();
  const std::string command =
      "cd '" + dir.Root().string() + "' && dz80 -80 -c -u -d prog.com >dz80.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // "X0100:\tMVI\tA,12H\t\t; 0100  3e 12\t\t>.", a label and the address in the remark.
  static const std::regex line_form(R"((?:\w+:)?\t(\w+)\t?([^\t;]*)[\t ]*;\s*([0-9a-f]{4}).*)");
  Normal_form theirs;
  std::ifstream listing(dir.Path("prog.d80"));
  std::smatch match;
  for (std::string line; std::getline(listing, line);) {
    if (!std::regex_match(line, match, line_form)) continue;  // ORG, END, EQU, remarks
    const unsigned address = std::stoul(match[3], nullptr, 16);
    const bool in_text = std::any_of(text.begin(), text.end(), [&](const Stretch& s) {
      return address >= s.first && address <= s.last;
    });
    const std::string operands = match[2];
    if (in_text) {
      theirs.Data(address, std::count(operands.begin(), operands.end(), ',') + 1);
    } else {
      theirs.Instruction(address, match[1], operands);
    }
  }
  return theirs;
}
#endif

// A CP/M program: prints a message, then three stars through a subroutine.
const Bytes Hello = Join({
    {0x0E, 0x09},              // 0100  MVI  C,09h
    {0x11, 0x1B, 0x01},        // 0102  LXI  D,011Bh
    {0xCD, 0x05, 0x00},        // 0105  CALL 0005h
    {0x06, 0x03},              // 0108  MVI  B,03h
    {0xC5},                    // 010A  PUSH B
    {0xCD, 0x14, 0x01},        // 010B  CALL 0114h
    {0xC1},                    // 010E  POP  B
    {0x05},                    // 010F  DCR  B
    {0xC2, 0x0A, 0x01},        // 0110  JNZ  010Ah
    {0xC9},                    // 0113  RET
    {0x0E, 0x02},              // 0114  MVI  C,02h
    {0x1E, 0x2A},              // 0116  MVI  E,2Ah
    {0xC3, 0x05, 0x00},        // 0118  JMP  0005h
    Of("Hello, world!\r\n$"),  // 011B
});

#ifndef _WIN32
// Whole instructions of random opcodes and operands, size bytes, half the jumps and calls
// inside.
Bytes Random_code(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes code;
  while (code.size() < size) {
    const auto op = static_cast<uint8_t>(random());
    const Opcode_row& row = Opcodes[op];
    if (code.size() + row.length > size) continue;
    code.push_back(op);
    unsigned operand = random();
    if (row.length == 3 && row.target >= 0 && random() % 2) operand = Com_origin + random() % size;
    for (int i = 1; i < row.length; ++i) {
      code.push_back(static_cast<uint8_t>(operand >> 8 * (i - 1)));
    }
  }
  return code;
}
#endif

TEST(Disasm8080, AgreesWithDz80InstructionByInstruction) {
#ifdef _WIN32
  GTEST_SKIP() << "runs Debian's dz80 through a POSIX shell";
#else
  ASSERT_EQ(std::system("command -v dz80 >/dev/null 2>&1"), 0)
      << "dz80 (Debian's d52) is missing: run scripts/deps";
  test::Temp_dir dir;
  const struct {
    const char* name;
    Bytes code;
  } programs[] = {
      {"hello", Hello}, {"random 1", Random_code(4096, 1)}, {"random 2", Random_code(6000, 2)}};
  for (const auto& program : programs) {
    for (const Code_page page : {Code_page::Cp1251, Code_page::Koi7}) {
      SCOPED_TRACE(std::string(program.name) + (page == Code_page::Koi7 ? ", KOI-7" : ", 1251"));
      const std::u32string listing = Disassemble_8080(program.code, Com_origin, page);
      std::vector<Stretch> text;
      Normal_form ours_form = Ours(listing, text);
      const Normal_form theirs_form = Dz80s(dir, program.code, text);
      ours_form.Leave_out_fill(theirs_form);
      const std::vector<std::string>& ours = ours_form.Lines();
      const std::vector<std::string>& theirs = theirs_form.Lines();
      const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
      EXPECT_TRUE(differ.first == ours.end() && differ.second == theirs.end())
          << "ours " << (differ.first == ours.end() ? "(end)" : *differ.first) << ", dz80's "
          << (differ.second == theirs.end() ? "(end)" : *differ.second);
      EXPECT_FALSE(text.empty());
      if (program.code.size() > 1000) {  // random code has all the cases
        EXPECT_NE(listing.find(U"\nL0"), std::u32string::npos);
        EXPECT_NE(listing.find(U"; jump into"), std::u32string::npos);
      }
    }
  }
#endif
}

}  // namespace
}  // namespace kd
