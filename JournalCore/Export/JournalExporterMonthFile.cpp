/*
 * Builds a month's Markdown as one flat list of lines, joined with line feeds only at the very
 * end. The heading, meta line, summary, text and audio link of an entry are followed by an empty
 * string, which becomes the blank line that keeps Markdown blocks apart. A missing summary, text
 * or audio link adds no lines, not even a blank one. Entries stay in the caller's order and are
 * not checked against the month.
 */
#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Support/TextUnits.h"

namespace jg::JournalExporter {

namespace {

const QString partSeparator = QStringLiteral(" \u00B7 ");

// The pieces between line-break code points, each on its own; CR LF leaves an
// empty piece between them.
QStringList linesOf(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (TextUnits::isLineBreak(text[i].unicode())) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so there is at least one piece: "a\n" gives "a" and "".
    lines.append(text.mid(start));
    return lines;
}

// A part of the emphasised meta line: on one line, and with "*" and "\"
// escaped so that neither can end the emphasis early or swallow its end.
QString metaPart(const QString& text)
{
    QString part = TextUnits::withLineBreaksAsSpaces(text);
    // Backslashes must go first. In the other order "a*b" would become "a\*b" and then "a\\*b",
    // where the asterisk is live again.
    part.replace(u'\\', QStringLiteral("\\\\"));
    part.replace(u'*', QStringLiteral("\\*"));
    return part;
}

QString headingTitle(const Entry& entry, const QTimeZone& timeZone, const QString& localeId)
{
    const QString title = entry.title.trimmed();
    // A Markdown heading ends with its line, so a break inside the title or the fallback would
    // push the rest into the body.
    return TextUnits::withLineBreaksAsSpaces(
        title.isEmpty() ? EntryID::fallbackTitle(entry, localeId, timeZone) : title);
}

// The locale's date and time patterns of the meta line. Looking a pattern up
// builds the locale's pattern generator, which costs far more than formatting
// a date: a month file looks them up once, not per entry.
struct MetaPatterns {
    DatePattern longDate;
    DatePattern clock;

    explicit MetaPatterns(const QString& localeId)
        : longDate(DatePattern::bestFor(QStringLiteral("EEEEdMMMMyyyy"), localeId)),
          clock(DatePattern::clock(localeId))
    {
    }
};

QString metaLine(const Entry& entry, const QTimeZone& timeZone, const MetaPatterns& patterns)
{
    QStringList parts{patterns.longDate.format(entry.createdAt, timeZone) + QStringLiteral(", ") +
                      patterns.clock.format(entry.createdAt, timeZone)};
    parts.append(entry.isTyped() ? QStringLiteral("written") : DurationFormat::shortText(entry.duration));
    const QString mood = entry.mood.value_or(QString()).trimmed();
    if (!mood.isEmpty()) {
        parts.append(mood);
    }
    if (!entry.tags.isEmpty()) {
        QStringList tags;
        for (const QString& tag : entry.tags) {
            tags.append(u'#' + tag);
        }
        parts.append(tags.join(u' '));
    }
    // Escaping runs on the finished parts but before the outer asterisks are added, as those must
    // stay live. A typed entry with mood "calm" and tags "a" and "b" ends in "written · calm · #a
    // #b*".
    for (QString& part : parts) {
        part = metaPart(part);
    }
    return u'*' + parts.join(partSeparator) + u'*';
}

QStringList summaryLines(const Entry& entry)
{
    const QString summary = entry.summary.value_or(QString()).trimmed();
    if (summary.isEmpty()) {
        return {};
    }
    QStringList lines;
    // Each piece carries its own mark, empty ones too: "a\n\nb" becomes "> a", "> " and "> b". An
    // unmarked blank line would split the quote in two.
    for (const QString& piece : linesOf(summary)) {
        lines.append(QStringLiteral("> ") + piece);
    }
    lines.append(QString());
    return lines;
}

QStringList bodyLines(const Entry& entry, const QStringList& images)
{
    const QString tidy = entry.transcript.tidy.value_or(QString()).trimmed();
    const QString raw = entry.transcript.raw.trimmed();
    // Without a tidy text the raw one is the body and gets no section of its own. With neither,
    // only the photos are left.
    if (tidy.isEmpty()) {
        return raw.isEmpty() ? images : QStringList{raw, QString()} + images;
    }
    QStringList lines = QStringList{tidy, QString()} + images;
    // Canonically equivalent texts (one composed, one decomposed) are the
    // same text to a reader.
    const bool differs =
        raw.normalized(QString::NormalizationForm_C) != tidy.normalized(QString::NormalizationForm_C);
    // Both texts were trimmed above, so a raw "Hi " beside a tidy "Hi" adds no second section.
    if (!raw.isEmpty() && differs) {
        lines << (entry.isTyped() ? QStringLiteral("### Original text")
                                  : QStringLiteral("### Original transcript"))
              << QString() << raw << QString();
    }
    return lines;
}

QStringList entryLines(const Entry& entry, const QHash<QString, QString>& audioPaths,
                       const QHash<QString, QString>& attachmentLinks, const QTimeZone& timeZone,
                       const QString& localeId, const MetaPatterns& patterns)
{
    QStringList lines{QStringLiteral("## ") + headingTitle(entry, timeZone, localeId), QString(),
                      metaLine(entry, timeZone, patterns), QString()};
    lines << summaryLines(entry);
    // The lookup by iterator tells an entry without a prefix, which gets no image lines, from one
    // whose prefix is an empty string.
    const auto imagePrefix = attachmentLinks.constFind(entry.id);
    lines << bodyLines(entry, imagePrefix == attachmentLinks.constEnd()
                                  ? QStringList()
                                  : MarkdownRenderer::imageLines(entry, *imagePrefix));
    if (const auto audio = audioPaths.constFind(entry.id); audio != audioPaths.constEnd()) {
        // The audio path arrives unencoded and is encoded here, unlike the image prefix, which
        // must not be encoded a second time.
        lines << QStringLiteral("[Audio](") + MarkdownRenderer::linkDestination(*audio) + u')' << QString();
    }
    lines << QStringLiteral("<!-- id: ") + entry.id + QStringLiteral(" -->") << QString();
    return lines;
}

} // namespace

QString renderMonth(const QList<Entry>& entries, const QDateTime& monthStart,
                    const QHash<QString, QString>& audioPaths, const QHash<QString, QString>& attachmentLinks,
                    const QTimeZone& timeZone, const QString& localeId)
{
    QStringList lines{QStringLiteral("# ") + MonthLabel::label(monthStart, timeZone, localeId), QString()};
    if (entries.isEmpty()) {
        return lines.join(u'\n');
    }
    const MetaPatterns patterns(localeId);
    for (const Entry& entry : entries) {
        lines << entryLines(entry, audioPaths, attachmentLinks, timeZone, localeId, patterns);
    }
    // The last element is an empty string, so the text ends with a single line feed.
    return lines.join(u'\n');
}

} // namespace jg::JournalExporter
