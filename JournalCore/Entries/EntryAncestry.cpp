#include "JournalCore/Entries/EntryAncestry.h"

#include <algorithm>
#include <optional>

namespace jg::EntryAncestry {

namespace {

// The revision a token names; nothing for text that is no token.
std::optional<qint64> revisionOf(const QString& token)
{
    const qsizetype at = token.indexOf(u'@');
    if (at <= 0) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 revision = QStringView(token).left(at).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    static_cast<void>(QStringView(token).mid(at + 1).toLongLong(&ok));
    return ok ? std::optional(revision) : std::nullopt;
}

} // namespace

QString token(qint64 revision, const QDateTime& updatedAt)
{
    return QString::number(revision) + u'@' + QString::number(updatedAt.toMSecsSinceEpoch());
}

Relation relation(const QStringList& ancestry, qint64 agreedRevision, const QDateTime& agreedUpdatedAt)
{
    const QString agreed = token(agreedRevision, agreedUpdatedAt);
    bool reachesBack = false;
    for (const QString& ancestor : ancestry) {
        if (ancestor == agreed) {
            return Relation::descends;
        }
        const std::optional<qint64> revision = revisionOf(ancestor);
        reachesBack = reachesBack || (revision && *revision < agreedRevision);
    }
    // Every edit raises the revision and a list keeps the highest ones, so a
    // list naming an earlier revision than the agreed version's would name
    // the agreed version too, had the version been made from it. A list that
    // stops short of it tells nothing.
    return reachesBack ? Relation::forked : Relation::unknown;
}

QStringList merged(const QString& own, const QStringList& ancestors, const QList<const QStringList*>& lists)
{
    struct Ranked {
        qint64 revision;
        qsizetype order;
        QString token;
    };
    QList<Ranked> ranked;
    QStringList seen{own};
    const auto add = [&](const QString& ancestor) {
        const std::optional<qint64> revision = revisionOf(ancestor);
        if (!revision || seen.contains(ancestor)) {
            return;
        }
        seen.append(ancestor);
        ranked.append({*revision, ranked.size(), ancestor});
    };
    for (const QString& ancestor : ancestors) {
        add(ancestor);
    }
    for (const QStringList* list : lists) {
        for (const QString& ancestor : *list) {
            add(ancestor);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.revision > b.revision; });
    QStringList result;
    for (qsizetype i = 0; i < ranked.size() && i < limit; ++i) {
        result.append(ranked.at(i).token);
    }
    return result;
}

} // namespace jg::EntryAncestry
