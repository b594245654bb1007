// The web settings file norvikmaster.xml, the class identifiers it carries, and the pages'
// list marks.

#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/testing.h"
#include "main_fixture.h"
#include "mainapp/Main_Program.h"
#include "mainapp/mod_Master.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/xml.h"

namespace {

using namespace maintest;

// The element names and texts of the file's document element, in order.
std::vector<std::pair<std::string, std::string>> Elements(std::string_view path) {
  std::vector<std::pair<std::string, std::string>> out;
  plat::XmlDoc doc;
  // A file that is missing or does not parse gives an empty list, so a comparison with the
  // expected elements fails.
  if (!doc.load(path)) return out;
  for (auto e : doc.root().children()) out.emplace_back(e.name(), plat::xml_text(e));
  return out;
}

mainapp::Main_Program Program(std::string_view autodir) {
  mainapp::Main_Program p;
  p.Auto_Dir = autodir;
  // Adds the final backslash where it is missing, so "C:\App" and "C:\App\" give the same folder.
  // back() needs a string that is not empty, so autodir must not be "".
  if (p.Auto_Dir.back() != '\\') p.Auto_Dir += '\\';
  p.Setup_Dir = "D:\\";
  p.Full_Setup_Dir = "C:\\Setups\\";
  p.Inst_Path = kInst;
  p.Inst_Html = kInst + "html\\";
  p.Lang_Folder = "kor";
  return p;
}

// The three class identifiers cover three cases: Down has a proper value, GetStatus has just
// blanks, and Run has no key at all.
TEST(WebSettings, NineElementsInOrderFromTheRegistryAndTheSettings) {
  forms::VirtualSession session;
  Main_Machine r;
  ASSERT_TRUE(plat::reg_import(R"([HKEY_CLASSES_ROOT\webagent.Down\Clsid]
@="{11111111-2222-3333-4444-555555555555}"
[HKEY_CLASSES_ROOT\webagent.GetStatus\Clsid]
@="   "
)"));
  // What a page left: a detection flag set and options of its own, in a read-only file.
  const std::string file = kInst + "html\\norvikmaster.xml";
  // None of this may survive: the flag must return to "0" and the USERINFO element must be gone.
  r.m.write(file, "<PATHS><web_detect>1</web_detect><USERINFO><OPT>2</OPT></USERINFO></PATHS>");
  ASSERT_TRUE(plat::set_attributes(file, plat::kAttrReadOnly));
  for (const char* autodir : {"C:\\App", "C:\\App\\"}) {
    SCOPED_TRACE(autodir);
    mainapp::Master_Paths_Write(Program(autodir));
    // INST_HTML carries the program's Auto_Dir and not its Inst_Html, as the value "C:\App\"
    // shows. DOWN is the registered identifier without its braces.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"INST_HTML", "C:\\App\\"},
        {"SRC_PATH", "D:\\"},
        {"FULL_SRC_PATH", "C:\\Setups\\"},
        {"LANG", "kor"},
        {"DOWN", "11111111-2222-3333-4444-555555555555"},
        {"GETSTATUS", ""},  // blanks only: kept in the file, dropped by a reader (below)
        {"RUN", ""},
        {"web_detect", "0"},
        {"web_run", "0"},
    };
    EXPECT_EQ(Elements(file), want);
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load(file));
    EXPECT_EQ(doc.root().name(), std::string("PATHS"));
    const std::string text = plat::read_file(file).value_or("");
    // rfind with position 0 can match just at the very start, so this checks that the file begins
    // with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(text.find("<GETSTATUS>   </GETSTATUS>"), std::string::npos);
  }
}

TEST(WebSettings, NoHtmlFolderNoFile) {
  forms::VirtualSession session;
  Main_Machine r;
  mainapp::Main_Program p = Program(kInst);
  p.Inst_Html = "C:\\Nowhere\\html\\";
  mainapp::Master_Paths_Write(p);
  // The missing folder must not be created along the way; its absence means that no file is
  // written.
  EXPECT_FALSE(plat::dir_exists("C:\\Nowhere"));
}

TEST(WebSettings, ClassIdentifiersAreTheOnesRegsvr32Wrote) {
  forms::VirtualSession session;
  Main_Machine r;
  // The page libraries and the web agent (where this build has it) registered as the install
  // registers them.
  const std::string regsvr = "C:\\WINDOWS\\system32\\regsvr32.exe";
  ncutest::install_program(r.m, "regsvr32", regsvr);
  ::setenv("NCU_ELEVATED", "1", 1);
  int registered = 0;
  for (const char* lib : {"webagent.dll", "updatectl.ocx", "setupctl.ocx"}) {
    // A library that this build does not have is skipped; the check after the loop demands that at
    // least one was registered.
    if (!std::filesystem::exists(ncutest::bin_path(lib))) continue;
    ncutest::install_program(r.m, lib, kInst + lib);
    plat::Process p = plat::start_process(Quoted(regsvr) + " /s " + Quoted(kInst + lib), plat::kShowHide);
    ASSERT_TRUE(p.valid());
    ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
    EXPECT_EQ(p.exit_code(), 0u) << lib;
    ++registered;
  }
  ::unsetenv("NCU_ELEVATED");
  ASSERT_GT(registered, 0);

  // Every class regsvr32 wrote is found by its ProgID, without its braces.
  plat::HKey clsid = 0;
  ASSERT_EQ(plat::reg_open_key(plat::HKEY_CLASSES_ROOT, "CLSID", plat::KEY_READ, clsid), plat::ERROR_SUCCESS);
  int classes = 0;
  std::string name;
  for (uint32_t i = 0; plat::reg_enum_key(clsid, i, name) == plat::ERROR_SUCCESS; ++i) {
    plat::HKey sub = 0;
    // Every class listed must have a ProgID below it, since that name is what the lookup further
    // down starts from.
    ASSERT_EQ(plat::reg_open_key(clsid, name + "\\ProgID", plat::KEY_READ, sub), plat::ERROR_SUCCESS) << name;
    std::string prog_id(256, '\0');
    uint32_t type = 0, size = static_cast<uint32_t>(prog_id.size());
    ASSERT_EQ(plat::reg_query_value(sub, "", &type, prog_id.data(), &size), plat::ERROR_SUCCESS);
    plat::reg_close_key(sub);
    // The buffer was filled with 256 zero characters, so the first of them marks the end of the
    // text and the rest is cut off.
    prog_id.resize(prog_id.find('\0'));
    SCOPED_TRACE(prog_id);
    ASSERT_EQ(name.size(), 38u);
    // The key name is 38 characters long: an opening brace, 36 characters of identifier and a
    // closing brace. Starting at 1 and taking 36 leaves out both braces.
    EXPECT_EQ(mainapp::Reg_Class_Id(prog_id), name.substr(1, 36));
    ++classes;
  }
  plat::reg_close_key(clsid);
  // Each registered library must have brought at least one class, so there can be more classes
  // than libraries but not fewer.
  EXPECT_GE(classes, registered);

  // The web settings file carries the web agent's three, each as registered or empty.
  mainapp::Master_Paths_Write(Program(kInst));
  const auto elements = Elements(kInst + "html\\norvikmaster.xml");
  ASSERT_EQ(elements.size(), 9u);
  const std::pair<const char*, const char*> kinds[] = {{"webagent.Down", "DOWN"},
                                                       {"webagent.GetStatus", "GETSTATUS"},
                                                       {"webagent.Run", "RUN"}};
  for (size_t i = 0; i < 3; ++i) {
    // The first four elements, 0 to 3, are the three paths and the language, so the identifiers
    // are at 4, 5 and 6.
    EXPECT_EQ(elements[4 + i].first, kinds[i].second);
    EXPECT_EQ(elements[4 + i].second, mainapp::Reg_Class_Id(kinds[i].first));
  }
  EXPECT_EQ(mainapp::Class_Id_Read("DOWN"), mainapp::Reg_Class_Id("webagent.Down"));
  EXPECT_EQ(mainapp::Class_Id_Read("other"), "");
}

TEST(PageLists, MarksItemsWithAnIdAndSavesOnlyWhenEveryOneHadTheFlag) {
  forms::VirtualSession session;
  Main_Machine r;
  // Of the three items just the first has an id with text in it; an empty id and a missing one
  // both keep their "0".
  r.m.write(kInst + "up_list.xml",
            "<root><item id='A' webselect='0'/><item id='' webselect='0'/><item webselect='0'/></root>");
  // B lacks the flag. A comes before it and may already be marked in memory, which is why the file
  // itself is compared afterwards.
  r.m.write(kInst + "html\\down\\down_list.xml",
            "<root><item id='A' downselect='0'/><item id='B'/><item id='C' downselect='0'/></root>");
  mainapp::Web_Select_All();
  mainapp::Down_List_Select_All();
  plat::XmlDoc up;
  ASSERT_TRUE(up.load(kInst + "up_list.xml"));
  std::vector<std::string> marks;
  for (auto i : up.root().children("item")) marks.push_back(plat::xml_attr(i, "webselect"));
  EXPECT_EQ(marks, (std::vector<std::string>{"1", "0", "0"}));
  // An item without the flag ends the marking before the save: the file stays as it was.
  EXPECT_EQ(plat::read_file(kInst + "html\\down\\down_list.xml"),
            "<root><item id='A' downselect='0'/><item id='B'/><item id='C' downselect='0'/></root>");
}

TEST(PageLists, ModelOfTheProgramFoldersDeviceList) {
  forms::VirtualSession session;
  Main_Machine r;
  mainapp::Main_Program p;
  // The model is returned and also stored in p.Model. It comes from driver.xml, which the machine
  // has even without install().
  EXPECT_EQ(mainapp::Model_Read(p), "NT-R560");
  EXPECT_EQ(p.Model, "NT-R560");
  plat::delete_file(kInst + "driver.xml");
  // The file is read anew on each call: p.Model held "NT-R560" from before, yet the result is
  // empty once the file is gone.
  EXPECT_EQ(mainapp::Model_Read(p), "");
}

}  // namespace
