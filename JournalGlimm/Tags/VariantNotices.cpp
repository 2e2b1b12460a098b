/*
 * Fills the tag manager's notice card from the controller's statistics. The constructor builds a
 * fixed set of rows and a closing line once; refresh() then shows, hides and rewrites them from
 * variantGroups, so row n stands for group n. Controller signals reach refresh() through a
 * zero-interval timer that joins a burst into one pass, while a click on a row's button reads the
 * groups afresh and hands the names to TagMerge::start().
 */
#include "JournalGlimm/Tags/VariantNotices.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagMerge.h"

#include <QHBoxLayout>
#include <QTextDocument>
#include <QVBoxLayout>

namespace jg {

namespace {

QFont smallWeighted(QFont::Weight weight)
{
    QFont font = Typography::small();
    font.setWeight(weight);
    return font;
}

// For a group with key "work" and variants "Work" and "WORK", the English label is "2 variants of
// work", the names are "#Work, #WORK" and the tooltip starts with "Merge into #work".
VariantNotices::RowTexts textsOf(const TagStats::VariantGroup& group)
{
    QStringList names;
    for (const TagStats::Tag& variant : group.variants) {
        names.append(QLatin1Char('#') + variant.name);
    }
    return {L10n::format(QStringLiteral("%d variants of %@"), group.variants.size(), group.key),
            names.join(QStringLiteral(", ")),
            L10n::format(QStringLiteral("Merge into #%@ (%@)"), group.key,
                         TagManagerController::entriesText(group.entryCount))};
}

} // namespace

VariantNotices::VariantNotices(TagManagerController& controller, QWidget* parent)
    : NoticeCard(Palette::accent(), radius, parent), m_controller(controller)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(insets);
    m_column->setSpacing(rowSpacing);
    // makeRow() takes the row's index from the size of m_rows, so each row must be appended before
    // the next one is made.
    for (int index = 0; index < shownGroups; ++index) {
        m_rows.append(makeRow());
        m_column->addWidget(m_rows.last().widget);
    }
    m_more = new TokenLabel(Palette::inkSoft(), Typography::small(), this);
    m_column->addWidget(m_more);

    // Starting a running timer restarts it, so both signals arriving in one pass of the event loop
    // cause a single refresh.
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &VariantNotices::refresh);
    for (auto signal : {&TagManagerController::statsChanged, &TagManagerController::isApplyingChanged}) {
        connect(&m_controller, signal, &m_refreshSoon, qOverload<>(&QTimer::start));
    }
    // Called directly so that the card is filled before the event loop runs; the rows and m_more
    // must exist by now.
    refresh();
}

VariantNotices::Row VariantNotices::makeRow()
{
    Row row;
    row.widget = new QWidget(this);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(partSpacing);
    auto* symbol =
        new SymbolMark(QStringLiteral("textformat.alt"), Palette::accentText(), symbolSide, row.widget);
    row.label = new TokenLabel(Palette::ink(), smallWeighted(QFont::Medium), row.widget);
    row.names = new SidebarLabel(Palette::inkSoft(), Typography::small(), Qt::ElideRight, row.widget);
    row.names->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Fixed: it stands for the row's pause, not a word to translate.
    auto* separator = new TokenLabel(Palette::inkSoft(), Typography::small(), row.widget);
    separator->setText(QStringLiteral("\u00B7"));
    row.merge =
        new LinkButton(L10n::string(QStringLiteral("Merge")), smallWeighted(QFont::DemiBold), row.widget);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    line->addWidget(row.label);
    line->addWidget(row.names);
    line->addWidget(separator);
    line->addWidget(row.merge);
    line->addStretch(1);

    // The row is not in m_rows yet, so the size is the position it is about to take: 0 for the
    // first.
    const int index = m_rows.size();
    connect(row.merge, &QAbstractButton::clicked, this, [this, index] {
        // The groups are read at the click, since a refresh may still be pending and the list may
        // have become shorter than what the row shows.
        const QList<TagStats::VariantGroup>& groups = m_controller.stats().variantGroups;
        if (index >= groups.size() || m_controller.isApplying()) {
            return;
        }
        QStringList names;
        for (const TagStats::Tag& variant : groups[index].variants) {
            names.append(variant.name);
        }
        TagMerge::start(m_controller, names, groups[index].key);
    });
    return row;
}

void VariantNotices::refresh()
{
    // A direct call does the work of a pending one, so that one is dropped.
    m_refreshSoon.stop();
    const QList<TagStats::VariantGroup>& groups = m_controller.stats().variantGroups;
    for (int index = 0; index < m_rows.size(); ++index) {
        const Row& row = m_rows[index];
        const bool shown = index < groups.size();
        row.widget->setVisible(shown);
        if (!shown) {
            continue;
        }
        const RowTexts texts = textsOf(groups[index]);
        row.label->setText(texts.label);
        row.names->setText(texts.names);
        // Tooltips read markup; tag names are shown as typed.
        row.names->setToolTip(Qt::convertFromPlainText(texts.names, Qt::WhiteSpaceNoWrap));
        row.merge->setToolTip(Qt::convertFromPlainText(texts.tooltip, Qt::WhiteSpaceNoWrap));
        // The description keeps the plain text, which shownRows() reads back; the tooltip itself
        // holds markup.
        row.merge->setAccessibleDescription(texts.tooltip);
        row.merge->setEnabled(!m_controller.isApplying());
    }
    // Signed on purpose: 5 groups give 2 more, while 2 groups give -1, which hides the line.
    const qsizetype more = groups.size() - shownGroups;
    m_more->setVisible(more > 0);
    m_more->setText(more > 0 ? L10n::format(QStringLiteral("%d more words have variants"), more) : QString());
}

QList<VariantNotices::RowTexts> VariantNotices::shownRows() const
{
    QList<RowTexts> shown;
    for (const Row& row : m_rows) {
        // isHidden() tells whether the row itself was hidden, so the answer holds even while the
        // card or its window is not on screen.
        if (!row.widget->isHidden()) {
            shown.append({row.label->text(), row.names->text(), row.merge->accessibleDescription()});
        }
    }
    return shown;
}

QString VariantNotices::moreText() const
{
    return m_more->isHidden() ? QString() : m_more->text();
}

QList<LinkButton*> VariantNotices::mergeButtons() const
{
    QList<LinkButton*> buttons;
    for (const Row& row : m_rows) {
        if (!row.widget->isHidden()) {
            buttons.append(row.merge);
        }
    }
    return buttons;
}

SidebarLabel* VariantNotices::namesLabel(int row) const
{
    // An index out of range yields a default Row and so a null pointer; a hidden row still returns
    // its label.
    return m_rows.value(row).names;
}

} // namespace jg
