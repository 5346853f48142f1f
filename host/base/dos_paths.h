// DOS paths on the host: drive letters and backslashes, and names found
// whatever their case on disk, as DOS matches them.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The host path for a DOS path. "X:" stands for the directory in DOS_DRIVE_X
// (or "/" when unset); backslashes separate directories; every component that
// exists is matched without regard to case, the rest is kept as spelled.
std::string HostPath(std::string_view dosPath);

// A host path made absolute from the current directory ("." is the current
// directory itself); an absolute one as it is.
std::string AbsolutePath(std::string hostPath);

// The absolute host directory in which a DOS name is looked for: the
// current directory for a bare name.
std::string HostDirectoryOf(std::string_view dosName);

// For a DOS path on a drive whose DOS_DRIVE_X is unset (or empty), what the
// sysop is told beside a failure of that path, so that a drive left unmapped
// is seen as the cause: "E: has no DOS_DRIVE_E, so E:\doors is /doors".
// Empty for a path without a drive or on a mapped one. A closing separator
// is left out on both sides.
std::string UnsetDriveNote(std::string_view dosPath);

namespace detail {
// The host path for a DOS path as it is spelled, no case matched (and no
// system call made): what HostPath gives for a path that exists so.
std::string SpelledHostPath(std::string_view dosPath);
// `name` in the host directory `dir` ("" for the current one).
std::string JoinPath(const std::string& dir, const std::string& name);
} // namespace detail

} // namespace host
