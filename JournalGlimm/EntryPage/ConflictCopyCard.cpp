#include "JournalGlimm/EntryPage/ConflictCopyCard.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/ConflictCopySheet.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Palette.h"

#include <algorithm>

namespace jg {

ConflictCopyCard::ConflictCopyCard(EntryPageSources sources, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::accent(), QStringLiteral("doc.on.doc"), Palette::accentText(),
                      Palette::accentFill(), parent),
      m_sources(std::move(sources)), m_entryID(std::move(entryID))
{
    filledButton()->setTitleColor(&Palette::onAccentFill());
    connect(this, &EntryNoticeCard::filledClicked, this, &ConflictCopyCard::openSheet);
    refresh();
}

ConflictCopyCard::~ConflictCopyCard()
{
    delete m_sheet;
}

QString ConflictCopyCard::sentence(qsizetype count)
{
    if (count == 1) {
        return L10n::string(QStringLiteral("Another version of this entry was kept as a conflict copy."));
    }
    return L10n::format(QStringLiteral("%d other versions of this entry were kept as conflict copies."),
                        qint64(count));
}

void ConflictCopyCard::refresh()
{
    const std::shared_ptr<EntryStore> store = m_sources.actions.store();
    m_copies = store ? store->conflictCopies(m_entryID) : QStringList();
    if (m_copies.isEmpty()) {
        return;
    }
    setContent({sentence(m_copies.size()), std::nullopt, L10n::string(QStringLiteral("Open"))});
}

ConflictCopySheet* ConflictCopyCard::sheet() const
{
    return m_sheet;
}

void ConflictCopyCard::openSheet()
{
    if (m_copies.isEmpty() || m_sheet) {
        return;
    }
    // The names carry the moment each copy was kept: the newest is last.
    QStringList newestFirst = m_copies;
    std::reverse(newestFirst.begin(), newestFirst.end());
    auto* sheet = new ConflictCopySheet(newestFirst, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

} // namespace jg
