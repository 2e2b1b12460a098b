/*
 * Builds the find-and-replace sheet as a column of header, input card, preview list and footer,
 * and keeps it in step with the controller, which holds the search text, options, plan and
 * outcome. User input goes straight to the controller's setters and operations; its change signals
 * come back to refresh(), which copies the state into the widgets. Widgets must therefore report
 * user edits only, or the two directions would feed each other. The sheet paints the card
 * backgrounds itself from the geometry of its children. Showing and hiding it drive the
 * controller's appeared flag and the delayed focus on the find field.
 */
#include "JournalGlimm/Tags/FindReplaceView.h"

#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/SheetHeader.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ProminentTint.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/PreviewList.h"

#include <functional>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// A frameless single-line field on the input card. Return never reaches the
// sheet (which would take it for a default button): it runs the field's own
// action when it has one and nothing else, and Ctrl+Return is left to the
// Replace button's shortcut.
class FieldEdit final : public QLineEdit {
public:
    // An empty onReturn is allowed: keyPressEvent() tests it before calling, and a plain Return is
    // then swallowed.
    explicit FieldEdit(std::function<void()> onReturn = {}) : m_onReturn(std::move(onReturn))
    {
        setFrame(false);
        setAutoFillBackground(false);
        setFont(Typography::systemFont(FindReplaceView::fieldSize, QFont::Normal, Typography::Design::serif));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isReturn(*event)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // Enter on the numeric keypad carries KeypadModifier; masking it out makes that key count
        // as a plain Return. Shift+Return keeps its Shift bit, so it skips the action but is still
        // consumed below.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && m_onReturn) {
            m_onReturn();
        }
        // Accepting stops the event from travelling to the parent widgets. QLineEdit's own handler
        // is bypassed as well, so the field does not emit returnPressed() for these keys.
        event->accept();
    }

private:
    static bool isReturn(const QKeyEvent& event)
    {
        return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    }

    std::function<void()> m_onReturn;
};

// One row of the input card: the symbol in its column, with the row's name
// as its tooltip, and the field.
QWidget* fieldRow(const QString& symbol, const QString& label, QLineEdit* field)
{
    // The widgets made here start without a parent. Each layout adopts what is added to it,
    // including the passed field, and the row itself belongs to the caller until it is put in a
    // layout.
    auto* row = new QWidget;
    row->setFixedHeight(FindReplaceView::fieldRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(FindReplaceView::fieldRowInset, 0, FindReplaceView::fieldRowInset, 0);
    line->setSpacing(FindReplaceView::fieldRowSpacing);
    // The fixed width makes the fields of both rows start at the same x, however wide their
    // symbols are.
    auto* column = new QWidget;
    column->setFixedSize(FindReplaceView::iconColumnWidth, FindReplaceView::fieldRowHeight);
    column->setToolTip(label);
    auto* centred = new QHBoxLayout(column);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(new SymbolMark(symbol, Palette::inkSoft(), FindReplaceView::iconSize), 0,
                       Qt::AlignCenter);
    field->setAccessibleName(label);
    line->addWidget(column);
    line->addWidget(field, 1, Qt::AlignVCenter);
    return row;
}

// Shared by makeFooter() and refreshFooter(), which has to set the same shortcut again after a
// title change. On macOS Qt maps CTRL to the Command key, which matches the button's tooltip.
QKeySequence replaceShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

} // namespace

PaperCard::Look FindReplaceView::inputCardLook()
{
    return {inputCardRadius, true, PaperElevation::row};
}

// The controller is used by reference up to the destructor, so it must outlive the view. All child
// widgets have to exist before refresh() and refreshColors() run, since both dereference them
// unchecked.
FindReplaceView::FindReplaceView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_controller(model.findReplace())
{
    setMinimumSize(minimumSheetSize);
    m_focusTimer.setSingleShot(true);
    m_focusTimer.setInterval(focusDelayMilliseconds);
    connect(&m_focusTimer, &QTimer::timeout, this, &FindReplaceView::focusFind);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->addWidget(makeHeader());
    column->addWidget(makeFields());
    m_preview = new PreviewList(m_controller);
    column->addWidget(m_preview, 1);
    column->addWidget(makeFooter());

    // The signals can share one list because they all have the same parameterless signature; one
    // with arguments would need its own connect(). A controller property that the sheet starts to
    // show must have its signal added here, or the sheet goes stale.
    for (auto signal : {&FindReplaceController::findChanged, &FindReplaceController::replacementChanged,
                        &FindReplaceController::matchCaseChanged, &FindReplaceController::wholeWordsChanged,
                        &FindReplaceController::includeOriginalChanged, &FindReplaceController::planChanged,
                        &FindReplaceController::uncheckedChanged, &FindReplaceController::isSearchingChanged,
                        &FindReplaceController::isApplyingChanged, &FindReplaceController::statusChanged,
                        &FindReplaceController::undoOfferChanged}) {
        connect(&m_controller, signal, this, &FindReplaceView::refresh);
    }
    // Signals report later changes only, so text, options or a status already in the controller
    // must be copied in once here.
    refresh();
    refreshColors();
}

// By the time the QWidget destructor hides the widget, this class's hideEvent() can no longer be
// reached, so a sheet destroyed while on screen clears the flag here. One that was already hidden
// leaves it alone.
FindReplaceView::~FindReplaceView()
{
    if (m_appeared) {
        m_controller.setViewAppeared(false);
    }
}

QWidget* FindReplaceView::makeHeader()
{
    auto* header = new SheetHeader(QStringLiteral("text.magnifyingglass"), Palette::accent(),
                                   L10n::string(QStringLiteral("Replace in journal")));
    // A narrow sheet wraps it to a second line.
    header->wrapSubtitle();
    header->subtitle()->setText(L10n::string(
        QStringLiteral("Fixes a word or phrase in every entry you keep checked. Tags stay as they are.")));

    m_done = new QPushButton(L10n::string(QStringLiteral("Done")));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // this one.
    m_done->setAutoDefault(false);
    m_done->setShortcut(QKeySequence(Qt::Key_Escape));
    // This only asks the controller to close: it marks the sheet as not presented, and the view
    // does not hide itself.
    connect(m_done, &QPushButton::clicked, &m_controller, &FindReplaceController::close);
    header->addTrailing(m_done);
    return header;
}

QWidget* FindReplaceView::makeFields()
{
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fieldsSpacing);

    // Return asks for the preview at once, without waiting for the typing delay.
    m_find = new FieldEdit([this] {
        // Not awaited: the controller publishes the plan itself.
        m_controller.refreshPreview();
    });
    m_find->setPlaceholderText(L10n::string(QStringLiteral("Word or phrase")));
    // textEdited is emitted for the user's edits but not for setText(), so the text that
    // refreshFields() writes is not sent back to the controller.
    connect(m_find, &QLineEdit::textEdited, &m_controller, &FindReplaceController::setFind);
    m_replace = new FieldEdit;
    m_replace->setPlaceholderText(L10n::string(QStringLiteral("Replacement (leave empty to delete)")));
    connect(m_replace, &QLineEdit::textEdited, &m_controller, &FindReplaceController::setReplacement);

    // The card is painted by the sheet behind this place.
    m_inputCard = new QWidget;
    auto* card = new QVBoxLayout(m_inputCard);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    // Kept as a member because fieldDivider() measures from its lower edge.
    m_findRow = fieldRow(QStringLiteral("magnifyingglass"), L10n::string(QStringLiteral("Find")), m_find);
    card->addWidget(m_findRow);
    // The rule between the rows is painted in this gap.
    card->addSpacing(1);
    card->addWidget(fieldRow(QStringLiteral("arrow.turn.down.right"),
                             L10n::string(QStringLiteral("Replace with")), m_replace));
    column->addWidget(m_inputCard);
    column->addWidget(makeOptions());
    return fields;
}

QWidget* FindReplaceView::makeOptions()
{
    m_options = new QWidget;
    auto* row = new QHBoxLayout(m_options);
    row->setContentsMargins(optionsInset, 0, optionsInset, 0);
    row->setSpacing(optionsSpacing);
    // Builds one checkbox and wires it to the given setter. It listens to clicked, which
    // setChecked() does not emit; with toggled, each refresh that changes a box would call the
    // setter again.
    const auto option = [row](const char* text, void (FindReplaceController::*assign)(bool),
                              FindReplaceController& controller) {
        auto* box = new QCheckBox(L10n::string(QString::fromUtf8(text)));
        box->setFont(Typography::small());
        QObject::connect(box, &QCheckBox::clicked, &controller, assign);
        row->addWidget(box, 0, Qt::AlignVCenter);
        return box;
    };
    m_matchCase = option("Match case", &FindReplaceController::setMatchCase, m_controller);
    m_wholeWords = option("Whole words", &FindReplaceController::setWholeWords, m_controller);
    m_includeOriginal =
        option("Also fix the original transcript", &FindReplaceController::setIncludeOriginal, m_controller);
    m_includeOriginal->setToolTip(
        L10n::string(QStringLiteral("The transcription as it came in, shown with Original on the entry page. "
                                    "Entries without tidied text show their original, so it is always fixed "
                                    "there.")));
    row->addStretch(1);
    return m_options;
}

QWidget* FindReplaceView::makeFooter()
{
    auto* footer = new QWidget;
    footer->setMinimumHeight(footerMinimumHeight);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(footerSpacing);

    // The progress row, the status row and the hint share one place in the footer; refreshFooter()
    // shows exactly one of them at a time.
    m_applying = new QWidget;
    auto* applying = new QHBoxLayout(m_applying);
    applying->setContentsMargins(0, 0, 0, 0);
    applying->setSpacing(footerSpacing);
    applying->addWidget(new SpinnerView, 0, Qt::AlignVCenter);
    auto* replacing = new TokenLabel(Palette::inkSoft(), Typography::small());
    replacing->setText(L10n::string(QStringLiteral("Replacing…")));
    applying->addWidget(replacing, 0, Qt::AlignVCenter);
    applying->addStretch(1);

    m_status = new QWidget;
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(footerSpacing);
    // Both symbols are made up front and refreshFooter() shows the one that fits the outcome, so
    // their colours need no switching.
    m_doneSymbol = new SymbolMark(QStringLiteral("checkmark.circle"), Palette::sage(), iconSize + 2);
    m_errorSymbol =
        new SymbolMark(QStringLiteral("exclamationmark.triangle"), Palette::recordText(), iconSize + 2);
    m_statusText = new HomeText(Palette::ink(), Typography::small());
    m_statusText->setAlignment(Qt::AlignLeft);
    m_statusText->setMaximumLines(footerLines);
    m_undo = new LinkButton(L10n::string(QStringLiteral("Undo")), PreviewList::captionFont(QFont::DemiBold));
    m_undo->setAccessibleName(L10n::string(QStringLiteral("Undo the replace")));
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        // Not awaited: the outcome shows as the controller's status.
        m_controller.undo();
    });
    status->addWidget(m_doneSymbol, 0, Qt::AlignVCenter);
    status->addWidget(m_errorSymbol, 0, Qt::AlignVCenter);
    status->addWidget(m_statusText, 0, Qt::AlignVCenter);
    // The link follows the outcome it undoes.
    status->addWidget(m_undo, 0, Qt::AlignVCenter);
    // Takes up the spare width, so symbol, text and link stay together on the left.
    status->addStretch(1);

    m_hint = new HomeText(Palette::inkSoft(), Typography::small());
    m_hint->setAlignment(Qt::AlignLeft);
    m_hint->setMaximumLines(footerLines);
    m_hint->setText(
        L10n::string(QStringLiteral("Entries still being processed are skipped. Replacing doesn't "
                                    "run the AI again; changes sync like any edit.")));

    m_replaceButton = new QPushButton;
    m_replaceButton->setAutoDefault(false);
    // Its title grows with the counts; the texts beside it wrap instead.
    m_replaceButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_replaceButton->setShortcut(replaceShortcut());
    m_replaceButton->setToolTip(L10n::string(QStringLiteral("Replace in the checked entries (⌘Return)")));
    connect(m_replaceButton, &QPushButton::clicked, this, [this] {
        // Not awaited: the outcome shows as the controller's status.
        m_controller.apply();
    });

    // A box layout gives hidden widgets no space, so the visible one of these three gets all the
    // stretch and the button stays at the right edge.
    row->addWidget(m_applying, 1, Qt::AlignVCenter);
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    row->addWidget(m_hint, 1, Qt::AlignVCenter);
    row->addWidget(m_replaceButton, 0, Qt::AlignVCenter);
    return footer;
}

// Runs in full for every connected signal, whichever property changed. The repaint is needed
// because the cards are drawn by this widget at positions the layout may have moved.
void FindReplaceView::refresh()
{
    refreshFields();
    refreshFooter();
    update();
}

void FindReplaceView::refreshFields()
{
    // Typing comes back here through findChanged, and setText() would move the cursor to the end
    // and clear the undo history. Typing "h" between "t" and "e" gives "the" on both sides, so the
    // field is left alone and the cursor stays after the "h". Only text that differs, such as a
    // prefilled one, is written.
    if (m_find->text() != m_controller.find()) {
        m_find->setText(m_controller.find());
    }
    if (m_replace->text() != m_controller.replacement()) {
        m_replace->setText(m_controller.replacement());
    }
    m_matchCase->setChecked(m_controller.matchCase());
    m_wholeWords->setChecked(m_controller.wholeWords());
    m_includeOriginal->setChecked(m_controller.includeOriginal());
    // Disabling the container disables the three checkboxes with it.
    m_options->setEnabled(!m_controller.isApplying());
}

void FindReplaceView::refreshFooter()
{
    const bool applying = m_controller.isApplying();
    const std::optional<QString>& status = m_controller.status();
    // A running operation takes precedence over an older outcome: applying with a status shows
    // only the progress row, a status alone shows the status row, and neither shows the hint. When
    // this is true the status has a value, so it may be dereferenced below.
    const bool showsStatus = !applying && status.has_value();
    m_applying->setVisible(applying);
    m_status->setVisible(showsStatus);
    m_hint->setVisible(!applying && !showsStatus);
    if (showsStatus) {
        const bool error = m_controller.statusIsError();
        m_statusText->setText(*status);
        m_statusText->setColor(error ? Palette::recordText() : Palette::ink());
        m_doneSymbol->setVisible(!error);
        m_errorSymbol->setVisible(error);
        // The link depends on the offer alone, not on the kind of status. When the offer is
        // dropped the link goes, while the outcome text can stay.
        m_undo->setVisible(m_controller.undoOffer().has_value());
    }
    const QString title = m_controller.replaceButtonTitle();
    if (m_replaceButton->text() != title) {
        m_replaceButton->setText(title);
        // A new title replaces the shortcut by its mnemonic (none).
        m_replaceButton->setShortcut(replaceShortcut());
    }
    m_replaceButton->setEnabled(m_controller.canReplace());
    ProminentTint::apply(*m_replaceButton, StyleEnvironment::isDark(this));
}

// Asks for visibility relative to the status row. Plain isVisible() would be false for both
// symbols while the row or the sheet is hidden, and an error would then be reported as the done
// symbol.
SymbolMark* FindReplaceView::statusSymbol() const
{
    return m_errorSymbol->isVisibleTo(m_status) ? m_errorSymbol : m_doneSymbol;
}

// The input card sits inside the fields container, so its origin has to be mapped into the sheet's
// coordinates before painting.
QRect FindReplaceView::inputCardArea() const
{
    return {m_inputCard->mapTo(this, QPoint(0, 0)), m_inputCard->size()};
}

QRect FindReplaceView::previewCardArea() const
{
    // The preview list is a direct child, so its geometry is already in the sheet's coordinates.
    return m_preview->geometry();
}

QRect FindReplaceView::fieldDivider() const
{
    const QRect card = inputCardArea();
    // The row's height as a y coordinate is the first pixel below it, which is the one-pixel gap
    // left in the card. With the row at y 100 and 40 high, it covers 100 to 139, the line lies at
    // 140 and the second row starts at 141.
    const int top = m_findRow->mapTo(this, QPoint(0, m_findRow->height())).y();
    // The width shrinks by the same amount as the left edge moves in, so the line ends flush with
    // the card: left 20, width 500 and a start of 30 give 50 and 470, both ending at 520.
    return {card.left() + dividerStart, top, card.width() - dividerStart, 1};
}

void FindReplaceView::focusFind()
{
    // With this reason QLineEdit does not select its contents, as it would for Tab or a shortcut,
    // so typing adds to a prefilled text instead of replacing it.
    m_find->setFocus(Qt::OtherFocusReason);
}

void FindReplaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // window() is the sheet's real window only once the view has been placed in it, so the
    // attachment waits for the first show. It happens once per view, whereas the appeared state
    // below follows each show and hide.
    if (!m_attached) {
        m_attached = true;
        m_keeper.attach(window());
    }
    if (!m_appeared) {
        m_appeared = true;
        m_controller.setViewAppeared(true);
        // Once the sheet has come in, typing may start.
        m_focusTimer.start();
    }
}

// Stopping the timer keeps a sheet that is hidden before the delay runs out from taking the focus.
// Clearing m_appeared lets the next show start over and tells the destructor that nothing is left
// to reset.
void FindReplaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_appeared = false;
    m_controller.setViewAppeared(false);
    m_focusTimer.stop();
}

// Order matters: the paper fills the whole sheet, the cards go over it and the divider over the
// input card. Child widgets are painted afterwards, on top of all this.
void FindReplaceView::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    // The rectangles are converted to QRectF so that both pairs have one type, as the braced list
    // requires.
    for (const auto& [area, look] : {std::pair{QRectF(inputCardArea()), inputCardLook()},
                                     std::pair{QRectF(previewCardArea()), PreviewList::cardLook()}}) {
        PaperCard::paintBackground(painter, area, look, dark);
        PaperCard::paintBorder(painter, area, look, dark);
    }
    painter.fillRect(fieldDivider(), Palette::rule().resolve(dark));
}

void FindReplaceView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshColors();
    }
}

// Called at construction and on palette or style changes. It edits copies of the current palettes,
// so roles not named here keep their values.
void FindReplaceView::refreshColors()
{
    const bool dark = StyleEnvironment::isDark(this);
    for (QLineEdit* field : {m_find, m_replace}) {
        QPalette colors = field->palette();
        colors.setColor(QPalette::Text, Palette::ink().resolve(dark));
        colors.setColor(QPalette::PlaceholderText, Palette::inkSoft().resolve(dark));
        // Lets the card painted by the sheet show through the field.
        colors.setColor(QPalette::Base, Qt::transparent);
        // Setting a palette sends the field a change event and a repaint, so an unchanged one is
        // skipped.
        if (colors != field->palette()) {
            field->setPalette(colors);
        }
    }
    for (QCheckBox* box : {m_matchCase, m_wholeWords, m_includeOriginal}) {
        QPalette colors = box->palette();
        colors.setColor(QPalette::WindowText, Palette::ink().resolve(dark));
        colors.setColor(QPalette::Highlight, Palette::controlTint().resolve(dark));
        if (colors != box->palette()) {
            box->setPalette(colors);
        }
    }
    ProminentTint::apply(*m_replaceButton, dark);
}

} // namespace jg
