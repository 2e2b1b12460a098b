/*
 * Checks that the appearance menu, the stored preference and the model's colour scheme agree. The
 * menu is built on the model's settings, and the fixture exposes the same settings and store, so a
 * test can trigger a row and read the effect on the other side, or change the setting and read the
 * menu. A launch option affects only the model's scheme: the check mark and tool tip keep showing
 * the stored choice.
 */
#include "JournalGlimm/MainWindow/AppearanceToolbarMenu.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>

namespace jg {

namespace {

class AppearanceToolbarMenuTest : public test::EnglishInterfaceTest {
protected:
    // Fails the test and returns null for an unknown title; callers trigger the result directly,
    // so the title must exist.
    QAction* row(const AppearanceToolbarMenu& menu, const QString& title)
    {
        for (QAction* action : menu.rows()) {
            if (action->text() == title) {
                return action;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }

    // Collects every checked row, so a second mark left behind would show up as well as a missing
    // one.
    QStringList checkedRows(const AppearanceToolbarMenu& menu)
    {
        QStringList checked;
        for (const QAction* action : menu.rows()) {
            if (action->isChecked()) {
                checked.append(action->text());
            }
        }
        return checked;
    }

    test::ModelFixture fixture;
};

} // namespace

TEST_F(AppearanceToolbarMenuTest,
       ChoosingARowStoresItAndMovesTheCheckMarkButALaunchOverrideKeepsTheWindowsDark)
{
    const auto model = fixture.make({QStringLiteral("--appearance"), QStringLiteral("dark")});
    AppearanceToolbarMenu menu(model->settings());
    QStringList titles;
    for (const QAction* action : menu.rows()) {
        titles.append(action->text());
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"System", "Light", "Dark"}));
    // Nothing is stored yet, so System is marked although the launch option already makes the
    // windows dark.
    EXPECT_EQ(checkedRows(menu), QStringList({"System"}));
    EXPECT_EQ(menu.toolTip(), "Appearance: System");
    EXPECT_EQ(menu.accessibleName(), "Appearance");
    EXPECT_EQ(model->preferredColorScheme(), ColorScheme::dark);

    row(menu, QStringLiteral("Light"))->trigger();
    EXPECT_EQ(fixture.settings->appearance(), AppearancePreference::light);
    EXPECT_EQ(fixture.preferences->string(QStringLiteral("appearance")), "light");
    EXPECT_EQ(checkedRows(menu), QStringList({"Light"}));
    EXPECT_EQ(menu.toolTip(), "Appearance: Light");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&menu)->text(QAccessible::Value), "Light");
    EXPECT_EQ(model->preferredColorScheme(), ColorScheme::dark) << "the launch option holds for this run";
}

TEST_F(AppearanceToolbarMenuTest, WithoutALaunchOverrideTheWindowsFollowTheChoice)
{
    const auto model = fixture.make();
    AppearanceToolbarMenu menu(model->settings());
    row(menu, QStringLiteral("Dark"))->trigger();
    EXPECT_EQ(menu.toolTip(), "Appearance: Dark");
    EXPECT_EQ(model->preferredColorScheme(), ColorScheme::dark);
    row(menu, QStringLiteral("System"))->trigger();
    // System names no scheme of its own, so the result is empty and not light or dark.
    EXPECT_EQ(model->preferredColorScheme(), std::nullopt);

    // A change made elsewhere (the settings window) shows here too.
    fixture.settings->setAppearance(AppearancePreference::light);
    EXPECT_EQ(checkedRows(menu), QStringList({"Light"}));
}

} // namespace jg
