/*
 * Turns Linguist XML into a hash from source text to translation. Loading a path reads the whole
 * file into memory and hands the bytes to the parser, which walks the contexts and passes each
 * message to a helper that adds at most one entry to the shared table. A parse error anywhere
 * discards the whole table, so callers get either a complete table or an empty one, never a
 * partial one.
 */
#include "JournalGlimm/L10n/StringTable.h"

#include "JournalCore/Support/Log.h"

#include <QFile>
#include <QXmlStreamReader>

namespace jg {

namespace {

bool isMissingTranslation(const QXmlStreamAttributes& attributes)
{
    const QStringView type = attributes.value(QLatin1String("type"));
    return type == QLatin1String("unfinished") || type == QLatin1String("vanished") ||
           type == QLatin1String("obsolete");
}

// Reads one <message>; the reader stands on its start element and ends on
// its end element.
void readMessage(QXmlStreamReader& reader, QHash<QString, QString>& table)
{
    // In a plural message the translation element falls through to the skipping branch, so
    // `translation` stays unset and nothing is inserted.
    const bool plural = reader.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    std::optional<QString> source;
    std::optional<QString> translation;
    // Each branch must consume its child up to the end tag; otherwise the next call would stop at
    // that tag and end the loop early.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("source")) {
            source = reader.readElementText();
        } else if (reader.name() == QLatin1String("translation") && !plural) {
            // Read before the text, because readElementText() moves the reader on to the end
            // element, which has no attributes.
            const bool missing = isMissingTranslation(reader.attributes());
            const QString text = reader.readElementText();
            translation = missing ? std::nullopt : std::optional<QString>(text);
        } else {
            // Locations, comments and plural forms carry nothing we show.
            reader.skipCurrentElement();
        }
    }
    // Tests presence, not content: an empty <translation> is stored as "".
    if (source && translation && !reader.hasError()) {
        table.insert(*source, *translation);
    }
}

} // namespace

std::optional<QHash<QString, QString>> StringTable::read(const QByteArray& xml, QString* error)
{
    QXmlStreamReader reader(xml);
    QHash<QString, QString> table;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("TS")) {
        if (error) {
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("not a Linguist file");
        }
        return std::nullopt;
    }
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("context")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("message")) {
                readMessage(reader, table);
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Read to the end, so that anything cut off after the last message
    // (a truncated file) is an error too.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    // An XML error merely makes the loops above stop, so this one check catches errors from every
    // level.
    if (reader.hasError()) {
        if (error) {
            *error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        }
        return std::nullopt;
    }
    return table;
}

QHash<QString, QString> StringTable::load(const QString& path)
{
    QFile file(path);
    // Checked before opening, so that a missing file stays silent while a failed open is logged.
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("l10n: the string table %1 cannot be opened: %2").arg(path, file.errorString()));
        return {};
    }
    QString error;
    std::optional<QHash<QString, QString>> table = read(file.readAll(), &error);
    if (!table) {
        log(QStringLiteral("l10n: the string table %1 is not readable (%2); its texts show in English")
                .arg(path, error));
        return {};
    }
    return *table;
}

} // namespace jg
