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

} // namespace UserPaths

} // namespace jg
