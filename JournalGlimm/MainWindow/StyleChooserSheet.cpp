/*
 * Shows a modal sheet whose content is built by makeContent for a Restyler, which is given the new
 * style whenever the settings' active style changes. A tap stores the highlight through the host's
 * Selection first and runs the preview last, because a preview that changes the active style can
 * lead to new content, which reads the highlight back from the same place. Leaving is up to the
 * host: the button only passes the highlighted style to m_choose, while reject and closeEvent hold
 * the sheet open.
 */
#include "JournalGlimm/MainWindow/StyleChooserSheet.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

// Shared by sizeHint and paintEvent, so that the width measured is the width drawn.
QFont buttonFont()
{
    return Typography::systemFont(StyleChooserSheet::buttonTextSize, QFont::DemiBold);
}

// "Continue": the text on an accent capsule, without the desktop's button
// look. A push button still, so the dialog makes it its Return key. Not an
// automatic default: otherwise the old button, leaving with the content a
// preview replaced, would take the default away from the new one.
class ContinueButton final : public QPushButton {
public:
    explicit ContinueButton(const QString& text) : QPushButton(text)
    {
        setAutoDefault(false);
        setDefault(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // Rounded up so that the text is not cut: 60.3 px of text and 22 px on each side make
        // 104.3, hence 105.
        const double textWidth = QFontMetricsF(buttonFont()).horizontalAdvance(text());
        return {int(std::ceil(textWidth + 2 * StyleChooserSheet::buttonPadding)),
                int(StyleChooserSheet::buttonHeight)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = StyleEnvironment::isDark(this);
        QRectF capsule(rect());
        if (isDown()) {
            // Pressed, it gives a little; under reduce motion only its
            // colour says so.
            if (!StyleEnvironment::reducesMotion()) {
                const double inset = capsule.height() * 0.02;
                capsule.adjust(inset, inset, -inset, -inset);
            }
            painter.setOpacity(0.85);
        }
        painter.fillPath(ContinuousCorners::capsule(capsule), Palette::accentFill().resolve(dark));
        // Only the fill is dimmed by a press; the text and the focus ring keep full strength.
        painter.setOpacity(1);
        painter.setFont(buttonFont());
        painter.setPen(Palette::onAccentFill().resolve(dark));
        painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            QPen ring(Palette::controlTint().resolve(dark), 2);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            // Half of the 2 px pen falls outside its path, so an inset of 1 px keeps the ring
            // within the capsule.
            painter.drawPath(ContinuousCorners::capsule(capsule.adjusted(1, 1, -1, -1)));
        }
    }
};

} // namespace

StyleChooserSheet::StyleChooserSheet(AppSettings& settings, Selection selection,
                                     std::function<void(AppStyle)> choose,
                                     std::function<void(AppStyle)> preview, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_selection(std::move(selection)), m_choose(std::move(choose)),
      m_preview(std::move(preview))
{
    // The callback needs m_selection, which the initialiser list has already filled, so it may run
    // at once.
    m_restyler = new Restyler(settings.activeStyle(), [this] { return makeContent(); });
    setObjectName(QStringLiteral("style-chooser"));
    setWindowTitle(L10n::string(QStringLiteral("Choose your style")));
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_restyler);
    // Taken once, from the first content; the restyler must be in the column before this, or the
    // hint would not count it.
    setFixedHeight(sizeHint().height());
    connect(&settings, &AppSettings::activeStyleChanged, this,
            [this] { m_restyler->setStyle(m_settings.activeStyle()); });
}

AppStyle StyleChooserSheet::contentStyle() const
{
    return m_restyler->style();
}

// Each run points m_picker and m_continue at the parts it makes, so a caller should ask for them
// again after a change of style.
QWidget* StyleChooserSheet::makeContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sidePadding, topPadding, sidePadding, bottomPadding);
    column->setSpacing(0);

    auto* title = new SidebarLabel(
        Palette::ink(), Typography::systemFont(titleSize, QFont::DemiBold, Typography::Design::serif));
    title->setText(L10n::string(QStringLiteral("Choose your style")));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(subtitleGap);
    auto* subtitle = new SidebarLabel(Palette::inkSoft(), Typography::quote());
    subtitle->setText(L10n::string(QStringLiteral("Pick the look of your journal.")));
    column->addWidget(subtitle, 0, Qt::AlignHCenter);

    column->addSpacing(cardsGap);
    m_picker = new StylePicker(m_selection.get(), true, [this](AppStyle style) { tap(style); });
    column->addWidget(m_picker);

    column->addSpacing(buttonGap);
    auto* button = new ContinueButton(L10n::string(QStringLiteral("Continue")));
    // The highlight is read at the press, not when the button is made, so later taps count.
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_choose) {
            m_choose(m_selection.get());
        }
    });
    m_continue = button;
    column->addWidget(button, 0, Qt::AlignHCenter);

    column->addSpacing(footnoteGap);
    auto* footnote = new SidebarLabel(Palette::inkSoft(), Typography::small());
    footnote->setText(L10n::string(QStringLiteral("You can change this anytime in Settings.")));
    column->addWidget(footnote, 0, Qt::AlignHCenter);

    // Return goes to "Continue" from the start; a card reached with Tab
    // takes Return for itself.
    button->setFocus(Qt::OtherFocusReason);
    return content;
}

void StyleChooserSheet::tap(AppStyle style)
{
    // Stored before the preview runs, since that may replace the content and with it m_picker;
    // nothing here touches the picker afterwards.
    m_selection.set(style);
    m_picker->setSelection(style);
    if (m_preview) {
        m_preview(style);
    }
}

// Escape reaches a QDialog as reject, whose default would hide the sheet.
void StyleChooserSheet::reject() {}

void StyleChooserSheet::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open, also when the request comes from the window
    // manager.
    event->ignore();
}

void StyleChooserSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::paper().resolve(StyleEnvironment::isDark(this)));
}

} // namespace jg
