/*
 * Builds a pull-down of checkable rows from the table in choices() and keeps it in step with the
 * appearance setting. A chosen row just writes the setting; the setting's change signal then
 * brings refresh(), which moves the check mark and renews the help text and accessible value. Rows
 * and choices are matched by index, so both must keep the same order and number.
 */
#include "JournalGlimm/MainWindow/AppearanceToolbarMenu.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/AccessibleValue.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QActionGroup>
#include <QMenu>
#include <QPixmap>

namespace jg {

namespace {

constexpr double rowSymbolSide = 16;

QString title(const AppearanceToolbarMenu::Choice& choice)
{
    return L10n::string(QString::fromLatin1(choice.title));
}

} // namespace

const QList<AppearanceToolbarMenu::Choice>& AppearanceToolbarMenu::choices()
{
    static const QList<Choice> all = {
        {AppearancePreference::system, "System", "circle.lefthalf.filled"},
        {AppearancePreference::light, "Light", "sun.max"},
        {AppearancePreference::dark, "Dark", "moon"},
    };
    return all;
}

const AppearanceToolbarMenu::Choice& AppearanceToolbarMenu::choice(AppearancePreference value)
{
    for (const Choice& each : choices()) {
        if (each.value == value) {
            return each;
        }
    }
    // A value without a row falls back to the first choice, System, so the caller gets a valid
    // reference in any case.
    return choices().constFirst();
}

AppearanceToolbarMenu::AppearanceToolbarMenu(AppSettings& settings, QWidget* parent)
    : ToolbarSymbolButton(parent), m_settings(settings)
{
    AccessibleValue::set(this, {});
    setAccessibleName(L10n::string(QStringLiteral("Appearance")));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const Choice& each : choices()) {
        QAction* row = menu->addAction(title(each));
        row->setCheckable(true);
        group->addAction(row);
        const AppearancePreference value = each.value;
        // triggered comes from a user's choice and not from setChecked(), so refresh() can move
        // the check mark without writing the setting back.
        connect(row, &QAction::triggered, this, [this, value] { m_settings.setAppearance(value); });
        m_rows.append(row);
    }
    // The icons are pixmaps in a fixed ink, so they are redrawn before each opening to match the
    // current appearance and pixel ratio.
    connect(menu, &QMenu::aboutToShow, this, &AppearanceToolbarMenu::paintRowSymbols);
    setMenu(menu);
    connect(&settings, &AppSettings::appearanceChanged, this, &AppearanceToolbarMenu::refresh);
    paintRowSymbols();
    refresh();
}

void AppearanceToolbarMenu::refresh()
{
    const AppearancePreference current = m_settings.appearance();
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        // With Dark stored, the three rows get false, false and true.
        m_rows.at(index)->setChecked(choices().at(index).value == current);
    }
    const QString name = title(choice(current));
    setToolTip(L10n::string(QStringLiteral("Appearance")) + QStringLiteral(": ") + name);
    AccessibleValue::set(this, name);
    // symbol() reads the setting while painting, so the button needs a repaint to show the new
    // choice.
    update();
}

QString AppearanceToolbarMenu::symbol() const
{
    return QString::fromLatin1(choice(m_settings.appearance()).symbol);
}

void AppearanceToolbarMenu::paintRowSymbols()
{
    const QColor ink = Palette::ink().resolve(StyleEnvironment::isDark(this));
    const double ratio = devicePixelRatioF();
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        const QImage image =
            Symbols::image(QString::fromLatin1(choices().at(index).symbol), rowSymbolSide, ink, ratio);
        m_rows.at(index)->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

} // namespace jg
