#pragma once
// Windows across the processes of the machine: a window directory (handle, pid, class,
// caption, visibility, owner) shared by every process, and a message channel per process,
// so that FindWindow, EnumWindows, SendMessage and PostMessage work between programs.
//
// A process creates its windows here (the forms toolkit does it for every form) and gives
// each a procedure; messages sent to its windows by other processes run in that procedure
// when the process lets its messages run (dispatch_window_messages, called by the toolkit's
// message loop).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Hwnd = uint32_t;

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;

struct WindowMessage {
  Hwnd hwnd = 0;
  uint32_t msg = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  std::string data;  // WM_COPYDATA: the bytes of the COPYDATASTRUCT's buffer
  uint64_t copydata_id = 0;  // WM_COPYDATA: dwData
};

// The window procedure: its result is what SendMessage returns to the sender.
using WindowProc = std::function<int64_t(const WindowMessage&)>;

struct WindowInfo {
  Hwnd hwnd = 0;
  int pid = 0;
  std::string class_name;
  std::string caption;
  bool visible = false;
  Hwnd owner = 0;
};

// Creates a window of this process in the directory.
Hwnd create_window(std::string_view class_name, std::string_view caption, bool visible, Hwnd owner, WindowProc proc);
void destroy_window(Hwnd hwnd);
void set_window_caption(Hwnd hwnd, std::string_view caption);
void set_window_visible(Hwnd hwnd, bool visible);

// Runs the messages that other processes sent or posted to this process's windows;
// returns how many ran.
int dispatch_window_messages();

}  // namespace plat
