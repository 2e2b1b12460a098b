#pragma once

#include <QString>
#include <QStringView>

namespace jg {

// Texts of outside origin (a synced tag, a stored error) placed into a log
// line. A user may send the log with a diagnostics report, so such a text must
// not be able to start a line of its own or hide what follows it.
namespace LogText {

// The text with every control character (C0, DEL, C1) and the line and
// paragraph separators written as escapes: "\n", "\r", "\t", else "\u{XXXX}".
// Any other text comes back as it is.
QString escapedControls(QStringView text);

} // namespace LogText

} // namespace jg
