// The display as a person meets it: pointer clicks through the display's test extension and
// the top-level windows a process shows, with their places on the screen. The display's
// libraries are loaded on first use, so the tools start where there is no display at all.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include "tools/gallery/screen_x.h"

namespace screen {
namespace {

// Function pointers and handles filled in by lib(). The two libraries and the display connection
// are never closed here, so they last as long as the process. The three test extension calls have
// their signatures written out by hand, as its header is not included.
struct Xlib {
  void* x11 = nullptr;
  void* xtst = nullptr;
  Display* display = nullptr;
  decltype(&XOpenDisplay) open = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XQueryTree) query_tree = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XInternAtom) intern = nullptr;
  decltype(&XGetWindowProperty) property = nullptr;
  decltype(&XGetWindowAttributes) attributes = nullptr;
  decltype(&XTranslateCoordinates) translate = nullptr;
  decltype(&XDefaultRootWindow) root = nullptr;
  decltype(&XSetErrorHandler) error_handler = nullptr;
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  int (*key)(Display*, unsigned, int, unsigned long) = nullptr;
  decltype(&XKeysymToKeycode) keycode = nullptr;
  bool ok = false;
};

// A window may go between the listing and the question about it: such errors are no faults.
int Ignore_Errors(Display*, XErrorEvent*) { return 0; }

// The static is built once, on the first call. A failure is therefore remembered as well: a
// display that comes up later is not found by this process. Callers must check ok before they use
// any pointer.
Xlib& lib() {
  static Xlib x = [] {
    Xlib l;
    l.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    l.xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!l.x11 || !l.xtst) return l;
    auto sym = [&](auto& fn, void* lib_handle, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib_handle, name));
      return fn != nullptr;
    };
    // The && chain stops at the first missing symbol, so one absent function leaves ok false and
    // no display is opened.
    bool all = sym(l.open, l.x11, "XOpenDisplay") && sym(l.flush, l.x11, "XFlush") && sym(l.sync, l.x11, "XSync") &&
               sym(l.query_tree, l.x11, "XQueryTree") && sym(l.free, l.x11, "XFree") &&
               sym(l.intern, l.x11, "XInternAtom") && sym(l.property, l.x11, "XGetWindowProperty") &&
               sym(l.attributes, l.x11, "XGetWindowAttributes") && sym(l.translate, l.x11, "XTranslateCoordinates") &&
               sym(l.root, l.x11, "XDefaultRootWindow") && sym(l.error_handler, l.x11, "XSetErrorHandler") &&
               sym(l.motion, l.xtst, "XTestFakeMotionEvent") && sym(l.button, l.xtst, "XTestFakeButtonEvent") &&
               sym(l.key, l.xtst, "XTestFakeKeyEvent") && sym(l.keycode, l.x11, "XKeysymToKeycode");
    if (!all) return l;
    l.display = l.open(nullptr);
    if (!l.display) return l;
    // Xlib's default handler ends the process on a protocol error, and a window closed in
    // mid-query raises one. The handler is set for the whole process, not just for this
    // connection.
    l.error_handler(Ignore_Errors);
    l.ok = true;
    return l;
  }();
  return x;
}

void pause_ms(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

std::string text_property(Xlib& x, Window w, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  // The length counts 32-bit units, so 1024 reads at most 4096 bytes and a longer text is cut
  // there.
  if (x.property(x.display, w, name, 0, 1024, False, type, &actual, &format, &items, &after, &data) == Success &&
      data) {
    // Only with format 8 does items count bytes.
    if (format == 8) out.assign(reinterpret_cast<char*>(data), items);
    x.free(data);
  }
  return out;
}

// Gives -1 when the property is absent or is not a single 32-bit value.
long number_property(Xlib& x, Window w, Atom name) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long out = -1;
  if (x.property(x.display, w, name, 0, 1, False, AnyPropertyType, &actual, &format, &items, &after, &data) ==
          Success &&
      data) {
    // Xlib hands out format 32 items as longs, even where a long has 64 bits.
    if (format == 32 && items == 1) out = *reinterpret_cast<long*>(data);
    x.free(data);
  }
  return out;
}

}  // namespace

// Touching edges count as inside: 100x50 at 0,0 contains 20x10 at 80,40, since 80+20=100 and
// 40+10=50.
bool Box::contains(const Box& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }

std::string Box::text() const {
  return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
}

bool available() { return lib().ok; }

bool click(int x, int y) {
  Xlib& l = lib();
  if (!l.ok) return false;
  // Screen -1 means the one the pointer is on. The move must come before the press, because the
  // button goes to whatever lies under the pointer.
  l.motion(l.display, -1, x, y, 0);
  l.flush(l.display);
  pause_ms(150);
  l.button(l.display, 1, True, 0);
  l.flush(l.display);
  pause_ms(80);
  l.button(l.display, 1, False, 0);
  l.flush(l.display);
  // True says only that the events were sent, not that a window reacted.
  return true;
}

bool move_pointer(int x, int y) {
  Xlib& l = lib();
  if (!l.ok) return false;
  l.motion(l.display, -1, x, y, 0);
  l.flush(l.display);
  return true;
}

bool wheel(int x, int y, int notches) {
  Xlib& l = lib();
  if (!l.ok) return false;
  l.motion(l.display, -1, x, y, 0);
  l.flush(l.display);
  pause_ms(100);
  const unsigned button = notches > 0 ? 5 : 4;  // 5 scrolls down, 4 up
  // With notches -3, button 4 is pressed and released three times; with 0 the pointer just moves.
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    l.button(l.display, button, True, 0);
    l.button(l.display, button, False, 0);
    l.flush(l.display);
    pause_ms(60);
  }
  return true;
}

bool key(unsigned long keysym, bool alt, bool shift) {
  Xlib& l = lib();
  if (!l.ok) return false;
  const unsigned code = l.keycode(l.display, keysym);
  const unsigned alt_code = l.keycode(l.display, kAltKey);
  const unsigned shift_code = l.keycode(l.display, kShiftKey);
  // Keycode 0 means the keyboard map has no such key. This is checked before anything is pressed,
  // so a refusal leaves no modifier held down.
  if (!code || (alt && !alt_code) || (shift && !shift_code)) return false;
  auto send = [&](unsigned c, bool down) {
    l.key(l.display, c, down ? True : False, 0);
    l.flush(l.display);
    pause_ms(40);
  };
  // Modifiers go down first and come up last, in reverse order, so the key falls inside them. Alt
  // with F4 sends Alt down, F4 down, F4 up, Alt up.
  if (alt) send(alt_code, true);
  if (shift) send(shift_code, true);
  send(code, true);
  send(code, false);
  if (shift) send(shift_code, false);
  if (alt) send(alt_code, false);
  return true;
}

std::vector<Shown_Window> windows_of(int pid) {
  std::vector<Shown_Window> out;
  Xlib& l = lib();
  if (!l.ok) return out;
  // A round trip to the server, so that requests sent earlier on this connection are processed
  // before the windows are listed.
  l.sync(l.display, False);
  const Window root = l.root(l.display);
  const Atom pid_atom = l.intern(l.display, "_NET_WM_PID", False);
  const Atom name_atom = l.intern(l.display, "_NET_WM_NAME", False);
  const Atom utf8 = l.intern(l.display, "UTF8_STRING", False);
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  // Lists only the root's direct children, bottom of the stack first, and the result keeps that
  // order.
  if (!l.query_tree(l.display, root, &root_back, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    const Window w = children[i];
    XWindowAttributes a{};
    if (!l.attributes(l.display, w, &a) || a.map_state != IsViewable) continue;
    // A window without the process property gives -1 here and is passed over.
    if (number_property(l, w, pid_atom) != pid) continue;
    Shown_Window s;
    s.id = w;
    s.title = text_property(l, w, name_atom, utf8);
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, so the window's own origin is
    // translated into root coordinates instead.
    l.translate(l.display, w, root, 0, 0, &x, &y, &child);
    s.box = Box{x, y, a.width, a.height};
    out.push_back(s);
  }
  if (children) l.free(children);
  return out;
}

}  // namespace screen
