#pragma once

#include "JournalGlimm/Composer/ComposerDrafts.h"

#include <QString>

namespace jg {

// The composer's unsent draft, kept in the open library. One per library,
// made when the library opens; writing the draft file is not here yet, so
// for now it keeps nothing.
class ComposerDraftStore final : public ComposerDrafts {
public:
    explicit ComposerDraftStore(QString libraryRoot) : m_libraryRoot(std::move(libraryRoot)) {}

    const QString& libraryRoot() const { return m_libraryRoot; }

    void save(const QString&, const std::optional<QDateTime>&) override {}
    void flush() override {}
    std::optional<Draft> load() override { return std::nullopt; }
    void remove() override {}
    bool exists() override { return false; }
    std::optional<QDateTime> savedAt() override { return std::nullopt; }

private:
    QString m_libraryRoot;
};

} // namespace jg
