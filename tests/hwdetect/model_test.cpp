// The scan helpers and the model detection: list matching, the scrambled model list, the
// rewrite rules, the language folder and the OS code.
#include <gtest/gtest.h>

#include "hw_fixture.h"
#include "hwdetect/modSecu.h"
#include "hwdetect/mod_DriverXml.h"
#include "hwdetect/mod_Helpers.h"
#include "hwdetect/mod_Model.h"
#include "platform/sysinfo.h"

namespace {

using namespace hwdetect;

// The last argument is how many leading characters to compare; 0 compares whole texts. Letter case
// is ignored either way.
TEST(ScanHelpers, ListMatchCheck) {
  struct Case {
    const char* text;
    const char* list;
    int length;
    bool match;
  };
  // With length 4, CD34XY is compared as CD34 and matches the second item, while CD3 is too short
  // to. Items keep their spaces: the second item of "A1, B2" is " B2", so B2 fails. A trailing
  // comma adds an empty item, which is why empty text matches "C037," but not "C037".
  const Case cases[] = {
      {"CD34XY", "AB12,CD34", 4, true}, {"CD3", "AB12,CD34", 4, false},    {"ab12", "AB12,CD34", 0, true},
      {"AB123", "AB12,CD34", 0, false}, {"AB12ZZ", "AB12QQ", 4, true},     {"A1", "A1, B2", 0, true},
      {"B2", "A1, B2", 0, false},       {" B2", "A1, B2", 0, true},        {"", "C037,", 4, true},
      {"", "C037", 4, false},           {"c0371179", "C0371179", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.list);
    EXPECT_EQ(List_Match_Check(c.text, c.list, c.length), c.match);
  }
}

TEST(ScanHelpers, LanguageFolderAndNumbers) {
  // One scan object serves all five rounds, so each call has to overwrite the folder left by the
  // round before.
  Hw_Scan s;
  // The number is the primary language alone: 18 is Korean and 9 is English. 1042 is the full
  // Korean locale, whose low ten bits are 18, yet it goes to etc because the number is not split
  // up.
  for (auto [number, folder] : {std::pair{"18", "kor"}, {"9", "eng"}, {"1042", "etc"}, {"", "etc"}, {"x", "etc"}}) {
    Lang_Folder_Name(s, number);
    EXPECT_EQ(s.Lang_Folder, folder) << number;
  }
  // Leading spaces are skipped and reading stops at the first character that is not a digit, so "
  // 22abc" gives 22. Text with no leading number gives 0, which cannot be told from a real 0.
  EXPECT_EQ(Val_Of("28"), 28);
  EXPECT_EQ(Val_Of(" 22abc"), 22);
  EXPECT_EQ(Val_Of(""), 0);
  EXPECT_EQ(Val_Of("n/a"), 0);
}

TEST(ScanHelpers, ScrambledFileRead) {
  ncutest::TempMachine m;
  const std::string plain = "<modellist><model systype=\"X\"/></modellist>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The text is built byte by byte, low byte first after the FF FE mark, so it does not depend on
  // the host's byte order. U+D55C goes in as 5C D5 and is expected back as the UTF-8 bytes ED 95
  // 9C.
  std::string utf16 = "\xFF\xFE";
  // "<a>" + U+D55C + "</a>" in UTF-16 LE.
  const std::u16string u = u"<a>\uD55C</a>";
  for (char16_t c : u) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  // A NUL after the first line ends the text; one in the first line would mark UTF-16.
  std::string late_nul = plain + "\n" + std::string(1, '\0') + "tail";
  // The file's opening mark must be in lower case but may have more text after it. A wrong mark
  // and a file holding nothing beyond the mark both give empty text, the same answer as for a
  // missing file.
  const Case cases[] = {
      {"plain", Scramble_Bytes(plain), plain},
      {"mark with more text", Scramble_Bytes(plain, "upeateXYZ"), plain},
      {"upper-case mark", Scramble_Bytes(plain, "UPEATE"), ""},
      {"short file", std::string("upeate"), ""},
      {"UTF-16 content", Scramble_Bytes(utf16), "<a>\xED\x95\x9C</a>"},
      {"text ends at NUL", Scramble_Bytes(late_nul), plain + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.write("C:\\p\\modellist.xml", c.bytes);
    EXPECT_EQ(Scrambled_File_Read("C:\\p\\modellist.xml"), c.text);
  }
  EXPECT_EQ(Scrambled_File_Read("C:\\p\\missing.xml"), "");
  // The shipped list decodes to the model list.
  const auto shipped = plat::host_read(ncutest::bin_path("modellist.xml"));
  // The value is dereferenced on the next line, so the test must end here if the built list cannot
  // be read.
  ASSERT_TRUE(shipped);
  // The reader takes a path inside the machine, so the host's file is copied in first.
  m.write("C:\\p\\shipped.xml", *shipped);
  EXPECT_NE(Scrambled_File_Read("C:\\p\\shipped.xml").find("<modellist>"), std::string::npos);
}

TEST(ModelDetection, ListMatchOrder) {
  // The trailing tilde makes an entry match by prefix: ABC~ takes ABC, abc12 and ABCD but not AB.
  // A sysid is compared by its first four characters, so C037AAAA fits C0371179. The spaces around
  // BYSYS must be gone from the result.
  const std::string list = R"(<modellist>
      <model sysid="" string="ABC~" systype="PREFIX"/>
      <model sysid="" string="A1, B2" systype="LIST"/>
      <model sysid="FFFF0000,C037AAAA" string="" systype=" BYSYS "/>
      <model sysid="1234" string="" systype="OTHER"/>
    </modellist>)";
  struct Case {
    const char* model;
    const char* subsys;
    const char* code;
    bool matched;
  };
  // When no entry fits, the model text itself comes back as the code and the flag stays false, so
  // the flag is the only sure sign of a match.
  const Case cases[] = {
      {"ABC", "", "PREFIX", true},        {"abc12", "", "PREFIX", true},
      {"ABCD", "", "PREFIX", true},       {"AB", "", "AB", false},
      {"A1", "", "LIST", true},           {"B2", "", "B2", false},
      {"ABC", "C0371179", "BYSYS", true},  // sysid beats string wherever it stands
      {"", "c037xxxx", "BYSYS", true},    {"Z9", "99990000", "Z9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.subsys);
    bool matched = false;
    EXPECT_EQ(Model_List_Code(list, c.model, c.subsys, matched), c.code);
    EXPECT_EQ(matched, c.matched);
  }
  // The flag starts true here, unlike in the loop, so the call has to clear it itself when the
  // list cannot be parsed.
  bool matched = true;
  EXPECT_EQ(Model_List_Code("not xml", "M1", "", matched), "M1");
  EXPECT_FALSE(matched);
}

TEST(ModelDetection, RewriteRules) {
  Hw_Rules r;
  r.desktop.push_back({"D", "0", "DM_ZSERIES", 6});
  r.mce_models.push_back({{"NT-R560MC"}, "nt-r560mc"});
  // The three names stand for Media Center, plain and 64-bit editions. R70 becomes R70MC under an
  // MCE code and R70MC goes back to R70 under XP. The Windows XP64 row yields R70X64 although its
  // OS code starts with MCE, so the 64-bit platform is decided first.
  r.edition.push_back({"R70MC", "R70", "R70X64"});
  r.mce_variant.push_back({"DM-Z40", "DM-Z40MC"});
  struct Case {
    const char* code;
    const char* model;
    bool matched;
    const char* type;
    const char* os;
    const char* platform;
    const char* result;
  };
  // An unmatched model is replaced by a general name chosen by machine type, n, t or d in either
  // case; an empty type leaves it alone. dz-400 is a desktop too, but the desktop rule gives it
  // DM_ZSERIES instead of ETC_DESK.
  const Case cases[] = {
      {"X1", "X1", false, "n", "XP-HOME-SP2", "Windows XP", "ETC_NOTE"},
      {"X1", "X1", false, "T", "XP-PRO-SP2", "Windows XP", "ETC_TABLET"},
      {"X1", "X1", false, "d", "XP-PRO-SP2", "Windows XP", "ETC_DESK"},
      {"dz-400", "dz-400", false, "D", "XP-PRO-SP2", "Windows XP", "DM_ZSERIES"},
      {"X1", "X1", false, "", "XP-PRO-SP2", "Windows XP", "X1"},  // a -model run keeps the model text
      {"NT-R560", "NT-R560MC", true, "n", "MCE-HOME-SP2", "Windows XP", "NT-R560MC"},
      {"NT-R560", "NT-R560MC", true, "n", "XP-HOME-SP2", "Windows XP", "NT-R560"},
      {"r70", "NT-R700", true, "n", "MCE-PRO64-SP1", "Windows XP64", "R70X64"},
      {"R70", "NT-R700", true, "n", "MCE-PRO-SP2", "Windows XP", "R70MC"},
      {"R70MC", "NT-R700", true, "n", "XP-PRO-SP2", "Windows XP", "R70"},
      {"DM-Z40", "DM-Z40", true, "d", "MCE-PRO-SP2", "Windows XP", "DM-Z40MC"},
      {"DM-Z40", "DM-Z40", true, "d", "XP-PRO-SP2", "Windows XP", "DM-Z40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.os);
    EXPECT_EQ(Model_Rewrite(r, c.code, c.model, c.matched, c.type, c.os, c.platform), c.result);
  }
}

TEST(ModelDetection, ElementsOfTheDeviceList) {
  ncutest::TempMachine m;
  m.set_facts(std::string(ncutest::kEnglishDesktop) +
              "[Win32_ComputerSystem]\nManufacturer=Norvik\nModel= DM-Z40 \n[Win32_BIOS]\nSMBIOSBIOSVersion= 05CB \n");
  m.write("C:\\WINDOWS\\norvik_up.ini", "[SysInfo]\r\nSubSysNo=80F01043\r\n");
  // The entry is found by the 80F0 that starts SubSysNo. Its systype is in lower case while the
  // WMI model is in upper case, which lets the checks tell MODEL, from the list, apart from
  // SUBMODEL, from the machine.
  m.write(hwtest::prog("modellist.xml"), Scramble_Bytes("<l><model sysid='80F0' string='' systype='dm-z40'/></l>"));
  struct Case {
    const char* uuid_file;
    bool has_uuid;
  };
  // The order of the rounds matters: the UUID file stays on the machine once written, so the round
  // without one has to come first.
  for (const Case& c :
       {Case{nullptr, false}, Case{"[model]\r\nuuid=\r\n", false}, Case{"[model]\r\nuuid= ab-12 \r\n", true}}) {
    if (c.uuid_file) m.write("C:\\WINDOWS\\norvikpellamuid.ini", c.uuid_file);
    Hw_Scan s;
    s.Windows_Dir = "C:\\WINDOWS";
    s.Program_Dir = hwtest::kProgDir;
    s.Platform = "Windows XP";
    // The document is created, filled by the detection and then saved, in that order. The checks
    // read it back from disk, not from memory.
    Driver_Xml_Create(s, "C:\\WINDOWS\\driver.xml");
    Model_Detect(s);
    Driver_Xml_Save(s, "C:\\WINDOWS\\driver.xml");
    plat::XmlDoc d;
    ASSERT_TRUE(d.load("C:\\WINDOWS\\driver.xml"));
    EXPECT_EQ(plat::xml_text(d.select_single("//MODEL")), "dm-z40");
    EXPECT_EQ(plat::xml_text(d.select_single("//SUBMODEL")), "DM-Z40");
    EXPECT_EQ(plat::xml_text(d.select_single("//SUBSYSNO")), "80F01043");
    EXPECT_EQ(plat::xml_text(d.select_single("//SMBIOS/VER")), "05CB");
    EXPECT_EQ(plat::xml_text(d.select_single("//SMBIOS/DETECTS/DETECT")), "SMBIOS");
    // A missing file and an empty value must both leave the element out altogether.
    EXPECT_EQ(bool(d.select_single("//UUID")), c.has_uuid);
    if (c.has_uuid) {
      // The value is trimmed, put in upper case and given the prefix UUID: " ab-12 " becomes
      // UUIDAB-12.
      EXPECT_EQ(plat::xml_text(d.select_single("//UUID/DETECTS/DETECT")), "UUIDAB-12");
    }
    EXPECT_EQ(hwtest::ini_value("C:\\WINDOWS\\norvik_up.ini", "SysInfo", "SubModel"), "DM-Z40");
  }
}

TEST(ScanHelpers, OsCodeAndTextDocument) {
  ncutest::TempMachine m;
  struct Case {
    const char* facts;
    const char* code;
  };
  // The same suite mask gives HOME in the first row but PRO64 in the third, so 64 bits outweigh
  // it. Version 5.0 has no service pack part in its code.
  const Case cases[] = {
      {"[system]\nmajor=5\nminor=1\nservice_pack=2\nsuite_mask=0x300\n", "XP-HOME-SP2"},
      {"[system]\nmajor=5\nminor=1\nservice_pack=0\nmedia_center=1\n", "MCE-PRO-SP0"},
      {"[system]\nmajor=5\nminor=2\nservice_pack=1\nsuite_mask=0x300\nbits=64\n", "XP-PRO64-SP1"},
      {"[system]\nmajor=6\nminor=0\nservice_pack=1\n", "LH-SP1"},
      {"[system]\nmajor=5\nminor=0\n", "2K"},
  };
  for (const auto& c : cases) {
    m.set_facts(c.facts);
    Hw_Scan s;
    EXPECT_EQ(Os_Short_Code(s), c.code) << c.facts;
  }
  // The second number contains quotes. Pasted into a quoted XPath condition it would hold for
  // other elements too and bring back "one", so expecting "odd" shows that it is compared as plain
  // text.
  m.write("C:\\t.xml", "<T><MSG NO=\"1\">one</MSG><MSG NO=\"x' or '1'='1\">odd</MSG><MSG>none</MSG></T>");
  Hw_Scan s;
  Text_Xml_Load(s, "C:\\t.xml");
  EXPECT_EQ(Text_Xml_Read(s, "msg", "1"), "one");
  EXPECT_EQ(Text_Xml_Read(s, "msg", "x' or '1'='1"), "odd");
  EXPECT_EQ(Text_Xml_Read(s, "msg", "2"), "");
  // An empty number picks the first MSG in the document, not the one without a NO attribute.
  EXPECT_EQ(Text_Xml_Read(s, "msg", ""), "one");
}

}  // namespace
