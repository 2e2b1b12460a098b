#pragma once

#include <optional>
#include <QHash>
#include <QString>
#include <QStringList>

namespace jg::DayOneImporter {

// Finds the file of a photo or a recording in one media folder of a Day One
// export (photos/ or audios/) by the names its JSON gives for it. The export
// keeps each file under its "md5" with the type as the extension; a file
// named after the "identifier" is accepted too.
//
// The folder is listed once, on the first lookup, and the listing is kept as
// long as the object: every later lookup is a table lookup and one
// containment check. Not synchronised; one reading pass uses it on one thread.
class MediaFolder {
public:
    // `folder` is absent when the export has no media folders; every file
    // returned lies inside `root`.
    MediaFolder(std::optional<QString> folder, QString root);

    // The file of the first of `names` that has one, or absent. A name
    // matches a file whose name without its last extension is the same in any
    // letter case; of several such files the one with `preferredExtension`
    // (lower case) wins, then, for "jpeg", one with "jpg", then the first.
    // A chosen file that is a folder, or that resolves outside the root
    // through a link, is passed over for the next name. The names are data
    // from the export: they are only ever looked up in the folder's own
    // listing, never joined into a path.
    std::optional<QString> file(const QStringList& names, const QString& preferredExtension);

    const std::optional<QString>& folder() const { return m_folder; }
    const QString& root() const { return m_root; }

private:
    void buildIndex();

    std::optional<QString> m_folder;
    QString m_root;
    // Lower-cased stem -> the names of the folder's entries with that stem,
    // in name order. Absent until the first lookup; a folder that cannot be
    // listed leaves it empty for good.
    std::optional<QHash<QString, QStringList>> m_byStem;
    // The folder resolved once, when it lies in the root, so that each file
    // found in it needs no resolving of its own.
    std::optional<QString> m_containedFolder;
};

} // namespace jg::DayOneImporter
