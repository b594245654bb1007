#include "engine/fileDownloading.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "common/get_userinfo.h"
#include "common/mod_Filedown.h"
#include "common/transfer_bounds.h"
#include "common/user_Msg.h"
#include "engine/engine.h"
#include "engine/frmDownTmp.h"
#include "forms/forms.h"
#include "forms/pace.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/file_writer.h"
#include "platform/text.h"

namespace engine {

namespace {

// A run-time error of an attempt: it ends the attempt with its description. One that a
// retry cannot mend fails the item instead.
struct Attempt_Error : std::runtime_error {
  Attempt_Error(const std::string& what, bool retry_mends) : std::runtime_error(what), retry(retry_mends) {}
  bool retry;
};

Attempt_Error Retry_Error(const std::string& what) { return Attempt_Error(what, true); }
Attempt_Error Item_Error(const std::string& what) { return Attempt_Error(what, false); }

// A decimal count of bytes: digits only, blanks around them allowed; nullopt otherwise, and
// for a count beyond what the counters hold.
enum class Count_Read { Ok, Missing, Bad, Too_Large };
Count_Read Byte_Count_Of(std::string_view text, int64_t& out) {
  const std::string t = plat::trim(text);
  if (t.empty()) return Count_Read::Missing;
  if (t.find_first_not_of("0123456789") != std::string::npos) return Count_Read::Bad;
  const auto v = plat::parse_int(t);
  if (!v) return Count_Read::Too_Large;  // digits only, more than the counters hold
  out = *v;
  return Count_Read::Ok;
}

// The answer's Content-Length. Without a usable one nothing can tell a whole file from a
// short one, and asking again does not change the answer.
int64_t Answer_Length(const plat::InetTransfer& inet) {
  int64_t v = 0;
  switch (Byte_Count_Of(inet.get_header("Content-Length"), v)) {
    case Count_Read::Ok:
      if (v > common::kTransferMaxBytes) throw Item_Error("The answer's length is beyond any file the download takes");
      return v;
    case Count_Read::Missing: throw Item_Error("The answer has no Content-Length");
    case Count_Read::Too_Large: throw Item_Error("The answer's length is beyond what the download can count");
    case Count_Read::Bad: break;
  }
  throw Item_Error("The answer's Content-Length is not a number");
}

// "bytes first-last/total" of a 206 answer.
struct Byte_Range {
  int64_t first = 0, last = 0, total = 0;
};
std::optional<Byte_Range> Content_Range_Of(std::string_view text) {
  std::string t = plat::trim(text);
  if (!plat::istarts_with(t, "bytes ")) return std::nullopt;
  t = plat::trim(std::string_view(t).substr(6));
  const size_t dash = t.find('-'), slash = t.find('/');
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return std::nullopt;
  Byte_Range r;
  if (Byte_Count_Of(t.substr(0, dash), r.first) != Count_Read::Ok ||
      Byte_Count_Of(t.substr(dash + 1, slash - dash - 1), r.last) != Count_Read::Ok ||
      Byte_Count_Of(t.substr(slash + 1), r.total) != Count_Read::Ok)
    return std::nullopt;
  return r;
}

// A request that failed: a network error is tried again; an address the transfer refuses
// and an answer that is not HTTP stay what they are.
[[noreturn]] void Request_Failed(const plat::InetTransfer& inet) {
  const std::string text = inet.response_info().empty() ? "The request failed" : inet.response_info();
  switch (inet.response_code()) {
    case plat::kInetInvalidUrl:
    case plat::kInetBadScheme:
    case plat::kInetBadServerResponse: throw Item_Error(text);
    default: throw Retry_Error(text);
  }
}

// A request that failed before its answer's headers arrived (no connection, a reset) fails
// the attempt. One that failed later keeps its headers and the part of the body that
// arrived: the body loop writes it, and the attempt fails at its end.
void Headers_Check(const plat::InetTransfer& inet) {
  if (inet.response_code() != 0 && inet.get_header().empty()) Request_Failed(inet);
}

// A write to the machine's disk failed: a full disk, a file-size limit or a file the
// program may not write does not mend by asking the server again.
std::string Write_Failure_Text(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "The disk is full";
    case EFBIG: return "The file is larger than the disk allows";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case ENOENT: return "Path not found";
    default: return std::string("The file could not be written: ") + std::strerror(error);
  }
}

int16_t Percent_Of(const Down_State& s) {
  if (s.Down_Total <= 0) return 0;
  double p = std::floor(static_cast<double>(s.Down_Bytes) / static_cast<double>(s.Down_Total) * 100.0);
  if (p > 99) p = 100;
  if (p < 0) p = 0;
  return static_cast<int16_t>(p);
}

void Bar_Set(const Transfer_Controls& f, int percent) {
  f.Pic_PicPrg.Width = percent * frmDownTmp::kBarPixels / 100 * forms::TwipsPerPixel;
}

// The length of a file of the machine, 0 when there is none.
int64_t Length_Or_Zero(std::string_view path) { return plat::file_length(path).value_or(0); }

void Percent_Update(Download_Run& r) {
  r.s.Down_Percent = Percent_Of(r.s);
  Controls_Of(r).lbl_Per.Caption = std::to_string(r.s.Down_Percent) + "%";
}

// Polls the request until it no longer executes, letting messages run; false when a stop
// request came meanwhile.
bool Request_Wait(Download_Run& r, plat::InetTransfer& inet) {
  while (inet.still_executing()) {
    common::Request_Poll(inet, kRequestPollMs);
    if (r.s.Down_End_Flag) return false;
  }
  return true;
}

// One attempt's working state, from the probe to the end of the body.
struct Attempt {
  Download_Run& r;
  plat::InetTransfer& inet;
  std::string url, path;
  int64_t catalogue_size = kSizeUnknown;
  int64_t announced = 0;         // the file's length by the probe
  int64_t len = 0;               // the partial file, the resume point
  int64_t counted = 0;           // bytes this attempt added to Down_Bytes
  bool whole = false;            // a whole file answers a ranged request: written from the start
  int64_t write_pos = 0;         // where the next write goes
  double start = 0;              // when the transfer request went out (seconds since midnight)
  plat::FileWriter file;         // open from the first piece to the end of the body
  common::Transfer_Watch watch;  // the body's size and pace
  forms::Pacer pacer;            // the pause after each piece
  int64_t labels_tick = -1;      // when the labels last changed and messages ran (the clock's ms)
};

// Whether the attempt goes on to its next step, or has ended without an error (a stop
// request, a status that is not the file's, a file already complete).
enum class Step { Go_On, Ended };

void Bytes_Count(Attempt& a, int64_t n) {
  Bytes_Done_Add(a.r.s.Down_Bytes, n);
  a.counted += n;
}

// The size probe: a plain GET whose headers tell the file's length. An answer that is not a
// success (a maintenance page) says nothing about the file, so the partial file stays.
Step Size_Probe(Attempt& a) {
  a.inet.set_url(a.url);
  if (!a.inet.execute_get()) Request_Failed(a.inet);
  if (!Request_Wait(a.r, a.inet)) return Step::Ended;
  Headers_Check(a.inet);
  if (!common::http_status_success(common::http_status_of(a.inet.get_header()))) return Step::Ended;
  a.announced = Answer_Length(a.inet);
  if (a.catalogue_size != kSizeUnknown && a.announced != a.catalogue_size)
    throw Item_Error("The server's length of the file is not the catalogue's");
  return Step::Go_On;
}

// The file on disk: complete, resumed from its last byte, or (longer than the server's)
// fetched again from its start.
Step Partial_Check(Attempt& a) {
  Down_State& s = a.r.s;
  if (!plat::file_exists(a.path)) return Step::Go_On;
  a.len = Length_Or_Zero(a.path);
  if (a.len == a.announced) {
    s.Down_Done_Flag = true;
    Bytes_Count(a, a.len);
    Down_Progress_Show(a.r);
    if (a.r.mode == Transfer_Mode::Progress_Window)
      a.r.tray.Tray_Tip_Set("downloading_msg1", std::to_string(s.Down_Percent) + "%");
    return Step::Ended;
  }
  if (a.len < a.announced) {
    Bytes_Count(a, a.len);  // the partial file counts as done
  } else {
    plat::set_attributes(a.path, plat::kAttrNormal);
    plat::delete_file(a.path);
    a.len = 0;
  }
  return Step::Go_On;
}

// The transfer request: plain, or ranged from the partial file's last byte. Its answer must
// be the part asked for of the file the probe announced before a byte of it is written.
Step Transfer_Request(Attempt& a) {
  a.inet.set_url(a.url);
  const std::string range = a.len < 1 ? std::string() : "Range:bytes=" + std::to_string(a.len - 1) + "-";
  if (!a.inet.execute_get(range)) Request_Failed(a.inet);
  a.start = forms::Timer_Seconds();
  if (!Request_Wait(a.r, a.inet)) return Step::Ended;
  Headers_Check(a.inet);
  const std::string status = common::http_status_of(a.inet.get_header());
  if (status != common::kHttpOk && status != common::kHttpPartialContent) return Step::Ended;
  const int64_t length = Answer_Length(a.inet);
  if (length == 0) return Step::Ended;
  if (status == common::kHttpPartialContent) {
    const int64_t from = a.len >= 1 ? a.len - 1 : 0;
    const auto got = Content_Range_Of(a.inet.get_header("Content-Range"));
    if (!got || got->first != from || got->total != a.announced || got->last != a.announced - 1 ||
        length != got->last - got->first + 1)
      throw Retry_Error("The answer is not the part of the file asked for");
    a.write_pos = from;
  } else {
    if (length != a.announced) throw Retry_Error("The answer's length is not the file's");
    a.whole = a.len >= 1;
    a.write_pos = 0;
  }
  return Step::Go_On;
}

// A piece goes to the file as it arrives. Pieces that follow one another are gathered and
// written together, and whatever is gathered is written before any event runs, so what was
// received is on disk whenever an event looks (a pause) or ends the program (a cancel).
void Piece_Write(Attempt& a, const std::string& piece) {
  if (piece.empty()) return;
  if (!a.file.write_at(a.write_pos, piece)) throw Item_Error(Write_Failure_Text(a.file.error()));
  a.write_pos += static_cast<int64_t>(piece.size());
}

// The labels after a piece: percentage, remaining time, sizes and bar.
void Piece_Progress_Show(Attempt& a, int64_t counted) {
  Down_State& s = a.r.s;
  const Transfer_Controls f = Controls_Of(a.r);
  Percent_Update(a.r);
  const std::string remain = Remain_Time_Of(s, counted, forms::Timer_Seconds() - a.start, a.r.korean);
  f.lbl_RemainTime.Caption = remain.empty() ? std::string() : remain + " " + f.lbl_Remain.Caption.get();
  if (s.Down_Bytes >= s.Down_Total) {
    f.lbl_Downsize.Caption = Size_Text_Make(static_cast<double>(s.Down_Total)) + " / " +
                             Size_Text_Make(static_cast<double>(s.Down_Total));
    f.Pic_PicPrg.Width = frmDownTmp::kBarPixels * forms::TwipsPerPixel;
  } else {
    f.lbl_Downsize.Caption = Size_Text_Make(static_cast<double>(s.Down_Bytes)) + " / " +
                             Size_Text_Make(static_cast<double>(s.Down_Total));
    Bar_Set(f, s.Down_Percent);
  }
}

// The body, piece by piece, into the file held open for the whole attempt.
void Body_Receive(Attempt& a) {
  Down_State& s = a.r.s;
  if (!a.file.open(a.path)) throw Item_Error(Write_Failure_Text(a.file.error()));
  a.file.gather(kWriteGatherBytes);
  // A write that fails here fails the next piece's write, where the attempt ends.
  const forms::Before_Events settle([&a] { a.file.flush(); });
  if (a.whole) {
    if (!a.file.truncate(0)) throw Item_Error(Write_Failure_Text(a.file.error()));
    Bytes_Count(a, -a.len);  // the partial file comes again in the body
  }
  std::string piece;  // one text for every piece: its memory is reused
  a.watch.piece_get(a.inet, kPieceBytes, piece);
  Bytes_Count(a, static_cast<int64_t>(piece.size()));
  int64_t counted = 0;
  bool waited = true;  // the loop waited since it last yielded
  while (!piece.empty() && !s.Down_End_Flag) {
    if (s.Down_Pause_Flag && a.r.mode == Transfer_Mode::Progress_Window) {
      forms::Do_Events();
      forms::Sleep(kPausePollMs);
      continue;
    }
    Piece_Write(a, piece);
    a.watch.piece_get(a.inet, kPieceBytes, piece);
    Bytes_Count(a, static_cast<int64_t>(piece.size()));
    counted += static_cast<int64_t>(kPieceBytes);
    // Pieces that arrive within the same millisecond (on the real clock the paced pauses are
    // waited together, and the pieces between two waits come one right after another) show
    // their labels and let messages run once: nothing can tell them apart in between, and a
    // yield per piece would cost more than the piece. After a wait, and at the end, the loop
    // always yields.
    const int64_t tick = forms::GetTickCount();
    if (waited || tick != a.labels_tick || piece.empty()) {
      a.labels_tick = tick;
      Piece_Progress_Show(a, counted);
      forms::Do_Events();
    }
    waited = a.pacer.pause(kPiecePauseMs);
  }
  Piece_Write(a, piece);  // the piece a stop request left pending
  if (!a.file.close()) throw Item_Error(Write_Failure_Text(a.file.error()));
  // On the real clock the loop ends up to a quantum ahead of its pace: the pauses of its last
  // pieces are waited now, with messages running, as each piece's own pause would have been.
  while (!s.Down_End_Flag && a.pacer.ahead() > 0) {
    a.pacer.settle();
    forms::Do_Events();
  }
}

// The end of the body. A body that broke off, or ended short of the length the probe
// announced, is not a complete file: the attempt fails, and the retry resumes from what
// arrived.
void Attempt_Finish(Attempt& a) {
  Down_State& s = a.r.s;
  forms::Do_Events();
  const bool stopped = s.Down_End_Flag;
  if (!stopped && a.inet.response_code() == plat::kInetTimeout) s.attempt_stalled = true;
  if (!stopped && a.inet.response_code() != 0) Request_Failed(a.inet);
  a.inet.cancel();
  forms::Do_Events();
  if (stopped) return;
  if (Length_Or_Zero(a.path) != a.announced) throw Retry_Error("The file ended before its announced length");
  s.Down_Done_Flag = true;
}

// Every way out of an attempt: the error text ("" for none), the file closed, the request
// cancelled, the attempt marked ended.
void Attempt_End(Attempt& a, std::string error) {
  a.r.s.Down_Error_Text = std::move(error);
  a.file.close();
  a.inet.cancel();
  forms::Do_Events();
  a.r.s.Down_End_Flag = true;
}

// An item that cannot be fetched: it stays not done, and the event log says why.
void Item_Failed(Download_Run& r, std::string_view url, std::string_view path) {
  r.s.item_failed = true;
  r.s.Down_Done_Flag = false;
  plat::log_event("download_failed",
                  {{"url", std::string(url)}, {"file", std::string(path)}, {"reason", r.s.Down_Error_Text}});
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

Transfer_Controls Controls_Of(const Download_Run& r) {
  if (r.controls) return *r.controls;
  frmDownTmp& f = r.form;
  return {f, f.Inet2, f.Inet1, f.lbl_Per, f.lbl_Downsize, f.lbl_RemainTime, f.lbl_Remain, f.Pic_PicPrg};
}

void Down_Progress_Show(Download_Run& r) {
  Percent_Update(r);
  const Transfer_Controls f = Controls_Of(r);
  Bar_Set(f, r.s.Down_Percent);
  f.lbl_Downsize.Caption = Size_Text_Make(static_cast<double>(r.s.Down_Bytes)) + " / " +
                           Size_Text_Make(static_cast<double>(r.s.Down_Total));
}

void Http_File_Get(Download_Run& r, std::string_view url, std::string_view path, int64_t catalogue_size) {
  Attempt
      a{r, Controls_Of(r).Inet2, std::string(url), std::string(path), catalogue_size, 0, 0, 0, false, 0, 0, {}, {}, {},
        -1};
  try {
    if (Size_Probe(a) == Step::Ended || Partial_Check(a) == Step::Ended || Transfer_Request(a) == Step::Ended)
      return Attempt_End(a, "");
    Body_Receive(a);
    Attempt_Finish(a);
    Attempt_End(a, "");
  } catch (const Attempt_Error& err) {
    if (!err.retry) {
      // The item ends here: what this attempt counted of it is taken back.
      r.s.item_failed = true;
      Bytes_Done_Add(r.s.Down_Bytes, -a.counted);
    }
    Attempt_End(a, err.what());
  }
}

void Http_File_Get(Down_State& s, const Transfer_Controls& controls, bool korean, std::string_view url,
                   std::string_view path, int64_t catalogue_size) {
  // The run's other parts are the tray program's; the attempt of a window of its own reads
  // none of them (the progress window is never loaded).
  Engine none;
  common::Server_State server;
  Tray_Link tray;
  frmDownTmp unused(none, s);
  Download_Run r{none, std::nullopt, s, server, unused, tray, korean, Transfer_Mode::Urgent_Window, &controls};
  Http_File_Get(r, url, path, catalogue_size);
}

void File_Download_Run(Download_Run& r, std::string_view url, std::string_view path, int64_t catalogue_size) {
  Down_State& s = r.s;
  const bool urgent = r.mode == Transfer_Mode::Urgent_Window;
  const Transfer_Controls f = Controls_Of(r);
  if (!urgent) {
    common::Center_Ini_Write("userinfo", "current", "downloading");
    if (Byte_Count_Of(common::Center_Ini_Read("userinfo", "totalsize"), s.Down_Total) != Count_Read::Ok)
      s.Down_Total = 0;
  }
  int64_t longest = Length_Or_Zero(path);  // the most of the file that was ever on disk
  int stalled = 0;
  for (;;) {
    s.Down_Error_Text.clear();
    s.Down_Done_Flag = false;
    s.Down_End_Flag = false;
    s.item_failed = false;
    s.attempt_stalled = false;
    Http_File_Get(r, url, path, catalogue_size);
    while (!s.Down_End_Flag) forms::Do_Events();
    if (s.item_failed) return Item_Failed(r, url, path);
    if (s.Down_Error_Text.empty()) return;

    // Attempts that bring no new byte cannot finish the file, however often they run.
    const int64_t now = Length_Or_Zero(path);
    if (now > longest && !s.attempt_stalled) {
      longest = now;
      stalled = 0;
    } else if (++stalled >= kAttemptsWithoutProgress) {
      Bytes_Done_Add(s.Down_Bytes, -now);
      return Item_Failed(r, url, path);
    }

    // Wait for the network: about one server test a second, 29 at most.
    bool online = false;
    for (int counter = 0;;) {
      forms::Do_Events();
      forms::Sleep(10);
      if (++counter == kServerWaitTests + 1) break;
      forms::Do_Events();
      forms::Sleep(1000);
      if (common::Server_Online_Check(r.server, f.Inet1, s.Down_End_Flag)) {
        online = true;
        break;
      }
    }
    if (!online) {
      if (urgent || f.window.Visible)
        forms::MsgBox(common::Lang_Msg_Get("server_msg1") + "\r\n\r\n" + common::Lang_Msg_Get("server_msg2"),
                      forms::vbInformation, f.window.Caption.get());
      r.tray.Tray_Icon_Remove();
      forms::Do_Events();
      f.window.Unload();
      forms::End();
    }
    // The next attempt counts the partial file again.
    Bytes_Done_Add(s.Down_Bytes, -Length_Or_Zero(path));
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

bool Bytes_Done_Add(int64_t& count, int64_t n) {
  int64_t sum = 0;
  if (count < 0 || __builtin_add_overflow(count, n, &sum) || sum < 0) {
    count = kSizeUnknown;
    return false;
  }
  count = sum;
  return true;
}

std::string Remain_Time_Of(const Down_State& s, int64_t counted, double elapsed_seconds, bool korean) {
  constexpr double kDaySeconds = 24 * 60 * 60;
  if (s.Down_Total < 0 || s.Down_Bytes < 0 || counted <= 0 || !std::isfinite(elapsed_seconds)) return {};
  // The clock counts seconds since midnight: a request sent before it is that much older.
  if (elapsed_seconds < 0) elapsed_seconds += kDaySeconds;
  if (elapsed_seconds < 0) return {};
  if (s.Down_Bytes >= s.Down_Total) return Remain_Time_Text(0, korean);
  const float rate = static_cast<float>(counted) / static_cast<float>(elapsed_seconds + 1);
  return Remain_Time_Text(static_cast<float>(s.Down_Total - s.Down_Bytes) / rate, korean);
}

std::string Remain_Time_Text(float seconds, bool korean) {
  // A time that whole seconds of 32 bits do not count is no time a transfer takes.
  constexpr double kLongestSeconds = 2147483647.0;
  const double s = seconds;
  if (!std::isfinite(s) || std::fabs(s) > kLongestSeconds) return {};
  const auto whole = [](double v) { return static_cast<long long>(std::nearbyint(v)); };  // halves to even
  const auto int_part = [](double v) { return static_cast<long long>(std::floor(v)); };
  if (s >= 0 && s < 60) return std::to_string(whole(s)) + (korean ? "초" : " Seconds");
  if (s >= 60 && s < 3600) {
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
