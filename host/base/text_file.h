// Text files read line by line.
#pragma once

#include "host/base/dos_files.h"
#include "host/base/exit_chain.h"
#include "host/codec/bounded_text.h"

#include <array>
#include <cstddef>

namespace host {

enum class LineRule {
    // A line ends at CR; a LF right after it is skipped; a LF anywhere else
    // belongs to the line (auto.msg, whose LF is message content).
    CrOnly,
    // CR LF, CR or LF alone ends a line (files written by hosts and shells).
    AnyLineEnd,
};

// Both rules: a Ctrl-Z ends the file, a line longer than 255 bytes keeps its
// first 255 and the rest up to its end is skipped.
class TextReader {
  public:
    [[nodiscard]] int Open(std::string_view name, LineRule rule);
    // The same reading of bytes held in memory, as if they were a file's
    // (they must stay until the reader is done): for the fuzz targets.
    void OpenBytes(std::string_view bytes, LineRule rule);
    // Reads no more than `bytes` of the file from now on: there the file
    // is taken as ended, so that a file without a line end (a sparse file
    // of gigabytes) is not read to its end for a line's skipped rest.
    void LimitTo(std::size_t bytes) { limit_ = bytes; }
    // The limit was reached: the file may go on after it.
    bool Cut() const { return taken_ == limit_; }
    // At the physical end of the file or at a Ctrl-Z.
    bool Eof();
    // Reads one line; at the end of the file the line is empty.
    [[nodiscard]] int ReadLine(Str255& line);
    [[nodiscard]] int Close();

  private:
    [[nodiscard]] int Peek(int& byte); // -1 at the end
    void Advance() { ++pos_; }
    // The first byte of `bytes` that ends a line or the file; its size when none does.
    std::size_t LineEnd(std::string_view bytes) const;

    DosFile file_;
    LineRule rule_ = LineRule::CrOnly;
    std::array<char, 4096> buffer_{};
    std::string_view memory_; // the bytes of OpenBytes
    bool inMemory_ = false;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::size_t taken_ = 0; // bytes read of the file
    std::size_t limit_ = static_cast<std::size_t>(-1);
    bool atEnd_ = false;
    int error_ = 0;
};

// The most read of a text file that a host or a shell hands the door (a
// drop file, tovri4.cfg, usernum.tvr): far more than any real one holds.
constexpr std::size_t HandedFileMaxBytes = 64 * 1024;

// Reads the first line of a text file (an empty file gives an empty line),
// no more than HandedFileMaxBytes of it.
// On failure `failedOp`, when given, tells which step failed: the open, the
// read or the close.
[[nodiscard]] int ReadFirstLine(std::string_view name, LineRule rule, Str255& line,
                                RunOp* failedOp = nullptr);

} // namespace host
