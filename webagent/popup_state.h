#pragma once
// What the agent's popup windows and its download window share with their callers: the
// request and the three closing flags of the popup protocol, and the download window's run
// state. One record each in the agent's state.

#include <cstdint>
#include <string>

#include "engine/fileDownloading.h"

namespace webagent {

struct Popup_State {
  std::string Popup_Request;   // "Up_frm_find", "Up_frm_wait" or "Up_frm_downtmp"
  bool Holder_Done = false;    // the holder closed: the caller goes on
  bool Popup_Done = false;     // the overlay closed after its window: the holder closes
  bool Window_Closed = false;  // the requested window closed: the overlay closes
};

struct Down_Window_State {
  std::string Lang_Name;   // "Korean" or other: the language of the remaining-time texts
  int one_item = 0;        // 1: a run of one item (the one-item run sets it)
  std::string Run_Mode;    // "down" when the run downloads
  int16_t Run_Last = 0;    // index of the run's last item
  bool Down_Stop = false;  // the window closed, or the current transfer must stop
  bool Run_Busy = false;
  std::string User_Cancel;  // "yes" when the user cancelled
  // The transfer's state: Down_Done_Flag, Down_Error_Text, Down_Total (the run's total
  // size), Down_Bytes (received), Down_Percent.
  engine::Down_State transfer;
  // The one-item run's download failed (set by it, cleared and read by RunFromNetwork).
  bool download_failed = false;
};

}  // namespace webagent
