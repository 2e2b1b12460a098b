/*
 * Builds and paints the recording panel, and passes its clicks on to the session or the recording
 * actions. Signals from the recorder and the session lead to refresh(), which sets the clock, the
 * button titles and their fit, and swaps the bottom row when the session's discard question
 * differs from what is shown. The card and the status line are painted by the panel itself; the
 * clock, the level strip and the two rows are child widgets above it. The static functions take
 * plain values, so layout, wording and fit can be worked out without a panel.
 */
#include "JournalGlimm/Panels/HUDView.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/HUDButton.h"
#include "JournalGlimm/Panels/HUDLevelStrip.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace jg {

namespace {

using State = VoiceRecorder::State;
using PauseReason = VoiceRecorder::PauseReason;

constexpr double statusSymbolSide = 11;
constexpr double statusSpacing = 4;
// The smallest scales drawFitted() may use, for the status and for the question; text still too
// wide at that scale is cut.
constexpr double statusShrink = 0.75;
constexpr double questionShrink = 0.8;
constexpr double capsTracking = 0.8;

// In a fixed-pitch face the width of the time depends on how many characters it has, not on which
// digits, so it holds still as it runs. The style hint has Qt look for another monospace face
// where the named family is missing.
QFont clockFont()
{
    QFont font = Typography::systemFont(HUDView::clockSize, QFont::DemiBold);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont capsFont()
{
    QFont font = Typography::systemFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, capsTracking);
    return font;
}

// Draws one line of `text` in `room`: at its size when it fits, else scaled
// down as far as `minimumScale` and then cut at the end.
void drawFitted(QPainter& painter, const QRectF& room, const QString& text, const QFont& font,
                double minimumScale)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // In 100 px of room, a text 125 px wide gets scale 0.8 and fits whole; one 200 px wide would
    // need 0.5, is held at a minimum of 0.75 and gets cut. Empty text measures 0 and stays at
    // scale 1.
    const double scale = natural <= room.width() ? 1 : std::max(minimumScale, room.width() / natural);
    painter.save();
    painter.setFont(font);
    painter.translate(room.left(), room.center().y());
    painter.scale(scale, scale);
    // The painter is already scaled, so the room is divided by the scale to cover the same pixels:
    // 100 px at 0.75 are about 133 units. Cutting against that width keeps as much text as will
    // really fit. The origin lies on the room's middle line, which is why the rectangle starts at
    // minus half the height.
    const double width = room.width() / scale;
    const double height = room.height() / scale;
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    painter.drawText(QRectF(0, -height / 2, width, height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

// The clock: the recording dot and the running time. A click anywhere in its
// rectangle, gaps included, opens the main window.
class ClockButton final : public QAbstractButton {
public:
    explicit ClockButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        const QString open = L10n::string(QStringLiteral("Open Journal Glimm"));
        setToolTip(open);
        setAccessibleName(open);
    }

    // Has to run before sizeHint() is asked, because the hint measures the text stored here.
    void setClock(const QString& clock, bool paused)
    {
        m_paused = paused;
        setText(clock);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Rounded up, so that a fraction of a pixel does not clip the last digit.
        const double digits = std::ceil(QFontMetricsF(clockFont()).horizontalAdvance(text()));
        return {int(HUDView::dotSide + HUDView::dotSpacing + digits), int(HUDView::topRowHeight)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        const double middle = height() / 2.0;
        // The save and restore confine the lower opacity to the dot; the time keeps its full ink
        // while paused.
        painter.save();
        painter.setOpacity(m_paused ? HUDView::pausedDotOpacity : 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::record().resolve(dark));
        painter.drawEllipse(QRectF(0, middle - HUDView::dotSide / 2, HUDView::dotSide, HUDView::dotSide));
        painter.restore();
        painter.setFont(clockFont());
        painter.setPen(Palette::ink().resolve(dark));
        const double x = HUDView::dotSide + HUDView::dotSpacing;
        painter.drawText(QRectF(x, 0, width() - x, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    bool m_paused = false;
};

// The discard question: one line that shrinks a little before it is cut.
class QuestionText final : public QWidget {
public:
    explicit QuestionText(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text());
    }

    static QString text() { return L10n::string(QStringLiteral("Discard this recording?")); }
    // Hides QWidget::font(), so measuring and painting share this font whatever font the widget
    // inherits.
    static QFont font() { return Typography::systemFont(12, QFont::Medium); }

    QSize sizeHint() const override
    {
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))),
                int(HUDView::bottomRowHeight)};
    }
    // A minimum width of zero lets the layout squeeze the question instead of the buttons beside
    // it; drawFitted() then shrinks or cuts the text.
    QSize minimumSizeHint() const override { return {0, int(HUDView::bottomRowHeight)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Palette::ink().resolve(StyleEnvironment::isDark(this)));
        drawFitted(painter, QRectF(rect()), text(), font(), questionShrink);
    }
};

// A row of controls 6 px apart; at `stretchAt` the gap takes whatever room
// is left. The gaps are spacers of their own, so the row needs exactly its
// controls and the gaps between them.
QWidget* makeRow(QWidget* parent, const QList<QWidget*>& widgets, int stretchAt)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        if (index > 0) {
            // The gap at an index lies before the widget of that index: with three widgets, 2 puts
            // the free room between the second and the third. The first widget has no gap, so 0
            // would stretch nothing.
            const bool stretches = index == stretchAt;
            layout->addSpacerItem(new QSpacerItem(int(HUDView::rowSpacing), 0,
                                                  stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed));
        }
        widgets[index]->setParent(row);
        layout->addWidget(widgets[index]);
    }
    return row;
}

} // namespace

// With the present constants the strip starts at x 180 and y 14, centred in the top row, and
// leaves the clock 160 px from x 14. The status runs from y 44 to 62 and the bottom row from y 76
// to 100, both 272 px wide. The bottom row is measured up from the lower edge, so a change of
// height moves it and leaves the rest in place.
HUDView::Layout HUDView::layout()
{
    Layout parts;
    parts.card = QRectF(0, 0, width, height);
    const double inner = width - 2 * sidePadding;
    const QSizeF strip(106, 26);
    parts.strip =
        QRectF(width - sidePadding - strip.width(), verticalPadding + (topRowHeight - strip.height()) / 2,
               strip.width(), strip.height());
    parts.clock = QRectF(sidePadding, verticalPadding, parts.strip.left() - 6 - sidePadding, topRowHeight);
    parts.status = QRectF(sidePadding, verticalPadding + topRowHeight + statusTopGap, inner, statusHeight);
    parts.bottomRow = QRectF(sidePadding, height - verticalPadding - bottomRowHeight, inner, bottomRowHeight);
    return parts;
}

// The reason is looked at before the state, so a sleep or lost-device reason gives its own words
// even if the state is not paused. Callers that want it to count only during a pause must test the
// state first, as statusLine() does.
QString HUDView::statusText(State state, std::optional<PauseReason> reason)
{
    if (reason == PauseReason::sleep) {
        return L10n::string(QStringLiteral("Paused while your Mac slept"));
    }
    if (reason == PauseReason::deviceLost) {
        return L10n::string(QStringLiteral("Paused: the microphone went away"));
    }
    if (state == State::paused) {
        return L10n::string(QStringLiteral("Paused"));
    }
    return L10n::string(QStringLiteral("Recording"));
}

// The cases are tried from the most specific to the plainest. A pause reason counts only while
// paused and silence only while recording, so a paused recorder that hears nothing shows its
// pause. The colour is kept as a pointer and resolved at paint time, which lets one line serve
// both light and dark.
HUDView::StatusLine HUDView::statusLine(State state, std::optional<PauseReason> reason, bool hearsNothing)
{
    const bool paused = state == State::paused;
    if (paused && reason == PauseReason::sleep) {
        return {statusText(state, reason), QStringLiteral("moon.zzz"), &Palette::ink(), false};
    }
    if (paused && reason == PauseReason::deviceLost) {
        return {statusText(state, reason), QStringLiteral("mic.slash"), &Palette::recordText(), false};
    }
    if (state == State::recording && hearsNothing) {
        return {L10n::string(QStringLiteral("I can't hear you yet — check the microphone")),
                QStringLiteral("mic.slash"), &Palette::recordText(), false};
    }
    const QString plain = L10n::string(paused ? QStringLiteral("Paused") : QStringLiteral("Recording"));
    // Capitals are made after translation and by the locale's rules, since upper case differs
    // between languages.
    return {L10n::locale().toUpper(plain), std::nullopt,
            paused ? &Palette::inkSoft() : &Palette::recordText(), true};
}

// 3605 seconds give "1 hour, 0 minutes, 5 seconds": once there are hours, zero minutes are spoken
// too. 60 gives "1 minute, 0 seconds", and a negative count is read as 0.
QString HUDView::spokenTime(int seconds)
{
    const int total = std::max(0, seconds);
    const int hours = total / 3600;
    const int minutes = total % 3600 / 60;
    const int rest = total % 60;
    // One has a string of its own, without a number to fill in; every other count, zero included,
    // takes the plural.
    const auto unit = [](int count, const char* one, const char* many) {
        return count == 1 ? L10n::string(QString::fromUtf8(one))
                          : L10n::format(QString::fromUtf8(many), count);
    };
    QStringList parts;
    if (total >= 3600) {
        parts.append(unit(hours, "1 hour", "%d hours"));
    }
    // Leading units of zero are left out; the seconds always stay.
    if (!parts.isEmpty() || minutes > 0) {
        parts.append(unit(minutes, "1 minute", "%d minutes"));
    }
    parts.append(unit(rest, "1 second", "%d seconds"));
    return parts.join(QStringLiteral(", "));
}

namespace {

struct RowFit {
    HUDButton::Fit plain;
    HUDButton::Fit stop;
};

// Indexed by step, from the roomiest to the tightest. Raising fitSteps needs a new row here, or
// the added step gets zero-valued fits.
constexpr RowFit rowFits[HUDView::fitSteps] = {
    {HUDButton::Fit::full, HUDButton::Fit::full},
    {HUDButton::Fit::withoutSymbol, HUDButton::Fit::full},
    {HUDButton::Fit::small, HUDButton::Fit::small},
};

} // namespace

double HUDView::controlsWidth(const QString& pause, const QString& discard, const QString& stop, int step)
{
    using Style = HUDButton::Style;
    // A step out of range uses the nearest row, so -1 reads the first and 9 the last.
    const RowFit fit = rowFits[std::clamp(step, 0, fitSteps - 1)];
    // Each width is rounded up before adding, so the sum errs on the wide side. The two gaps take
    // 12 px, which leaves 260 of the row's 272 px for the buttons.
    return std::ceil(HUDButton::idealWidth(pause, true, Style::plain, fit.plain)) + rowSpacing +
           std::ceil(HUDButton::idealWidth(discard, true, Style::plain, fit.plain)) + rowSpacing +
           std::ceil(HUDButton::idealWidth(stop, true, Style::emphasized, fit.stop));
}

// Widths of 290, 270 and 240 px at the three steps give step 1, the first within 272. The last
// step is returned without measuring, as there is nothing tighter to try.
int HUDView::fitStep(const QString& pause, const QString& discard, const QString& stop)
{
    for (int step = 0; step < fitSteps - 1; ++step) {
        if (controlsWidth(pause, discard, stop, step) <= layout().bottomRow.width()) {
            return step;
        }
    }
    return fitSteps - 1;
}

// Built on statusText(), so the warning that nothing is heard is not part of it: 247 seconds of
// recording read "Recording, 4 minutes, 7 seconds" either way.
QString HUDView::clockValue(State state, std::optional<PauseReason> reason, int seconds)
{
    return statusText(state, reason) + QStringLiteral(", ") + spokenTime(seconds);
}

// The clock must already be held by a shared_ptr, or shared_from_this() throws. The buttons are
// made without a parent and get one when makeRow() puts them in their row.
HUDView::HUDView(RecordingSession& session, ModelClock& clock, RecordingActions actions, QWidget* parent)
    : QWidget(parent), m_session(&session), m_actions(std::move(actions)), m_recorder(&session.recorder()),
      m_clock(new ClockButton(this)),
      m_strip(new HUDLevelStrip(session.recorder(), clock.shared_from_this(), this)),
      m_pause(new HUDButton(QString(), std::nullopt, HUDButton::Style::plain)),
      m_discard(new HUDButton(L10n::string(QStringLiteral("Discard")), QStringLiteral("trash"),
                              HUDButton::Style::plain)),
      m_stop(new HUDButton(L10n::string(QStringLiteral("Stop & Save")), QStringLiteral("stop.fill"),
                           HUDButton::Style::emphasized)),
      m_cancel(new HUDButton(L10n::string(QStringLiteral("Cancel")), std::nullopt, HUDButton::Style::plain)),
      m_confirmDiscard(new HUDButton(L10n::string(QStringLiteral("Discard")), QStringLiteral("trash"),
                                     HUDButton::Style::destructive))
{
    setFixedSize(width, height);
    setAccessibleName(L10n::string(QStringLiteral("Recording")));
    m_controlsRow = makeRow(this, {m_pause, m_discard, m_stop}, 2);
    m_questionRow = makeRow(this, {new QuestionText(nullptr), m_cancel, m_confirmDiscard}, 1);

    // Both rows get the same rectangle, so one can fade into the other in place.
    const Layout parts = layout();
    m_strip->setGeometry(parts.strip.toRect());
    m_controlsRow->setGeometry(parts.bottomRow.toRect());
    m_questionRow->setGeometry(parts.bottomRow.toRect());

    // The session pointer clears itself when the session is destroyed, so a click on a panel that
    // outlives it does nothing. The other handlers keep to the same rule.
    connect(m_clock, &QAbstractButton::clicked, this, [this] {
        if (m_session) {
            m_actions.openHome();
        }
    });
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        if (m_session) {
            m_session->togglePause();
        }
    });
    connect(m_discard, &QAbstractButton::clicked, this, [this] {
        if (m_session) {
            m_actions.requestDiscard();
        }
    });
    connect(m_stop, &QAbstractButton::clicked, this, &HUDView::stopAndSave);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_session) {
            m_session->setHudConfirmingDiscard(false);
        }
    });
    connect(m_confirmDiscard, &QAbstractButton::clicked, this, [this] {
        if (m_session) {
            m_actions.discard();
        }
    });

    const VoiceRecorder* recorder = m_recorder;
    // The loop deduces one type for the whole list, so these four signals must share a signature;
    // one with other arguments needs its own connect.
    for (const auto changed : {&VoiceRecorder::stateChanged, &VoiceRecorder::pauseReasonChanged,
                               &VoiceRecorder::elapsedSecondsChanged, &VoiceRecorder::hearsNothingChanged}) {
        connect(recorder, changed, this, &HUDView::refresh);
    }
    connect(&session, &RecordingSession::hudConfirmingDiscardChanged, this, &HUDView::refresh);
    // Sets the starting row at once and before refresh(), which would otherwise find a difference
    // when the question is already open and fade to it.
    showBottomRow(session.hudConfirmingDiscard(), false);
    refresh();
}

// "Stop & Save" stops and saves, and nothing else: it never starts a new
// recording, as the record toggle would when the recording has already
// ended (on its own, or while the panel fades out).
void HUDView::stopAndSave()
{
    if (!m_session || !m_recorder || !m_recorder->isActive()) {
        return;
    }
    m_actions.stop();
}

void HUDView::refresh()
{
    if (!m_recorder || !m_session) {
        return;
    }
    const State state = m_recorder->state();
    const bool paused = state == State::paused;
    const int seconds = m_recorder->elapsedSeconds();
    // The text goes in first, because the next line sizes the button from it. That keeps the
    // clickable area as wide as the time shown, not the whole room the layout allows.
    static_cast<ClockButton*>(m_clock)->setClock(TimeText::clock(seconds), paused);
    m_clock->setGeometry(QRectF(layout().clock.topLeft(), QSizeF(m_clock->sizeHint())).toRect());
    m_clock->setAccessibleDescription(clockValue(state, m_recorder->pauseReason(), seconds));

    m_pause->setTitle(L10n::string(paused ? QStringLiteral("Resume") : QStringLiteral("Pause")),
                      paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    // Follows the same test that stopAndSave() makes before it acts.
    m_stop->setEnabled(m_recorder->isActive());
    // Comes after the new pause title, since "Pause" and "Resume" differ in width and may need
    // different steps.
    fitControls();
    // Refreshes also come with each change of the elapsed time, so the row is swapped only on a
    // real change; otherwise the fade would keep restarting.
    if (m_session->hudConfirmingDiscard() != m_showsQuestion) {
        showBottomRow(m_session->hudConfirmingDiscard(), true);
    }
    // The status line is painted by the panel and not by a child, so it changes only with this
    // repaint.
    update();
}

// Every title is shown whole: a translation too long for the row makes the
// buttons give up their symbols and then a little of their size.
void HUDView::fitControls()
{
    const RowFit fit = rowFits[fitStep(m_pause->text(), m_discard->text(), m_stop->text())];
    m_pause->setFit(fit.plain);
    m_discard->setFit(fit.plain);
    m_stop->setFit(fit.stop);
    // Drops the layout's cached sizes, so the row is arranged by the buttons' new widths.
    m_controlsRow->layout()->invalidate();
}

void HUDView::showBottomRow(bool question, bool animated)
{
    m_showsQuestion = question;
    QWidget* incoming = question ? m_questionRow : m_controlsRow;
    QWidget* outgoing = question ? m_controlsRow : m_questionRow;
    // Stopping a fade midway does not emit finished, so its clean-up does not run. The rows keep
    // their half-way effects, which the code below removes or picks up from.
    if (m_crossFade) {
        m_crossFade->stop();
        m_crossFade->deleteLater();
    }
    // The rows overlap during the fade. Clicks pass through the leaving one, so the arriving
    // buttons work from the first moment.
    incoming->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    incoming->show();
    if (!animated) {
        // An interrupted fade may have left either row half transparent.
        incoming->setGraphicsEffect(nullptr);
        outgoing->setGraphicsEffect(nullptr);
        outgoing->hide();
        return;
    }
    // The rows fade through opacity effects only while they cross: a
    // resting row is drawn plainly.
    auto* group = new QParallelAnimationGroup(this);
    for (auto [row, end] : {std::pair{incoming, 1.0}, std::pair{outgoing, 0.0}}) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        // A fade turned around midway goes on from where it was: a row that had reached 0.3 fades
        // back from 0.3. A row without an effect starts at the opposite end, 0 when arriving and 1
        // when leaving. The value is read before setGraphicsEffect(), which deletes the old
        // effect.
        const double start = effect != nullptr ? effect->opacity() : 1.0 - end;
        effect = new QGraphicsOpacityEffect(row);
        // The animation has no start value and so begins at the opacity set here.
        effect->setOpacity(start);
        row->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setEndValue(end);
        fade->setDuration(int(crossFadeSeconds * 1000));
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(fade);
    }
    // The leaving row stays visible until the fade is over, so it can be hidden only here.
    connect(group, &QAbstractAnimation::finished, this, [incoming, outgoing] {
        incoming->setGraphicsEffect(nullptr);
        outgoing->setGraphicsEffect(nullptr);
        outgoing->hide();
    });
    m_crossFade = group;
    group->start();
}

void HUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout();
    FloatingPanel::paintCard(painter, parts.card, dark);
    paintStatus(painter, dark);
}

void HUDView::paintStatus(QPainter& painter, bool dark)
{
    if (!m_recorder) {
        return;
    }
    const StatusLine line =
        statusLine(m_recorder->state(), m_recorder->pauseReason(), m_recorder->hearsNothing());
    const QColor& color = line.color->resolve(dark);
    QRectF room = layout().status;
    painter.setPen(color);
    // The plain line is drawn at its set size, without fitting; only the longer sentences below
    // may shrink.
    if (line.caps) {
        painter.setFont(capsFont());
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
        return;
    }
    if (line.symbol) {
        Symbols::paint(
            painter,
            QRectF(room.left(), room.center().y() - statusSymbolSide / 2, statusSymbolSide, statusSymbolSide),
            *line.symbol, color);
        // The symbol and its gap take 15 px, so the text starts at x 29 and is fitted to the
        // remaining 257 px.
        room.setLeft(room.left() + statusSymbolSide + statusSpacing);
    }
    drawFitted(painter, room, line.text, Typography::systemFont(11, QFont::Medium), statusShrink);
}

} // namespace jg
