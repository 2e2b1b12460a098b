#pragma once

#include <QString>

namespace jg {

// Paths as a user types them on the command line.
namespace UserPaths {

// A leading "~" is the home folder and "~name" the home folder of the user
// called name, as a shell expands them ("~", "~/notes", "~ana/notes"); an
// unknown user name leaves the text as it is. Everything else is unchanged.
QString expandTilde(const QString& path);

// The path with its tilde expanded, made absolute against the current
// folder of the process, with "." and ".." resolved and no trailing slash.
QString absolute(const QString& path);

// An absolute path with every symbolic link resolved, so that two names of
// one folder compare equal. Of a path that does not exist yet, the longest
// part that exists is resolved and the rest is kept as written.
QString real(const QString& absolutePath);

} // namespace UserPaths

} // namespace jg
