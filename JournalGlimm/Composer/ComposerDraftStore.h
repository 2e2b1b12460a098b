#pragma once

#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

// The composer's unsent draft, kept in the open library as
// "drafts/composer.json". One per library, made when the library opens.
// So far it saves at once and reads back what it saved; its own queue and
// the older plain-text draft come with the composer.
class ComposerDraftStore {
public:
    struct Draft {
        QString text;
        std::optional<QDateTime> date;
        // When the draft was last written: the file's modification time.
        QDateTime savedAt;
    };

    explicit ComposerDraftStore(QString libraryRoot) : m_libraryRoot(std::move(libraryRoot)) {}

    const QString& libraryRoot() const { return m_libraryRoot; }
    QString draftURL() const;

    // Writes the draft; a failure is logged and keeps the previous draft.
    void save(const QString& text, const std::optional<QDateTime>& date);
    // Returns once every save made before it is on disk.
    void flush();
    // The saved draft; none when there is none or it cannot be read.
    std::optional<Draft> load() const;

private:
    QString m_libraryRoot;
};

} // namespace jg
