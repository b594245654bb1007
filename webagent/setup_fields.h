#pragma once
// The ten install fields of one detection-list entry, which the run class writes into an item
// of the batch install run list batchsetup.xml.

#include <optional>
#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

// The separator of the install fields text: U+2542.
inline constexpr std::string_view kFieldSeparator = "\xE2\x95\x82";

// The fields of the entry of the list whose first DETECT (with "&amp;" read as "&") contains
// the detect text, any case, joined by kFieldSeparator: NAME, server flag, downloaded file,
// setup path, setup type, silent flag, silent parameters, processes to wait for, removal
// condition and removal data. Path fields carry doubled backslashes. A type "2" setup that
// lies below the full setup folder and was not downloaded is copied to the temp folder
// of the Windows drive and answered as a type "1" setup there. Empty when the list is missing, nothing matches or
// a step fails; a failed copy leaves nothing of itself behind.
// Reads inst_dir, full_setup_dir, setup_dir and win_dir.
std::string Setup_Fields_Get(const Agent& a, std::string_view list_path, std::string_view detect_text);

// Copies the folder source_root\relative_folder over <Windows drive>\temp\relative_folder
// (made in a fresh folder first and put in place only when every file arrived; the copies
// lose their read-only mark). The temp folder (single backslashes, no trailing one), or
// nothing on a failure, which leaves nothing of itself behind.
std::optional<std::string> Setup_Temp_Copy(const Agent& a, std::string_view source_root,
                                           std::string_view relative_folder);

}  // namespace webagent
