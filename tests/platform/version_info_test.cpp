/*
 * Takes version data through three carriers and back: a text form, a resource embedded in the file
 * itself, and a sidecar kept apart from the file. The tests build a value with simple() or rich(),
 * store it, read it again and compare whole objects. When a file has both carriers, the embedded
 * resource is the one that is read.
 */
#include "platform/version_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file.h"
#include "platform/machine.h"
#include "temp_machine.h"

using plat::VersionInfo;

namespace {

VersionInfo rich() {
  VersionInfo info = VersionInfo::simple("5.1.2600.2180 (xpsp_sp2_rtm.040803-2158)", 0x0412, 0x04B0);
  info.translations.emplace_back(0x0409, 0x04B0);
  // The value holds a control byte, a tab and a real backslash followed by x41, so a text form
  // that did not escape the backslash could read back as an A.
  info.set_string("040904B0", "FileVersion", "6.0\x01\t\\x41");
  info.set_string("041204B0", "ProductName", "도구");
  return info;
}

TEST(VersionInfo, TextRoundTripsEveryPart) {
  const VersionInfo info = rich();
  EXPECT_EQ(info.fixed_file_version, (VersionInfo::Quad{5, 1, 2600, 2180}));
  EXPECT_EQ(plat::translation_block(0x0412, 0x04B0), "041204B0");
  const auto back = plat::parse_version_info_text(plat::version_info_text(info));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, info);
  EXPECT_EQ(back->string_value("040904b0", "fileversion"), "6.0\x01\t\\x41");
  // Lookup ignores case but does not fall back to another block: ProductName was set under
  // 041204B0 alone.
  EXPECT_FALSE(back->string_value("040904B0", "ProductName"));

  EXPECT_FALSE(plat::parse_version_quad("beta"));
  EXPECT_EQ(plat::parse_version_quad("2.0"), (VersionInfo::Quad{2, 0, 0, 0}));
  EXPECT_FALSE(plat::parse_version_info_text("not a resource"));
}

TEST(VersionInfo, EmbeddedResourceKeepsTheFileUsableAndIsReplaced) {
  ncutest::TempMachine m;
  const char* exe = "C:\\Program Files\\Tool\\tool.exe";
  // The literal is split because the E would otherwise be read as a third hex digit of the escape.
  // The length is 1 + 8 = 9 bytes.
  m.write(exe, std::string("\x7f"
                           "ELF body",
                           9));
  const auto host = m.host(exe);
  ASSERT_EQ(::chmod(host.c_str(), 0755), 0);
  EXPECT_FALSE(plat::read_version_info(exe));

  ASSERT_TRUE(plat::embed_version_info(exe, VersionInfo::simple("1.0")));
  ASSERT_TRUE(plat::embed_version_info(exe, rich()));  // replaces, does not stack
  EXPECT_EQ(plat::read_version_info(exe), rich());
  const auto bytes = *plat::read_file(exe);
  // After two embeds the content is still the first 9 bytes, so the first resource was not left
  // behind as content.
  EXPECT_EQ(bytes.substr(0, plat::version_content_size(bytes)), std::string("\x7f"
                                                                            "ELF body",
                                                                            9));
  struct stat st {};
  ASSERT_EQ(::stat(host.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // A file built whole with its resource reads the same.
  m.write("C:\\a.dll", plat::with_version_info(bytes, VersionInfo::simple("2.5")));
  EXPECT_EQ(plat::read_version_info("C:\\A.DLL"), VersionInfo::simple("2.5"));
}

TEST(VersionInfo, SidecarServesFilesWithoutAnEmbeddedResource) {
  ncutest::TempMachine m;
  const char* sys = "C:\\WINDOWS\\system32\\drivers\\net.sys";
  EXPECT_FALSE(plat::write_version_sidecar(sys, VersionInfo::simple("1.0")));  // no file yet
  m.write(sys, "driver");
  ASSERT_TRUE(plat::write_version_sidecar(sys, VersionInfo::simple("5.10.0.1")));
  EXPECT_EQ(plat::read_version_info("c:\\windows\\SYSTEM32\\drivers\\NET.SYS"), VersionInfo::simple("5.10.0.1"));
  EXPECT_EQ(plat::read_file(sys), "driver");
  // One match means the sidecar stays out of directory listings.
  EXPECT_EQ(plat::find_files("C:\\WINDOWS\\system32\\drivers\\*.*").size(), 1u);

  ASSERT_TRUE(plat::embed_version_info(sys, VersionInfo::simple("6.0")));  // embedded wins
  EXPECT_EQ(plat::read_version_info(sys), VersionInfo::simple("6.0"));
  ASSERT_TRUE(plat::remove_version_sidecar(sys));
  EXPECT_EQ(plat::read_version_info(sys), VersionInfo::simple("6.0"));
}

TEST(VersionInfo, TrailingBytesThatOnlyLookLikeAFooterAreContent) {
  ncutest::TempMachine m;
  m.write("C:\\x.bin", "00000004NCUVRES1");
  m.write("C:\\y.bin", "abcd00000004NCUVRES1");
  for (const char* f : {"C:\\x.bin", "C:\\y.bin", "C:\\missing.bin"}) EXPECT_FALSE(plat::read_version_info(f)) << f;
  // The whole 4 + 8 + 8 = 20 bytes count as content.
  EXPECT_EQ(plat::version_content_size("abcd00000004NCUVRES1"), 20u);
}

}  // namespace
