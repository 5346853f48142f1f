/*
 * Wraps text in single quotes for the shell; it's becomes 'it'\''s', still one word.
 */
#include "installer/shell_quote.h"

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}
