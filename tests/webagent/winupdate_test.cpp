// Job 3: the local hotfix catalogue into w_update.xml, then the Windows updates of the server
// catalogue merged into it.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "list_fixtures.h"
#include "platform/registry.h"
#include "webagent/detect_jobs.h"

using namespace agenttest;
using enginetest::Record;

namespace {

// Only KB900001 is registered as installed. KB900003 has no key, which is why the tests expect
// SETUP_SW 2 for the first and 0 for the second.
constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\KB900001]
"Description"="Security Update for Windows XP"
)REG";

// A machine with UI language 9, whose texts and hotfix list lie in the eng folder, and with the
// setup of KB900001 alone on drive D. Tests change single settings after construction and before
// they run the job.
struct WuRig : Rig {
  WuRig() {
    EXPECT_TRUE(plat::reg_import(kRegistry));
    ini("OS", "lang", "9");
    ini("OS", "UI_lang", "9");
    write("driver.xml", kDriverXml);
    write("html\\pool\\eng\\loc_strings.xml", kLocStrings);
    write("html\\pool\\eng\\xpup_update.xml", kXpupUpdate);
    machine.write("D:\\setup\\hotfix\\kb900001.exe", "x");
    a.sp_major = 2;
  }
};

// Gives the hotfix names in document order with their case kept. The merge tests need both: a
// replaced entry moves behind the remaining ones, and the spelling tells a local entry from a
// server record.
std::vector<std::string> hotfixes(const plat::XmlDoc& doc) {
  std::vector<std::string> out;
  for (const auto& n : doc.select_all("//SUPP"))
    out.push_back(plat::xml_text(n.node().child("DETECTS").child("DETECT")));
  return out;
}

using Names = std::vector<std::string>;

// A record that the merge accepts as it stands, so a test passes in only the fields it is about.
// The size of 4 matches the four-byte "abcd" files that the tests put on disk.
engine::Update_Values hotfix_record(const std::string& id, const std::string& kb, enginetest::Rec over = {}) {
  enginetest::Rec r = {{"up_type", "W"},
                       {"up_listid", id},
                       {"up_typevds", kb},
                       {"up_typedesc", kb + " fix"},
                       {"up_filename", kb + ".exe"},
                       {"up_filesize", "4"},
                       {"up_exename", kb + ".exe"},
                       {"up_install_con", "reg"},
                       {"up_install_str", ""},
                       {"up_lang", "0009,0012"}};
  // The overrides follow the defaults, so a field may occur twice and the later pair has to win:
  // W7 carries 4 and then 1536, and its entry shows FILESIZE=1536.
  r.insert(r.end(), over.begin(), over.end());
  return Record(r);
}

}  // namespace

TEST(WinUpdateList, FirstFittingListOfTheUiLanguage) {
  WuRig rig;
  webagent::WinUpdate_List_Build(rig.a);
  const auto doc = Load("w_update.xml");
  const auto root = doc.root();
  ASSERT_EQ(std::string(root.name()), "XPSUPP_LIST");
  EXPECT_EQ(hotfixes(doc), (Names{"KB900001", "KB900003"}));
  const auto first = root.child("SUPP");
  EXPECT_EQ(plat::xml_text(first.child("NAME")), "Update: Security fix");
  EXPECT_EQ(plat::xml_text(first.child("DESC")), "Security update");
  const auto setup = first.child("OS").child("SETUP");
  Names attrs;
  for (auto at : setup.attributes()) attrs.push_back(std::string(at.name()) + "=" + at.value());
  EXPECT_EQ(attrs, (Names{"FIND=kb.exe", "SILENT=1", "SILENT_PAR=/q", "EXISTS=1", "LOCATION=CD"}));
  // The element's text holds two backslashes in a row, although the file was created with one; the
  // setup is still found, as EXISTS=1 above shows.
  EXPECT_EQ(plat::xml_text(setup), "hotfix\\\\kb900001.exe");
  EXPECT_EQ(plat::xml_text(first.child("SETUP_SW")), "2");  // blank install test: the hotfix itself
  const auto second = first.next_sibling("SUPP");
  EXPECT_EQ(plat::xml_text(second.child("DESC")), "Windows update");
  EXPECT_EQ(plat::xml_attr(second.child("OS").child("SETUP"), "EXISTS"), "0");
  EXPECT_EQ(plat::xml_text(second.child("SETUP_SW")), "0");
}

TEST(WinUpdateList, UnknownUiLanguageKeepsTheOldList) {
  WuRig rig;
  rig.write("brow_string.xml", "<T><TITLE>Norvik</TITLE><ERROR NO=\"1\">No updates for this language</ERROR></T>");
  rig.write("w_update.xml", "old");
  rig.ini("OS", "UI_lang", "17");
  rig.load();
  webagent::WinUpdate_List_Build(rig.a);
  // The old content is not XML, so it is compared as raw text; the job must leave the file
  // untouched once it has shown the message.
  EXPECT_EQ(Rig::read("w_update.xml"), "old");
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "No updates for this language");
  EXPECT_EQ(forms::dialogs().shown()[0].request.title, "Norvik");
}

TEST(WinUpdateMerge, ReplacesLocalEntriesByTheRules) {
  // Each pass needs a rig of its own, because the merge rewrites w_update.xml and a second merge
  // would start from the first one's result.
  for (const bool online : {true, false}) {
    WuRig rig;
    rig.write("up_temp.xml", enginetest::Catalogue_Xml({
                                 hotfix_record("W1", "KB900001"),                             // local setup found
                                 hotfix_record("W3", "kb900003"),                             // local setup missing
                                 hotfix_record("W7", "KB700000", {{"up_filesize", "1536"}}),  // complete on disk
                                 hotfix_record("W8", "KB800000", {{"up_filesize", "5"}}),     // one byte short
                                 hotfix_record("W9", "KB900009", {{"up_patch", " 2 "}}),
                                 hotfix_record("WA", "KB90000A", {{"up_os", "XP-HOME-SP2, XP-PRO-SP2"}}),
                                 hotfix_record("WB", "KB90000B", {{"up_lang", "0012"}}),
                                 hotfix_record("WC", "KB90000C", {{"up_comtype", "D"}}),
                             }));
    rig.write("update\\w7\\KB700000.exe", std::string(1536, 'x'));  // the folder named in another case
    rig.write("update\\W8\\KB800000.exe", "abcd");
    // The build must come first: the merge works on the entries that it left in w_update.xml.
    webagent::WinUpdate_List_Build(rig.a);
    rig.a.online_flag = online;
    webagent::WinUpdate_Web_Merge(rig.a);
    const auto doc = Load("w_update.xml");
    if (online) {
      // The lower-case kb900003 shows that the server's record replaced the local entry and that
      // names match regardless of case. KB800000 has 4 of its 5 bytes on disk, so it is listed
      // only while it can still be downloaded. The last four records each differ from an accepted
      // one in a single field, and that keeps them out in both passes.
      EXPECT_EQ(hotfixes(doc), (Names{"KB900001", "kb900003", "KB700000", "KB800000"}));
    } else {
      // Offline, a record counts only if its file is complete on disk. So the local KB900003 stays
      // in its own spelling, KB700000 is added, and KB800000 is left out.
      EXPECT_EQ(hotfixes(doc), (Names{"KB900001", "KB900003", "KB700000"}));
    }
    const auto web = doc.select_single("//SUPP[DETECTS/DETECT='KB700000']");
    const auto os = web.child("OS");
    Names attrs;
    for (auto at : os.attributes()) attrs.push_back(std::string(at.name()) + "=" + at.value());
    // DNSIZE is the readable form of FILESIZE: 1536 / 1024 = 1.5.
    EXPECT_EQ(attrs, (Names{"FILENAME=KB700000.exe", "FILESIZE=1536", "ID=W7", "DNSIZE=1.5KB"}));
    EXPECT_EQ(plat::xml_attr(os.child("SETUP"), "LOCATION"), "HDD");
    EXPECT_EQ(plat::xml_text(web.child("SETUP_SW")), "0");
    EXPECT_EQ(rig.a.data_dir, kInst);  // autodir
  }
}

TEST(WinUpdateMerge, InstallTextAndHotfixTest) {
  WuRig rig;
  rig.write("up_temp.xml",
            enginetest::Catalogue_Xml({
                hotfix_record("W1", "KB900001", {{"up_install_str", "KB900001"}, {"up_install_value", "5.1"}}),
                hotfix_record("W2", "KB900001", {{"up_install_value", " 0 "}}),
            }));
  // Both files have exactly the 4 bytes that their records state, so both count as complete. That
  // lets W1 replace the local entry even though the setup on drive D exists.
  rig.write("update\\W1\\KB900001.exe", "abcd");
  rig.write("update\\W2\\KB900001.exe", "abcd");
  webagent::WinUpdate_List_Build(rig.a);
  webagent::WinUpdate_Web_Merge(rig.a);
  const auto doc = Load("w_update.xml");
  // The first record replaces the local entry; the second walks only the entries taken
  // before the first record, so it is appended beside the first.
  const auto entries = doc.select_all("//SUPP");
  // Two local entries, less the replaced KB900001, plus two records make three: KB900003 first,
  // then W1 and W2.
  ASSERT_EQ(entries.size(), 3u);
  // Install string and value are joined by a comma. W2 has no string and the value " 0 ", which
  // leaves the text empty, so its SETUP_SW of 2 comes from the registered hotfix instead.
  EXPECT_EQ(plat::xml_text(entries[1].node().child("OS").child("INSTALL_SW")), "KB900001,5.1");
  EXPECT_EQ(plat::xml_text(entries[2].node().child("OS").child("INSTALL_SW")), "");
  EXPECT_EQ(plat::xml_text(entries[2].node().child("SETUP_SW")), "2");
}

// Sizes up to and including 1048576 are given in KB, larger ones in MB, with at most two decimals
// and no trailing zeros. Exact halves go to the even digit: 640 / 1024 = 0.625 gives 0.62, while a
// fraction of .375 gives .38. Blanks around the number are ignored; text that is no number, or one
// above the signed 64-bit range, gives an empty text.
TEST(WinUpdateMerge, SizeTexts) {
  const std::vector<std::pair<const char*, const char*>> cases = {{"0", "0KB"},
                                                                  {"1023", "1KB"},
                                                                  {"640", "0.62KB"},
                                                                  {"128", "0.12KB"},
                                                                  {"1536", "1.5KB"},
                                                                  {"1048576", "1024KB"},
                                                                  {"1048577", "1MB"},
                                                                  {"2621440", "2.5MB"},
                                                                  {" 2048 ", "2KB"},
                                                                  // Near the largest 64-bit size.
                                                                  {"9223372036854775807", "8796093022208MB"},
                                                                  {"9223372036853858304", "8796093022207.12MB"},
                                                                  {"9223372036854120448", "8796093022207.38MB"},
                                                                  {"92233720368547759", "87960930222.08MB"},
                                                                  {"9223372036854775808", ""},
                                                                  {"12x", ""},
                                                                  {"", ""}};
  for (const auto& [size, text] : cases) EXPECT_EQ(webagent::Size_Text(size), text) << size;
}
