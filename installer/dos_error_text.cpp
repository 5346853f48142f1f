/*
 * Turns a DOS error number into words for a message; a number without a case of its own is shown
 * in digits.
 */
#include "installer/dos_error_text.h"

#include "host/dos_error.h"

std::string DosErrorText(int dosError) {
    switch (dosError) {
    case host::DosFileNotFound: return "file not found";
    case host::DosPathNotFound: return "path not found";
    case host::DosTooManyOpenFiles: return "too many open files";
    case host::DosAccessDenied: return "access denied";
    case host::DosDiskWriteError: return "disk write error";
    default: return "DOS error " + std::to_string(dosError);
    }
}
