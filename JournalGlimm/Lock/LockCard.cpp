/*
 * Builds the lock card, a fixed-width column of emblem, title, unlock button, error line, hint and
 * recording line, and keeps it in step with the lock, the settings and the recorder. The connected
 * change signals all land in refresh(), which reads the current state afresh and takes no values
 * from the signals, so the order of their arrival does not matter. The button only starts an
 * unlock; what comes of it returns through the lock's signals. The error and recording lines come
 * and go through fades, which are not animated on the first refresh.
 */
#include "JournalGlimm/Lock/LockCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/LockEmblem.h"
#include "JournalGlimm/Lock/LockRecordingLine.h"
#include "JournalGlimm/Lock/LockUnlockButton.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace jg {

namespace {

// The sentence of a failed attempt after a warning symbol, in the problem
// colour, centred and wrapped over as many lines as it needs.
class ErrorLine final : public QWidget {
public:
    static constexpr double symbolSide = 12;
    static constexpr double spacing = 5;

    explicit ErrorLine(QWidget* parent = nullptr) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The gap above the sentence is part of this widget, so it disappears with the line when
        // that is hidden. parts() counts it into the height.
        setContentsMargins(0, LockCard::errorTop, 0, 0);
    }

    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        // refresh() sets the sentence again on every signal while an error stands, so an unchanged
        // one must not cost a new layout.
        if (text != m_text) {
            m_text = text;
            setAccessibleName(text);
            // The new sentence may wrap to another number of lines, so the layout has to ask for
            // the height again; a repaint alone would keep the old size.
            updateGeometry();
            update();
        }
    }

    bool hasHeightForWidth() const override { return true; }
    // Rounded up, since a fraction cut off here would clip the last line.
    int heightForWidth(int width) const override { return int(std::ceil(parts(width).height)); }
    QSize sizeHint() const override
    {
        const double width =
            symbolSide + spacing + std::ceil(QFontMetricsF(Typography::small()).horizontalAdvance(m_text));
        return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
    }
    QSize minimumSizeHint() const override { return {int(symbolSide), heightForWidth(int(symbolSide))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Palette::recordText().resolve(StyleEnvironment::isDark(this));
        const Parts drawn = parts(width());
        Symbols::paint(painter, drawn.symbol, QStringLiteral("exclamationmark.triangle.fill"), color);
        painter.setFont(Typography::small());
        painter.setPen(color);
        painter.drawText(drawn.text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    struct Parts {
        QRectF symbol;
        QRectF text;
        double height = 0;
    };

    // Places symbol and sentence as one centred group. Measuring and painting both go through
    // here, so the height asked for matches what is drawn. At width 300 with text 150 wide, the
    // group takes 12 + 5 + 150 = 167 and starts at (300 - 167) / 2 = 66.5.
    Parts parts(double width) const
    {
        const QFontMetricsF metrics(Typography::small());
        // At least 1, so a width smaller than the symbol and its spacing still gives a valid
        // rectangle to wrap in.
        const double room = std::max(1.0, width - symbolSide - spacing);
        // The height is as good as unlimited: only the width decides where lines break.
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
        // A single word wider than the room can push the bounds past it, hence the cap.
        const double textWidth = std::min(room, std::ceil(bounds.width()));
        const double textHeight = std::ceil(bounds.height());
        const double left = std::max(0.0, (width - (symbolSide + spacing + textWidth)) / 2);
        const double top = contentsMargins().top();
        Parts parts;
        // Centred on the first line of text, not on the whole block: with a line height of 16 it
        // sits (16 - 12) / 2 = 2 below the top.
        parts.symbol = QRectF(left, top + (metrics.height() - symbolSide) / 2, symbolSide, symbolSide);
        parts.text = QRectF(parts.symbol.right() + spacing, top, textWidth, textHeight);
        parts.height = top + std::max(textHeight, symbolSide);
        return parts;
    }

    QString m_text;
};

// Tells the title apart from the app's other labels in titleAccessible(), so it must be set on the
// title for the heading role to apply.
const QString titleName = QStringLiteral("journal-lock-title");

// The title reads as the card's heading.
class TitleAccessible final : public QAccessibleWidget {
public:
    explicit TitleAccessible(QLabel* title) : QAccessibleWidget(title, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt offers objects of every kind to an installed factory. Null declines the object and leaves it
// to the other factories and Qt's own handling.
QAccessibleInterface* titleAccessible(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || label->objectName() != titleName) {
        return nullptr;
    }
    return new TitleAccessible(label);
}

} // namespace

// No biometry falls out of the switch to the open lock. Without a default case, a compiler can
// point out an enum value added later.
QString LockCard::unlockSymbol(AppLock::Biometry biometry)
{
    switch (biometry) {
    case AppLock::Biometry::touchID:
        return QStringLiteral("touchid");
    case AppLock::Biometry::faceID:
        return QStringLiteral("faceid");
    case AppLock::Biometry::opticID:
        return QStringLiteral("opticid");
    case AppLock::Biometry::none:
        break;
    }
    return QStringLiteral("lock.open");
}

// The child widgets are created without a parent; adding them to the layouts below gives them one,
// and with it an owner.
LockCard::LockCard(const LockScreenInputs& inputs, QWidget* parent)
    : PaperCard(cardLook, parent), m_inputs(inputs), m_emblem(new LockEmblem(inputs.clock)),
      m_title(new TokenLabel(Palette::ink(),
                             Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif))),
      m_unlock(new LockUnlockButton(L10n::string(QStringLiteral("Unlock")))), m_errorLine(new ErrorLine),
      m_hint(new TokenLabel(Palette::inkSoft(), Typography::small())), m_recordingPlace(new QWidget),
      m_recordingLine(new LockRecordingLine(inputs.recorder, inputs.recording))
{
    setObjectName(UnlockDialog::keepClearName);
    // A static initialiser runs once per process, so further cards do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(titleAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    const QMarginsF room = shadowMargins(cardLook);
    // cardWidth does not include the shadow's room. With margins of 12.3 on each side, 24.6 is
    // rounded up and the widget becomes 25 wider.
    setFixedWidth(cardWidth + int(std::ceil(room.left() + room.right())));

    m_title->setObjectName(titleName);
    m_title->setText(L10n::string(QStringLiteral("Journal Glimm is locked")));
    for (QLabel* label : {m_title, m_hint}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The gap sits inside the place that is hidden and faded, not in the card's column, so no
    // empty space is left while the recorder is idle.
    auto* recordingColumn = new QVBoxLayout(m_recordingPlace);
    recordingColumn->setContentsMargins(0, recordingTop, 0, 0);
    recordingColumn->addWidget(m_recordingLine);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalPadding, topPadding, horizontalPadding, bottomPadding);
    column->setSpacing(0);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addSpacing(titleTop);
    column->addWidget(m_title);
    column->addSpacing(buttonTop);
    column->addWidget(m_unlock, 0, Qt::AlignHCenter);
    column->addWidget(m_errorLine);
    column->addWidget(m_hint);
    column->addWidget(m_recordingPlace);

    // Neither line has shown yet: each fades in when it comes.
    m_errorLine->hide();
    m_recordingPlace->hide();
    m_errorFade = new Fade(m_errorLine, errorFadeSeconds);
    m_recordingFade = new Fade(m_recordingPlace, recordingFadeSeconds);

    connect(m_unlock, &QAbstractButton::clicked, this, [this] { m_inputs.lock.unlock(); });
    AppLock& lock = m_inputs.lock;
    connect(&lock, &AppLock::lastErrorChanged, this, &LockCard::refresh);
    connect(&lock, &AppLock::isAuthenticatingChanged, this, &LockCard::refresh);
    connect(&lock, &AppLock::capabilitiesChanged, this, &LockCard::refresh);
    AppSettings& settings = m_inputs.settings;
    connect(&settings, &AppSettings::decorationInEffectChanged, this, &LockCard::refresh);
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &LockCard::refresh);
    connect(&m_inputs.recorder, &RecorderStatus::stateChanged, this, &LockCard::refresh);
    // None of the signals has fired yet, so the card would stay without hint, symbol and companion
    // until the first change.
    refresh();
}

DecorationLevel LockCard::decoration() const
{
    return m_inputs.settings.decorationInEffect();
}

// Still gives the last sentence after the error is cleared, because followError() does not empty
// the line. It is no test for whether an error stands.
QString LockCard::errorText() const
{
    return static_cast<const ErrorLine*>(m_errorLine)->text();
}

int LockCard::hintTopPadding() const
{
    return m_hint->contentsMargins().top();
}

void LockCard::refresh()
{
    const AppLock& lock = m_inputs.lock;
    const DecorationLevel level = decoration();
    // Minimal drops the companion even when the settings have a visible one.
    m_emblem->setCompanion(
        level == DecorationLevel::minimal ? std::nullopt : m_inputs.settings.visibleCompanion(), level);
    m_unlock->setSystemImage(unlockSymbol(lock.biometry()));
    // Disabled while an attempt runs, so a second click cannot ask for another.
    m_unlock->setEnabled(!lock.isAuthenticating());
    const QString hint = lock.hint();
    m_unlock->setToolTip(hint);
    m_hint->setText(hint);
    // The hint's distance depends on whether an error stands above it. It switches at once, while
    // the error line itself may still be fading.
    m_hint->setContentsMargins(0, lock.lastError() ? hintTopAfterError : hintTop, 0, 0);
    followError(m_refreshed);
    followRecording(m_refreshed);
    // Set last, because both calls above must see the old value: the first pass puts the lines in
    // place without animation, later ones fade them.
    m_refreshed = true;
}

void LockCard::followError(bool animated)
{
    const std::optional<QString>& error = m_inputs.lock.lastError();
    // The sentence stays while its line fades out.
    if (error) {
        static_cast<ErrorLine*>(m_errorLine)->setText(*error);
    }
    m_errorFade->setShown(error.has_value(), animated);
}

void LockCard::followRecording(bool animated)
{
    // Every state but idle shows the line, including one added to the enum later.
    m_recordingFade->setShown(m_inputs.recorder.state() != RecorderStatus::State::idle, animated);
}

} // namespace jg
