#pragma once

#include "JournalGlimm/EntryPage/EntryNoticeCard.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace jg {

class ConflictCopySheet;

// Tells that the entry has conflict copies: versions of it that lost when
// two versions met (in a sync, or under an open editor) and were kept beside
// it rather than lost. "Open" shows them in a sheet, newest first. The card
// shows while the entry's folder holds a copy.
class ConflictCopyCard final : public EntryNoticeCard {
    Q_OBJECT

public:
    ConflictCopyCard(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);
    ~ConflictCopyCard() override;

    // "Another version of this entry was kept as a conflict copy.", or the
    // number of versions for more than one.
    static QString sentence(qsizetype count);

    // Lists the entry's copies again (one folder listing).
    void refresh();
    bool hasCopies() const { return !m_copies.isEmpty(); }
    // The paths of the copies, oldest first.
    const QStringList& copies() const { return m_copies; }

    // Opens the sheet on the newest copy; the sheet while it is open.
    void openSheet();
    ConflictCopySheet* sheet() const;

private:
    EntryPageSources m_sources;
    QString m_entryID;
    QStringList m_copies;
    QPointer<ConflictCopySheet> m_sheet;
};

} // namespace jg
