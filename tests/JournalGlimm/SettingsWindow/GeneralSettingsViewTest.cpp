// The General tab on the real model, offscreen: the folder row following the
// library and the recorder, the default folder, the two settings whose
// changes need more work, the decoration under an override and the rows
// other features contribute.
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AppLanguageRow.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/MiddleElidedLabel.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/FakeSystemInputs.h"
#include "support/GeneralTabTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace jg {

namespace {

using test::processEventsUntil;

class GeneralSettingsViewTest : public test::GeneralTabTest {
protected:
    static void choose(SettingsMenuPicker& picker, const QString& text)
    {
        for (QAction* option : picker.options()) {
            if (option->text() == text) {
                option->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no option " << text.toStdString();
    }
};

} // namespace

TEST_F(GeneralSettingsViewTest, TheFolderRowFollowsTheLibraryAndTheRecorder)
{
    // A folder that cannot be opened: no library.
    m_fixture.settings->setLibraryPath(m_fixture.folder(QStringLiteral("gone")) + QStringLiteral("/Journal"));
    QFile blocker(m_fixture.folder(QStringLiteral("gone")) + QStringLiteral("/Journal"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_model = m_fixture.make();
    ASSERT_TRUE(processEventsUntil([&] { return m_model->libraryError().has_value(); }));
    GeneralSettingsView& view = show();
    EXPECT_EQ(view.folderPath()->fullText(), QStringLiteral("—"));
    EXPECT_TRUE(view.folderPath()->toolTip().isEmpty());
    EXPECT_FALSE(view.revealButton()->isEnabled());
    EXPECT_TRUE(view.changeButton()->isEnabled());

    // The stored folder alone shows "Use default folder"; it forgets the
    // folder and opens the default library.
    ASSERT_FALSE(m_fixture.settings->libraryBookmark());
    ASSERT_TRUE(m_fixture.settings->libraryPath());
    ASSERT_TRUE(view.useDefaultButton()->isVisibleTo(&view));
    view.useDefaultButton()->click();
    EXPECT_EQ(m_fixture.settings->libraryPath(), std::nullopt);
    EXPECT_EQ(m_fixture.settings->libraryBookmark(), std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return m_model->libraryURL() == AppModel::defaultLibraryURL(); }));
    EXPECT_FALSE(view.useDefaultButton()->isVisibleTo(&view));
    const QString path = AppModel::defaultLibraryURL();
    EXPECT_EQ(view.folderPath()->fullText(), path);
    EXPECT_EQ(view.folderPath()->toolTip(), path);
    EXPECT_TRUE(view.revealButton()->isEnabled());

    // Narrow, the path is shortened in the middle; the tooltip stays whole.
    view.resize(300, 700);
    ASSERT_TRUE(processEventsUntil([&] { return view.folderPath()->text().contains(u'…'); }));
    EXPECT_EQ(view.folderPath()->toolTip(), path);

    // Nothing that switches the library or relaunches while recording.
    auto* relaunch = view.findChild<AppLanguageRow*>();
    ASSERT_NE(relaunch, nullptr);
    m_model->recorder().startDemo();
    EXPECT_FALSE(view.changeButton()->isEnabled());
    EXPECT_FALSE(view.useDefaultButton()->isEnabled());
    EXPECT_FALSE(relaunch->relaunchButton().isEnabled());
    m_model->recorder().stopDemo();
    EXPECT_TRUE(view.changeButton()->isEnabled());
    EXPECT_TRUE(view.useDefaultButton()->isEnabled());
}

TEST_F(GeneralSettingsViewTest, OnlyRealChangesWhileShownRebuildTheRunnerOrApplyTheShortcut)
{
    AppModel& model = makeModel();
    AppSettings& settings = model.settings();
    test::FakeHotkeyBackend& hotkeys = *m_fixture.hotkeyBackend;
    ASSERT_EQ(model.launchOptions().settingsTab, std::nullopt);
    // The launch registers the shortcut.
    model.applyHotkey();
    const std::shared_ptr<PipelineRunner> runner = model.runner();
    const int grabs = hotkeys.grabCalls;

    GeneralSettingsView& view = show();
    EXPECT_EQ(model.runner(), runner) << "showing the tab rebuilds nothing";
    EXPECT_EQ(hotkeys.grabCalls, grabs);
    EXPECT_EQ(view.spokenLanguage()->label(), QStringLiteral("Auto"));

    // The same value again is no change.
    choose(*view.spokenLanguage(), QStringLiteral("Auto"));
    EXPECT_EQ(model.runner(), runner);
    choose(*view.spokenLanguage(), QStringLiteral("Indonesian"));
    EXPECT_EQ(settings.language(), LanguagePreference::indonesian);
    EXPECT_EQ(view.spokenLanguage()->label(), QStringLiteral("Indonesian"));
    EXPECT_NE(model.runner(), runner);

    // Off, then on again: the grab goes and comes back.
    ASSERT_TRUE(settings.hotkeyEnabled());
    ASSERT_EQ(hotkeys.held, 1);
    view.hotkeySwitch()->click();
    EXPECT_FALSE(settings.hotkeyEnabled());
    EXPECT_EQ(hotkeys.held, 0);
    view.hotkeySwitch()->click();
    EXPECT_EQ(hotkeys.held, 1);
    EXPECT_EQ(hotkeys.grabCalls, grabs + 1);
    EXPECT_FALSE(view.hotkeyWarning()->isVisibleTo(&view));

    // A desktop that refuses the key: the warning shows while the shortcut is on.
    hotkeys.refuses = true;
    view.hotkeySwitch()->click();
    view.hotkeySwitch()->click();
    EXPECT_FALSE(model.hotkeyRegistered());
    EXPECT_TRUE(view.hotkeyWarning()->isVisibleTo(&view));
    view.hotkeySwitch()->click();
    EXPECT_FALSE(view.hotkeyWarning()->isVisibleTo(&view));

    // Hidden, the tab leaves changes to whoever made them.
    view.hide();
    const std::shared_ptr<PipelineRunner> hiddenRunner = model.runner();
    settings.setLanguage(LanguagePreference::english);
    EXPECT_EQ(model.runner(), hiddenRunner);
}

TEST_F(GeneralSettingsViewTest, TheDecorationShowsTheLevelInEffectAndPickingOneEndsTheOverride)
{
    AppModel& model = makeModel({QStringLiteral("--decoration"), QStringLiteral("minimal")});
    GeneralSettingsView& view = show();
    EXPECT_TRUE(view.decorationSegment(2)->isChecked());
    EXPECT_FALSE(view.decorationSegment(0)->isChecked());

    // Storing a decoration ends its override, so the pick shows.
    view.decorationSegment(1)->click();
    EXPECT_EQ(model.settings().decoration(), DecorationLevel::calm);
    EXPECT_EQ(model.settings().decorationOverride(), std::nullopt);
    EXPECT_TRUE(view.decorationSegment(1)->isChecked());

    // Appearance: the stored choice, worded on the closed menu.
    choose(*view.appearance(), QStringLiteral("Dark"));
    EXPECT_EQ(model.settings().appearance(), AppearancePreference::dark);
    EXPECT_EQ(view.appearance()->label(), QStringLiteral("Dark"));
    EXPECT_EQ(view.appearance()->accessibleName(), QStringLiteral("Appearance: Dark"));
}

TEST_F(GeneralSettingsViewTest, ContributedRowsComeInTheirOrderWithDividersAndAMissingOneLeavesNone)
{
    makeModel();
    const auto dividers = [](const GeneralSettingsView& view) {
        return view.appSection()->findChildren<SettingsDivider*>().size();
    };
    const qsizetype without = dividers(show());

    const auto row = [](const char* name) {
        return [name](AppModel&) {
            auto* label = new QLabel(QString::fromLatin1(name));
            label->setObjectName(QString::fromLatin1(name));
            return label;
        };
    };
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::permissions,
                                        row("permissions"));
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::lock, row("lock"));
    GeneralSettingsView& view = show();
    const auto* lock = view.appSection()->findChild<QLabel*>(QStringLiteral("lock"));
    const auto* permissions = view.appSection()->findChild<QLabel*>(QStringLiteral("permissions"));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(permissions, nullptr);
    EXPECT_LT(lock->mapTo(&view, QPoint()).y(), permissions->mapTo(&view, QPoint()).y());
    EXPECT_EQ(dividers(view), without + 2);

    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::lock, {});
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::permissions, {});
    EXPECT_EQ(dividers(show()), without);
}

} // namespace jg
