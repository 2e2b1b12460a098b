#pragma once

#include <QString>

namespace jg {

// The composer's unsent draft, kept in the open library. One per library,
// made when the library opens; saving is not here yet.
class ComposerDraftStore {
public:
    explicit ComposerDraftStore(QString libraryRoot) : m_libraryRoot(std::move(libraryRoot)) {}

    const QString& libraryRoot() const { return m_libraryRoot; }

private:
    QString m_libraryRoot;
};

} // namespace jg
