/*
 * Holds the process's one display backend as an unowned pointer.
 */
#include "forms/backend.h"

namespace forms {

namespace {
Backend* g_backend = nullptr;
}

Backend* backend() { return g_backend; }

void set_backend(Backend* b) { g_backend = b; }

}  // namespace forms
