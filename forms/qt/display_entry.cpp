// The entries by which a program that does not link the backend starts and stops it, after
// loading this library (forms/display_session.h).
#include "forms/qt/display.h"

extern "C" __attribute__((visibility("default"))) bool ncu_display_start() { return forms::qt::start_display(); }

extern "C" __attribute__((visibility("default"))) void ncu_display_stop() { forms::qt::stop_display(); }
