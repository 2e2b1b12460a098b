/*
 * Builds the result lines of an export and a sync from translated formats filled with counts. The
 * export line first shortens its folder with the same home rule that other callers can use with a
 * home of their own.
 */
#include "JournalGlimm/Model/ResultTexts.h"

#include "JournalCore/Sync/SyncReport.h"
#include "JournalGlimm/L10n/L10n.h"

namespace jg::ResultTexts {

QString abbreviatedWithTilde(const QString& path, const QString& home)
{
    QString root = home;
    // A home given as "/home/anna/" must lose its slash, or the boundary test below would look one
    // character too far.
    while (root.size() > 1 && root.endsWith(u'/')) {
        root.chop(1);
    }
    // A home of "/" would turn every path into "~…".
    if (root.isEmpty() || root == QStringLiteral("/")) {
        return path;
    }
    if (path == root) {
        return QStringLiteral("~");
    }
    // The path is longer than the root here, since equality has returned already, so reading the
    // character after it stays in range. "/home/anna/Journal" becomes "~/Journal".
    if (path.startsWith(root) && path.at(root.size()) == u'/') {
        return u'~' + path.mid(root.size());
    }
    return path;
}

QString exportFinishedText(qint64 entries, const QString& folder)
{
    const QString shown = abbreviatedWithTilde(folder);
    if (entries == 1) {
        return L10n::format(QStringLiteral("Exported 1 entry to %@"), shown);
    }
    return L10n::format(QStringLiteral("Exported %d entries to %@"), entries, shown);
}

QString describe(const SyncReport& report)
{
    QStringList parts{L10n::format(QStringLiteral("Uploaded %d"), report.uploaded),
                      L10n::format(QStringLiteral("Downloaded %d"), report.downloaded)};
    if (report.deleted > 0) {
        parts.append(L10n::format(QStringLiteral("Deleted %d"), report.deleted));
    }
    if (report.conflicts > 0) {
        parts.append(L10n::format(QStringLiteral("Conflicts %d"), report.conflicts));
    }
    if (!report.errors.isEmpty()) {
        parts.append(L10n::format(QStringLiteral("Errors %d"), report.errors.size()));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace jg::ResultTexts
