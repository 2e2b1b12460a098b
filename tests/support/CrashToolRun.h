#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace jg::test {

// The kill tests run a tool of tests/tools in a child process that dies at
// the crash point named by JG_CRASH_AT and, with JG_CRASH_LOG set, prints
// every crash point it passes. The child never sees the parent's own crash
// variables.
struct CrashToolRun {
    bool killed = false;
    int exitCode = 0;
    QByteArray output; // standard output; standard error goes to the test's
};

// Runs `program` with `arguments`, cut at `crashAt` (empty: not cut), with
// `environment` on top of this process's. A tool that hangs is killed after
// two minutes and reported as "timed out", not as cut.
// Every passage of every crash point an uncut run printed with JG_CRASH_LOG,
// in order: "name" for the first, "name#2" for the second, and so on.
QStringList crashPassages(const QByteArray& output);

// In the tool: arms the crash point JG_CRASH_AT names ("store.after-entry-json",
// or "store.after-entry-json#2" for its second passage), where the process
// kills itself with SIGKILL; with JG_CRASH_LOG set instead, prints
// "passed <name>" at every passage of every crash point.
void armCrashPointFromEnvironment();

CrashToolRun runCrashTool(const QString& program, const QStringList& arguments, const QString& crashAt,
                          bool logPassages = false, const QHash<QString, QString>& environment = {});

} // namespace jg::test
