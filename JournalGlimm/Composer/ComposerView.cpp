#include "JournalGlimm/Composer/ComposerView.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/Composer/ComposerEditor.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/EntryPage/EntryCard.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/BodyFontSize.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace jg {

namespace {

constexpr double titleSize = 24;
constexpr double footerTextSize = 12;
constexpr int buttonHeight = 30;
constexpr int buttonMinimumWidth = 84;
constexpr int footerMinimumSpace = 8;
constexpr int footerMaximumLines = 2;

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A label of footer text that wraps to at most two lines.
QLabel* footerLine(const QFont& font)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setMaximumHeight(int(std::ceil(QFontMetricsF(font).lineSpacing() * footerMaximumLines)));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

ComposerView::ComposerView(ComposerState& state, AppSettings& settings, ModelClock& clock,
                           ComposerActions actions, QWidget* parent)
    : QDialog(parent), m_state(state), m_settings(settings), m_clock(clock), m_actions(std::move(actions)),
      m_latestDate(clock.now())
{
    setObjectName(QStringLiteral("composer"));
    setWindowTitle(L10n::string(QStringLiteral("New entry")));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    setMinimumSize(minimumSheetSize);

    // Placed by hand rather than by a layout: the card's shadow reaches past
    // the card into the sheet's margins and under the footer.
    makeCard()->setParent(this);
    m_footer = makeFooter();
    m_footer->setParent(this);

    // Ctrl+Return saves from anywhere, the editor included, where Return
    // itself starts a new line. Caught in the key handling rather than by a
    // shortcut, so a key typed for the user (a self-test, an assistive tool)
    // saves exactly as one from the keyboard does.
    installEventFilter(this);
    m_editor->installEventFilter(this);

    // The key and the text size have no signal here: whoever makes the
    // sheet calls refresh() when they change.
    connect(&state, &ComposerState::composerTextChanged, this, &ComposerView::refreshText);
    connect(&state, &ComposerState::composerDateChanged, this, &ComposerView::refreshDate);
    connect(&state, &ComposerState::composerErrorChanged, this, &ComposerView::refresh);
    connect(&state, &ComposerState::composerConfirmingDiscardChanged, this,
            &ComposerView::confirmingDiscardChanged);
    connect(&settings, &AppSettings::tidyTypedEntriesChanged, this, &ComposerView::refresh);
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &ComposerView::refreshMascot);
    connect(&settings, &AppSettings::decorationInEffectChanged, this, &ComposerView::refreshMascot);

    connect(m_editor, &QTextEdit::textChanged, this, [this] {
        if (!m_refreshing) {
            m_state.setComposerText(m_editor->toPlainText());
        }
    });
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& picked) {
        if (!m_refreshing) {
            m_state.setComposerDate(picked.toUTC());
        }
    });
    connect(m_tidy, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_refreshing) {
            m_settings.setTidyTypedEntries(on);
        }
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &ComposerView::reject);
    connect(m_save, &QAbstractButton::clicked, this, &ComposerView::save);

    refreshColors();
    refreshText();
    refreshDate();
    refresh();
    refreshMascot();
}

ComposerView::~ComposerView() = default;

GlimmView::Inputs ComposerView::mascotInputs(GlimmCharacter character, DecorationLevel decoration)
{
    GlimmView::Inputs inputs;
    inputs.state = GlimmState::writing;
    inputs.level = 0;
    inputs.anchor = QPointF(0.5, 19.0 / 52);
    inputs.orbitCenter = QPointF(0, 0);
    inputs.orbitRadius = QSizeF(110, 20);
    inputs.writingDrift = 34;
    inputs.restOffset = QPointF(0, 0);
    inputs.leaning = false;
    inputs.waving = false;
    inputs.scale = 1.05;
    inputs.glow = true;
    inputs.compact = true;
    inputs.character = character;
    inputs.still = false;
    inputs.decoration = decoration;
    inputs.frameInterval = 1.0 / 12;
    return inputs;
}

QWidget* ComposerView::makeCard()
{
    m_card = new EntryCard;
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(cardPadding);
    column->setSpacing(0);

    m_header = new QVBoxLayout;
    m_header->setSpacing(headerSpacing);
    auto* title = new QLabel(L10n::string(QStringLiteral("New entry")));
    title->setObjectName(QStringLiteral("composerTitle"));
    title->setFont(Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif));
    m_header->addWidget(title);

    m_date = new QDateTimeEdit;
    m_date->setCalendarPopup(true);
    m_date->setLocale(L10n::locale());
    m_date->setDisplayFormat(L10n::locale().dateTimeFormat(QLocale::ShortFormat));
    m_date->setFont(Typography::systemFont(footerTextSize));
    m_date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_date->setAccessibleName(L10n::string(QStringLiteral("Date and time of this entry")));
    m_date->setToolTip(L10n::string(QStringLiteral("Date and time of this entry")));
    m_header->addWidget(m_date, 0, Qt::AlignLeading);
    column->addLayout(m_header);
    column->addSpacing(editorGap);

    m_editor = new ComposerEditor;
    column->addWidget(m_editor, 1);
    return m_card;
}

QWidget* ComposerView::makeFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(footerInset, 0, footerInset, 0);
    row->setSpacing(footerSpacing);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(footerLineSpacing);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(counterSpacing);
    m_words = new QLabel;
    m_words->setFont(Typography::systemFont(footerTextSize));
    counters->addWidget(m_words);
    m_tidy = new ToggleSwitch(L10n::string(QStringLiteral("Tidy with AI")));
    m_tidy->setFont(Typography::systemFont(footerTextSize));
    m_tidy->setToolTip(
        L10n::string(QStringLiteral("DeepSeek tidies it and writes the title, summary and tags.")));
    counters->addWidget(m_tidy);
    counters->addStretch(1);
    lines->addLayout(counters);
    m_keyCaption = footerLine(Typography::small());
    m_keyCaption->setText(
        L10n::string(QStringLiteral("Add a DeepSeek key in Settings to tidy automatically")));
    lines->addWidget(m_keyCaption);
    m_error = footerLine(Typography::small());
    m_error->setObjectName(QStringLiteral("composerError"));
    lines->addWidget(m_error);
    row->addLayout(lines, 1);
    row->addSpacing(footerMinimumSpace);

    m_cancel = new QPushButton(L10n::string(QStringLiteral("Cancel")));
    m_save = new QPushButton(L10n::string(QStringLiteral("Save")));
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText);
    m_save->setToolTip(L10n::string(QStringLiteral("Save")) + QStringLiteral(" (") + shortcut +
                       QStringLiteral(")"));
    for (QPushButton* button : {m_cancel, m_save}) {
        button->setMinimumSize(buttonMinimumWidth, buttonHeight);
        // Return goes to Save wherever the focus is outside the editor,
        // Cancel included; Space presses the focused button.
        button->setAutoDefault(false);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    m_save->setDefault(true);
    return footer;
}

QMessageBox* ComposerView::discardQuestion() const
{
    return m_question;
}

int ComposerView::headerTrailingInset() const
{
    return m_header->contentsMargins().right();
}

void ComposerView::reject()
{
    if (m_actions.requestCancel) {
        m_actions.requestCancel();
    }
}

bool ComposerView::isSaveKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::ControlModifier;
}

bool ComposerView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == this || watched == m_editor) && isSaveKey(*event)) {
        // Claiming the override keeps any shortcut elsewhere from taking the
        // key; the press that follows saves.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            save();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ComposerView::save()
{
    if (TextUnits::isBlank(m_state.composerText())) {
        return;
    }
    if (m_actions.save) {
        m_actions.save();
    }
}

void ComposerView::refreshText()
{
    {
        const QScopedValueRollback refreshing(m_refreshing, true);
        m_editor->setText(m_state.composerText());
    }
    const QString& text = m_state.composerText();
    const QString words = WordCountText::words(WordCount::count(text));
    m_words->setText(words);
    m_words->setAccessibleName(words);
    const bool blank = TextUnits::isBlank(text);
    m_save->setEnabled(!blank);
    m_editor->viewport()->update();
}

void ComposerView::refreshDate()
{
    const QScopedValueRollback refreshing(m_refreshing, true);
    const QDateTime latest = m_latestDate.toLocalTime();
    if (m_date->maximumDateTime() != latest) {
        m_date->setMaximumDateTime(latest);
    }
    const QDateTime date = m_state.composerDate().toLocalTime();
    if (m_date->dateTime() != date) {
        m_date->setDateTime(date);
    }
}

void ComposerView::refresh()
{
    const QScopedValueRollback refreshing(m_refreshing, true);
    const bool hasKey = m_actions.hasDeepSeekKey && m_actions.hasDeepSeekKey();
    m_tidy->setEnabled(hasKey);
    m_tidy->setChecked(hasKey && m_settings.tidyTypedEntries());
    m_keyCaption->setVisible(!hasKey);
    const std::optional<QString>& error = m_state.composerError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_editor->setBodySize(EntryFonts::bodySize(BodyFontSize::stored()));
    placeContent();
}

void ComposerView::refreshMascot()
{
    const std::optional<GlimmCharacter> companion = m_settings.visibleCompanion();
    const DecorationLevel decoration = m_settings.decorationInEffect();
    const bool shows = decoration != DecorationLevel::minimal && companion.has_value();
    m_header->setContentsMargins(0, 0, shows ? mascotHeaderInset : 0, 0);
    if (!shows) {
        delete m_mascot;
        m_mascot = nullptr;
        return;
    }
    const GlimmView::Inputs inputs = mascotInputs(*companion, decoration);
    if (m_mascot == nullptr) {
        m_mascot = new GlimmView(inputs, m_clock.shared_from_this(), m_card);
        m_mascot->resize(mascotSize);
        m_mascot->show();
    } else {
        m_mascot->setInputs(inputs);
    }
    placeMascot();
}

QRect ComposerView::cardArea() const
{
    return m_card->geometry().marginsRemoved(m_card->contentsMargins());
}

void ComposerView::placeContent()
{
    const QRect content = rect().marginsRemoved(contentMargins);
    const int width = std::min(content.width(), maximumContentWidth);
    const int left = content.left() + (content.width() - width) / 2;
    const int footerHeight =
        m_footer->hasHeightForWidth() ? m_footer->heightForWidth(width) : m_footer->sizeHint().height();
    const QRect footer(left, content.bottom() + 1 - footerHeight, width, footerHeight);
    m_footer->setGeometry(footer);
    const QRect card(left, content.top(), width, footer.top() - contentSpacing - content.top());
    m_card->setGeometry(card.marginsAdded(m_card->contentsMargins()));
    placeMascot();
}

void ComposerView::placeMascot()
{
    if (m_mascot == nullptr) {
        return;
    }
    const QRectF card = m_card->cardRect();
    m_mascot->move(int(std::round(card.right() - mascotSize.width() - mascotOffset.x())),
                   int(std::round(card.top() + mascotOffset.y())));
    m_mascot->raise();
}

void ComposerView::refreshColors()
{
    const bool dark = StyleEnvironment::isDark(this);
    const QColor ink = Palette::ink().resolve(dark);
    const QColor soft = Palette::inkSoft().resolve(dark);
    setTextColor(findChild<QLabel*>(QStringLiteral("composerTitle")), ink);
    setTextColor(m_words, soft);
    setTextColor(m_keyCaption, soft);
    setTextColor(m_error, Palette::recordText().resolve(dark));
    QPalette switchColors = m_tidy->palette();
    switchColors.setColor(QPalette::Active, QPalette::WindowText, ink);
    switchColors.setColor(QPalette::Inactive, QPalette::WindowText, ink);
    switchColors.setColor(QPalette::Disabled, QPalette::WindowText, soft);
    m_tidy->setPalette(switchColors);
    QPalette tinted = m_save->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        tinted.setColor(group, QPalette::Button, Palette::controlTint().resolve(dark));
        tinted.setColor(group, QPalette::ButtonText, Palette::onControlTint().resolve(dark));
    }
    m_save->setPalette(tinted);
}

void ComposerView::confirmingDiscardChanged()
{
    if (m_state.composerConfirmingDiscard()) {
        askToDiscard();
        return;
    }
    if (m_question && m_question->isVisible()) {
        m_question->close();
    }
    if (m_actions.showingComposer && m_actions.showingComposer()) {
        focusEditor();
    }
}

void ComposerView::askToDiscard()
{
    if (m_question) {
        return;
    }
    m_question = new QMessageBox(this);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    m_question->setIcon(QMessageBox::Warning);
    m_question->setText(L10n::string(QStringLiteral("Discard this entry?")));
    m_question->setInformativeText(L10n::string(QStringLiteral("What you wrote won't be saved.")));
    QPushButton* discard =
        m_question->addButton(L10n::string(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
    QPushButton* keep =
        m_question->addButton(L10n::string(QStringLiteral("Keep Writing")), QMessageBox::RejectRole);
    m_question->setDefaultButton(keep);
    m_question->setEscapeButton(keep);
    connect(m_question, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* clicked) {
        if (clicked == discard && m_actions.discard) {
            m_actions.discard();
        }
    });
    // However it closes, the question is over; Keep Writing leaves the rest
    // as it was.
    connect(m_question, &QDialog::finished, this, [this] {
        // The box deletes itself later; a new question may come before that.
        m_question.clear();
        m_state.setComposerConfirmingDiscard(false);
    });
    m_question->open();
}

void ComposerView::focusEditor()
{
    m_editor->setFocus(Qt::OtherFocusReason);
}

void ComposerView::showEvent(QShowEvent* event)
{
    m_keeper.attach(this);
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // A question already asked is shown over the sheet, not before it.
        if (m_state.composerConfirmingDiscard()) {
            askToDiscard();
        }
        // Once the sheet has come in; typing may start right away.
        QTimer::singleShot(focusDelayMilliseconds, this, &ComposerView::focusEditor);
    }
}

void ComposerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(StyleEnvironment::isDark(this)));
}

void ComposerView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeContent();
}

void ComposerView::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshColors();
    }
}

} // namespace jg
