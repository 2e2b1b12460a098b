/*
 * Lays out a play button, a position slider, a time text and a speed menu over a shared player, or
 * shows a note instead when the player cannot play the file. Control runs in a circle: clicks,
 * slider moves and menu choices only call the player, and the player's change signals lead to
 * refresh(), which copies its whole state back into the widgets. The m_settingSlider flag breaks
 * that circle where refresh() itself moves the slider. The small widgets paint themselves and look
 * up the card to learn how faded they should be.
 */
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace jg {

namespace {

// Disabled controls are drawn faded, as the desktop's own are.
constexpr double disabledOpacity = 0.45;
constexpr double playSymbolSide = 10;
constexpr double knobSide = 11;
constexpr double trackHeight = 3;

const QFont& timeFont()
{
    return Typography::small();
}

// The opacity a part of the controls paints at: half for a card without its
// file, and fainter again while the part is disabled.
double partOpacity(const QWidget* part)
{
    // Climbs the parents until it meets the card, since the parts sit in a container and not
    // directly in it. A part without a card above it paints at full strength.
    const QWidget* ancestor = part->parentWidget();
    while (ancestor != nullptr && qobject_cast<const AudioPlayerCard*>(ancestor) == nullptr) {
        ancestor = ancestor->parentWidget();
    }
    const auto* card = qobject_cast<const AudioPlayerCard*>(ancestor);
    const double base = card != nullptr && !card->isAvailable() ? AudioPlayerCard::unavailableOpacity : 1;
    return part->isEnabled() ? base : base * disabledOpacity;
}

// The round play/pause button: a symbol on an accent-filled circle, the
// circle being the part that takes clicks.
class PlayButton final : public QAbstractButton {
public:
    explicit PlayButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(AudioPlayerCard::buttonSide, AudioPlayerCard::buttonSide);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // Changes only how the button looks and what it is called; refresh() passes the player's state
    // in. The accessible name tells what a click will do, so it is "Pause" while playing.
    void setPlaying(bool playing)
    {
        m_playing = playing;
        setAccessibleName(L10n::string(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
        update();
    }

protected:
    bool hitButton(const QPoint& position) const override
    {
        // A click counts up to half the width from the centre. A corner of the square lies about
        // 0.71 widths away and so misses.
        const QPointF offset = QPointF(position) - QRectF(rect()).center();
        return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(partOpacity(this));
        const bool dark = StyleEnvironment::isDark(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accentFill().resolve(dark));
        painter.drawEllipse(QRectF(rect()));
        // The play triangle's weight sits left of its box: a point to the
        // right centres it to the eye.
        const QPointF shift(m_playing ? 0 : 1, 0);
        const QRectF symbol(QRectF(rect()).center() - QPointF(playSymbolSide / 2, playSymbolSide / 2) + shift,
                            QSizeF(playSymbolSide, playSymbolSide));
        Symbols::paint(painter, symbol,
                       m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                       Palette::onAccentFill().resolve(dark));
    }

private:
    bool m_playing = false;
};

// A thin accent track with a round knob; the slider's own keyboard and mouse
// handling stays.
class PositionSlider final : public QSlider {
public:
    explicit PositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
    {
        setFixedHeight(int(knobSide) + 4);
        setMinimumWidth(40);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(partOpacity(this));
        const bool dark = StyleEnvironment::isDark(this);
        // The lower limit of 1 avoids a division by zero when the range is empty, and the clamp
        // keeps the knob on the track.
        const double span = std::max(1, maximum() - minimum());
        const double fraction = std::clamp(double(value() - minimum()) / span, 0.0, 1.0);
        const double left = knobSide / 2;
        // The track is one knob shorter than the widget, so the knob stays inside at both ends. At
        // a width of 111 the usable length is 100; a fraction of 0.25 puts the knob's centre at
        // 5.5 + 25 = 30.5 and its left edge at 25.
        const double usable = width() - knobSide;
        const double middle = height() / 2.0;
        const QRectF track(left, middle - trackHeight / 2, usable, trackHeight);
        painter.fillPath(ContinuousCorners::capsule(track), Palette::rule().resolve(dark));
        const QRectF played(left, track.top(), usable * fraction, trackHeight);
        // At the very start the played part has no width, and no shape is built for it.
        if (played.width() > 0) {
            painter.fillPath(ContinuousCorners::capsule(played), Palette::accent().resolve(dark));
        }
        const QRectF knob(left + usable * fraction - knobSide / 2, middle - knobSide / 2, knobSide, knobSide);
        painter.setPen(QPen(Palette::rule().resolve(dark), 1));
        painter.setBrush(Palette::paper().resolve(dark));
        painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// One line of text in a font and a palette colour, never cut.
class TextLine final : public QWidget {
public:
    // The font is copied, but the colour is kept as a reference and must outlive the widget. It is
    // resolved at each paint, so a switch between light and dark needs no new object.
    TextLine(const QFont& font, const DynamicColor& color, QWidget* parent)
        : QWidget(parent), m_font(font), m_color(color)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setText(const QString& text)
    {
        // refresh() calls this on every change in the player, including each change of the time,
        // so an unchanged text must not cause a new layout or repaint.
        if (text != m_text) {
            m_text = text;
            setAccessibleName(text);
            updateGeometry();
            update();
        }
    }
    const QString& text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(partOpacity(this));
        painter.setFont(m_font);
        painter.setPen(m_color.resolve(StyleEnvironment::isDark(this)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    QFont m_font;
    const DynamicColor& m_color;
    QString m_text;
};

// The speed menu's button: its label alone, without a frame.
class SpeedButton final : public QToolButton {
public:
    explicit SpeedButton(QWidget* parent) : QToolButton(parent)
    {
        // The menu opens as soon as the button is pressed, so no click handler is needed.
        setPopupMode(QToolButton::InstantPopup);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(L10n::string(QStringLiteral("Playback speed")));
    }

    QSize sizeHint() const override
    {
        // As wide as the widest label, so the row does not shift.
        const QFontMetricsF metrics(timeFont());
        double widest = 0;
        for (const float rate : AudioPlayerController::rates) {
            widest = std::max(widest, metrics.horizontalAdvance(AudioPlayerCard::speedLabel(rate)));
        }
        // The text is drawn centred, so the 4 extra pixels leave 2 on each side of the widest
        // label.
        return {int(std::ceil(widest)) + 4, AudioPlayerCard::buttonSide};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(partOpacity(this));
        painter.setFont(timeFont());
        painter.setPen(Palette::ink().resolve(StyleEnvironment::isDark(this)));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

// The player is held by reference and must outlive the card. All the parts and their connections
// are made first, because the refresh() at the end uses each of them.
AudioPlayerCard::AudioPlayerCard(AudioPlayerController& player, bool available,
                                 std::optional<QString> fileName, QWidget* parent)
    : QWidget(parent), m_player(player), m_available(available), m_fileName(std::move(fileName)),
      m_controls(new QWidget(this))
{
    auto* play = new PlayButton(m_controls);
    m_play = play;
    m_slider = new PositionSlider(m_controls);
    auto* time = new TextLine(timeFont(), Palette::inkSoft(), m_controls);
    m_time = time;
    m_speed = new SpeedButton(m_controls);

    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(controlsPadding);
    row->setSpacing(spacing);
    row->addWidget(m_play);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);
    row->addWidget(m_speed);

    // setMenu() does not take ownership; the menu is freed because the button is its parent.
    auto* menu = new QMenu(m_speed);
    for (const float rate : AudioPlayerController::rates) {
        menu->addAction(speedLabel(rate), this, [this, rate] { m_player.setRate(rate); });
    }
    m_speed->setMenu(menu);

    connect(m_play, &QAbstractButton::clicked, this, &AudioPlayerCard::togglePlayback);
    // valueChanged fires for keys and drags, but also when refresh() sets the value, which is why
    // sliderMoved() checks a flag.
    connect(m_slider, &QSlider::valueChanged, this, &AudioPlayerCard::sliderMoved);
    // The signals can share one loop because they have the same type. Each leads to a full
    // refresh, so their order does not matter.
    for (const auto changed :
         {&AudioPlayerController::isPlayingChanged, &AudioPlayerController::currentTimeChanged,
          &AudioPlayerController::durationChanged, &AudioPlayerController::isLoadedChanged,
          &AudioPlayerController::unplayableChanged, &AudioPlayerController::rateChanged}) {
        connect(&m_player, changed, this, &AudioPlayerCard::refresh);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

void AudioPlayerCard::setAvailable(bool available)
{
    m_available = available;
    refresh();
}

void AudioPlayerCard::setFileName(const std::optional<QString>& fileName)
{
    m_fileName = fileName;
    refresh();
}

// Exact comparison works because 1 and 2 have exact float values. Every other rate reads "1.5×",
// so a further rate in the player's list needs a case of its own here.
QString AudioPlayerCard::speedLabel(float rate)
{
    if (rate == 1.0f) {
        return QStringLiteral("1×");
    }
    if (rate == 2.0f) {
        return QStringLiteral("2×");
    }
    return QStringLiteral("1.5×");
}

QString AudioPlayerCard::timeText(double currentTime, double duration)
{
    return L10n::format(QStringLiteral("%@ / %@"), DurationFormat::shortText(currentTime),
                        DurationFormat::shortText(duration));
}

QString AudioPlayerCard::unplayableMessage(const std::optional<QString>& fileName)
{
    // Only the part after the last dot is named, in capitals: "memo.webm" gives "WEBM". A missing
    // name and a name without a suffix both lead to the general sentence.
    const QString extension = fileName ? QFileInfo(*fileName).suffix().toUpper() : QString();
    if (extension.isEmpty()) {
        return L10n::string(QStringLiteral(
            "This recording is in a browser format the Mac can't play. Its text is still here."));
    }
    return L10n::format(
        QStringLiteral(
            "This recording is in a browser format (%@) the Mac can't play. Its text is still here."),
        extension);
}

// An entry without its file shows the faded controls and not the note, even if the player reports
// something unplayable.
bool AudioPlayerCard::showsNote() const
{
    return m_available && m_player.unplayable();
}

// Brings the whole card in line with the player and the card's own fields. It can run at any time
// and any number of times, since it reads everything afresh and keeps no record of what changed.
void AudioPlayerCard::refresh()
{
    const bool note = showsNote();
    m_controls->setVisible(!note);
    setAccessibleName(note ? unplayableMessage(m_fileName) : QString());
    setToolTip(m_available ? QString() : L10n::string(QStringLiteral("No audio for this entry")));
    // The parts take their opacity from the card's availability, and nothing tells them when that
    // changes, so each is asked to repaint.
    for (QWidget* part : m_controls->findChildren<QWidget*>()) {
        part->update();
    }

    const bool loaded = m_player.isLoaded();
    // The cast holds because the constructor stores a PlayButton in m_play, as it stores a
    // TextLine in m_time. Both must change together with these lines.
    static_cast<PlayButton*>(m_play)->setPlaying(m_player.isPlaying());
    m_play->setEnabled(loaded);
    m_slider->setEnabled(loaded);
    m_speed->setEnabled(loaded);

    // Whole milliseconds; a file without a length still gets a short range,
    // so the knob has somewhere to sit.
    const int end = int(std::lround(std::max(m_player.duration(), 0.1) * 1000));
    // setRange() and setValue() can both emit valueChanged. Without the flag each update from the
    // player would come back as a seek to its own rounded position.
    m_settingSlider = true;
    m_slider->setRange(0, end);
    // The time is held within the range before rounding, as it may run past the reported length:
    // 3.2504 seconds become 3250, and with no length anything beyond 0.1 seconds stays at 100.
    m_slider->setValue(int(std::lround(std::clamp(m_player.currentTime() * 1000, 0.0, double(end)))));
    m_settingSlider = false;
    m_slider->setAccessibleName(L10n::string(QStringLiteral("Position")));
    m_slider->setAccessibleDescription(L10n::format(QStringLiteral("%@ of %@"),
                                                    DurationFormat::shortText(m_player.currentTime()),
                                                    DurationFormat::shortText(m_player.duration())));
    static_cast<TextLine*>(m_time)->setText(timeText(m_player.currentTime(), m_player.duration()));
    m_speed->setText(speedLabel(m_player.rate()));
    // The switch between controls and note changes the height the card asks for, so the parent
    // layout has to be told.
    updateGeometry();
    update();
}

// The button is not changed here; it follows when the player signals its new state, so it cannot
// show a state the player did not reach.
void AudioPlayerCard::togglePlayback()
{
    if (m_player.isPlaying()) {
        m_player.pause();
    } else {
        m_player.play();
    }
}

// The position follows the knob all the way while it is dragged.
void AudioPlayerCard::sliderMoved(int milliseconds)
{
    // A move by the user is passed on in seconds, 2500 becoming 2.5; one made by refresh() is
    // ignored.
    if (!m_settingSlider) {
        m_player.seek(milliseconds / 1000.0);
    }
}

// The measuring in heightForWidth() and the drawing in paintEvent() both use this width, so the
// lines wrap alike. It stays at least 1, even in a card narrower than its padding.
int AudioPlayerCard::noteTextWidth(int width) const
{
    return std::max(1, width - notePadding.left() - notePadding.right() - noteSymbolSide - noteSpacing);
}

int AudioPlayerCard::heightForWidth(int width) const
{
    if (!showsNote()) {
        return controlsHeight;
    }
    // The height of 10000 is only generous room for the wrapped text; the height actually used is
    // what counts. The symbol sets the lower limit, so a single low line does not cut it.
    const QRectF text = QFontMetricsF(Typography::small())
                            .boundingRect(QRectF(0, 0, noteTextWidth(width), 10000), Qt::TextWordWrap,
                                          unplayableMessage(m_fileName));
    return int(std::ceil(std::max(text.height(), double(noteSymbolSide)))) + notePadding.top() +
           notePadding.bottom();
}

QSize AudioPlayerCard::sizeHint() const
{
    // Wrapped text has no natural width, so the note proposes 360 and works out its height from
    // that.
    const int width = showsNote() ? 360 : m_controls->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize AudioPlayerCard::minimumSizeHint() const
{
    return {showsNote() ? 160 : m_controls->minimumSizeHint().width(), controlsHeight};
}

void AudioPlayerCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The container is not in a layout of the card, so it is placed by hand. It keeps its fixed
    // height at the top however tall the card is, and is placed while hidden too, ready for the
    // note to go away.
    m_controls->setGeometry(0, 0, width(), controlsHeight);
}

void AudioPlayerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    // Only the background is painted here, as the controls are child widgets that paint themselves
    // on top. They have painters of their own, so this opacity does not reach them and
    // partOpacity() repeats it.
    if (!showsNote()) {
        painter.setOpacity(m_available ? 1 : unavailableOpacity);
        painter.fillPath(ContinuousCorners::capsule(QRectF(0, 0, width(), controlsHeight)),
                         Palette::paperDeep().resolve(dark));
        return;
    }
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(rect()), noteRadius),
                     Palette::paperDeep().resolve(dark));
    const QColor& soft = Palette::inkSoft().resolve(dark);
    const QRectF text(notePadding.left() + noteSymbolSide + noteSpacing, notePadding.top(),
                      noteTextWidth(width()), height() - notePadding.top() - notePadding.bottom());
    const QString message = unplayableMessage(m_fileName);
    painter.setFont(Typography::small());
    // Measures where the wrapped text will really stand, so that the symbol can be centred on it.
    // The flags must match those of drawText() below, or the two would drift apart.
    const QRectF used =
        painter.boundingRect(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message);
    Symbols::paint(
        painter,
        QRectF(notePadding.left(), used.center().y() - noteSymbolSide / 2.0, noteSymbolSide, noteSymbolSide),
        QStringLiteral("speaker.slash"), soft);
    painter.setPen(soft);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message);
}

} // namespace jg
