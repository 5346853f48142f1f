#include "host/base/text_file.h"

#include "host/base/dos_error.h"

#include <algorithm>

namespace host {

namespace {
constexpr int CtrlZ = 26;
constexpr int Cr = 13;
constexpr int Lf = 10;
} // namespace

int TextReader::Open(std::string_view name, LineRule rule) {
    rule_ = rule;
    inMemory_ = false;
    pos_ = len_ = taken_ = 0;
    limit_ = static_cast<std::size_t>(-1);
    atEnd_ = false;
    error_ = DosOk;
    return file_.OpenRead(name);
}

void TextReader::OpenBytes(std::string_view bytes, LineRule rule) {
    rule_ = rule;
    memory_ = bytes;
    inMemory_ = true;
    pos_ = 0;
    len_ = bytes.size();
    taken_ = 0;
    limit_ = static_cast<std::size_t>(-1);
    atEnd_ = true; // nothing more to read after them
    error_ = DosOk;
}

int TextReader::Close() {
    return inMemory_ ? DosOk : file_.Close();
}

int TextReader::Peek(int& byte) {
    if (pos_ == len_ && !atEnd_) {
        std::size_t want = std::min(buffer_.size(), limit_ - taken_);
        std::size_t got = 0;
        if (want > 0) {
            error_ = file_.Read(buffer_.data(), want, got);
        }
        pos_ = 0;
        len_ = got;
        taken_ += got;
        // A file is a regular one (DosFile), which gives less than asked
        // for only at its end: no read more to find it.
        if (error_ != DosOk || got < want || taken_ == limit_) {
            atEnd_ = true;
        }
    }
    const char* bytes = inMemory_ ? memory_.data() : buffer_.data();
    byte = pos_ < len_ ? static_cast<unsigned char>(bytes[pos_]) : -1;
    return error_;
}

bool TextReader::Eof() {
    int b = 0;
    (void)Peek(b); // a failed read ends the file
    return b < 0 || b == CtrlZ;
}

int TextReader::ReadLine(Str255& line) {
    line.clear();
    int b = 0;
    for (;;) {
        if (int err = Peek(b); err != DosOk) {
            return err;
        }
        if (b < 0 || b == CtrlZ) {
            return DosOk; // the Ctrl-Z stays: it ends the file for good
        }
        if (b == Cr) {
            Advance();
            (void)Peek(b); // its error is error_, returned here
            if (b == Lf) {
                Advance();
            }
            return error_;
        }
        if (b == Lf && rule_ == LineRule::AnyLineEnd) {
            Advance();
            return DosOk;
        }
        // The bytes up to the next one that ends the line or the file, at
        // once; past 255 the rest is skipped.
        const char* bytes = inMemory_ ? memory_.data() : buffer_.data();
        std::size_t end = pos_ + 1 + LineEnd(std::string_view(bytes + pos_ + 1, len_ - pos_ - 1));
        line.append(std::string_view(bytes + pos_, end - pos_));
        pos_ = end;
    }
}

std::size_t TextReader::LineEnd(std::string_view bytes) const {
    std::size_t end = std::min(bytes.find(static_cast<char>(Cr)), bytes.size());
    end = std::min(end, bytes.substr(0, end).find(static_cast<char>(CtrlZ)));
    if (rule_ == LineRule::AnyLineEnd) {
        end = std::min(end, bytes.substr(0, end).find(static_cast<char>(Lf)));
    }
    return end;
}

int ReadFirstLine(std::string_view name, LineRule rule, Str255& line, RunOp* failedOp) {
    TextReader reader;
    RunOp step = RunOp::Open;
    line.clear();
    int err = reader.Open(name, rule);
    if (err == DosOk) {
        reader.LimitTo(HandedFileMaxBytes);
        step = RunOp::Read;
        err = reader.ReadLine(line);
    }
    if (err == DosOk) {
        step = RunOp::Close;
        err = reader.Close();
    }
    if (failedOp != nullptr) {
        *failedOp = step;
    }
    return err;
}

} // namespace host
