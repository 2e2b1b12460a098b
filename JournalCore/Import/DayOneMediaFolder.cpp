#include "JournalCore/Import/DayOneMediaFolder.h"

#include "JournalCore/Import/ImportFiles.h"
#include "JournalCore/Support/TextUnits.h"

#include <dirent.h>
#include <QFile>

namespace jg::DayOneImporter {

namespace {

// "abc.tar.gz" has the stem "abc.tar" and the extension "gz"; a name without
// a dot is all stem.
QString stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.first(dot);
}

const QString* preferred(const QStringList& candidates, const QString& preferredExtension)
{
    for (const QString& candidate : candidates) {
        if (ImportFiles::extension(candidate) == preferredExtension) {
            return &candidate;
        }
    }
    if (preferredExtension == u"jpeg") {
        for (const QString& candidate : candidates) {
            if (ImportFiles::extension(candidate) == u"jpg") {
                return &candidate;
            }
        }
    }
    return &candidates.first();
}

} // namespace

MediaFolder::MediaFolder(std::optional<QString> folder, QString root)
    : m_folder(std::move(folder)), m_root(std::move(root))
{
}

std::optional<QString> MediaFolder::file(const QStringList& names, const QString& preferredExtension)
{
    if (!m_folder) {
        return std::nullopt;
    }
    if (!m_byStem) {
        buildIndex();
    }
    for (const QString& name : names) {
        if (name.isEmpty()) {
            continue;
        }
        const auto found = m_byStem->constFind(name.toLower());
        if (found == m_byStem->cend()) {
            continue;
        }
        // Only the preferred file of a name is checked: when it is a folder or
        // leads out of the export, the name has no file.
        const QString& chosen = *preferred(*found, preferredExtension);
        std::optional<QString> contained = m_containedFolder
                                               ? ImportFiles::containedIn(*m_containedFolder, chosen, m_root)
                                               : ImportFiles::contained(*m_folder + u'/' + chosen, m_root);
        if (contained) {
            return contained;
        }
    }
    return std::nullopt;
}

void MediaFolder::buildIndex()
{
    m_byStem.emplace();
    m_containedFolder = ImportFiles::containedFolder(*m_folder, m_root);
    DIR* listing = ::opendir(QFile::encodeName(*m_folder).constData());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.') {
            continue; // hidden, and "." and ".."
        }
        // A name that is not UTF-8 cannot be matched by any name of the JSON
        // nor named by a path of ours.
        const std::optional<QString> name = TextUnits::strictUtf8(entry->d_name);
        if (name) {
            (*m_byStem)[stemOf(*name).toLower()].append(*name);
        }
    }
    ::closedir(listing);
    // The directory's own order changes from one file system to the next;
    // name order makes the first of several files the same everywhere.
    for (QStringList& names : *m_byStem) {
        if (names.size() > 1) {
            names.sort();
        }
    }
}

} // namespace jg::DayOneImporter
