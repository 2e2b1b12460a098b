#pragma once

#include <cstddef>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace jg {

// The stored reflection of one week: what the language model wrote about one
// ISO week, the entries it was written from and its bookkeeping. A plain
// value; its identity is the week id, which is also the stem of its files.
// It does not check that the week's days agree with the id.
struct Reflection {
    // The version of this record's format that new records get.
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    // The week id ("2026-W53").
    QString id;
    // The day strings of the week's Monday and Sunday ("2026-12-28").
    QString weekStart;
    QString weekEnd;
    // When a reflection for this week was first stored, and when this one.
    QDateTime createdAt;
    QDateTime updatedAt;
    // 1 for the week's first version, one more for every rewrite; never below 1.
    qint64 revision = 1;
    // The program that wrote it; this application writes "mac".
    std::optional<QString> client;
    // Two-letter code of the text's language.
    std::optional<QString> language;
    // The service and model that wrote the text; "unknown" when a file does not say.
    QString provider = QStringLiteral("unknown");
    // The entries the text was written from, in the order the model got them.
    QStringList entryIDs;
    // Paragraphs, possibly with light Markdown.
    QString text;
    QStringList themes;
    std::optional<QString> moodSummary;
    std::optional<QString> question;

    Reflection() = default;
    // Every field but the schema version, which is always the current one; an
    // absent `updatedAt` is `createdAt`, a revision below 1 is 1. Texts and
    // lists are kept as given.
    Reflection(QString id, QString weekStart, QString weekEnd, QDateTime createdAt,
               std::optional<QDateTime> updatedAt, qint64 revision, std::optional<QString> client,
               std::optional<QString> language, QString provider, QStringList entryIDs, QString text,
               QStringList themes, std::optional<QString> moodSummary, std::optional<QString> question);

    bool operator==(const Reflection&) const = default;

    // The object of "reflections/<id>.json": keys named after the fields, the
    // four optional texts only when present. Reading: `id`, `weekStart`,
    // `weekEnd` and `createdAt` are required; null counts as absent; a value
    // of the wrong JSON type fails; unknown keys are ignored. Throws
    // JSONCodingError.
    QJsonObject toJson() const;
    static Reflection fromJson(const QJsonObject& object, const QString& codingPath = QString());

    // The copy to store in place of `stored` (the week's stored record, if
    // any) at `now`: for a stored record of the same week, its `createdAt`
    // and the next revision (the largest revision stays the largest); else a
    // first version created now.
    Reflection replacing(const std::optional<Reflection>& stored, const QDateTime& now) const;

    // The text on one line for previews: line markers ("#-*•>" at a line's
    // start), "**" and "__" removed, blank lines dropped, lines joined with
    // one space.
    QString excerpt() const;
};

size_t qHash(const Reflection& reflection, size_t seed = 0);

} // namespace jg
