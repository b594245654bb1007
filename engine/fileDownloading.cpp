#include "engine/fileDownloading.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "engine/engine.h"
#include "engine/frmDownTmp.h"
#include "forms/forms.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/text.h"

namespace engine {

namespace {

// A run-time error of an attempt: it ends the attempt with its description.
struct Attempt_Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A header value taken as a 32-bit integer: blanks around it allowed, anything else (an
// empty or missing value, a fraction, an overflow) is a conversion error.
int32_t Long_Of(std::string_view text) {
  const std::string t = plat::trim(text);
  if (t.empty()) throw Attempt_Error("Type mismatch");
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(t, &used, 10);
  } catch (...) {
    throw Attempt_Error("Type mismatch");
  }
  if (used != t.size()) throw Attempt_Error("Type mismatch");
  if (v < INT32_MIN || v > INT32_MAX) throw Attempt_Error("Overflow");
  return static_cast<int32_t>(v);
}

// Polls the request until it no longer executes, letting messages run; false when a stop
// request came meanwhile.
bool Request_Wait(Download_Run& r, plat::InetTransfer& inet) {
  while (inet.still_executing()) {
    forms::Do_Events();
    forms::Sleep(1);
    if (r.s.Down_End_Flag) return false;
  }
  return true;
}

// A request that failed before its answer's headers arrived (no connection, a reset) is a
// network error of the attempt. One that failed later keeps its headers and the part of the
// body that arrived: the body loop writes it, and the attempt fails at its end.
void Headers_Check(const plat::InetTransfer& inet) {
  if (inet.response_code() != 0 && inet.get_header().empty()) throw Attempt_Error(inet.response_info());
}

int16_t Percent_Of(const Down_State& s) {
  if (s.Down_Total <= 0) return 0;
  double p = std::floor(static_cast<double>(s.Down_Bytes) / s.Down_Total * 100.0);
  if (p > 99) p = 100;
  if (p < 0) p = 0;
  return static_cast<int16_t>(p);
}

void Bar_Set(frmDownTmp& f, int percent) {
  f.Pic_PicPrg.Width = percent * frmDownTmp::kBarPixels / 100 * forms::TwipsPerPixel;
}

// The length of a file of the machine, 0 when there is none.
int64_t Length_Or_Zero(std::string_view path) { return plat::file_length(path).value_or(0); }

void Percent_Update(Download_Run& r) {
  r.s.Down_Percent = Percent_Of(r.s);
  r.form.lbl_Per.Caption = std::to_string(r.s.Down_Percent) + "%";
}

}  // namespace

void Tray_Link::Tray_Tip_Set(std::string_view key, std::string_view value) {
  plat::log_event("tray_tip", {{"key", std::string(key)}, {"value", std::string(value)}});
}

void Tray_Link::DownTmp_Labels_Set(frmDownTmp& f) {
  f.lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg1");
  f.lbl_Remain.Caption = common::Lang_Msg_Get("new_down1");
  f.lbl_installPro.Caption = common::Lang_Msg_Get("web_down_ins_msg4");
}

void Tray_Link::Title_List_Fill(frmDownTmp& f) {
  std::string text;
  for (int i = 0; i < f.List1.ListCount(); ++i) text += f.List1.List(i) + "\r\n";
  f.Title_List.set_Text(text);
}

void Tray_Link::Update_Popup_Show(std::string_view key) { plat::log_event("popup", {{"key", std::string(key)}}); }

void Tray_Link::Timer_Option_Start() { plat::log_event("timer_option", {{"state", "started"}}); }

void Down_Progress_Show(Download_Run& r) {
  Percent_Update(r);
  Bar_Set(r.form, r.s.Down_Percent);
  r.form.lbl_Downsize.Caption = Size_Text_Make(r.s.Down_Bytes) + " / " + Size_Text_Make(r.s.Down_Total);
}

void Http_File_Get(Download_Run& r, std::string_view url, std::string_view path) {
  Down_State& s = r.s;
  plat::InetTransfer& inet = r.form.Inet2;
  const auto end_attempt = [&](std::string error) {
    s.Down_Error_Text = std::move(error);
    inet.cancel();
    forms::Do_Events();
    s.Down_End_Flag = true;
  };
  try {
    // The size probe: a plain GET whose headers tell the file's length.
    inet.set_url(url);
    if (!inet.execute_get()) throw Attempt_Error(inet.response_info());
    if (!Request_Wait(r, inet)) return end_attempt("");
    Headers_Check(inet);
    const std::string probe_length = inet.get_header("Content-Length");
    int64_t len = 0;
    if (plat::file_exists(path)) {
      len = Length_Or_Zero(path);
      const int32_t server_length = Long_Of(probe_length);
      if (len == server_length) {
        s.Down_Done_Flag = true;
        s.Down_Bytes += static_cast<int32_t>(len);
        Down_Progress_Show(r);
        r.tray.Tray_Tip_Set("downloading_msg1", std::to_string(s.Down_Percent) + "%");
        return end_attempt("");
      }
      if (len < server_length) {
        s.Down_Bytes += static_cast<int32_t>(len);  // the partial file counts as done
      } else {
        plat::set_attributes(path, plat::kAttrNormal);
        plat::delete_file(path);
        len = 0;
      }
    }

    inet.set_url(url);
    const std::string range = len < 1 ? std::string() : "Range:bytes=" + std::to_string(len - 1) + "-";
    if (!inet.execute_get(range)) throw Attempt_Error(inet.response_info());
    const double start = forms::Timer_Seconds();
    if (!Request_Wait(r, inet)) return end_attempt("");
    Headers_Check(inet);
    const std::string block = inet.get_header();
    const std::string status = block.size() >= 12 ? block.substr(9, 3) : std::string();
    if (status != "200" && status != "206") return end_attempt("");

    const int32_t content_length = Long_Of(inet.get_header("Content-Length"));
    if (content_length == 0) return end_attempt("");

    // A 206 answer continues the file at its last byte, which it carries again; a 200
    // answer to a ranged request is the whole file, written again from its start.
    int64_t pos = 0;
    int64_t expected = content_length;
    if (len >= 1 && status == "206") {
      pos = len - 1;
      expected = len - 1 + content_length;
    } else if (len >= 1) {
      plat::truncate_file(path, 0);
      s.Down_Bytes -= static_cast<int32_t>(len);
    }
    const auto write_piece = [&](const std::string& piece) {
      if (piece.empty()) return;
      if (!plat::write_at(path, pos, piece)) throw Attempt_Error("Permission denied");
      pos += static_cast<int64_t>(piece.size());
    };
    if (len < 1 && !plat::write_at(path, 0, "")) throw Attempt_Error("Path not found");

    std::string piece = inet.get_chunk(1024);
    s.Down_Bytes += static_cast<int32_t>(piece.size());
    int64_t counted = 0;
    while (!piece.empty() && !s.Down_End_Flag) {
      if (s.Down_Pause_Flag) {
        forms::Do_Events();
        forms::Sleep(10);
        continue;
      }
      write_piece(piece);
      piece = inet.get_chunk(1024);
      s.Down_Bytes += static_cast<int32_t>(piece.size());
      Percent_Update(r);
      counted += 1024;
      const float rate = static_cast<float>(counted) / static_cast<float>(forms::Timer_Seconds() - start + 1);
      const float remaining = static_cast<float>(s.Down_Total - s.Down_Bytes) / rate;
      r.form.lbl_RemainTime.Caption = Remain_Time_Text(remaining, r.korean) + " " + r.form.lbl_Remain.Caption.get();
      if (s.Down_Bytes >= s.Down_Total) {
        r.form.lbl_Downsize.Caption = Size_Text_Make(s.Down_Total) + " / " + Size_Text_Make(s.Down_Total);
        r.form.Pic_PicPrg.Width = frmDownTmp::kBarPixels * forms::TwipsPerPixel;
      } else {
        r.form.lbl_Downsize.Caption = Size_Text_Make(s.Down_Bytes) + " / " + Size_Text_Make(s.Down_Total);
        Bar_Set(r.form, s.Down_Percent);
      }
      forms::Do_Events();
      forms::Sleep(1);
    }
    write_piece(piece);  // the piece a stop request left pending

    forms::Do_Events();
    const bool stopped = s.Down_End_Flag;
    const int error = inet.response_code();
    const std::string error_text = inet.response_info();
    inet.cancel();
    forms::Do_Events();
    if (stopped) return end_attempt("");
    // A body that broke off, or ended short of the length the server announced, is not a
    // complete file: it fails the attempt, and the retry resumes from what arrived.
    if (error != 0) return end_attempt(error_text.empty() ? "The connection was broken" : error_text);
    if (Length_Or_Zero(path) != expected) return end_attempt("The file ended before its announced length");
    s.Down_Done_Flag = true;
    s.Down_End_Flag = true;
    s.Down_Error_Text.clear();
  } catch (const Attempt_Error& err) {
    end_attempt(err.what());
  }
}

void File_Download_Run(Download_Run& r, std::string_view url, std::string_view path) {
  Down_State& s = r.s;
  common::Center_Ini_Write("userinfo", "current", "downloading");
  try {
    s.Down_Total = Long_Of(common::Center_Ini_Read("userinfo", "totalsize"));
  } catch (const Attempt_Error&) {
    s.Down_Total = 0;
  }
  for (;;) {
    s.Down_Error_Text.clear();
    s.Down_Done_Flag = false;
    s.Down_End_Flag = false;
    Http_File_Get(r, url, path);
    while (!s.Down_End_Flag) forms::Do_Events();
    if (s.Down_Error_Text.empty()) return;

    // Wait for the network: about one server test a second, 29 at most.
    bool online = false;
    for (int counter = 0;;) {
      forms::Do_Events();
      forms::Sleep(10);
      if (++counter == kServerWaitTests + 1) break;
      forms::Do_Events();
      forms::Sleep(1000);
      if (common::Server_Online_Check(r.server, r.form.Inet1, s.Down_End_Flag)) {
        online = true;
        break;
      }
    }
    if (!online) {
      if (r.form.Visible)
        forms::MsgBox(common::Lang_Msg_Get("server_msg1") + "\r\n\r\n" + common::Lang_Msg_Get("server_msg2"),
                      forms::vbInformation, r.form.Caption.get());
      r.tray.Tray_Icon_Remove();
      forms::Do_Events();
      r.form.Unload();
      forms::End();
    }
    // The next attempt counts the partial file again.
    s.Down_Bytes -= static_cast<int32_t>(Length_Or_Zero(path));
  }
}

std::string Size_Text_Make(double a) {
  if (a < 0) return {};
  char buf[64];
  if (a < 1000) {
    std::snprintf(buf, sizeof buf, "%.15g bytes", a);
    return buf;
  }
  if (a < 1024000) {
    std::snprintf(buf, sizeof buf, "%.1f KB", a / 1024);
    return buf;
  }
  // "##0.0#": two decimals, the second one only when it is not zero.
  const auto two = [&](double v, const char* unit) {
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string t = buf;
    if (t.back() == '0') t.pop_back();
    return t + " " + unit;
  };
  if (a < 1024000000) return two(a / (1024.0 * 1024.0), "MB");
  return two(a / (1024.0 * 1024.0 * 1024.0), "GB");
}

std::string Remain_Time_Text(float seconds, bool korean) {
  const double s = seconds;
  const auto whole = [](double v) { return static_cast<long long>(std::nearbyint(v)); };  // halves to even
  const auto int_part = [](double v) { return static_cast<long long>(std::floor(v)); };
  if (s >= 0 && s <= 59) return std::to_string(whole(s)) + (korean ? "초" : " Seconds");
  if (s >= 60 && s <= 3599) {
    const long long m = int_part(s / 60);
    std::string t = korean ? (m <= 1 ? "1분 " : std::to_string(m) + "분 ")
                           : (m <= 1 ? "1 Minute " : std::to_string(m) + " Minutes ");
    return t + std::to_string(whole(s) % 60) + (korean ? "초" : " Seconds");
  }
  const long long h = int_part(s / 3600);
  std::string t = korean ? (h <= 1 ? "1시간 " : std::to_string(h) + "시간 ")
                         : (h <= 1 ? "1 Hour " : std::to_string(h) + " Hours ");
  return t + std::to_string(whole(s / 60) % 60) + (korean ? "분" : " Minutes");
}

std::string Str_Last_Split(std::string_view text, std::string_view separator, bool left) {
  if (separator.empty() || text.find(separator) == std::string_view::npos) return std::string(text);
  for (size_t pos = text.rfind(separator); pos != std::string_view::npos;
       pos = pos == 0 ? std::string_view::npos : text.rfind(separator, pos - 1)) {
    if (pos + separator.size() == text.size()) continue;  // only the text's final characters
    return std::string(left ? text.substr(0, pos) : text.substr(pos + separator.size()));
  }
  return std::string(text);
}

}  // namespace engine
