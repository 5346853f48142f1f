// The line editor's control keys, as the caller or the sysop types them.
#pragma once

#include <string>

namespace harness::editor_keys {

inline const std::string CtrlJ = "\x0a";
inline const std::string CtrlN = "\x0e";
inline const std::string CtrlP = "\x10";
inline const std::string CtrlW = "\x17";
inline const std::string CtrlX = "\x18";
inline const std::string Tab = "\x09";
inline const std::string Back = "\x08";

} // namespace harness::editor_keys
