/*
 * Shows the controller's replace plan as a header line over a body that switches between a list
 * and an empty state. The controller holds the state: its signals lead to refresh(), which updates
 * the row model, then the header, then the body from what the controller says at that moment.
 * Header and body get their plan from PreviewListModel::shownPlan(), as the model does, so they
 * agree on whether there is anything to list. Clicks go back to the controller.
 */
#include "JournalGlimm/Tags/PreviewList.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/PreviewListModel.h"
#include "JournalGlimm/Tags/PreviewRow.h"

#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace jg {

namespace {

// Clear of the card's hairline, which the rows would otherwise cover.
constexpr int hairline = 1;

} // namespace

PaperCard::Look PreviewList::cardLook()
{
    return {cardRadius, true, PaperElevation::row};
}

QFont PreviewList::captionFont(QFont::Weight weight)
{
    QFont font = Typography::small();
    font.setWeight(weight);
    return font;
}

// The tests go from no find text, through no current plan, to a current one. An outdated plan
// reads as searching even if no search runs yet, so "No matches" is never said of an older query.
QString PreviewList::emptyTitle(const FindReplaceController& controller)
{
    if (controller.query().find.isEmpty()) {
        return L10n::string(QStringLiteral("Type a word or phrase to find it in every entry."));
    }
    if (controller.isSearching() || !controller.planIsCurrent()) {
        return L10n::string(QStringLiteral("Searching…"));
    }
    return L10n::string(QStringLiteral("No matches"));
}

// True in just the case where emptyTitle() says "No matches"; the two conditions have to be
// changed together.
bool PreviewList::showsSearchHint(const FindReplaceController& controller)
{
    return !controller.query().find.isEmpty() && !controller.isSearching() && controller.planIsCurrent();
}

PreviewList::PreviewList(FindReplaceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(hairline, hairline, hairline, hairline);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    // The rule under the header is painted in this gap.
    column->addSpacing(1);

    m_model = new PreviewListModel(controller, this);
    m_rows = new PreviewRow(controller, this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("previewRows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_rows);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are neither selected nor edited in place; PreviewRow::editorEvent() takes the clicks
    // and keys that toggle them.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Snippets wrap, so row heights depend on the width and a resize needs a new layout. Heights
    // also differ between rows, which rules out uniform sizes below.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    // List and viewport both leave their background unfilled, so the card painted behind them
    // shows through.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(L10n::string(QStringLiteral("Preview")));

    // refreshBody() finds the stack through the list's parent widget, so the list has to stay a
    // direct child of this body.
    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    stack->addWidget(m_list);
    stack->addWidget(makeEmptyState());
    column->addWidget(body, 1);

    // A change of text or options can make the plan outdated before a new one arrives, so those
    // signals are followed too. refresh() reads everything again, so the order in which the
    // signals come doesn't matter.
    connect(&controller, &FindReplaceController::planChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::findChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::matchCaseChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::wholeWordsChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::includeOriginalChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::isSearchingChanged, this, &PreviewList::refresh);
    connect(&controller, &FindReplaceController::isApplyingChanged, this, &PreviewList::refresh);
    // The check marks aren't part of the model's items, so its refresh() would see nothing new;
    // refreshChecks() tells the list to repaint them.
    connect(&controller, &FindReplaceController::uncheckedChanged, this, [this] {
        m_model->refreshChecks();
        refresh();
    });
    refresh();
}

QWidget* PreviewList::makeHeader()
{
    auto* header = new QWidget;
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(headerInset, 0, headerInset, 0);
    row->setSpacing(headerSpacing);

    m_totals = new TokenLabel(Palette::ink(), captionFont(QFont::DemiBold));
    m_unchecked = new TokenLabel(Palette::inkSoft(), Typography::small());
    QFont caps = Typography::systemFont(previewLabelSize, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, previewLabelSpacing);
    m_previewLabel = new TokenLabel(Palette::inkSoft(), caps);
    m_previewLabel->setText(QLocale(L10n::localeId()).toUpper(L10n::string(QStringLiteral("Preview"))));
    m_spinner = new SpinnerView;
    auto* bulk = new LinkButton(QString(), captionFont(QFont::Medium));
    m_bulk = bulk;
    // Example: with 2 of 5 entries unchecked this passes true; with none unchecked it passes
    // false. refreshHeader() picks the label by the same test.
    connect(m_bulk, &QAbstractButton::clicked, this, [this] {
        // The label says what a click does: with anything left out, all in.
        m_controller.setAllChecked(!m_controller.unchecked().isEmpty());
    });

    row->addWidget(m_totals, 0, Qt::AlignVCenter);
    row->addWidget(m_unchecked, 0, Qt::AlignVCenter);
    row->addWidget(m_previewLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_bulk, 0, Qt::AlignVCenter);
    return header;
}

QWidget* PreviewList::makeEmptyState()
{
    m_emptyState = new QWidget;
    auto* column = new QVBoxLayout(m_emptyState);
    column->setContentsMargins(PreviewRow::rowInsets.left() + 12, 0, PreviewRow::rowInsets.right() + 12, 0);
    column->setSpacing(emptySpacing);
    column->addStretch(1);
    QFont italic = Typography::systemFont(emptyTitleSize, QFont::Normal, Typography::Design::serif);
    italic.setItalic(true);
    m_emptyTitle = new TokenLabel(Palette::inkSoft(), italic);
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyTitle->setWordWrap(true);
    m_emptyHint = new TokenLabel(Palette::inkSoft(), Typography::small());
    m_emptyHint->setAlignment(Qt::AlignHCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setText(L10n::string(
        QStringLiteral("Titles, text, summaries and original transcripts are searched; tags aren't.")));
    column->addWidget(m_emptyTitle);
    column->addWidget(m_emptyHint);
    column->addStretch(1);
    return m_emptyState;
}

// Defined here because the header only declares TokenLabel, and turning it into a QLabel needs the
// full type.
QLabel* PreviewList::emptyTitleLabel() const
{
    return m_emptyTitle;
}

QLabel* PreviewList::emptyHint() const
{
    return m_emptyHint;
}

void PreviewList::refresh()
{
    m_model->refresh();
    refreshHeader();
    refreshBody();
}

void PreviewList::refreshHeader()
{
    const ReplacePlan* plan = PreviewListModel::shownPlan(m_controller);
    const bool listed = plan && !plan->items.isEmpty();
    const qsizetype unchecked = m_controller.unchecked().size();
    // The texts are set only while there is a plan to count; otherwise the old ones stay, hidden
    // below.
    if (listed) {
        m_totals->setText(FindReplaceController::totalText(plan->totalMatches(), plan->entryCount()));
        // The dot is punctuation of the line, the same in every language.
        m_unchecked->setText(QStringLiteral("\u00B7 ") +
                             L10n::format(QStringLiteral("%d unchecked"), qlonglong(unchecked)));
    }
    m_totals->setVisible(listed);
    m_unchecked->setVisible(listed && unchecked > 0);
    m_previewLabel->setVisible(!listed);
    m_spinner->setVisible(m_controller.isSearching());
    m_bulk->setVisible(listed && plan->items.size() > 1);
    m_bulk->setText(unchecked == 0 ? L10n::string(QStringLiteral("Uncheck all"))
                                   : L10n::string(QStringLiteral("Check all")));
    // The two labels can differ in width, so the layout is asked to measure the button again.
    m_bulk->updateGeometry();
    m_bulk->setEnabled(!m_controller.isApplying());
}

void PreviewList::refreshBody()
{
    const ReplacePlan* plan = PreviewListModel::shownPlan(m_controller);
    const bool listed = plan && !plan->items.isEmpty();
    auto* stack = static_cast<QStackedLayout*>(m_list->parentWidget()->layout());
    stack->setCurrentWidget(listed ? static_cast<QWidget*>(m_list) : m_emptyState);
    // Locked while a replace is being applied, like the bulk button, so entries can't be toggled
    // here meanwhile.
    m_list->setEnabled(!m_controller.isApplying());
    m_emptyTitle->setText(emptyTitle(m_controller));
    m_emptyHint->setVisible(showsSearchHint(m_controller));
}

void PreviewList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn at y = 1 + 32 = 33, the one-pixel gap that the constructor leaves between header and
    // body.
    painter.fillRect(QRect(0, hairline + headerHeight, width(), 1),
                     Palette::rule().resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
