#pragma once

#include <functional>
#include <QByteArrayView>
#include <QString>

namespace jg {

// The one log function. Writes "[JournalGlimm] " + the redacted line + "\n"
// to standard error at once, in one write, then hands the unredacted line to
// the installed sink (the rolling log, which stamps and redacts it itself).
// Lines start with a short lower-case area tag: "store: …". Line breaks inside
// the line reach standard error as they are. Redaction masks the home folder
// and the process-wide known secrets (Redaction::setKnownSecrets), the same
// set the rolling log masks. Callable from any thread; never fails, and a
// standard error that cannot be written does not keep the line from the sink.
void log(const QString& line);

// The application installs the rolling-log writer here at start; until then
// only standard error receives lines. Passing an empty function removes it.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

// Writes the bytes to standard error as they are, in one write where the
// system allows: no prefix, no redaction, no sink. For the few start-up lines
// that must reach the terminal even before logging is set up.
void writeStandardError(QByteArrayView bytes);

} // namespace jg
