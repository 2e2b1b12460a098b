/*
 * Signs a batch of requests by piping them as compact JSON into a Python child and parsing the
 * array it prints. A call ends in one of three ways: with an array, with nothing and a
 * `skipReason`, or with nothing and a recorded test failure.
 */
#include "support/BotocoreSigner.h"

#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace jg::test {

std::optional<QJsonArray> BotocoreSigner::sign(const QJsonArray& requests, QString& skipReason)
{
    // Debian's interpreter, where scripts/setup installs python3-botocore.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        skipReason = QStringLiteral("no /usr/bin/python3");
        return std::nullopt;
    }
    QProcess process;
    process.start(python, {test::BuildPaths::source(u"tests/support/botocore_sigv4.py")});
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start python3";
        return std::nullopt;
    }
    process.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
    // Closing the channel is what gives the child its end of input; a reader waiting for it would
    // otherwise hang until the timeout.
    process.closeWriteChannel();
    // A bound against a hung child only; a run takes well under a second.
    if (!process.waitForFinished(300000)) {
        ADD_FAILURE() << "the botocore signer did not finish";
        return std::nullopt;
    }
    // Exit code 77 means "cannot run here", with the reason on standard error. This check must
    // come before the next one, which would count 77 as a failure.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 77) {
        skipReason = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "the botocore signer failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // Output that does not parse as a JSON array gives an empty array here, not nothing.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace jg::test
