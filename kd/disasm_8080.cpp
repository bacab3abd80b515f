// SPDX-License-Identifier: GPL-3.0-or-later
#include "kd/disasm_8080.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "kd/code_pages.h"

namespace kd {
namespace {

// The opcode's fields, as the manual names them: DDD (bits 5..3) and SSS (bits 2..0) a
// register, RP (bits 5..4) a pair, CCC (bits 5..3) a condition or an operation.
constexpr const char* Registers[] = {"B", "C", "D", "E", "H", "L", "M", "A"};
constexpr const char* Pairs[] = {"B", "D", "H", "SP"};
constexpr const char* Stack_pairs[] = {"B", "D", "H", "PSW"};
constexpr const char* Conditions[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* Register_ops[] = {"ADD", "ADC", "SUB", "SBB", "ANA", "XRA", "ORA", "CMP"};
constexpr const char* Immediate_ops[] = {"ADI", "ACI", "SUI", "SBI", "ANI", "XRI", "ORI", "CPI"};
constexpr const char* Rotate_ops[] = {"RLC", "RRC", "RAL", "RAR", "DAA", "CMA", "STC", "CMC"};

// An opcode's instruction before the bytes after it are read.
struct Shape {
  Shape(std::string mnemonic, std::string operands = "", int immediate = 0, bool goes = false,
        const char* acts_as = nullptr)
      : mnemonic(std::move(mnemonic)),
        operands(std::move(operands)),
        immediate(immediate),
        goes(goes),
        acts_as(acts_as) {}
  std::string mnemonic;
  std::string operands;  // the fixed part: a register, a pair, RST's number
  int immediate;         // bytes of data or address after the opcode
  bool goes;             // that address is a jump or call target
  const char* acts_as;   // an undocumented opcode: what the 8080 does with it
};

Shape Undocumented(const char* acts_as) { return {"DB", "", 0, false, acts_as}; }

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, digits == 2 ? "%02X" : "%04X", value & 0xFFFF);
  return (text[0] > '9' ? "0" : "") + std::string(text) + "h";
}

Shape Memory_transfer(bool load, int pair) {
  if (pair < 2) return {load ? "LDAX" : "STAX", Pairs[pair]};
  if (pair == 2) return {load ? "LHLD" : "SHLD", "", 2};
  return {load ? "LDA" : "STA", "", 2};
}

// 00h..3Fh.
Shape Low_quarter(uint8_t op) {
  const int ddd = op >> 3 & 7, pair = ddd >> 1;
  const bool odd = ddd & 1;
  switch (op & 7) {
    case 0:
      return op == 0 ? Shape{"NOP"} : Undocumented("NOP");
    case 1:
      return odd ? Shape{"DAD", Pairs[pair]} : Shape{"LXI", Pairs[pair], 2};
    case 2:
      return Memory_transfer(odd, pair);
    case 3:
      return {odd ? "DCX" : "INX", Pairs[pair]};
    case 4:
      return {"INR", Registers[ddd]};
    case 5:
      return {"DCR", Registers[ddd]};
    case 6:
      return {"MVI", Registers[ddd], 1};
    default:
      return {Rotate_ops[ddd]};
  }
}

// C9h, D9h, E9h, F9h.
Shape Return_or_hl(int pair) {
  constexpr const char* Mnemonics[] = {"RET", "", "PCHL", "SPHL"};
  return pair == 1 ? Undocumented("RET") : Shape{Mnemonics[pair]};
}

// C3h, CBh ... FBh.
Shape Column_3(int ccc) {
  constexpr const char* Exchanges_and_interrupts[] = {"XTHL", "XCHG", "DI", "EI"};
  switch (ccc) {
    case 0:
      return {"JMP", "", 2, true};
    case 1:
      return Undocumented("JMP");
    case 2:
      return {"OUT", "", 1};
    case 3:
      return {"IN", "", 1};
    default:
      return {Exchanges_and_interrupts[ccc - 4]};
  }
}

// C0h..FFh.
Shape High_quarter(uint8_t op) {
  const int ccc = op >> 3 & 7, pair = ccc >> 1;
  const bool odd = ccc & 1;
  const std::string condition = Conditions[ccc];
  switch (op & 7) {
    case 0:
      return {"R" + condition};
    case 1:
      return odd ? Return_or_hl(pair) : Shape{"POP", Stack_pairs[pair]};
    case 2:
      return {"J" + condition, "", 2, true};
    case 3:
      return Column_3(ccc);
    case 4:
      return {"C" + condition, "", 2, true};
    case 5:
      if (!odd) return {"PUSH", Stack_pairs[pair]};
      return pair == 0 ? Shape{"CALL", "", 2, true} : Undocumented("CALL");
    case 6:
      return {Immediate_ops[ccc], "", 1};
    default:
      return {"RST", std::to_string(ccc)};
  }
}

Shape Shape_of(uint8_t op) {
  if (op < 0x40) return Low_quarter(op);
  if (op == 0x76) return {"HLT"};  // where MOV M,M would be
  if (op < 0x80) return {"MOV", std::string(Registers[op >> 3 & 7]) + "," + Registers[op & 7]};
  if (op < 0xC0) return {Register_ops[op >> 3 & 7], Registers[op & 7]};
  return High_quarter(op);
}

Instruction_8080 Cut_short(std::span<const uint8_t> code, const std::string& mnemonic) {
  Instruction_8080 decoded;
  decoded.length = static_cast<int>(code.size());
  decoded.mnemonic = "DB";
  decoded.remark = mnemonic + " cut short by the end of the file";
  for (size_t i = 0; i < code.size(); ++i) {
    decoded.bytes[i] = code[i];
    decoded.operands += (i ? "," : "") + Hex(code[i], 2);
  }
  return decoded;
}

// Text: a run of this many printable bytes or more.
constexpr size_t Text_least = 4;
// Characters of text on one line of the listing.
constexpr size_t Text_line_length = 32;

char32_t Character(uint8_t byte, Code_page page) {
  return page == Code_page::Cp1251 ? Cp1251_character(byte) : Koi7_character(byte);
}

// Letters, digits, signs and blanks. KOI-7 is a code of 7 bits: a byte with bit 7 set is
// none of them, whatever a name's flag bits make of it.
bool Printable(uint8_t byte, Code_page page) {
  if (page == Code_page::Koi7) return byte >= 0x20 && byte < 0x7F;
  const char32_t c = Cp1251_character(byte);
  return c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0) && c != 0xAD;  // C1, soft hyphen
}

// A line of the listing: an instruction, or text when text is not 0 (its length in bytes).
struct Item {
  size_t offset;
  size_t text;
  Instruction_8080 instruction;
};

// The bytes that show as text: runs long enough with no target inside.
std::vector<bool> Text_bytes(std::span<const uint8_t> bytes, Code_page page,
                             const std::vector<bool>& targets) {
  std::vector<bool> text(bytes.size());
  for (size_t start = 0; start < bytes.size(); ++start) {
    size_t end = start;
    bool targeted = false;
    for (; end < bytes.size() && Printable(bytes[end], page); ++end)
      targeted = targeted || targets[end];
    if (end - start >= Text_least && !targeted)
      std::fill(text.begin() + start, text.begin() + end, true);
    start = std::max(start, end);
  }
  return text;
}

// The bytes as lines: text where a long enough part of a text run is left, an instruction
// elsewhere (one that began before a run takes its first bytes).
std::vector<Item> Walk(std::span<const uint8_t> bytes, const std::vector<bool>& text) {
  std::vector<Item> items;
  for (size_t at = 0; at < bytes.size();) {
    size_t run = 0;
    while (at + run < bytes.size() && text[at + run]) ++run;
    if (run >= Text_least) {
      items.push_back({at, run, {}});
      at += run;
    } else {
      items.push_back({at, 0, Decode_8080(bytes.subspan(at))});
      at += items.back().instruction.length;
    }
  }
  return items;
}

// The offsets inside the file that an instruction jumps or calls to.
std::vector<bool> Targets(const std::vector<Item>& items, uint16_t origin, size_t size) {
  std::vector<bool> targets(size);
  for (const Item& item : items) {
    if (!item.instruction.target) continue;
    const size_t offset = static_cast<uint16_t>(*item.instruction.target - origin);
    if (offset < size) targets[offset] = true;
  }
  return targets;
}

std::u32string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

// The address and the bytes in hex, in their columns.
std::string Line_start(uint16_t address, const std::string& bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X  %-8s   ", address, bytes.c_str());
  return text;
}

std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string Instruction_line(uint16_t address, const Instruction_8080& instruction) {
  std::string bytes;
  for (int i = 0; i < instruction.length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", instruction.bytes[i]);
    bytes += hex;
  }
  std::string body = instruction.mnemonic;
  if (!instruction.operands.empty()) body = Padded(body, 5) + instruction.operands;
  if (!instruction.remark.empty()) body = Padded(body, 16) + "; " + instruction.remark;
  return Line_start(address, bytes) + body + "\n";
}

void Append_text(std::u32string& listing, std::span<const uint8_t> run, uint16_t address,
                 Code_page page) {
  for (size_t line = 0; line < run.size(); line += Text_line_length) {
    listing += Ascii(Line_start(static_cast<uint16_t>(address + line), "") + "DB   '");
    for (uint8_t byte : run.subspan(line, std::min(Text_line_length, run.size() - line))) {
      const char32_t c = Character(byte, page);
      listing += c;
      if (c == U'\'') listing += c;  // a quote inside quotes is written twice
    }
    listing += U"'\n";
  }
}

std::u32string Listing(std::span<const uint8_t> bytes, const std::vector<Item>& items,
                       const std::vector<bool>& targets, uint16_t origin, Code_page page) {
  std::u32string listing;
  for (const Item& item : items) {
    const auto address = static_cast<uint16_t>(origin + item.offset);
    if (item.text) {
      Append_text(listing, bytes.subspan(item.offset, item.text), address, page);
      continue;
    }
    char label[16];
    std::snprintf(label, sizeof label, "L%04X:\n", address);
    if (targets[item.offset]) listing += Ascii(label);
    for (int i = 1; i < item.instruction.length; ++i) {
      if (!targets[item.offset + i]) continue;
      listing += Ascii("; jump into " + Hex(static_cast<uint16_t>(address + i), 4) +
                       ", inside the instruction at " + Hex(address, 4) + "\n");
    }
    listing += Ascii(Instruction_line(address, item.instruction));
  }
  return listing;
}

}  // namespace

Instruction_8080 Decode_8080(std::span<const uint8_t> code) {
  const uint8_t op = code[0];
  const Shape shape = Shape_of(op);
  if (code.size() <= static_cast<size_t>(shape.immediate)) return Cut_short(code, shape.mnemonic);
  Instruction_8080 decoded;
  decoded.length = 1 + shape.immediate;
  std::copy_n(code.begin(), decoded.length, decoded.bytes.begin());
  decoded.mnemonic = shape.mnemonic;
  decoded.operands = shape.operands;
  if (shape.acts_as) {
    decoded.operands = Hex(op, 2);
    decoded.remark = std::string("undocumented, acts as ") + shape.acts_as;
  }
  if (shape.immediate > 0) {
    const unsigned value = shape.immediate == 1 ? code[1] : code[1] | code[2] << 8;
    decoded.operands += (decoded.operands.empty() ? "" : ",") + Hex(value, 2 * shape.immediate);
    if (shape.goes) decoded.target = static_cast<uint16_t>(value);
  }
  if ((op & 0xC7) == 0xC7) decoded.target = op & 0x38;  // RST n calls address 8 n
  return decoded;
}

std::u32string Disassemble_8080(std::span<const uint8_t> bytes, uint16_t origin, Code_page page) {
  // First every byte as code, so that a jump a run of text would hide still keeps its target
  // code. A run found to hold a target is code after all, and decoding it may find more
  // targets; the runs only ever lose bytes, so this ends.
  std::vector<bool> text(bytes.size()), targeted(bytes.size());
  for (;;) {
    const std::vector<Item> items = Walk(bytes, text);
    const std::vector<bool> targets = Targets(items, origin, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) targeted[i] = targeted[i] || targets[i];
    std::vector<bool> next = Text_bytes(bytes, page, targeted);
    if (next == text) return Listing(bytes, items, targets, origin, page);
    text = std::move(next);
  }
}

}  // namespace kd
