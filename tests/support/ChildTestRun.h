#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace jg::test {

// Some behaviour is fixed once per process (the interface language above
// all), so a test of another setting runs this test program again with only
// a child test selected. The child learns its role from a variable, does its
// work and prints what it found as "report:name=value" lines.
//
// A child test begins with
//     if (test::childMode().isEmpty()) GTEST_SKIP() << "runs only as a child";
// so a normal run passes over it.

// The role given to this process, or empty in a normal run.
QString childMode();

// Prints one finding for the parent.
void report(const QByteArray& name, const QString& value);

struct ChildRun {
    int exitCode = -1;
    QHash<QString, QString> reported;
    QByteArray output; // standard output and error, for failure messages
};

// Runs `testName` of this program in a child with role `mode`. The child
// inherits this environment without its language variables (LANGUAGE, LANG,
// LC_*) and with TZ=UTC, and then gets `environment` on top.
ChildRun runChildTest(const QString& testName, const QString& mode,
                      const QHash<QString, QString>& environment = {});

} // namespace jg::test
