#pragma once
// Windows across the processes of the machine: a window directory (handle, pid, class,
// caption, visibility, owner) shared by every process, and a message channel per process,
// so that FindWindow, EnumWindows, SendMessage and PostMessage work between programs.
//
// A process creates its windows here (the forms toolkit does it for every form) and gives
// each a procedure; messages sent to its windows by other processes run in that procedure
// when the process lets its messages run (dispatch_window_messages, called by the toolkit's
// message loop).
//
// The directory is run/windows/ of the machine, one record a window (handle, pid and start
// stamp of its process, class, caption, visibility, owner); records of processes that are
// gone are dropped by whoever reads them. Each process with windows listens on a Unix socket
// run/msg/<pid>-<start>.sock; a message to a window of another process is one connection to
// it carrying the message, and for a sent message the window procedure's result back.
// The functions are meant for the program's one thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Hwnd = uint32_t;

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
// Sent to a window after its style changed (wparam GWL_STYLE, lparam the new style).
constexpr uint32_t WM_STYLECHANGED = 0x007D;

// Window styles (GetWindowLong / SetWindowLong with GWL_STYLE).
constexpr int GWL_STYLE = -16;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
// Keys: wParam the virtual key code; the SYS forms come while Alt is held (bit 29 of lParam,
// the context code, set).
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr int64_t kKeyContextAlt = int64_t{1} << 29;
// A window becomes the one the user works with (wParam WA_ACTIVE).
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint64_t WA_ACTIVE = 1;
// The window menu's and the taskbar's commands (wParam SC_*).
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint64_t SC_MINIMIZE = 0xF020;
constexpr uint64_t SC_RESTORE = 0xF120;
// Virtual keys of the keyboard events (keybd_event).
constexpr int VK_LWIN = 0x5B;
constexpr int VK_M = 0x4D;

// SendMessage / PostMessage to every top-level window of the machine.
constexpr Hwnd kHwndBroadcast = 0xFFFF;

// How long SendMessage waits for a window of another process to answer before it gives up
// and returns 0, so that a window that never answers cannot hang its sender for good.
constexpr int kSendMessageTimeoutMs = 60000;

// How long PostMessage may take to hand a message to a process that does not take its
// messages (its queue is full).
constexpr int kPostMessageTimeoutMs = 5000;

struct WindowMessage {
  Hwnd hwnd = 0;
  uint32_t msg = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  std::string data;          // WM_COPYDATA: the bytes of the COPYDATASTRUCT's buffer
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
  uint32_t style = 0;  // WS_*; WS_VISIBLE follows visible
  Hwnd parent = 0;     // SetParent; 0 for a top-level window
};

// Creates a window of this process in the directory, with its style (WS_VISIBLE is set or
// cleared by visible).
Hwnd create_window(std::string_view class_name, std::string_view caption, bool visible, Hwnd owner, WindowProc proc,
                   uint32_t style = 0);
void destroy_window(Hwnd hwnd);
void set_window_caption(Hwnd hwnd, std::string_view caption);
void set_window_visible(Hwnd hwnd, bool visible);

// GetWindowLong(GWL_STYLE): the window's style; 0 for a window that does not exist.
uint32_t get_window_style(Hwnd hwnd);

// SetWindowLong(GWL_STYLE): replaces the whole style of a window of any process of the
// machine and returns the style before; 0 and nothing changed for a null handle or a window
// that does not exist. WS_VISIBLE shows or hides the window as its new style says. The
// window's procedure gets WM_STYLECHANGED; a window of another process changes when that
// process lets its messages run (the call waits for it as SendMessage does).
uint32_t set_window_style(Hwnd hwnd, uint32_t style);

// SetParent: makes a window of this process a child of another window (of any process), or
// top-level again with parent 0. Returns the parent before; 0 and nothing changed for a
// window that is not one of this process's.
Hwnd set_parent(Hwnd child, Hwnd parent);
// GetParent: 0 for a top-level window or one that does not exist.
Hwnd get_parent(Hwnd hwnd);

// Runs the messages that other processes sent or posted to this process's windows;
// returns how many ran.
int dispatch_window_messages();

// Whether a message for this process's windows waits to run (dispatch_window_messages
// would run one); it runs none and does not wait.
bool window_messages_waiting();

// Waits (real time) until a message for this process's windows is pending or timeout_ms
// has passed; true when one is pending. Without windows it only waits.
bool wait_window_messages(int timeout_ms);

// A descriptor that becomes readable when messages from other processes wait, for an event
// loop that watches descriptors; -1 while this process has no window.
int window_message_fd();

// The top-level windows of the machine, of every process, in the order they were created.
std::vector<WindowInfo> enum_windows();
std::optional<WindowInfo> window_info(Hwnd hwnd);
bool is_window(Hwnd hwnd);

// FindWindow: the first window whose class and caption match the ones given, as Windows
// compares them: character by character without regard to case; nullopt matches any. An
// empty caption matches only a window whose caption is empty. 0 when there is none.
Hwnd find_window(std::optional<std::string_view> class_name, std::optional<std::string_view> caption);

// GetWindowThreadProcessId: the id of the process that owns the window, 0 when none.
int window_process_id(Hwnd hwnd);

// GetWindowText / GetClassName: empty for a window that does not exist.
std::string get_window_text(Hwnd hwnd);
std::string get_class_name(Hwnd hwnd);

// SendMessage: runs the window's procedure (in its process, when it lets its messages run)
// and returns its result; 0 when the window does not exist, its process ended or did not
// answer within kSendMessageTimeoutMs. While it waits, messages that other processes send
// to this process's windows keep running. To kHwndBroadcast: sent to every window in turn.
int64_t send_message(const WindowMessage& m);
int64_t send_message(Hwnd hwnd, uint32_t msg, uint64_t wparam = 0, int64_t lparam = 0);

// SendMessageTimeout: true when the window answered within timeout_ms, its result in
// *result.
bool send_message_timeout(const WindowMessage& m, int timeout_ms, int64_t* result = nullptr);

// WM_COPYDATA from window `from` with dwData `id` and the bytes of `data`.
int64_t send_copydata(Hwnd to, Hwnd from, uint64_t id, std::string_view data);

// PostMessage: queues the message for the window's process and returns at once; false
// when the window does not exist or its process cannot take it. To kHwndBroadcast: posted
// to every window.
bool post_message(const WindowMessage& m);
bool post_message(Hwnd hwnd, uint32_t msg, uint64_t wparam = 0, int64_t lparam = 0);

// A key pressed and released on a window, as the keyboard delivers it to the window that has
// the focus: key down, then key up, posted (a handler of the key may wait for the user, so
// the sender does not wait for it); with `alt` as WM_SYSKEYDOWN / WM_SYSKEYUP with the Alt
// context. False when the window does not exist.
bool post_key(Hwnd hwnd, int virtual_key, bool alt = false);

// SetForegroundWindow: the window, of any process, becomes the one the user works with and
// comes to the front: its process gets WM_ACTIVATE (WA_ACTIVE) posted (the sender does not
// wait for it) and its toolkit brings the window up. Logged as "foreground". False when the
// window does not exist.
bool set_foreground_window(Hwnd hwnd);

// keybd_event: one event of the machine's keyboard (key down, or up), logged as "key_event".
// The desktop answers its shortcut: M going down while the left Windows key is held minimises
// every visible top-level window that has a minimise box (WM_SYSCOMMAND SC_MINIMIZE posted to
// each). The keys held are this process's own.
void keybd_event(int virtual_key, bool key_up);

}  // namespace plat
