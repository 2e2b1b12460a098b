/*
 * Picks one hint from the recorder's state and shows it as painted text or as a child widget.
 * Signals from the recorder and the session lead to refresh(), which asks contentFor() for the
 * content, creates or removes the children to match, stores the content in m_content, then places
 * and repaints. Layout and painting read m_content rather than the recorder, so it must be current
 * before placeChildren() runs. Two handlers also announce changes to screen readers, apart from
 * what is painted.
 */
#include "JournalGlimm/Home/HomeHint.h"

#include "JournalGlimm/Foundation/Announcer.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/InterruptedHint.h"
#include "JournalGlimm/Home/WrappedText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>

namespace jg {

namespace {

constexpr int maximumLines = 2;
constexpr double hintSymbolSide = 13;
constexpr double hintSymbolGap = 4;
constexpr int rowSpacing = 8;

QString silenceWarning()
{
    return L10n::string(QStringLiteral("I can't hear you yet — check the microphone"));
}

QString stateLine(RecorderStatus::State state)
{
    switch (state) {
    case RecorderStatus::State::idle:
        return L10n::string(QStringLiteral("Click or press Space to start. Click again to finish."));
    case RecorderStatus::State::recording:
        return L10n::string(QStringLiteral("Listening… click or press Space to finish."));
    case RecorderStatus::State::paused:
        return L10n::string(QStringLiteral("Paused. Resume, or click the big button to finish."));
    case RecorderStatus::State::finishing:
        break;
    }
    // Finishing shares this return, which also gives the function a result after the switch.
    return L10n::string(QStringLiteral("Saving…"));
}

bool pausedBySystem(std::optional<RecorderStatus::PauseReason> reason)
{
    // An empty reason equals neither value, so a true result also means that the reason can be
    // dereferenced.
    return reason == RecorderStatus::PauseReason::sleep || reason == RecorderStatus::PauseReason::deviceLost;
}

} // namespace

HomeHint::Content HomeHint::contentFor(const std::optional<QString>& transientHint,
                                       RecorderStatus::State state,
                                       std::optional<RecorderStatus::PauseReason> pauseReason,
                                       bool hearsNothing, bool hearsNothingLong)
{
    // The order of these checks is the priority: a transient hint hides the other three kinds, and
    // a pause by sleep or a lost device comes before the silence warning. A pause for another
    // reason falls through to the plain state line.
    if (transientHint) {
        return {Content::Kind::transient, *transientHint, std::nullopt, false};
    }
    if (state == RecorderStatus::State::paused && pausedBySystem(pauseReason)) {
        return {Content::Kind::interrupted, QString(), pauseReason, false};
    }
    if (state == RecorderStatus::State::recording && hearsNothing) {
        // Only this kind can offer the sound settings, and only once the silence counts as long.
        return {Content::Kind::silence, silenceWarning(), std::nullopt, hearsNothingLong};
    }
    return {Content::Kind::stateLine, stateLine(state), std::nullopt, false};
}

HomeHint::HomeHint(const HomeContext& home, QWidget* parent)
    : QWidget(parent), m_recording(home.recording), m_recorder(home.recording.status()), m_clock(home.clock),
      m_openSoundSettings(home.actions.openMicrophoneSettings),
      m_soundSettings(new QPushButton(L10n::string(QStringLiteral("Sound Settings…")), this))
{
    setFixedHeight(boxHeight);
    setMaximumWidth(widest);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_soundSettings->setFont(Typography::small());
    m_soundSettings->hide();
    m_soundSettingsFade = new Fade(m_soundSettings, Motion::chipFade);
    connect(m_soundSettings, &QPushButton::clicked, this, [this] {
        if (m_openSoundSettings) {
            m_openSoundSettings();
        }
    });
    connect(&m_recording, &RecordingSession::transientHintChanged, this, &HomeHint::refresh);
    connect(&m_recorder, &RecorderStatus::hearsNothingChanged, this, &HomeHint::hearsNothingChanged);
    connect(&m_recorder, &RecorderStatus::hearsNothingLongChanged, this, &HomeHint::refresh);
    connect(&m_recorder, &RecorderStatus::stateChanged, this, &HomeHint::stateChanged);
    connect(&m_recorder, &RecorderStatus::pauseReasonChanged, this, &HomeHint::pauseReasonChanged);
    connect(&m_recorder, &RecorderStatus::autoStopAtChanged, this, &HomeHint::refresh);
    // Called directly rather than through the handlers, so a state that already holds is shown
    // without being announced.
    refresh();
}

QSize HomeHint::sizeHint() const
{
    return {widest, boxHeight};
}

QStringList HomeHint::shownLines() const
{
    if (m_content.kind == Content::Kind::interrupted || m_content.kind == Content::Kind::silence) {
        // These two kinds are not wrapped: the silence warning is painted as a single line, and an
        // interruption is left to its own child widget.
        return {m_content.text};
    }
    return WrappedText::lines(m_content.text, HomeFonts::callout(), width(), maximumLines);
}

// The change handlers speak only of changes: the recorder's signals fire
// when a value really changed, never for the value the view starts with.
void HomeHint::hearsNothingChanged()
{
    // One warning per recording: after silence, speech and silence again the flag is still set, so
    // the second silence is not announced.
    if (m_recorder.hearsNothing() && !m_announced) {
        m_announced = true;
        Announcer::shared().announce(silenceWarning());
    }
    refresh();
}

void HomeHint::stateChanged()
{
    // The next recording may warn once more.
    if (m_recorder.state() == RecorderStatus::State::idle) {
        m_announced = false;
    }
    refresh();
}

void HomeHint::pauseReasonChanged()
{
    const std::optional<RecorderStatus::PauseReason> reason = m_recorder.pauseReason();
    if (pausedBySystem(reason)) {
        // Announced even while a transient hint hides the interruption on screen, because this
        // does not look at the content.
        Announcer::shared().announce(InterruptedHint::headline(*reason));
    }
    refresh();
}

void HomeHint::refresh()
{
    const Content content =
        contentFor(m_recording.transientHint(), m_recorder.state(), m_recorder.pauseReason(),
                   m_recorder.hearsNothing(), m_recorder.hearsNothingLong());
    const bool interrupted = content.kind == Content::Kind::interrupted;
    // The child is built for one reason, so a change from sleep to deviceLost replaces it;
    // clearing the pointer lets the next step build the new one.
    if (m_interrupted && (!interrupted || m_interrupted->reason() != content.reason)) {
        delete m_interrupted;
        m_interrupted = nullptr;
    }
    if (interrupted && !m_interrupted) {
        // contentFor() sets a reason with this kind, so it can be dereferenced here;
        // shared_from_this() needs a clock that a shared_ptr owns.
        m_interrupted = new InterruptedHint(m_recorder, *content.reason, m_clock.shared_from_this(), this);
        m_interrupted->show();
    }
    if (content.offersSoundSettings && !m_soundSettingsFade->isShown()) {
        m_soundSettingsFade->setShown(true);
    } else if (!content.offersSoundSettings && m_soundSettingsFade->isShown()) {
        // Speaking again takes the offer away at once; its picture fades.
        m_soundSettingsFade->hideLeavingPicture();
    }
    // Stored before placeChildren(), which may measure the new text through silenceRow().
    m_content = content;
    setAccessibleName(interrupted ? QString() : content.text);
    placeChildren();
    update();
}

void HomeHint::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

QRectF HomeHint::silenceRow() const
{
    const double textWidth = QFontMetricsF(HomeFonts::calloutMedium()).horizontalAdvance(m_content.text);
    // For a text 240 px wide and a button of 100, the row is 13 + 4 + 240 + 8 + 100 = 365, and in
    // a widget 420 wide it starts at 27.5.
    double rowWidth = hintSymbolSide + hintSymbolGap + textWidth;
    if (m_content.offersSoundSettings) {
        rowWidth += rowSpacing + m_soundSettings->sizeHint().width();
    }
    // A row wider than the widget starts at 0 and is cut to the widget's width, which puts the
    // button at the right edge instead of beyond it.
    const double left = std::max(0.0, (width() - rowWidth) / 2);
    return {left, 0, std::min(rowWidth, double(width())), double(height())};
}

void HomeHint::placeChildren()
{
    if (m_interrupted) {
        m_interrupted->setGeometry(rect());
    }
    // The button ends where the row ends, and paintEvent() draws the symbol and text from the same
    // row, so the two stay in line. Without the offer the button keeps its last place.
    if (m_content.offersSoundSettings) {
        const QSize button = m_soundSettings->sizeHint();
        const QRectF row = silenceRow();
        m_soundSettings->setGeometry(int(std::round(row.right())) - button.width(),
                                     (height() - button.height()) / 2, button.width(), button.height());
    }
}

void HomeHint::paintEvent(QPaintEvent*)
{
    // The child covers the whole widget and shows this kind itself.
    if (m_content.kind == Content::Kind::interrupted) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    if (m_content.kind == Content::Kind::silence) {
        const QRectF row = silenceRow();
        const QColor& color = Palette::recordText().resolve(dark);
        Symbols::paint(painter,
                       QRectF(row.left(), (height() - hintSymbolSide) / 2, hintSymbolSide, hintSymbolSide),
                       QStringLiteral("mic.slash"), color);
        painter.setFont(HomeFonts::calloutMedium());
        painter.setPen(color);
        painter.drawText(QRectF(row.left() + hintSymbolSide + hintSymbolGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_content.text);
        return;
    }
    const QStringList lines = shownLines();
    const QFontMetricsF metrics(HomeFonts::callout());
    const double lineHeight = metrics.height();
    // Centres the block of lines: two lines of 16 px in a height of 40 start at 4, a single one at
    // 12.
    double y = (height() - lineHeight * lines.size()) / 2;
    painter.setFont(HomeFonts::callout());
    painter.setPen(Palette::inkSoft().resolve(dark));
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

} // namespace jg
