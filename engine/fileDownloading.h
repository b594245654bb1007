#pragma once
// The transfer of one install file from the update server, resuming a partial file that an
// earlier attempt or run left on disk, with the retry wrapper that waits for the network to
// come back, the shared download state the tray icon and windows show, and the size and
// remaining-time texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/modinternet.h"
#include "engine/update_data.h"
#include "forms/forms.h"
#include "platform/net.h"

namespace engine {

struct Engine;
class frmDownTmp;

// The tray program's shared download state: one per program.
struct Down_State {
  bool Down_End_Flag = false;    // the current attempt has ended, or a stop was requested
  bool Down_Done_Flag = false;   // the current item's file is complete
  bool Down_Pause_Flag = false;  // the transfer is paused (tray menu)
  int64_t Down_Bytes = 0;        // bytes counted as done in this run, over all items
  int64_t Down_Total = 0;        // total bytes of the run ([userinfo] totalsize)
  int16_t Down_Percent = 0;      // 0 to 100
  std::string Down_Error_Text;   // the error of the last failed attempt, "" for none
  int16_t Down_Item_No = 0;      // 1-based number of the item whose turn it is
  int16_t Down_Item_Max = -1;    // number of items of the run minus one
  // The last attempt cannot succeed by trying again (a refused address, an answer that is
  // not HTTP or has no usable length, a length that is not the catalogue's, a local write
  // failure): the item fails without retry.
  bool item_failed = false;
  // The last attempt ended because the body came slower than the stall bound allows: it
  // counts as an attempt that brought nothing.
  bool attempt_stalled = false;
};

// What the download asks of the tray program it runs in. The tray program overrides these;
// the defaults do the least a program without a tray icon can do.
class Tray_Link {
 public:
  virtual ~Tray_Link() = default;
  // The tray tip: the text of a message key followed by a value.
  virtual void Tray_Tip_Set(std::string_view key, std::string_view value);
  virtual bool Tray_Icon_Shown() const { return false; }
  virtual void Tray_Icon_Add() {}
  virtual void Tray_Icon_Remove() {}
  virtual void Tray_Menu_Text_Set() {}
  // The main window's background-download tray timer.
  virtual bool Timer_Downtray_Running() const { return false; }
  virtual void Timer_Downtray_Stop() {}
  // The held copy of [userinfo] current.
  virtual void Held_State_Set(std::string_view state) { (void)state; }
  // The progress window's labels and title list.
  virtual void DownTmp_Labels_Set(frmDownTmp& f);
  virtual void Title_List_Fill(frmDownTmp& f);
  virtual void Title_Line_Mark(frmDownTmp& f, int line) { (void)f, (void)line; }
  // The popup for a message key, and the scheduled-install timer.
  virtual void Update_Popup_Show(std::string_view key);
  virtual void Timer_Option_Start();
  // Hides and unloads the shadow window of the progress window.
  virtual void Trans_Unload() {}
};

// The controls a transfer works on: the progress window's own, or the urgent window's.
struct Transfer_Controls {
  forms::Form& window;        // titles the give-up message; unloaded at the give-up
  plat::InetTransfer& Inet2;  // the file transfers
  plat::InetTransfer& Inet1;  // the server test between attempts
  forms::Label& lbl_Per;
  forms::Label& lbl_Downsize;
  forms::Label& lbl_RemainTime;
  forms::Label& lbl_Remain;  // read: the word after the remaining time
  forms::PictureBox& Pic_PicPrg;
};

// Whose transfer runs. The urgent window's knows no pause, sets no tray tip, leaves
// [userinfo] current and the run's total (its caller sums the total itself) alone, and tells
// the user when it gives up whether or not its window is shown.
enum class Transfer_Mode { Progress_Window, Urgent_Window };

// What one download run works on.
struct Download_Run {
  Engine& e;
  // The item list of the program whose list the run downloads (Update_Files_Download: the
  // local pool is looked up for its items); none for a run of single files.
  std::optional<Item_List> items;
  Down_State& s;
  common::Server_State& server;
  frmDownTmp& form;
  Tray_Link& tray;
  bool korean = false;  // the user's language is Korean (texts of the remaining time)
  Transfer_Mode mode = Transfer_Mode::Progress_Window;
  // The urgent window's controls; the progress window's when none are given.
  const Transfer_Controls* controls = nullptr;
};

// The controls the run's transfer writes.
Transfer_Controls Controls_Of(const Download_Run& r);

// The file's size when the catalogue gives none.
inline constexpr int64_t kSizeUnknown = -1;

// One attempt; results only through the shared state and the window's labels. A file is
// complete only at the length the server announced and, when it is known, the catalogue's
// size (catalogue_size).
void Http_File_Get(Download_Run& r, std::string_view url, std::string_view path, int64_t catalogue_size = kSizeUnknown);

// One attempt for a window that is not the tray program's (the web agent's download window):
// its own controls, no tray, no pause, the run's total left to its caller. Results only
// through s and the controls, as above.
void Http_File_Get(Down_State& s, const Transfer_Controls& controls, bool korean, std::string_view url,
                   std::string_view path, int64_t catalogue_size = kSizeUnknown);

// The file with retries while the server stays reachable and attempts bring new bytes. May
// end the program (give-up). An item that cannot be fetched leaves a "download_failed"
// event and returns with Down_Done_Flag clear.
void File_Download_Run(Download_Run& r, std::string_view url, std::string_view path,
                       int64_t catalogue_size = kSizeUnknown);

// The percentage, bar and size label of the progress window from the shared state.
void Down_Progress_Show(Download_Run& r);

// "512 bytes", "1.0 KB", "1.43 MB", "0.95 GB"; empty for a negative count.
std::string Size_Text_Make(double bytes);

// "2 Minutes 5 Seconds" (or the Korean form). Empty for a time that cannot be a real one:
// not a number, or beyond what whole seconds of 32 bits count (about 68 years).
std::string Remain_Time_Text(float seconds, bool korean);

// The remaining time of a transfer as its label shows it before the word that follows: the
// bytes still to come of the run over the pace of this attempt (counted bytes over the
// seconds since its request, plus one; a request sent before midnight counts the seconds
// past it). Empty when it cannot be known: no pace yet, a total or count that is unknown, a
// time no clock reaches. Nothing left to come is 0 seconds.
std::string Remain_Time_Of(const Down_State& s, int64_t counted, double elapsed_seconds, bool korean);

// Adds n (taken away when negative) to a count of bytes done (Down_Bytes, Received_Size).
// A count that would leave what 64 bits hold or fall below 0 is unknown (kSizeUnknown) from
// then on, and so is one that was unknown: the windows show an unknown size and time, never
// a wrapped number. False when the count is unknown afterwards.
bool Bytes_Done_Add(int64_t& count, int64_t n);

// The part before (left) or after the last separator that does not end the text.
std::string Str_Last_Split(std::string_view text, std::string_view separator, bool left);

// How many server tests the retry wrapper makes before it gives up (about one a second).
inline constexpr int kServerWaitTests = 29;

// Failed attempts in a row that brought no new byte of the file (or stalled), after which the
// item fails.
inline constexpr int kAttemptsWithoutProgress = 5;

// The body is read in pieces of this size, with a pause after each.
inline constexpr size_t kPieceBytes = 1024;
inline constexpr int kPiecePauseMs = 1;
// Pieces are gathered up to this many bytes before they are written (and always before
// events run): one write for many pieces.
inline constexpr size_t kWriteGatherBytes = 64 * 1024;
// The poll while paused, and the poll of a request's headers.
inline constexpr int kPausePollMs = 10;
inline constexpr int kRequestPollMs = 1;

}  // namespace engine
