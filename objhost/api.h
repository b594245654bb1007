#pragma once
// The object host's types cross from the hosting program into the libraries it loads, which
// are built with hidden visibility: they keep default visibility so that both sides see one
// type.

#define OBJHOST_API __attribute__((visibility("default")))
