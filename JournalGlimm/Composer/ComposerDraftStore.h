#pragma once

#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Foundation/SerialQueue.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

namespace jg {

class FileSystemCalls;

// The composer's unsent draft, kept in the open library as
// "drafts/composer.json" so that what was typed survives closing the sheet,
// quitting and crashes. An older plain-text "drafts/composer.txt" is still
// read, and removed by the next save or removal, but never written.
//
// One store per open library. Every file operation runs on the store's own
// serial queue in the order it was asked for: `save` returns at once, the
// others wait for their turn, so a load after a save sees that save. The
// store keeps no copy of the draft; whether a loaded text counts as a draft
// (not blank) is the caller's decision.
class ComposerDraftStore final : public ComposerDrafts {
public:
    static constexpr QLatin1String queueLabel{"JournalGlimm.composerDraft"};

    // A draft as loaded: its text exactly as typed, the entry date it was
    // saved with (none in the legacy file or when saved without one), and
    // when the file was last written.
    using Saved = ComposerDrafts::Draft;

    // Touches no file; the "drafts" folder is made by the first save.
    // `calls` is what the writes are made of (the real calls by default).
    explicit ComposerDraftStore(const QString& libraryRoot,
                                std::shared_ptr<const FileSystemCalls> calls = {});

    ComposerDraftStore(const ComposerDraftStore&) = delete;
    ComposerDraftStore& operator=(const ComposerDraftStore&) = delete;

    const QString& url() const { return m_url; }
    const QString& legacyURL() const { return m_legacyURL; }

    // Queues a durable write of the draft and returns at once; after it the
    // legacy file is removed. A failed write is logged ("draft save failed:
    // …") and leaves the previous draft as it was.
    void save(const QString& text, const std::optional<QDateTime>& date) override;
    // The draft file's draft, else the legacy file's text; none when the
    // draft file does not decode (the legacy file is then not consulted),
    // when neither file can be read, or when the legacy file is not UTF-8.
    std::optional<Saved> load() override;
    // Returns once every save queued before it has finished.
    void flush() override;
    // Removes both files; failures are ignored.
    void remove() override;
    // Whether either file is there.
    bool exists() override;
    // When the draft that load() gives was written; none without one.
    std::optional<QDateTime> savedAt() override;

    // The file's content: one compact JSON object with sorted keys, the date
    // in UTC with whole seconds ("2025-03-14T12:00:00Z").
    static QByteArray encode(const QString& text, const std::optional<QDateTime>& date);
    // The draft in such bytes (savedAt left invalid); none for anything else,
    // including a date in another form than the one written.
    static std::optional<Saved> decode(const QByteArray& bytes);

private:
    void write(const QByteArray& bytes) const;
    std::optional<Saved> read() const;

    QString m_url;
    QString m_legacyURL;
    std::shared_ptr<const FileSystemCalls> m_calls;
    // Last, so that it is stopped first: queued saves still run when the
    // store goes, and they use the fields above.
    SerialQueue m_queue;
};

} // namespace jg
