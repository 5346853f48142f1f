// Descriptor numbers the host hands over or leaves closed. Internal to the
// host layer.
#pragma once

namespace host::detail {

// `fd` is open: any answer but "bad descriptor" counts as open.
bool DescriptorOpen(int fd);

// Puts /dev/null, opened with `flags` (O_RDONLY or O_WRONLY, with
// O_CLOEXEC or not), on `fd`, which is not open, so that no file the
// program opens later gets that number.
void HoldOnNull(int fd, int flags);

// `a` and `b` are open on one and the same file.
bool SameFile(int a, int b);

} // namespace host::detail
