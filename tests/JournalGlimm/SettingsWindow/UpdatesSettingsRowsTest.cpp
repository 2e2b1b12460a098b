#include "JournalGlimm/SettingsWindow/UpdatesSettingsRows.h"

#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QLabel>
#include <QPushButton>

namespace jg {

namespace {

class UpdatesSettingsRowsTest : public test::EnglishInterfaceTest {};

TEST_F(UpdatesSettingsRowsTest, TheLastCheckText)
{
    EXPECT_EQ(UpdatesSettingsRows::cannotCheckText(std::nullopt),
              QStringLiteral("This build does not check for updates."));
    EXPECT_EQ(UpdatesSettingsRows::cannotCheckText(QStringLiteral("no feed")),
              QStringLiteral("Updates could not start: no feed"));
    EXPECT_EQ(UpdatesSettingsRows::lastCheckText(std::nullopt, false), QString());
    EXPECT_EQ(UpdatesSettingsRows::lastCheckText(std::nullopt, true), QStringLiteral("Not checked yet"));
    const QString dated =
        UpdatesSettingsRows::lastCheckText(QDateTime(QDate(2026, 3, 14), QTime(9, 41)), true);
    EXPECT_TRUE(dated.startsWith(QStringLiteral("Last checked "))) << dated.toStdString();
    EXPECT_TRUE(dated.contains(QStringLiteral("2026"))) << dated.toStdString();
    EXPECT_TRUE(dated.contains(QStringLiteral("41"))) << dated.toStdString();
}

TEST_F(UpdatesSettingsRowsTest, TheControlsFollowTheUpdater)
{
    test::ModelFixture fixture;
    const auto model = fixture.make();
    UpdatesController& updates = model->updates();
    updates.setEnvironment({.arguments = QStringList{QStringLiteral("journalglimm")},
                            .signingTeamID = [] { return std::optional<QString>(); },
                            .configuration =
                                [] {
                                    UpdaterConfiguration configuration;
                                    configuration.feedURL =
                                        QUrl(QStringLiteral("http://127.0.0.1:1/updates/appcast.xml"));
                                    configuration.publicKey = QByteArray(32, 'k');
                                    configuration.currentVersion = QStringLiteral("1.0");
                                    return configuration;
                                },
                            .presents = false});
    UpdatesSettingsRows rows(updates);
    auto* automatic = rows.findChild<ToggleSwitch*>();
    auto* checkNow = rows.findChild<QPushButton*>();
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(checkNow, nullptr);
    const auto note = [&rows] {
        for (QLabel* label : rows.findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("journalglimm.app/download"))) {
                return label;
            }
        }
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_NE(note(), nullptr);
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(note()->isHidden());
    // No updater runs: "Check now" says why it cannot check, in the row and
    // in the log.
    ASSERT_TRUE(checkNow->isEnabled());
    {
        test::LogRecorder log;
        checkNow->click();
        const auto said = [&rows] {
            for (QLabel* label : rows.findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("This build does not check for updates.")) {
                    return !label->isHidden();
                }
            }
            return false;
        };
        EXPECT_TRUE(said());
        EXPECT_EQ(
            log.linesStartingWith(QStringLiteral("updates: no check on request: no updater runs in this "
                                                 "build; download new versions from journalglimm.app/"
                                                 "download"))
                .size(),
            1);
    }

    ASSERT_TRUE(updates.startUpdater(false));
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(checkNow->isEnabled());
    EXPECT_TRUE(note()->isHidden());

    automatic->click();
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_FALSE(updates.updater()->automaticallyChecks());
}

} // namespace

} // namespace jg
