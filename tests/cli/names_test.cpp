// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the Vector-06C makes them: bytes 0x60..0x7E, small Latin letters in code page 1251
// and Cyrillic capitals in KOI-7 (--koi7, KDTOOL_NAMES=koi7). Every name as ls shows it reaches
// its file; a typed name that is no stored name byte for byte is read in capitals.
#include <gtest/gtest.h>

#include <filesystem>

#include "kd/checksum.h"
#include "kd/kd_state.h"
#include "support/image_fixture.h"
#include "support/kdtool_process.h"

namespace {

using kd::test::Case;
using kd::test::Pattern;
using kd::test::Read_file;
using kd::test::Write_file;

// The bytes a file of n bytes comes back as: whole records, the last filled with zero bytes.
std::vector<uint8_t> Records(std::vector<uint8_t> bytes) {
  bytes.resize((bytes.size() + 127) / 128 * 128, 0);
  return bytes;
}

class Names : public kd::test::Kdtool_process {
 protected:
  // IGRA.COM and igra.COM side by side, a mixed name, user 15's lower-case name, a name of
  // the signs that share bytes with Cyrillic letters, and a file of user 2.
  Names() {
    auto kd = kd::test::Blank_state();
    kd::test::Add_bytes(*kd, "IGRA", "COM", Pattern(100, 1));
    kd::test::Add_bytes(*kd, "igra", "COM", Pattern(200, 2));
    kd::test::Add_bytes(*kd, "Mixed", "Txt", Pattern(300, 3));
    kd::test::Add_bytes(*kd, "priwet", "TXT", Pattern(400, 4), 15);
    kd::test::Add_bytes(*kd, "`{|}~", "", {});
    kd::test::Add_bytes(*kd, "DOC", "TXT", {}, 2);
    Write_image(*kd);
    Write_file(dir.Path("new.bin"), Pattern(1000, 9));
  }
};

// The listing lines of the fixture, without the option and with it.
const std::string Igra_upper = "0 IGRA     COM   1K\n";
const std::string Igra = "0 igra     COM   1K\n";
const std::string Igra_koi7 = "0 ИГРА     COM   1K\n";
const std::string Mixed = "0 Mixed    Txt   1K\n";
const std::string Mixed_koi7 = "0 MИЬЕД    TЬТ   1K\n";
const std::string Priwet = "F priwet   TXT   1K\n";
const std::string Priwet_koi7 = "F ПРИВЕТ   TXT   1K\n";
const std::string Signs = "0 `{|}~          0K\n";
const std::string Signs_koi7 = "0 ЮШЭЩЧ          0K\n";
const std::string Doc = "2 DOC      TXT   0K\n";
const std::string Free = "free 230K used 4K entries 58\n";

TEST_F(Names, WithoutTheOptionTheListingIsTheBytesInCodePage1251) {
  Expect({"ls a.edd", 0, Igra_upper + Igra + Mixed + Priwet + Signs + Doc + Free, ""});
  Expect({"ls a.edd --json", 0,
          "{\"files\":[{\"slot\":0,\"user\":0,\"name\":\"IGRA\",\"ext\":\"COM\",\"records\":1,\"size_k\":1},"
          "{\"slot\":1,\"user\":0,\"name\":\"igra\",\"ext\":\"COM\",\"records\":2,\"size_k\":1},"
          "{\"slot\":2,\"user\":0,\"name\":\"Mixed\",\"ext\":\"Txt\",\"records\":3,\"size_k\":1},"
          "{\"slot\":3,\"user\":15,\"name\":\"priwet\",\"ext\":\"TXT\",\"records\":4,\"size_k\":1},"
          "{\"slot\":4,\"user\":0,\"name\":\"`{|}~\",\"ext\":\"\",\"records\":0,\"size_k\":0},"
          "{\"slot\":5,\"user\":2,\"name\":\"DOC\",\"ext\":\"TXT\",\"records\":0,\"size_k\":0}],"
          "\"free_k\":230,\"used_k\":4,\"free_entries\":58}\n",
          ""});
}

// Which file each name argument reaches, as ls lists what it names.
TEST_F(Names, EveryNameAsListedReachesItsFile) {
  // clang-format off
  const Case cases[] = {
      {"IGRA.COM", 0, Igra_upper, ""},
      {"igra.COM", 0, Igra, ""},                       // byte for byte
      {"igra.com", 0, Igra_upper, ""},                 // no such bytes: in capitals, as ever
      {"Mixed.Txt", 0, Mixed, ""},
      {"mixed.txt", 1, "", "kdtool: no such file: mixed.txt\n"},
      {"F:priwet.TXT", 0, Priwet, ""},
      {"15:priwet.TXT", 0, Priwet, ""},
      {"f:priwet.TXT", 0, Priwet, ""},
      {"priwet.TXT", 1, "", "kdtool: no such file: priwet.TXT\n"},  // of user 0
      {"'`{|}~'", 0, Signs, ""},
      {"ИГРА.COM", 1, "", "kdtool: no such file: ИГРА.COM\n"},       // code page 1251's bytes
      {"'#1'", 0, Igra, ""},
      // Patterns match in capitals, as they always did.
      {"'i*.*'", 0, Igra_upper, ""},
      {"'*.COM'", 0, Igra_upper + Igra, ""},
      {"'*:*.TXT'", 0, Priwet + Doc, ""},
      {"'F:*.*'", 0, Priwet, ""},
      {"'15:*.*'", 0, Priwet, ""},
      // KOI-7: bytes 0x60..0x7E are the Cyrillic capitals, typed in either case.
      {"--koi7 ИГРА.COM", 0, Igra_koi7, ""},
      {"--koi7 игра.COM", 0, Igra_koi7, ""},
      {"--koi7 igra.com", 0, Igra_upper, ""},
      {"--koi7 F:ПРИВЕТ.TXT", 0, Priwet_koi7, ""},
      {"--koi7 15:привет.txt", 0, Priwet_koi7, ""},
      {"--koi7 ЮШЭЩЧ", 0, Signs_koi7, ""},
      {"--koi7 ЮШЁЩЧ", 1, "", "kdtool: no such file: ЮШЁЩЧ\n"},      // Ё is Е
      {"--koi7 ЪЕЗД", 1, "", "kdtool: invalid name: ЪЕЗД (\"Ъ\" has no byte in KOI-7 N2)\n"},
      {"--koi7 'И*.*'", 0, Igra_koi7, ""},
      {"--koi7 '*.COM'", 0, Igra_upper + Igra_koi7, ""},
      {"--koi7 '*:П*'", 1, "", "kdtool: no such file: *:П* (* matches names without an extension; *:П*.* matches all)\n"},
      {"--koi7 '*:П*.*'", 0, Priwet_koi7, ""},
      {"--koi7 '#4'", 0, Signs_koi7, ""},
  };
  // clang-format on
  for (const Case& c : cases) Expect({"ls a.edd " + c.args, c.status, c.status == 0 ? c.out + Free : "", c.err});
}

// get, rm, ren, cp and add --as reach igra.COM beside IGRA.COM; then reads the outcome.
TEST_F(Names, EveryCommandReachesALowerCaseName) {
  const auto image = Read_file(dir.Path("a.edd"));
  const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  const std::string igra = bytes(Records(Pattern(200, 2))), added = bytes(Records(Pattern(1000, 9)));
  const std::string listing = Igra_upper + Igra + Mixed + Priwet + Signs + Doc + Free;
  struct Row {
    Case run;
    std::string then;  // a command whose output shows what the first did
    std::string then_out;
  };
  // clang-format off
  const Row rows[] = {
      {{"get a.edd igra.COM out.bin", 0, "", ""}, "ls a.edd", listing},
      {{"get a.edd igra.COM -", 0, igra, ""}, "", ""},
      {{"get a.edd igra.COM", 0, "", ""}, "ls a.edd", listing},
      {{"rm a.edd igra.COM", 0, "", ""}, "ls a.edd", Igra_upper + Mixed + Priwet + Signs + Doc + "free 231K used 3K entries 59\n"},
      {{"ren a.edd igra.COM GAME.COM", 0, "", ""}, "ls a.edd", Igra_upper + "0 GAME     COM   1K\n" + Mixed + Priwet + Signs + Doc + Free},
      {{"cp a.edd igra.COM IGRA.COM b.edd", 0, "", ""}, "ls b.edd", Igra_upper + Igra + "free 232K used 2K entries 62\n"},
      {{"add a.edd new.bin --as igra.COM --replace", 0, "", ""}, "get a.edd igra.COM -", added},
      {{"add a.edd new.bin --as igra.COM", 1, "", "kdtool: new.bin: 0:igra.COM exists (--replace replaces it)\n"}, "", ""},
      {{"add a.edd new.bin --as igra.com --replace", 0, "", ""}, "get a.edd igra.COM -", igra},
      {{"get --koi7 a.edd ИГРА.COM", 0, "", ""}, "", ""},
      {{"add --koi7 a.edd new.bin --as ИГРА.COM", 1, "", "kdtool: new.bin: 0:ИГРА.COM exists (--replace replaces it)\n"}, "", ""},
      {{"add --koi7 a.edd new.bin --as игра.com --replace", 0, "", ""}, "get a.edd igra.COM -", added},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.run.args);
    Write_file(dir.Path("a.edd"), image);
    ASSERT_EQ(Run("new b.edd --force").status, 0);
    Expect(row.run);
    if (!row.then.empty()) {
      EXPECT_EQ(Run(row.then).out, row.then_out);
    }
  }
  EXPECT_EQ(Read_file(dir.Path("out.bin")), Records(Pattern(200, 2)));
  EXPECT_EQ(Read_file(dir.Path("igra.COM")), Records(Pattern(200, 2)));
  EXPECT_EQ(Read_file(dir.Path("ИГРА.COM")), Records(Pattern(200, 2)));
}

// New names take Cyrillic letters with --koi7: small ones as capitals, Ё as Е, Ъ refused.
TEST_F(Names, NewNamesInKoi7) {
  // clang-format off
  const Case cases[] = {
      {"add --koi7 a.edd new.bin --as ёж.txt", 0, "", ""},
      {"ls a.edd ev.TXT", 0, "0 ev       TXT   1K\n*", ""},
      {"ren --koi7 a.edd IGRA.COM ИГРА2.COM", 0, "", ""},
      {"ls --koi7 a.edd 'ИГРА*.*'", 0, "0 ИГРА2    COM   1K\n" + Igra_koi7 + "*", ""},
      {"ren --koi7 a.edd ИГРА2.COM ИГРА.COM", 1, "", "kdtool: file exists: 0:ИГРА.COM\n"},
      {"add --koi7 a.edd new.bin --as ЪЕЗД.TXT", 1, "", "kdtool: invalid name: ЪЕЗД.TXT (\"Ъ\" has no byte in KOI-7 N2)\n"},
      {"add --koi7 a.edd new.bin --as Ы-Ы", 1, "", "kdtool: invalid name: Ы-Ы (\"-\" is not allowed; a new name takes A-Z, А-Я but Ъ, 0-9 and \".\")\n"},
      {"add --koi7 a.edd new.bin --as '{.TXT'", 1, "", "kdtool: invalid name: {.TXT (\"{\" is not allowed; a new name takes A-Z, А-Я but Ъ, 0-9 and \".\")\n"},
      {"add a.edd new.bin --as ЖУК", 1, "", "kdtool: invalid name: ЖУК (\"Ж\" is not allowed; a new name takes A-Z, 0-9 and \".\")\n"},
      {"add --koi7 a.edd new.bin --as ЖУК.КОМ --disk 1", 0, "", ""},
      {"ls a.edd vuk.kom", 0, "0 vuk      kom   1K\n*", ""},
  };
  // clang-format on
  for (const Case& c : cases) Expect(c);
}

#ifdef _WIN32
// Windows' C runtime sets and removes (with "") through _putenv_s.
void setenv(const char* name, const char* value, int) { _putenv_s(name, value); }
void unsetenv(const char* name) { _putenv_s(name, ""); }
#endif

// The environment chooses KOI-7 as --koi7 does, for every command; it takes koi7 or cp1251.
TEST_F(Names, TheEnvironmentChoosesTheCodePage) {
  const std::string koi7 = Run("ls --koi7 a.edd").out, cp1251 = Run("ls a.edd").out;
  ASSERT_EQ(koi7, Igra_upper + Igra_koi7 + Mixed_koi7 + Priwet_koi7 + Signs_koi7 + Doc + Free);
  const struct {
    const char* value;
    std::string listing;
  } values[] = {{"koi7", koi7}, {"cp1251", cp1251}, {"", cp1251}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.value);
    setenv("KDTOOL_NAMES", v.value, 1);
    EXPECT_EQ(Run("ls a.edd").out, v.listing);
  }
  setenv("KDTOOL_NAMES", "koi8", 1);
  Expect({"rm a.edd ИГРА.COM", 2, "", "kdtool: KDTOOL_NAMES=koi8: names are koi7 or cp1251\n*"});
  setenv("KDTOOL_NAMES", "koi7", 1);
  Expect({"rm a.edd ИГРА.COM", 0, "", ""});
  unsetenv("KDTOOL_NAMES");
  Expect({"ls a.edd", 0, Igra_upper + Mixed + Priwet + Signs + Doc + "free 231K used 3K entries 59\n", ""});
}

// ls --json, map's legend and check's messages show names in KOI-7 too.
TEST_F(Names, Koi7InEveryOutput) {
  auto kd = kd::test::Blank_state();
  kd::test::Add_bytes(*kd, "igra", "COM", Pattern(200, 2));
  kd->KD_image[kd::test::Record_offset(2, 0)] ^= 1;  // its first record, under its checksum
  Write_image(*kd, "k.edd");
  EXPECT_NE(Run("ls --koi7 --json k.edd").out.find("\"name\":\"ИГРА\",\"ext\":\"COM\""), std::string::npos);
  EXPECT_NE(Run("map --koi7 k.edd").out.find("\n0 0:ИГРА.COM  1 block  2-2\n"), std::string::npos);
  EXPECT_NE(Run("map --koi7 --json k.edd").out.find("\"name\":\"ИГРА\""), std::string::npos);
  EXPECT_NE(Run("check --koi7 k.edd").out.find("(files 0:ИГРА.COM)"), std::string::npos);
  Expect({"rm --koi7 k.edd ИГРА.COM", 0, "", "kdtool: k.edd: 1 sector had wrong checksums (files 0:ИГРА.COM); the table is rewritten\n"});
}

// A folder of Russian names goes into an image and comes back with the same names and bytes.
TEST_F(Names, Koi7RoundTripOfRussianNames) {
  const std::vector<std::pair<std::string, unsigned>> files = {
      {"README.TXT", 1}, {"ИГРА.COM", 2}, {"ПРИВЕТ.TXT", 3}, {"ЧАСЫ", 4}, {"u2/ЖУК.DAT", 5}};
  std::filesystem::create_directories(dir.Path("in/u2"));
  for (const auto& [name, seed] : files) Write_file(dir.Path("in/" + name), Pattern(256, seed));
  Expect({"pack --koi7 k.edd in", 0, "", ""});
  Expect({"ls k.edd", 0,
          "0 README   TXT   1K\n0 igra     COM   1K\n0 priwet   TXT   1K\n0 ~asy           1K\n"
          "2 vuk      DAT   1K\nfree 229K used 5K entries 59\n",
          ""});
  Expect({"unpack --koi7 k.edd out", 0, "", ""});
  size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path("out")))
    count += entry.is_regular_file();
  EXPECT_EQ(count, files.size());
  for (const auto& [name, seed] : files) EXPECT_EQ(Read_file(dir.Path("out/" + name)), Pattern(256, seed)) << name;
}

// Host names in Cyrillic: one "A" a letter by default, where two names can clash (the
// refusal says that --koi7 helps); their letters with --koi7.
TEST_F(Names, RussianHostNames) {
  std::filesystem::create_directories(dir.Path("in"));
  std::filesystem::create_directories(dir.Path("signs"));
  for (const char* name :
       {"in/Тест.txt", "in/Пока.txt", "signs/a-b.txt", "signs/a_b.txt", "Объект.txt", "Привет.txt"})
    Write_file(dir.Path(name), Pattern(10));
  // clang-format off
  const Case cases[] = {
      {"pack b.edd in", 1, "", "kdtool: in/Пока.txt and in/Тест.txt would both be stored as 0:AAAA.TXT "
                               "(with --koi7 they are 0:ПОКА.TXT and 0:ТЕСТ.TXT)\n"},
      {"pack b.edd signs", 1, "", "kdtool: signs/a-b.txt and signs/a_b.txt would both be stored as 0:AAB.TXT\n"},
      {"pack --koi7 b.edd in", 0, "", ""},
      {"ls --koi7 b.edd", 0, "0 ПОКА     TXT   1K\n0 ТЕСТ     TXT   1K\nfree 232K used 2K entries 62\n", ""},
      {"ls b.edd", 0, "0 poka     TXT   1K\n0 test     TXT   1K\n*", ""},
      {"add a.edd in/Тест.txt", 0, "", "kdtool: in/Тест.txt stored as 0:AAAA.TXT\n"},
      {"add --koi7 a.edd Привет.txt", 0, "", ""},  // only upper case differs: nothing to say
      {"ls a.edd priwet.TXT", 0, "0 priwet   TXT   1K\n*", ""},
      {"get --koi7 a.edd ПРИВЕТ.TXT", 0, "", ""},
      {"add --koi7 a.edd Объект.txt", 0, "", "kdtool: Объект.txt stored as 0:ОБAЕКТ.TXT\n"},
  };
  // clang-format on
  for (const Case& c : cases) Expect(c);
  EXPECT_EQ(Read_file(dir.Path("ПРИВЕТ.TXT")), Records(Pattern(10)));
}

}  // namespace
