/*
 * Puts together the Ask sheet and keeps it in step with the controller, which holds the turns and
 * the draft. The controller's signals lead to refresh() or, when just the draft changed, to
 * refreshInput(). refreshConversation() decides which items exist, syncTurnViews() matches views
 * to turns by id, and placeConversationItems() puts them into the column. After a change of the
 * turns the sheet scrolls to the end and follows it until the reader scrolls. The keyboard rests
 * on the view itself until the field can take it.
 */
#include "JournalGlimm/Ask/AskView.h"

#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Ask/AskEmptyState.h"
#include "JournalGlimm/Ask/AskNoKeyCard.h"
#include "JournalGlimm/Ask/AskTurnView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/SheetHeader.h"
#include "JournalGlimm/MainWindow/SheetScrollCard.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace jg {

namespace {

// The question field: Return sends, Shift+Return breaks the line, and it
// grows with its lines up to four, then scrolls.
class QuestionField : public QPlainTextEdit {
public:
    explicit QuestionField(std::function<void()> submit) : m_submit(std::move(submit))
    {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        // Vertical room outside the text; fitLines() adds the same 2 * fieldInset to the height,
        // so the two must change together.
        setViewportMargins(0, AskView::fieldInset, 0, AskView::fieldInset);
        connect(this, &QPlainTextEdit::textChanged, this, &QuestionField::fitLines);
    }

    // Counts lines as wrapped, not as typed: a block that wraps to two lines and a short one make
    // 3. A block without a layout yet counts as one, and the result is held between 1 and
    // fieldMaximumLines.
    int lines() const
    {
        int count = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            count += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
        }
        return std::clamp(count, 1, AskView::fieldMaximumLines);
    }

    void fitLines()
    {
        const int shown = lines();
        const int height = shown * fontMetrics().lineSpacing() + 2 * AskView::fieldInset;
        // The minimum is checked too, since the height can match by chance before it was ever
        // fixed.
        if (this->height() != height || minimumHeight() != height) {
            setFixedHeight(height);
        }
        // lines() never exceeds the maximum, so from the maximum on it cannot tell whether more
        // follow; ScrollBarAsNeeded leaves that to Qt.
        setVerticalScrollBarPolicy(shown >= AskView::fieldMaximumLines ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!isReturn) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // Enter on the number pad carries KeypadModifier; without the mask it would match neither
        // branch and not send.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::ShiftModifier) {
            insertPlainText(QStringLiteral("\n"));
        } else if (modifiers == Qt::NoModifier && m_submit) {
            m_submit();
        }
        // Ctrl+Return is the send button's shortcut, which takes it first
        // while the button is enabled. Nothing reaches the sheet, which would
        // take it for its default button.
        event->accept();
    }
    // The lines are counted on the next pass of the event loop, so the field is not resized again
    // from inside this event. A new height brings one more resize, and the chain ends once the
    // height fits.
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // The lines wrap anew at the new width.
        QTimer::singleShot(0, this, &QuestionField::fitLines);
    }

private:
    std::function<void()> m_submit;
};

// The send button: an up arrow in a disc, dimmed while it cannot send.
class SendButton : public QAbstractButton {
public:
    SendButton()
    {
        setFixedSize(int(AskView::sendSize), int(AskView::sendSize));
        // A click leaves the keyboard in the field, so typing can go on.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = StyleEnvironment::isDark(this);
        const QColor color = isEnabled() ? Palette::accent().resolve(dark)
                                         : Palette::withOpacity(Palette::inkSoft().resolve(dark),
                                                                AskView::sendDisabledOpacity);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("arrow.up.circle.fill"), color);
    }
};

// The input bar's paper: a rounded rectangle with a hairline that takes the
// accent while the field has the keyboard. Never wider than the column.
class InputBar : public QWidget {
public:
    explicit InputBar(std::function<AskView::Border()> border) : m_border(std::move(border))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMaximumWidth(AskView::columnWidth);
    }

    // Asks for the full column width, as the centred placement in AskView gives a widget no more
    // than its hint.
    QSize sizeHint() const override { return {AskView::columnWidth, QWidget::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = StyleEnvironment::isDark(this);
        // Asked at each paint, so the bar keeps no focus state of its own; whoever changes the
        // answer must call update().
        const AskView::Border border = m_border();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        painter.fillPath(ContinuousCorners::roundedRect(shape, AskView::inputRadius),
                         Palette::paper().resolve(dark));
        painter.fillPath(ContinuousCorners::border(shape, AskView::inputRadius, 1),
                         Palette::withOpacity(border.color->resolve(dark), border.opacity));
    }

private:
    std::function<AskView::Border()> m_border;
};

bool lastIsThinking(const QList<AskTurn>& turns)
{
    return !turns.isEmpty() && turns.constLast().isThinking;
}

} // namespace

// The third question names the top tag of all entries, or falls back to a fixed one when there is
// no tag. refreshConversation() compares the returned strings to see whether the empty state is
// out of date.
QStringList AskView::suggestions(const QList<Entry>& entries)
{
    // An invalid time lies before every valid one: the whole journal counts.
    const QList<Insights::TagCount> top = Insights::topTags(entries, QDateTime(), 1);
    const QString third =
        top.isEmpty() ? L10n::string(QStringLiteral("What have I been worried about lately?"))
                      : L10n::format(QStringLiteral("When did I last write about %@?"), top.constFirst().tag);
    return {L10n::string(QStringLiteral("What made me happy this month?")),
            L10n::string(QStringLiteral("How did last week feel?")), third};
}

AskView::AskView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_controller(model.ask())
{
    setMinimumSize(minimumSheetSize);
    // Holds the keyboard where typing is harmless (focusHarmlessly).
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addWidget(makeHeader());
    column->addWidget(makeConversation(), 1);
    column->addWidget(makeInputBar(), 0, Qt::AlignHCenter);

    connect(&m_controller, &AskController::turnsChanged, this, &AskView::refresh);
    // The draft changes with every key and only the input bar shows it: the
    // conversation (and its suggestions, counted over every entry) stays.
    connect(&m_controller, &AskController::draftChanged, this, &AskView::refreshInput);
    connect(&m_controller, &AskController::hasAssistantChanged, this, &AskView::refresh);
    connect(&model, &AppModel::entriesChanged, this, &AskView::refresh);
    // Taken before the first refresh(), so a conversation that already exists when the view is
    // made does not count as a change there.
    m_shownTurns = m_controller.turns();
    refresh();
    refreshColors();
}

AskView::~AskView() = default;

QWidget* AskView::makeHeader()
{
    auto* header = new SheetHeader(QStringLiteral("sparkle.magnifyingglass"), Palette::accent(),
                                   L10n::string(QStringLiteral("Ask your journal")));
    header->subtitle()->setText(L10n::string(QStringLiteral("Answers come only from your entries.")));

    m_clear = new QPushButton(L10n::string(QStringLiteral("Clear")));
    m_clear->setToolTip(L10n::string(QStringLiteral("Start over")));
    // In a dialog, Return can press an auto-default button; here Return belongs to the question
    // field.
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, &m_controller, &AskController::clear);
    m_done = new QPushButton(L10n::string(QStringLiteral("Done")));
    m_done->setAutoDefault(false);
    // The same way out as Escape: the sheet around the view ends.
    connect(m_done, &QPushButton::clicked, &m_controller, [this] { m_controller.setPresented(false); });
    header->addTrailing(m_clear);
    header->addTrailing(m_done);
    return header;
}

QWidget* AskView::makeConversation()
{
    auto* card = new SheetScrollCard(columnWidth, columnMargins, columnSpacing);
    m_card = card;
    m_column = card->column();
    m_endMarker = new QWidget;
    m_endMarker->setObjectName(QStringLiteral("bottom"));
    m_endMarker->setFixedHeight(1);
    // The items of the conversation are inserted above this marker and the stretch, which stay at
    // the bottom and hold a short conversation at the top.
    m_column->addWidget(m_endMarker);
    m_column->addStretch(1);
    m_scroll = card->scrollArea();

    m_scrolling = new QVariantAnimation(this);
    m_scrolling->setDuration(scrollMilliseconds);
    m_scrolling->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrolling, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // New parts (an answer's text, chips) settle after the turn changed:
    // keep the end in view while they do.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (m_followingEnd) {
            followEnd();
        }
    });
    // Emitted for the reader's own moves, such as dragging or paging, but not for setValue(), so
    // the animation does not switch off the following it serves.
    connect(bar, &QScrollBar::actionTriggered, this, [this] {
        m_followingEnd = false;
        m_scrolling->stop();
    });
    return m_card;
}

QWidget* AskView::makeInputBar()
{
    m_inputBar = new InputBar([this] { return inputBorder(); });
    auto* row = new QHBoxLayout(m_inputBar);
    row->setContentsMargins(inputMargins);
    row->setSpacing(inputSpacing);

    auto* field = new QuestionField([this] { m_controller.sendDraft(); });
    m_field = field;
    m_field->setFont(Typography::systemFont(fieldSize, QFont::Normal, Typography::Design::serif));
    m_field->setPlaceholderText(L10n::string(QStringLiteral("Ask about your journal…")));
    m_field->setAccessibleName(L10n::string(QStringLiteral("Question")));
    field->fitLines();
    // The comparison breaks the circle with refreshInput(): text set from the draft already equals
    // it and is not sent back, and a typed key that returns through draftChanged finds the field
    // up to date.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_field->toPlainText() != m_controller.draft()) {
            m_controller.setDraft(m_field->toPlainText());
        }
    });

    m_send = new SendButton;
    m_send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_send->setToolTip(L10n::string(QStringLiteral("Ask")) + QStringLiteral(" (↩)"));
    m_send->setAccessibleName(L10n::string(QStringLiteral("Ask")));
    connect(m_send, &QAbstractButton::clicked, &m_controller, &AskController::sendDraft);

    row->addWidget(m_field, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    // The bar repaints its border when the field gains or loses the keyboard.
    connect(qApp, &QApplication::focusChanged, m_inputBar, [this](QWidget* old, QWidget* now) {
        if (old == m_field || now == m_field) {
            m_inputBar->update();
        }
    });
    return m_inputBar;
}

// Entries and the assistant can change without a new turn, so only a difference from m_shownTurns
// moves the conversation to its end. The widgets are brought up to date first, since the scroll
// needs the new views in the column.
void AskView::refresh()
{
    refreshHeader();
    refreshConversation();
    refreshInput();
    const QList<AskTurn>& turns = m_controller.turns();
    if (turns != m_shownTurns) {
        m_shownTurns = turns;
        turnsChanged();
    }
}

void AskView::refreshHeader()
{
    const QList<AskTurn>& turns = m_controller.turns();
    m_clear->setVisible(!turns.isEmpty());
    m_clear->setEnabled(!lastIsThinking(turns));
}

// Settles which items exist. Without an assistant the card stands above any turns; with one and no
// turns the empty state shows; with both, only the turns do. Items dropped here are hidden at once
// but stay in the column until placeConversationItems() takes them out, so that call comes last.
void AskView::refreshConversation()
{
    const bool hasAssistant = m_controller.hasAssistant();
    const bool hasTurns = !m_controller.turns().isEmpty();
    if (!hasAssistant && !m_noKeyCard) {
        m_noKeyCard = new AskNoKeyCard([this] { openSettings(); });
    } else if (hasAssistant && m_noKeyCard) {
        // Later: a click on its button may have led here.
        m_noKeyCard->hide();
        m_noKeyCard->deleteLater();
        m_noKeyCard = nullptr;
    }

    const bool wantsEmptyState = hasAssistant && !hasTurns;
    // Worked out only when needed, as it counts over all entries.
    const QStringList suggested = wantsEmptyState ? suggestions(m_model.entries()) : QStringList();
    if (m_emptyState && (!wantsEmptyState || suggested != m_shownSuggestions)) {
        m_emptyState->hide();
        m_emptyState->deleteLater();
        m_emptyState = nullptr;
    }
    if (wantsEmptyState && !m_emptyState) {
        m_emptyState = new AskEmptyState(suggested, [this](const QString& question) {
            // Asked as it is; the draft being typed stays.
            m_controller.ask(question);
        });
        m_shownSuggestions = suggested;
    }
    syncTurnViews();
    placeConversationItems();
}

void AskView::syncTurnViews()
{
    const QList<AskTurn>& turns = m_controller.turns();
    // Views of turns that are gone go; the rest keep their state (a
    // companion writing is not restarted).
    for (auto it = m_turnViews.begin(); it != m_turnViews.end();) {
        const QUuid id = it->first;
        const bool kept =
            std::any_of(turns.cbegin(), turns.cend(), [&id](const AskTurn& turn) { return turn.id == id; });
        // An entry whose view is already null goes too, and the loop below makes a new view for
        // its turn.
        if (!kept || !it->second) {
            if (it->second) {
                it->second->hide();
                it->second->deleteLater();
            }
            it = m_turnViews.erase(it);
        } else {
            ++it;
        }
    }
    for (const AskTurn& turn : turns) {
        const QUuid id = turn.id;
        const bool shown = std::any_of(m_turnViews.cbegin(), m_turnViews.cend(),
                                       [&id](const auto& view) { return view.first == id; });
        if (!shown) {
            // The callbacks hold the id and not the turn, which may have changed or gone by the
            // time they run; the controller is then asked afresh.
            auto* view = new AskTurnView(
                m_model, [this, id] { return m_controller.turn(id); },
                [this](const QString& entryID) { m_controller.openEntry(entryID); },
                [this, id] { m_controller.retry(id); });
            m_turnViews.append({id, view});
        }
    }
    // Turns only ever join at the end, so the views stay in the turns' order.
    for (const auto& view : std::as_const(m_turnViews)) {
        view.second->refresh();
    }
}

// Returns early when the column already holds the wanted items in order, so a refresh without a
// change causes no new layout. Otherwise all items but the marker are taken out and put back from
// index 0: placed A, B and wanted B, C become B, C, marker, stretch. New widgets have no parent
// until insertWidget() gives them one.
void AskView::placeConversationItems()
{
    const QList<QWidget*> wanted = conversationItems();
    QList<QWidget*> placed;
    for (int index = 0; index < m_column->count(); ++index) {
        if (QWidget* widget = m_column->itemAt(index)->widget(); widget && widget != m_endMarker) {
            placed.append(widget);
        }
    }
    if (placed == wanted) {
        return;
    }
    for (QWidget* widget : std::as_const(placed)) {
        m_column->removeWidget(widget);
    }
    for (qsizetype index = 0; index < wanted.size(); ++index) {
        m_column->insertWidget(int(index), wanted.at(index));
        wanted.at(index)->show();
    }
}

QList<QWidget*> AskView::conversationItems() const
{
    QList<QWidget*> items;
    if (m_noKeyCard) {
        items.append(m_noKeyCard);
    }
    if (m_emptyState) {
        items.append(m_emptyState);
    }
    for (const auto& view : m_turnViews) {
        if (view.second) {
            items.append(view.second);
        }
    }
    return items;
}

QRect AskView::cardArea() const
{
    return m_card->geometry();
}

AskNoKeyCard* AskView::noKeyCard() const
{
    return m_noKeyCard;
}

AskEmptyState* AskView::emptyState() const
{
    return m_emptyState;
}

QList<AskTurnView*> AskView::turnViews() const
{
    QList<AskTurnView*> views;
    for (const auto& view : m_turnViews) {
        if (view.second) {
            views.append(view.second);
        }
    }
    return views;
}

void AskView::refreshInput()
{
    const bool hasAssistant = m_controller.hasAssistant();
    // Written only when it differs, because setPlainText() puts the cursor at the start and would
    // do so with every key.
    if (m_field->toPlainText() != m_controller.draft()) {
        m_field->setPlainText(m_controller.draft());
        m_field->moveCursor(QTextCursor::End);
    }
    // The field stays open while a question is being answered, so the next one can be typed; only
    // sending waits.
    m_field->setEnabled(hasAssistant);
    m_send->setEnabled(!draftIsBlank() && !isBusy());
    m_send->update();
}

// Means that nothing can be sent now, so it is also true without an assistant.
bool AskView::isBusy() const
{
    return !m_controller.hasAssistant() || lastIsThinking(m_controller.turns());
}

bool AskView::draftIsBlank() const
{
    return m_controller.draft().trimmed().isEmpty();
}

int AskView::fieldLines() const
{
    // Rests on makeInputBar() filling m_field with a QuestionField; another kind of editor there
    // would make this cast undefined.
    return static_cast<const QuestionField*>(m_field)->lines();
}

AskView::Border AskView::inputBorder() const
{
    if (m_field->hasFocus()) {
        return {&Palette::accent(), focusedBorderOpacity};
    }
    return {&Palette::rule(), 1};
}

void AskView::turnsChanged()
{
    // Set before the timer, so range changes in between already follow the end. A reader who
    // scrolls first clears it again, and scrollToEnd() then does nothing.
    m_followingEnd = true;
    // The new parts are laid out first; then the end is where it will stay.
    QTimer::singleShot(0, this, &AskView::scrollToEnd);
}

void AskView::scrollToEnd()
{
    if (!m_followingEnd) {
        return;
    }
    const int end = m_scroll->verticalScrollBar()->maximum();
    if (Motion::reduced() || !isVisible()) {
        m_scrolling->stop();
        m_scroll->verticalScrollBar()->setValue(end);
        return;
    }
    m_scrolling->stop();
    // Starts from where the reader is: at 200 with a maximum of 900 it runs from 200 to 900.
    m_scrolling->setStartValue(m_scroll->verticalScrollBar()->value());
    m_scrolling->setEndValue(end);
    m_scrolling->start();
}

// Runs when the range changes. A running animation just gets the new target, so an answer that
// moves the maximum from 900 to 1100 on the way is met in one movement; otherwise the bar jumps.
// Setting the value leaves the range alone, so this does not set itself off again.
void AskView::followEnd()
{
    const int end = m_scroll->verticalScrollBar()->maximum();
    if (m_scrolling->state() == QAbstractAnimation::Running) {
        m_scrolling->setEndValue(end);
        return;
    }
    m_scroll->verticalScrollBar()->setValue(end);
}

void AskView::focusField()
{
    // Without an assistant the field is disabled, and the keyboard stays where focusHarmlessly()
    // left it.
    if (m_field->isEnabled()) {
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

// Until the field takes the keyboard, and for good while it cannot, typing
// goes to the sheet itself, where it does nothing: on a button a space
// would press it (Done would close the sheet and the rest of the question
// would land in the entry behind it).
void AskView::focusHarmlessly()
{
    QWidget* focused = window()->focusWidget();
    // A focused widget that is not a button, such as the field, keeps the keyboard.
    if (focused == nullptr || focused == this || qobject_cast<QAbstractButton*>(focused) != nullptr) {
        setFocus(Qt::OtherFocusReason);
    }
}

void AskView::openSettings()
{
    // The sheet goes first, so the settings window is not left behind it.
    if (m_controller.isPresented()) {
        m_controller.setPresented(false);
    }
    // The key is set on General, in the Advanced section.
    m_model.advancedSettings().revealOnItsTab();
    m_model.raiseSettingsOpenRequest();
}

void AskView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Attached once and not in the constructor, as window() gives the view itself while it has no
    // parent.
    if (!m_shown) {
        m_shown = true;
        m_keeper.attach(window());
    }
    focusHarmlessly();
    // Once the sheet has come in, typing may start.
    QTimer::singleShot(focusDelayMilliseconds, this, &AskView::focusField);
}

PaperCard::Look AskView::cardLook()
{
    return {cardRadius, true, PaperElevation::page};
}

// Paints the sheet's ground first, then the card's paper and its border, all beneath the child
// widgets. The area is read at each paint, so the paper follows the layout.
void AskView::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    const QRectF card(cardArea());
    PaperCard::paintBackground(painter, card, cardLook(), dark);
    PaperCard::paintBorder(painter, card, cardLook(), dark);
}

void AskView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshColors();
    }
}

// Gives the field its colours; the bar and the send button resolve theirs while painting. The
// transparent base lets the paper that InputBar draws show through. An equal palette is not set
// again.
void AskView::refreshColors()
{
    const bool dark = StyleEnvironment::isDark(this);
    QPalette colors = m_field->palette();
    colors.setColor(QPalette::Text, Palette::ink().resolve(dark));
    colors.setColor(QPalette::PlaceholderText, Palette::inkSoft().resolve(dark));
    colors.setColor(QPalette::Base, Qt::transparent);
    if (colors != m_field->palette()) {
        m_field->setPalette(colors);
    }
}

} // namespace jg
