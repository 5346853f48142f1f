/*
 * Keeps the shared answers; drive C with directory BBS gives C:\BBS.
 */
#include "installer/install_answers.h"

InstallAnswers Answers;

std::string FullPath(char drive, std::string_view dir) {
    std::string path(1, drive);
    path += ":\\";
    path += dir;
    return path;
}
