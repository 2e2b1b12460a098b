#pragma once

#include <functional>
#include <QString>

namespace jg {

// Writes one line to standard error and to the installed sink (the rolling log
// of the application). Lines start with a short lower-case area tag: "store: …".
void log(const QString& line);

// The application installs the rolling-log writer here at start; until then
// only standard error receives lines. Passing an empty function removes it.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

} // namespace jg
