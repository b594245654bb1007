#pragma once
// Shared helpers every program carries: the Windows folder, the file-exists test and the
// helpers that measure and cut texts by their ANSI byte length (the windows use them to fit
// Korean texts into fixed widths).

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The Windows folder, without a trailing backslash, as the platform reports it (the same
// source as Win_Folders_Load, modOS_Info.h), for routines that hold no Sys_Facts.
std::string Windows_Dir_Get();

// True when a directory listing of the path finds a file (normal, hidden, system or
// read-only); folders do not count; wildcards in the last part match any file.
bool FileExists(std::string_view path);

// Copies the source over the target: nothing when either path is blank or the source is
// missing; otherwise an existing target loses its attributes (read-only included) and is
// deleted, messages run, and the source is copied to it. False when the copy failed.
bool File_Copy_Over(std::string_view source, std::string_view target);

// Number of bytes of the text in the machine's ANSI code page (a Korean character counts 2).
long Ansi_Len(std::string_view text);

// The first / last n bytes of the ANSI form, converted back to text. A cut inside a
// double-byte character leaves a lone byte, which the conversion turns into "?".
// A negative n gives the empty text.
std::string Ansi_Left(std::string_view text, long n);
std::string Ansi_Right(std::string_view text, long n);

// The bytes of the ANSI form from position start (counted from 1), all the rest when count
// is missing, converted back. A start below 1 or a negative count gives the empty text.
std::string Ansi_Mid(std::string_view text, long start, std::optional<long> count = std::nullopt);

}  // namespace common
