#pragma once

// Reading a self-test run's output: its scenario's lines and the labels of
// its checks.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace jg::test {

// The lines a scenario wrote, without the application's prefix and the
// scenario's own ("self-test-lock: ").
inline QStringList scenarioLines(const QString& output, const QString& prefix)
{
    QStringList lines;
    const QString head = QStringLiteral("[JournalGlimm] ") + prefix;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(head)) {
            lines.append(line.mid(head.size()));
        }
    }
    return lines;
}

// The labels of the checks that passed or failed, in order, each with every
// match of `masks` replaced by its text.
inline QStringList checkLabels(const QStringList& lines,
                               const QList<std::pair<QRegularExpression, QString>>& masks)
{
    QStringList labels;
    for (const QString& line : lines) {
        QString label;
        if (line.startsWith(QLatin1String("ok "))) {
            label = line.mid(3);
        } else if (line.startsWith(QLatin1String("FAIL "))) {
            label = line.mid(5);
        } else {
            continue;
        }
        for (const auto& [pattern, text] : masks) {
            label.replace(pattern, text);
        }
        labels.append(label);
    }
    return labels;
}

// Lines recorded in process, each with the scenario's prefix taken off.
inline QStringList withoutPrefix(const QStringList& lines, const QString& prefix)
{
    QStringList stripped;
    for (const QString& line : lines) {
        stripped.append(line.mid(prefix.size()));
    }
    return stripped;
}

// The scenario's lines among log lines recorded in process (each may carry
// the log's own head before the prefix), with everything up to the prefix taken off.
inline QStringList linesAfterPrefix(const QStringList& logLines, const QString& prefix)
{
    QStringList lines;
    for (const QString& line : logLines) {
        const qsizetype at = line.indexOf(prefix);
        if (at >= 0) {
            lines.append(line.mid(at + prefix.size()));
        }
    }
    return lines;
}

} // namespace jg::test
