#pragma once

#include <QLatin1String>
#include <QString>

namespace jg {

// The lock files that tell scratch whose owner is alive from scratch a killed
// process left: a live owner holds an exclusive lock (flock) on its lock file
// for as long as its scratch lives, and the kernel lets go of it when the
// process ends, however it ends. A lock conflicts with any other open of the
// file, in another process or in the same one.
namespace ScratchLock {

inline constexpr QLatin1String suffix{".lock"};

// Creates the lock file at `path` (user-only, never an existing name, never
// through a link) and locks it. Returns the descriptor that holds the lock,
// or -1 with errno set. EAGAIN means that a sweep took the new file for a
// dead owner's and removed it before it was locked: try again under a fresh
// name.
int create(const QString& path);

// Takes the lock of the file at `path` when its owner is gone. Returns the
// descriptor that holds it, or -1 with errno EWOULDBLOCK (the owner is alive),
// ENOENT (there is no lock file) or another open error.
int takeIfFree(const QString& path);

} // namespace ScratchLock

} // namespace jg
