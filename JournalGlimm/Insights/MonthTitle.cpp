/*
 * Draws a month name and a year side by side on one baseline and presents them to assistive
 * technology as a heading. Changes enter through setTexts, which stores both strings, then asks
 * for a new layout and a repaint and announces the new name. sizeHint and paintEvent measure with
 * the same fonts and spacing, so the two have to change together or the text no longer fits its
 * box.
 */
#include "JournalGlimm/Insights/MonthTitle.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

QFont nameFont()
{
    return Typography::systemFont(MonthTitle::textSize, QFont::DemiBold, Typography::Design::serif);
}

QFont yearFont()
{
    return Typography::systemFont(MonthTitle::textSize, QFont::Light, Typography::Design::serif);
}

class MonthTitleAccessible final : public QAccessibleWidget {
public:
    explicit MonthTitleAccessible(MonthTitle* title) : QAccessibleWidget(title, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<const MonthTitle*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* monthTitleAccessible(const QString& className, QObject* object)
{
    // The string has to match the class name with its namespace, or titles get no interface from
    // this factory and lose the heading role and spoken text it gives.
    if (className != QLatin1String("jg::MonthTitle")) {
        return nullptr;
    }
    return new MonthTitleAccessible(static_cast<MonthTitle*>(object));
}

} // namespace

MonthTitle::MonthTitle(QWidget* parent) : QWidget(parent)
{
    // A static local runs its initialiser once, so many titles still install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(monthTitleAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void MonthTitle::setTexts(const QString& name, const QString& year)
{
    // MonthCard::refresh calls this on each pass, even for the same month, so unchanged texts must
    // not announce a new name.
    if (name == m_name && year == m_year) {
        return;
    }
    m_name = name;
    m_year = year;
    updateGeometry();
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString MonthTitle::spokenText() const
{
    return m_name + QLatin1Char(' ') + m_year;
}

QSize MonthTitle::sizeHint() const
{
    const QFontMetricsF name(nameFont());
    const QFontMetricsF year(yearFont());
    const double width = name.horizontalAdvance(m_name) + spacing + year.horizontalAdvance(m_year);
    // The largest ascent and the largest descent are taken separately: 20 and 19 above the
    // baseline with 5 and 6 below it give 20 + 6 = 26.
    const double height = std::max(name.ascent(), year.ascent()) + std::max(name.descent(), year.descent());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void MonthTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    const QFontMetricsF name(nameFont());
    const QFontMetricsF year(yearFont());
    const double baseline = std::max(name.ascent(), year.ascent());
    painter.setFont(nameFont());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(QPointF(0, baseline), m_name);
    painter.setFont(yearFont());
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.drawText(QPointF(name.horizontalAdvance(m_name) + spacing, baseline), m_year);
}

} // namespace jg
