/*
 * Answers small questions for the setup control: whether the server can be reached, and what text
 * stands for an id, a byte count or a title. The server test leaves its result in the module's
 * shared Server state, where the install start reads it; the other helpers keep nothing between
 * calls. Both XML lookups load their file anew each time, and a failed load or an unmatched entry
 * gives an empty string.
 */
#include "pagecontrols/setupctl/mod_Helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/modinternet.h"
#include "common/user_Msg.h"
#include "engine/item_ids.h"
#include "engine/update_data.h"
#include "forms/loop.h"
#include "pagecontrols/setupctl/frmMain.h"
#include "pagecontrols/setupctl/setup_module.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"

namespace pagecontrols {

bool Server_Online_Check(Setup_Module& m, frmMain& window) {
  bool transfer_end = false;
  // Cleared first, so an earlier success can't outlast a test that finds no server.
  m.Server.Online_Flag = false;
  common::Server_Online_Check(m.Server, window.Inet1, transfer_end);
  return m.Server.Online_Flag;
}

void Window_Close_ByTitle(std::string_view title) {
  const plat::Hwnd hwnd = plat::find_window(std::nullopt, title);
  if (hwnd) plat::send_message(hwnd, plat::WM_CLOSE);
}

std::string Iid_To_Text(std::optional<std::string_view> iid) {
  if (!iid) return {};
  std::string text(*iid);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return plat::ascii_upper(text);
}

std::string Reason_Title_Get(Setup_Module& m, std::string_view id) {
  // A CD id carries its own title, so up_down.xml isn't loaded for it.
  if (plat::istarts_with(id, "CD")) return engine::Id_Part(id, 2);
  plat::XmlDoc down;
  if (!down.load(m.Data_File(engine::kUpDownXml))) return {};
  const auto rec = engine::Update_Record_Find(down.doc(), id);
  return rec ? engine::Update_Title(rec) : std::string();
}

std::string get_xmlfile(Setup_Module& m, std::string term, std::string_view no) {
  plat::XmlDoc doc;
  if (!doc.load(m.Data_File("brow_string.xml"))) return {};
  term = plat::ascii_upper(term);
  // The term names an element: anything else finds nothing.
  for (char c : term)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
  // The term enters the XPath unquoted, hence the character check above; the number may hold
  // anything because it goes in as a quoted literal.
  std::string xpath = "//" + term;
  if (!no.empty()) xpath += "[@NO=" + plat::xpath_literal(no) + "]";
  const auto node = doc.select_single(xpath);
  return node ? plat::xml_text(node) : std::string();
}

namespace {

// The number formats "##0.0" and "##0.0#": one or two decimals, the second only when it is
// not zero.
std::string Format_One(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string Format_Two(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // Drops one zero at most: 1.50 becomes "1.5", 2.00 becomes "2.0".
  if (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

constexpr int64_t kKilo = 1024;
// Each larger unit starts a little below its full size: 1000 bytes show as "1.0 KB", 1024000 as
// "0.98 MB".
constexpr int64_t kKbFrom = 1000;
constexpr int64_t kMbFrom = 1024000;
constexpr int64_t kGbFrom = 1024LL * 1000000;

}  // namespace

// A negative count gives an empty text.
std::string Size_Text(int64_t n) {
  if (n == 0) return "0 Byte";
  if (n > 0 && n < kKbFrom) return std::to_string(n) + " Bytes";
  if (n >= kKbFrom && n < kMbFrom) return Format_One(static_cast<double>(n) / kKilo) + " KB";
  if (n >= kMbFrom && n < kGbFrom) return Format_Two(static_cast<double>(n) / (kKilo * kKilo)) + " MB";
  if (n > kGbFrom) return Format_Two(static_cast<double>(n) / (kKilo * kKilo * kKilo)) + " GB";
  return {};
}

std::string Title_Cut(std::string_view title, size_t limit) {
  const std::string ansi = plat::to_ansi(title);
  std::string kept = plat::from_ansi(plat::ansi_prefix(ansi, limit));
  kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
  // Judged on the uncut length; the dots come on top of the limit, so a cut title can reach limit
  // + 3 bytes.
  if (ansi.size() > limit) kept += "...";
  return kept;
}

}  // namespace pagecontrols
