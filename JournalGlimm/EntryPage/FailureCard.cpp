/*
 * Turns a failed entry's stored error into the card's message and buttons, and their clicks into a
 * new run or the settings. The entry is read afresh by its id at construction and at each
 * entriesChanged, and that reading decides what the filled button does when it is clicked later.
 */
#include "JournalGlimm/EntryPage/FailureCard.h"

#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Style/Palette.h"

namespace jg {

FailureCard::FailureCard(EntryPageSources sources, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::record(), QStringLiteral("exclamationmark.triangle.fill"),
                      Palette::recordText(), Palette::recordBar(), parent),
      m_sources(std::move(sources)), m_entryID(std::move(entryID))
{
    connect(this, &EntryNoticeCard::plainClicked, this, &FailureCard::retry);
    connect(this, &EntryNoticeCard::filledClicked, this, [this] {
        // When settings are offered, Retry moves to the plain button and this one opens Settings.
        if (m_offersSettings) {
            m_sources.actions.openSettings();
        } else {
            retry();
        }
    });
    connect(&m_sources.entries, &EntryList::entriesChanged, this, &FailureCard::refresh);
    refresh();
}

void FailureCard::refresh()
{
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    // An entry that is gone or not failed leaves the last content and m_offersSettings as they
    // were.
    if (!entry || entry->pipeline.stage != PipelineStage::failed) {
        return;
    }
    const FailureText::Failure failure = FailureText::describe(*entry);
    m_offersSettings = failure.needsSettings;
    const QString retry = L10n::string(QStringLiteral("Retry"));
    if (failure.needsSettings) {
        setContent({failure.message, retry, L10n::string(QStringLiteral("Open Settings"))});
    } else {
        setContent({failure.message, std::nullopt, retry});
    }
}

void FailureCard::retry()
{
    m_sources.actions.process(m_entryID);
}

} // namespace jg
