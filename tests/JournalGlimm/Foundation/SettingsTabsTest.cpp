/*
 * Checks that SettingsTabs::select finds the right window among those open and triggers the tab
 * with the given label. The tests build small toolbar windows and pass "General" as the label that
 * marks the settings window. Each window records its triggered tabs, which shows both which window
 * was reached and how often.
 */
#include "JournalGlimm/Foundation/SettingsTabs.h"

#include <gtest/gtest.h>
#include <memory>
#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QToolBar>

namespace jg {

namespace {

// A window laid out as the settings window is: one checkable toolbar action
// per tab, one of them checked, counting the tab switches it is asked for.
struct TabbedWindow {
    // Needs at least one tab, since the first is checked at the end. The lambdas hold this
    // object's address, so it must stay where it was built.
    explicit TabbedWindow(const QStringList& tabs)
    {
        auto* toolbar = window.addToolBar(QStringLiteral("Tabs"));
        auto* group = new QActionGroup(&window);
        for (const QString& tab : tabs) {
            QAction* action = toolbar->addAction(tab);
            action->setCheckable(true);
            group->addAction(action);
            QObject::connect(action, &QAction::triggered, &window, [this, tab] { switches.append(tab); });
        }
        // setChecked does not emit triggered, so the record of switches starts empty.
        toolbar->actions().constFirst()->setChecked(true);
        window.show();
    }

    QAction* tab(const QString& label) const
    {
        for (QAction* action : window.findChild<QToolBar*>()->actions()) {
            if (action->text() == label) {
                return action;
            }
        }
        return nullptr;
    }

    QMainWindow window;
    QStringList switches;
};

const QString general = QStringLiteral("General");

TEST(SettingsTabsTest, SelectsATabOfTheSettingsWindowByItsLabel)
{
    // This window also has a "Sync" tab but no "General", so a search by the wanted label alone
    // could pick the wrong window.
    const TabbedWindow other({QStringLiteral("Entries"), QStringLiteral("Sync")});
    TabbedWindow settings({QStringLiteral("General"), QStringLiteral("Sync"), QStringLiteral("Account")});

    EXPECT_TRUE(SettingsTabs::select(QStringLiteral("Sync"), general));
    EXPECT_TRUE(settings.tab(QStringLiteral("Sync"))->isChecked());
    EXPECT_EQ(settings.switches, QStringList{QStringLiteral("Sync")});
    EXPECT_TRUE(other.switches.isEmpty());

    // The tab already shown is not switched to again.
    EXPECT_TRUE(SettingsTabs::select(QStringLiteral("Sync"), general));
    EXPECT_EQ(settings.switches, QStringList{QStringLiteral("Sync")});

    // Labels match whole and exactly.
    EXPECT_FALSE(SettingsTabs::select(QStringLiteral("sync"), general));
    EXPECT_FALSE(SettingsTabs::select(QStringLiteral("Syn"), general));
    EXPECT_FALSE(SettingsTabs::select(QStringLiteral("Entries"), general));
    // A disabled tab is refused although its label matches, and the selection stays on "Sync".
    settings.tab(QStringLiteral("Account"))->setEnabled(false);
    EXPECT_FALSE(SettingsTabs::select(QStringLiteral("Account"), general));
    EXPECT_TRUE(settings.tab(QStringLiteral("Sync"))->isChecked());
}

// The hidden window still exists with both labels, so being found is not enough: it must also be
// visible.
TEST(SettingsTabsTest, AClosedSettingsWindowHasNoTabToSelect)
{
    TabbedWindow settings({QStringLiteral("General"), QStringLiteral("Sync")});
    settings.window.hide();
    EXPECT_FALSE(SettingsTabs::select(QStringLiteral("Sync"), general));
    EXPECT_TRUE(settings.switches.isEmpty());
    EXPECT_TRUE(settings.tab(QStringLiteral("General"))->isChecked());
}

} // namespace

} // namespace jg
