/*
 * Carries a week's reflection to JSON and back, builds the copy that replaces a stored one, and
 * derives a one-line preview and a hash from its fields. Reading and writing use the same keys, so
 * a key changed in toJson has to change in fromJson too. The constructor and fromJson both lift a
 * low revision to 1 and fill a missing updatedAt from createdAt, while replacing sets the dates
 * and the revision anew.
 */
#include "JournalCore/Reflections/Reflection.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <limits>
#include <QHashFunctions>

namespace jg {

namespace {

// The flag mixed in ahead of the text keeps an absent value and an empty string apart, as
// operator== does.
size_t hashOptional(const std::optional<QString>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

// In the initialisers the names in parentheses mean the parameters, not the members. createdAt is
// copied rather than moved because the updatedAt fallback reads it afterwards. A revision of 0 or
// -3 becomes 1.
Reflection::Reflection(QString id, QString weekStart, QString weekEnd, QDateTime createdAt,
                       std::optional<QDateTime> updatedAt, qint64 revision, std::optional<QString> client,
                       std::optional<QString> language, QString provider, QStringList entryIDs, QString text,
                       QStringList themes, std::optional<QString> moodSummary,
                       std::optional<QString> question)
    : id(std::move(id)), weekStart(std::move(weekStart)), weekEnd(std::move(weekEnd)), createdAt(createdAt),
      updatedAt(updatedAt.value_or(createdAt)), revision(std::max<qint64>(revision, 1)),
      client(std::move(client)), language(std::move(language)), provider(std::move(provider)),
      entryIDs(std::move(entryIDs)), text(std::move(text)), themes(std::move(themes)),
      moodSummary(std::move(moodSummary)), question(std::move(question))
{
}

QJsonObject Reflection::toJson() const
{
    JSONObjectWriter writer;
    // The record's own version goes out, not currentSchemaVersion, so a record read with another
    // version keeps that number when written again.
    writer.set(QStringLiteral("schemaVersion"), schemaVersion);
    writer.set(QStringLiteral("id"), id);
    writer.set(QStringLiteral("weekStart"), weekStart);
    writer.set(QStringLiteral("weekEnd"), weekEnd);
    writer.setDate(QStringLiteral("createdAt"), createdAt);
    writer.setDate(QStringLiteral("updatedAt"), updatedAt);
    writer.set(QStringLiteral("revision"), revision);
    writer.setIfPresent(QStringLiteral("client"), client);
    writer.setIfPresent(QStringLiteral("language"), language);
    writer.set(QStringLiteral("provider"), provider);
    writer.set(QStringLiteral("entryIDs"), entryIDs);
    writer.set(QStringLiteral("text"), text);
    writer.set(QStringLiteral("themes"), themes);
    writer.setIfPresent(QStringLiteral("moodSummary"), moodSummary);
    writer.setIfPresent(QStringLiteral("question"), question);
    return writer.object();
}

Reflection Reflection::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    Reflection reflection;
    reflection.schemaVersion =
        reader.optionalInt(QStringLiteral("schemaVersion")).value_or(currentSchemaVersion);
    reflection.id = reader.requiredString(QStringLiteral("id"));
    reflection.weekStart = reader.requiredString(QStringLiteral("weekStart"));
    reflection.weekEnd = reader.requiredString(QStringLiteral("weekEnd"));
    reflection.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    // createdAt has to be read first, since it stands in for a missing updatedAt.
    reflection.updatedAt = reader.optionalDate(QStringLiteral("updatedAt")).value_or(reflection.createdAt);
    reflection.revision = std::max<qint64>(reader.optionalInt(QStringLiteral("revision")).value_or(1), 1);
    reflection.client = reader.optionalString(QStringLiteral("client"));
    reflection.language = reader.optionalString(QStringLiteral("language"));
    reflection.provider =
        reader.optionalString(QStringLiteral("provider")).value_or(QStringLiteral("unknown"));
    reflection.entryIDs = reader.optionalStringList(QStringLiteral("entryIDs")).value_or(QStringList());
    reflection.text = reader.optionalString(QStringLiteral("text")).value_or(QString());
    reflection.themes = reader.optionalStringList(QStringLiteral("themes")).value_or(QStringList());
    reflection.moodSummary = reader.optionalString(QStringLiteral("moodSummary"));
    reflection.question = reader.optionalString(QStringLiteral("question"));
    return reflection;
}

// The createdAt, updatedAt and revision this object holds are overwritten; the rest, schemaVersion
// included, is kept. A stored record of the same id at revision 3 gives revision 4 and its
// createdAt. With none, or one of another week, the result has revision 1 and both dates equal to
// now.
Reflection Reflection::replacing(const std::optional<Reflection>& stored, const QDateTime& now) const
{
    Reflection result = *this;
    result.updatedAt = now;
    if (stored && stored->id == id) {
        result.createdAt = stored->createdAt;
        // A revision already at the top stays there rather than wrapping
        // below zero.
        result.revision =
            stored->revision == std::numeric_limits<qint64>::max() ? stored->revision : stored->revision + 1;
    } else {
        result.createdAt = now;
        result.revision = 1;
    }
    return result;
}

QString Reflection::excerpt() const
{
    static const QString markers = QStringLiteral("#-*•>");
    QStringList kept;
    qsizetype start = 0;
    // The loop runs one step past the last character, so the end of the text closes the last line
    // just as a break would.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !TextUnits::isLineBreak(text.at(i).unicode())) {
            continue;
        }
        QString line = TextUnits::trimmedSpacesAndTabs(QStringView(text).sliced(start, i - start)).toString();
        start = i + 1;
        // A space ends the run of markers: "## Walk" loses both signs, while "- # Walk" keeps "#
        // Walk".
        qsizetype cut = 0;
        while (cut < line.size() && markers.contains(line.at(cut))) {
            ++cut;
        }
        line.remove(0, cut);
        line.remove(QStringLiteral("**"));
        line.remove(QStringLiteral("__"));
        // A line such as "- **" is down to a single space here and must become empty to be dropped
        // below.
        line = TextUnits::trimmedSpacesAndTabs(line).toString();
        if (!line.isEmpty()) {
            kept.append(line);
        }
    }
    return kept.join(u' ');
}

// Takes in every field that operator== compares, each step passing its result on as the next seed.
// A hashed field must also take part in the comparison, or equal reflections could hash
// differently and be missed in a QHash.
size_t qHash(const Reflection& reflection, size_t seed)
{
    seed = qHashMulti(seed, reflection.schemaVersion, reflection.id, reflection.weekStart, reflection.weekEnd,
                      reflection.createdAt, reflection.updatedAt, reflection.revision);
    seed = hashOptional(reflection.client, seed);
    seed = hashOptional(reflection.language, seed);
    seed = qHashMulti(seed, reflection.provider, reflection.entryIDs, reflection.text, reflection.themes);
    seed = hashOptional(reflection.moodSummary, seed);
    return hashOptional(reflection.question, seed);
}

} // namespace jg
