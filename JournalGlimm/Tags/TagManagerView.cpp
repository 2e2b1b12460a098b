/*
 * Lays out the tag manager sheet as one column and keeps it in step with the model's
 * TagManagerController. What the user does is written to the controller, whose signals come back
 * through a zero-delay timer, so a burst of changes ends in one refresh(). The delete question is
 * the exception: it follows the pending delete at once, opening a message box when a tag is set
 * and closing it when the tag is cleared. The answer then either starts the delete or clears the
 * pending tag.
 */
#include "JournalGlimm/Tags/TagManagerView.h"

#include "JournalGlimm/Foundation/MessageBoxSizing.h"
#include "JournalGlimm/Foundation/SearchFieldMark.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/AccessibleHeading.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/MergeMenu.h"
#include "JournalGlimm/Tags/TagFooterStatus.h"
#include "JournalGlimm/Tags/TagList.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Tags/TagMerge.h"
#include "JournalGlimm/Tags/VariantNotices.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Object name of the button that deletes; deleteBoxFinished() compares it, so the answer does not
// depend on translated button text.
constexpr char deleteButtonName[] = "deleteTag";

// A bare symbol that acts as a button, drawn in the soft ink.
class SymbolButton final : public QAbstractButton {
public:
    SymbolButton(QString symbol, int side, QWidget* parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(side, side);
        setCursor(Qt::ArrowCursor);
        // Without focus of its own, a click on the button leaves the cursor in the search field.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so a switch between light and dark needs no stored
        // state, merely a repaint.
        Symbols::paint(painter, QRectF(rect()), m_symbol,
                       Palette::inkSoft().resolve(StyleEnvironment::isDark(this)));
    }

private:
    QString m_symbol;
};

QFont titleFont()
{
    return Typography::systemFont(TagManagerView::titleSize, QFont::DemiBold, Typography::Design::serif);
}

} // namespace

TagManagerView::TagManagerView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_controller(model.tagManager())
{
    setMinimumSize(minimumSheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addWidget(makeHeader());
    m_notices = new VariantNotices(m_controller, this);
    column->addWidget(m_notices);
    m_list = new TagList(m_controller, this);
    // The one widget with a stretch factor, so the list takes the height that a larger sheet
    // gains.
    column->addWidget(m_list, 1);
    column->addWidget(makeFooter());

    m_refreshSoon.setSingleShot(true);
    // An interval of 0 lets refresh() run once control is back in the event loop, after the
    // current batch of signals.
    m_refreshSoon.setInterval(0);
    connect(&m_refreshSoon, &QTimer::timeout, this, &TagManagerView::refresh);
    // The braces deduce one element type, so the signals listed must share a signature. The
    // controller's other signals carry values that refresh() does not read, apart from the pending
    // delete, which is connected below.
    for (auto signal : {&TagManagerController::statsChanged, &TagManagerController::queryChanged,
                        &TagManagerController::selectionChanged, &TagManagerController::renamingChanged,
                        &TagManagerController::isApplyingChanged, &TagManagerController::progressChanged,
                        &TagManagerController::statusChanged, &TagManagerController::statusIsErrorChanged}) {
        connect(&m_controller, signal, this, &TagManagerView::scheduleRefresh);
    }
    // The box follows the pending delete at once, so a tag asked about is
    // never asked about twice.
    connect(&m_controller, &TagManagerController::pendingDeleteChanged, this,
            &TagManagerView::refreshDeleteBox);
    refresh();
}

// The box is a child of the window, not of this view, and could outlive it. Disconnecting first
// keeps its finished signal from reaching a view that is being destroyed.
TagManagerView::~TagManagerView()
{
    if (m_deleteBox) {
        m_deleteBox->disconnect(this);
        delete m_deleteBox;
    }
}

QWidget* TagManagerView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(headerSpacing);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(headerTextSpacing);
    auto* title = new TokenLabel(Palette::ink(), titleFont(), header);
    AccessibleHeading::mark(title);
    title->setText(L10n::string(QStringLiteral("Tags")));
    m_counts = new TokenLabel(Palette::inkSoft(), Typography::small(), header);
    texts->addWidget(title);
    texts->addWidget(m_counts);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(makeSearchField(), 0, Qt::AlignVCenter);
    return header;
}

QWidget* TagManagerView::makeSearchField()
{
    const PaperCard::Look look{searchRadius, true, PaperElevation::row};
    auto* card = new PaperCard(look, this);
    const QMarginsF room = PaperCard::shadowMargins(look);
    // The visible field plus the room its shadow needs. The sum is rounded up so no part is cut
    // off: 3.2 on either side would make 6.4 and so 7 pixels.
    card->setFixedSize(searchSize.width() + int(std::ceil(room.left() + room.right())),
                       searchSize.height() + int(std::ceil(room.top() + room.bottom())));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(searchInset, 0, searchInset, 0);
    row->setSpacing(searchSpacing);
    row->addWidget(
        new SymbolMark(QStringLiteral("magnifyingglass"), Palette::inkSoft(), searchSymbolSide, card), 0,
        Qt::AlignVCenter);
    m_search = new QLineEdit(card);
    m_search->setFrame(false);
    // Turns off the focus ring that macOS draws around a line edit; it has no effect elsewhere.
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setFont(Typography::meta());
    m_search->setPlaceholderText(L10n::string(QStringLiteral("Search tags")));
    m_search->setProperty(SearchFieldMark::property, true);
    // A transparent base lets the card show through where the line edit would fill its own
    // rectangle.
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    row->addWidget(m_search, 1);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, card);
    m_clear->setAccessibleName(L10n::string(QStringLiteral("Clear search")));
    m_clear->setToolTip(m_clear->accessibleName());
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    // textEdited reports the user's edits but not setText(), so the text that refresh() writes
    // does not come back as a new query. The clear button likewise changes just the controller,
    // and the field empties with the next refresh.
    connect(m_search, &QLineEdit::textEdited, &m_controller, &TagManagerController::setQuery);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_controller.setQuery(QString()); });
    return card;
}

QWidget* TagManagerView::makeFooter()
{
    auto* footer = new QWidget(this);
    footer->setMinimumHeight(footerMinimumHeight);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(footerSpacing);
    m_status = new TagFooterStatus(footer);
    row->addWidget(m_status, 1);
    row->addSpacing(footerSpacing);

    m_merge = new QPushButton(footer);
    m_merge->setAutoDefault(false);
    m_merge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    TagManagerController* controller = &m_controller;
    // The menu gets functions instead of values, so it can ask for the ticks and statistics as
    // they are at that moment, although it is made just once.
    m_mergeMenu = new MergeMenu(
        QString(), [this] { return orderedSelection(); }, [controller] { return controller->stats(); },
        [controller](const QStringList& sources, const QString& target) {
            TagMerge::start(*controller, sources, target);
        },
        m_merge);
    m_merge->setMenu(m_mergeMenu);
    row->addWidget(m_merge);

    // Neither button is the default: Return belongs to the field that has
    // the focus, and Escape to the sheet (or to an open rename field).
    m_done = new QPushButton(L10n::string(QStringLiteral("Done")), footer);
    m_done->setAutoDefault(false);
    m_done->setDefault(false);
    m_done->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Closes through the controller, whose presentedChanged() then drops an open rename or delete
    // question.
    connect(m_done, &QPushButton::clicked, this, [this] { m_controller.setPresented(false); });
    row->addWidget(m_done);
    return footer;
}

QMessageBox* TagManagerView::deleteBox() const
{
    return m_deleteBox;
}

// 12 tags on 40 entries read "12 tags · 40 entries tagged". The entries part arrives as finished
// text with its own plural, hence the %@.
QString TagManagerView::countsText(const TagManagerController& controller)
{
    const TagStats& stats = controller.stats();
    if (stats.tags.isEmpty()) {
        return L10n::string(QStringLiteral("No tags yet"));
    }
    return L10n::format(QStringLiteral("%d tags · %@ tagged"), stats.tags.size(),
                        TagManagerController::entriesText(stats.taggedEntryCount));
}

QString TagManagerView::deleteTitle(const QString& name, qint64 count)
{
    return L10n::format(QStringLiteral("Delete #%@ from %@?"), name,
                        TagManagerController::entriesText(count));
}

// A QSet has no dependable order, so ticked names are put in the order of the statistics. Names
// the statistics do not list follow, sorted, because the selection setter accepts them unchecked.
// With x, b and a ticked and statistics of a, b, c, the result is a, b, x.
QStringList TagManagerView::orderedSelection() const
{
    QSet<QString> left = m_controller.selection();
    QStringList ordered;
    for (const TagStats::Tag& tag : m_controller.stats().tags) {
        // remove() is true just when the name was ticked, so what is left after the loop are the
        // unlisted names.
        if (left.remove(tag.name)) {
            ordered.append(tag.name);
        }
    }
    QStringList rest(left.begin(), left.end());
    rest.sort();
    return ordered + rest;
}

void TagManagerView::scheduleRefresh()
{
    // Starting a timer that is already running restarts it, so several calls in a row still give
    // one timeout.
    m_refreshSoon.start();
}

void TagManagerView::refresh()
{
    // This call covers a refresh still waiting, for instance when it is called directly.
    m_refreshSoon.stop();
    m_counts->setText(countsText(m_controller));
    // Written just when it differs, because setText() moves the cursor to the end and drops the
    // undo history, which would disturb typing.
    if (m_search->text() != m_controller.query()) {
        m_search->setText(m_controller.query());
    }
    m_clear->setVisible(!m_controller.query().isEmpty());
    m_notices->setVisible(!m_controller.stats().variantGroups.isEmpty());
    m_status->setState(TagFooterStatus::stateOf(m_controller));
    const qsizetype ticked = m_controller.selection().size();
    m_merge->setVisible(ticked >= 2);
    // Set before the width below, which is measured from this text: 10 selected needs more room
    // than 9.
    m_merge->setText(L10n::format(QStringLiteral("Merge %d selected into…"), ticked));
    // Some styles leave the menu arrow out of the button's size hint.
    m_merge->setFixedWidth(m_merge->sizeHint().width() + menuArrowRoom);
    m_merge->setEnabled(!m_controller.isApplying());
    // Also picks up a delete that was already pending when the view was built and so sent it no
    // signal.
    refreshDeleteBox();
}

void TagManagerView::refreshDeleteBox()
{
    const std::optional<TagStats::Tag>& pending = m_controller.pendingDelete();
    if (!pending) {
        if (m_deleteBox) {
            // done() emits finished, so deleteBoxFinished() runs before this returns. As Delete
            // was not clicked, it takes the branch that clears the pending tag, which is clear
            // already and signals nothing more.
            m_deleteBox->done(QMessageBox::Cancel);
        }
        return;
    }
    // Every refresh comes through here, so a box that is already open has to be left alone.
    if (m_deleteBox) {
        return;
    }
    auto* box = new QMessageBox(window());
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    // The texts contain a tag name; as plain text, a name such as <b> is shown and not read as
    // markup.
    box->setTextFormat(Qt::PlainText);
    const QString title = deleteTitle(pending->name, pending->count);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(L10n::string(
        QStringLiteral("The entries stay; only the tag is removed from them. This can't be undone.")));
    QPushButton* remove =
        box->addButton(L10n::string(QStringLiteral("Delete Tag")), QMessageBox::DestructiveRole);
    remove->setObjectName(QString::fromLatin1(deleteButtonName));
    // Return and Escape both keep the tag: deleting takes a deliberate click.
    QPushButton* cancel = box->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    MessageBoxSizing::fitTexts(*box);
    // Stored before open(), so a refresh while the question is on screen finds the box. open()
    // returns at once and the answer arrives through finished.
    m_deleteBox = box;
    connect(box, &QDialog::finished, this, [this, box] { deleteBoxFinished(box); });
    box->open();
}

void TagManagerView::deleteBoxFinished(QMessageBox* box)
{
    // clickedButton() can be null when the box closes without a click, hence the test before its
    // name is read.
    const bool confirmed = box->clickedButton() != nullptr &&
                           box->clickedButton()->objectName() == QLatin1String(deleteButtonName);
    // Forgotten before either branch below: both clear the pending delete, which calls
    // refreshDeleteBox() again, and that would call done() on a box already finishing.
    if (m_deleteBox == box) {
        m_deleteBox = nullptr;
    }
    // Deleted later, since this runs inside a signal of the box itself.
    box->deleteLater();
    // The task that confirmDelete() returns is not kept: a QCoro task starts at once and runs on
    // without it.
    if (confirmed) {
        // It clears the pending delete itself before the change runs.
        m_controller.confirmDelete();
    } else {
        m_controller.setPendingDelete(std::nullopt);
    }
}

void TagManagerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controller.viewAppeared = true;
    // Show events come again whenever the sheet reappears, but the window is attached once. It
    // waits for the first show because in the constructor window() may not yet be the final one.
    if (!m_shown) {
        m_shown = true;
        m_keeper.attach(window());
    }
}

void TagManagerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_controller.viewAppeared = false;
}

void TagManagerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
