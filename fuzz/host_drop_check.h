// What the fuzz targets of the hosts' drop files check on any bytes: the
// reader always answers; a file it takes gives a user number of digits and
// a line binding of a descriptor number or none, and the dorinfo1.def made
// from it is twelve text lines that the door's own reader takes back as
// they were written, on port COM0 or COM1.
#pragma once

#include "doorkit/caller_info.h"
#include "doorkit/drop_file.h"
#include "doorkit/testing.h"
#include "fuzz/fuzz_support.h"
#include "launcher/host_drop_files.h"

#include <string>
#include <string_view>

namespace fuzz {

inline bool Digits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

inline void CheckHostDropFile(HostDropFormat format, std::string_view bytes) {
    HostDropFile file;
    std::string why = ReadHostDropFile(format, bytes, file);
    if (!why.empty()) {
        Require(why.find('\n') == std::string::npos, "a reason of more than one line");
        return;
    }
    Require(Digits(file.UserNumber) && file.UserNumber.size() <= 10, "a user number not of digits");
    if (format == HostDropFormat::Chain) {
        return;
    }
    std::string bindingWhy;
    std::string binding = HostDropBinding(file, bindingWhy);
    if (!binding.empty()) {
        std::string_view n = binding;
        n.remove_prefix(n.find(':') + 1);
        Require(Digits(n) && n.size() <= 9, "a binding that names no descriptor number");
        Require(binding.rfind(file.CommType == 2 ? "telnet:" : "fd:", 0) == 0,
                "a binding of the wrong kind");
    }
    Require(binding.empty() || bindingWhy.empty(), "a binding and a reason against it");

    for (bool local : {false, true}) {
        std::string text = DorInfoForHostDrop(file, local);
        DorInfoText lines;
        ReadDorInfoBytes(text, lines);
        std::string again;
        for (const Str255& line : lines) {
            for (char c : line.view()) {
                Require(c != '\r' && c != '\n' && c != 26, "a line end inside a made line");
            }
            again += line.str() + "\r\n";
        }
        Require(again == text, "a made dorinfo1.def the door reads otherwise");
        FillFromDorInfo(lines);
        Require(CallerInfo.LocalMode == local && CallerInfo.ComPort == 0,
                "a made dorinfo1.def on another port");
    }
}

} // namespace fuzz
