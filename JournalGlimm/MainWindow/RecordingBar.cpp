#include "JournalGlimm/MainWindow/RecordingBar.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/MainWindow/BarCapsule.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

const QString barSeparator = QStringLiteral("\u00B7");

QFont calloutFont(QFont::Weight weight = QFont::Medium)
{
    return Typography::systemFont(RecordingBar::textSize, weight);
}

// The leading button of the bar: dot, clock, state, "·", "Back to
// recording" and a chevron in one row, clickable over its whole rectangle.
class BackButton final : public QAbstractButton {
public:
    explicit BackButton(QWidget* parent) : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void setBack(const RecordingBar::Back& back)
    {
        if (back == m_back) {
            return;
        }
        m_back = back;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const Row row = layout();
        return {int(std::ceil(row.width)), int(std::ceil(row.height))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Row row = layout();
        const double middle = height() / 2.0;
        const auto box = [&](const Item& item, double side) {
            return QRectF(item.x, middle - side / 2, side, side);
        };

        painter.save();
        painter.setOpacity(m_back.dotOpacity);
        QPainterPath dot;
        dot.addEllipse(box(row.dot, RecordingBar::dotSide));
        painter.fillPath(dot, Qt::white);
        painter.restore();

        const auto text = [&](const Item& item, const QFont& font, const QString& value, double opacity) {
            painter.save();
            painter.setOpacity(opacity);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(item.x, 0, item.width, height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value);
            painter.restore();
        };
        text(row.clock, calloutFont(QFont::DemiBold), m_back.clock, 1);
        text(row.state, calloutFont(), m_back.state, 1);
        text(row.separator, calloutFont(), barSeparator, RecordingBar::separatorOpacity);
        text(row.backText, calloutFont(), backText(), RecordingBar::backTextOpacity);

        painter.setOpacity(RecordingBar::backTextOpacity);
        Symbols::paint(painter, box(row.chevron, RecordingBar::chevronSide), QStringLiteral("chevron.right"),
                       Qt::white);
    }

private:
    struct Item {
        double x = 0;
        double width = 0;
    };
    struct Row {
        Item dot, clock, state, separator, backText, chevron;
        double width = 0;
        double height = 0;
    };

    static QString backText() { return L10n::string(QStringLiteral("Back to recording")); }

    Row layout() const
    {
        Row row;
        double x = 0;
        const auto place = [&](Item& item, double width) {
            if (x > 0) {
                x += RecordingBar::spacing;
            }
            item = {x, width};
            x += width;
        };
        const auto textWidth = [](const QFont& font, const QString& text) {
            return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
        };
        place(row.dot, RecordingBar::dotSide);
        place(row.clock, textWidth(calloutFont(QFont::DemiBold), m_back.clock));
        place(row.state, textWidth(calloutFont(), m_back.state));
        place(row.separator, textWidth(calloutFont(), barSeparator));
        place(row.backText, textWidth(calloutFont(), backText()));
        place(row.chevron, RecordingBar::chevronSide);
        row.width = x;
        row.height = std::ceil(QFontMetricsF(calloutFont()).height());
        return row;
    }

    RecordingBar::Back m_back;
};

} // namespace

RecordingBar::RecordingBar(RecordingSession& session, RecordingActions actions, std::function<void()> onBack,
                           QWidget* parent)
    : QWidget(parent), m_session(session), m_actions(std::move(actions)), m_onBack(std::move(onBack)),
      m_back(new BackButton(this)), m_pause(new BarCapsule({}, {}, false, this)),
      m_discard(
          new BarCapsule(L10n::string(QStringLiteral("Discard")), QStringLiteral("trash"), false, this)),
      m_stop(new BarCapsule(L10n::string(QStringLiteral("Stop & Save")), QStringLiteral("stop.fill"), true,
                            this))
{
    setAccessibleName(L10n::string(QStringLiteral("Recording")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_back->setToolTip(L10n::string(QStringLiteral("Back to the recording")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(leadingPadding), int(verticalPadding), int(trailingPadding),
                            int(verticalPadding));
    row->setSpacing(int(spacing));
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(int(minimumGap), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (BarCapsule* capsule : {m_pause, m_discard, m_stop}) {
        row->addWidget(capsule, 0, Qt::AlignVCenter);
    }

    connect(m_back, &QAbstractButton::clicked, this, &RecordingBar::goBack);
    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_session.togglePause(); });
    // More than 10 s recorded: the model asks first.
    connect(m_discard, &QAbstractButton::clicked, this, [this] {
        if (m_actions.requestDiscard) {
            m_actions.requestDiscard();
        }
    });
    connect(m_stop, &QAbstractButton::clicked, this, &RecordingBar::stopAndSave);
    RecorderStatus& recorder = session.status();
    connect(&recorder, &RecorderStatus::stateChanged, this, &RecordingBar::refresh);
    connect(&recorder, &RecorderStatus::elapsedSecondsChanged, this, &RecordingBar::refresh);
    refresh();
}

RecordingBar::Back RecordingBar::back() const
{
    const RecorderStatus& recorder = m_session.status();
    const bool paused = recorder.state() == RecorderStatus::State::paused;
    return {paused ? pausedDotOpacity : 1, TimeText::clock(recorder.elapsedSeconds()),
            L10n::string(paused ? QStringLiteral("Paused") : QStringLiteral("Recording"))};
}

void RecordingBar::refresh()
{
    const RecorderStatus::State state = m_session.status().state();
    const Back shown = back();
    static_cast<BackButton*>(m_back)->setBack(shown);
    m_back->setAccessibleName(shown.state + QStringLiteral(", ") + shown.clock + QStringLiteral(", ") +
                              L10n::string(QStringLiteral("Back to recording")));
    const bool paused = state == RecorderStatus::State::paused;
    m_pause->setContent(L10n::string(paused ? QStringLiteral("Resume") : QStringLiteral("Pause")),
                        paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    m_stop->setEnabled(state != RecorderStatus::State::finishing);
}

void RecordingBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::recordBar().resolve(StyleEnvironment::isDark(this)));
}

void RecordingBar::goBack()
{
    if (m_onBack) {
        m_onBack();
    }
}

void RecordingBar::stopAndSave()
{
    // Never a start: a recording that ended on its own since the bar was
    // drawn (length limit, auto-stop after sleep) stays ended.
    if (m_actions.stop) {
        m_actions.stop();
    }
}

} // namespace jg
