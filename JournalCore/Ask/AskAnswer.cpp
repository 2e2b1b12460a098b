#include "JournalCore/Ask/AskAnswer.h"

#include "JournalCore/Ask/AskContext.h"

#include <optional>
#include <QRegularExpression>

namespace jg {

namespace {

// With Unicode properties, \s takes every white space and line break and \d
// every decimal digit, whatever its script.
QRegularExpression unicodePattern(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Only a fence around the whole reply is the model's wrapping; one inside
// the answer is part of what it says.
QString withoutOuterFence(QString text)
{
    if (!text.startsWith(QLatin1String("```"))) {
        return text;
    }
    static const QRegularExpression opening = unicodePattern(QStringLiteral("^```[a-zA-Z]*\\n?"));
    static const QRegularExpression closing = unicodePattern(QStringLiteral("\\n?```$"));
    const QRegularExpressionMatch open = opening.match(text);
    if (open.hasMatch()) {
        text.remove(open.capturedStart(), open.capturedLength());
    }
    const QRegularExpressionMatch close = closing.match(text);
    if (close.hasMatch()) {
        text.remove(close.capturedStart(), close.capturedLength());
    }
    return text;
}

// The numbers of one citation: its runs of digits read as decimal
// integers. A run in another script, or too large for 64 bits, is dropped.
QList<qint64> citedNumbers(QStringView citation)
{
    static const QRegularExpression digitRun = unicodePattern(QStringLiteral("\\d+"));
    QList<qint64> numbers;
    const QString subject = citation.toString();
    for (const QRegularExpressionMatch& run : digitRun.globalMatch(subject)) {
        const QStringView digits = run.capturedView();
        const bool ascii =
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool fits = false;
        const qint64 number = digits.toLongLong(&fits);
        if (ascii && fits) {
            numbers.append(number);
        }
    }
    return numbers;
}

// The walk over the reply's citations: what has been written so far and
// where the last written group ended in the reply.
class CitationWriter {
public:
    explicit CitationWriter(const AskContext& context) : m_context(context) {}

    void copy(QStringView text) { m_output.append(text); }

    void cite(QStringView citation, qsizetype start, qsizetype end)
    {
        const bool adjacent = m_lastGroupEnd == start;
        const QStringList shown = displayNumbers(citation);
        if (shown.isEmpty()) {
            // A dropped citation right after a written group leaves the text
            // around it alone; elsewhere it takes its leading spaces along.
            if (!adjacent) {
                while (m_output.endsWith(u' ')) {
                    m_output.chop(1);
                }
            }
            return;
        }
        const QString numbers = shown.join(QLatin1String(", "));
        if (adjacent && m_output.endsWith(u']')) {
            m_output.chop(1);
            m_output += QLatin1String(", ") + numbers + u']';
        } else {
            if (!m_output.isEmpty() && !m_output.back().isSpace() && m_output.back() != u'(') {
                m_output += u' ';
            }
            m_output += u'[' + numbers + u']';
        }
        m_lastGroupEnd = end;
    }

    const QString& output() const { return m_output; }
    const QStringList& citedEntryIDs() const { return m_cited; }

private:
    // The short numbers of a citation's valid entries, each once.
    QStringList displayNumbers(QStringView citation)
    {
        QStringList shown;
        for (const qint64 number : citedNumbers(citation)) {
            const auto source = std::find_if(m_context.sources.begin(), m_context.sources.end(),
                                             [&](const AskSource& s) { return s.number == number; });
            if (source == m_context.sources.end()) {
                continue;
            }
            if (!m_cited.contains(source->entryID)) {
                m_cited.append(source->entryID);
            }
            const QString display = QString::number(m_cited.indexOf(source->entryID) + 1);
            if (!shown.contains(display)) {
                shown.append(display);
            }
        }
        return shown;
    }

    const AskContext& m_context;
    QString m_output;
    QStringList m_cited;
    std::optional<qsizetype> m_lastGroupEnd;
};

QString tidied(QString text)
{
    static const QRegularExpression spaceBeforePunctuation = unicodePattern(QStringLiteral(" +([.,;:!?])"));
    static const QRegularExpression spaceAtLineEnd = unicodePattern(QStringLiteral("[ \\t]+\\n"));
    text.replace(spaceBeforePunctuation, QStringLiteral("\\1"));
    text.replace(spaceAtLineEnd, QStringLiteral("\n"));
    return text.trimmed();
}

} // namespace

AskAnswer AskAnswer::parse(const QString& reply, const AskContext& context)
{
    static const QRegularExpression citationPattern =
        unicodePattern(QStringLiteral("\\[\\s*#\\s*\\d+(?:\\s*[,;]\\s*#?\\s*\\d+)*\\s*\\]"));
    const QString text = withoutOuterFence(reply.trimmed());
    CitationWriter writer(context);
    qsizetype cursor = 0;
    for (const QRegularExpressionMatch& match : citationPattern.globalMatch(text)) {
        writer.copy(QStringView(text).sliced(cursor, match.capturedStart() - cursor));
        writer.cite(match.capturedView(), match.capturedStart(), match.capturedEnd());
        cursor = match.capturedEnd();
    }
    writer.copy(QStringView(text).sliced(cursor));
    return AskAnswer{tidied(writer.output()), writer.citedEntryIDs(), context.entryIDs()};
}

} // namespace jg
