/*
 * Joins the drive in Answers with the given directory, tries to make it and shows the outcome. No
 * result is returned, so the caller goes on either way.
 */
#include "installer/program_dir.h"

#include "installer/install_answers.h"

#include "host/base/dos_dirs.h"
#include "host/base/dos_error.h"
#include "host/base/local_console.h"

void CreateProgramDir(std::string_view dir) {
    std::string path = FullPath(Answers.ProgramDrive, dir);
    host::LocalWriteLn("");
    host::LocalWriteLn("Creating " + path);
    // An existing directory takes this branch too, so installing again over an earlier
    // installation goes on to write its files.
    if (host::MakeDir(path) != host::DosOk) {
        host::LocalWrite("Cannot create directory ");
        host::LocalWriteLn(dir);
    } else {
        host::LocalWrite("New directory ");
        host::LocalWrite(dir);
        host::LocalWriteLn(" created");
    }
}
