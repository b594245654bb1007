// The browser view's library, as the backend loads it: it exports its entry alone, so that
// nothing of it is taken for a function of the backend or the program that loads it (the
// backend's side of the view has functions of the same purpose), whatever the link options.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// The names a shared library defines in its dynamic symbol table.
std::set<std::string> exported_names(const std::string& library) {
  const std::string cmd = "nm -D --defined-only '" + library + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(cmd.c_str(), "r"), pclose);
  std::set<std::string> names;
  if (!out) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, out.get())) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t last = text.rfind(' ');
    if (last != std::string::npos) names.insert(text.substr(last + 1));
  }
  return names;
}

TEST(WebModule, TheViewsLibraryExportsItsEntryAlone) {
  const std::string library = std::string(NCU_BIN_DIR) + "/libforms_web.so";
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "built without the browser engine";
  // The reader itself, on a library that surely exports: an empty answer is no pass.
  ASSERT_FALSE(exported_names(std::string(NCU_BIN_DIR) + "/libforms_qt.so").empty()) << "nm did not run";
  EXPECT_EQ(exported_names(library), std::set<std::string>{"ncu_web_module"});
}

}  // namespace
