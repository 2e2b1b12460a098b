#include "JournalGlimm/SettingsWindow/UpdatesSettingsRows.h"

#include "JournalGlimm/Style/ToggleSwitch.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "support/EnglishInterface.h"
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
    const auto shown = [&rows](const QString& text) {
        for (QLabel* label : rows.findChildren<QLabel*>()) {
            if (label->text() == text) {
                return !label->isHidden();
            }
        }
        return false;
    };
    // No updater runs: "Check now" is disabled, and the caption beside it
    // says why.
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(checkNow->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("This build does not check for updates.")));
    EXPECT_FALSE(note()->isHidden());

    ASSERT_TRUE(updates.startUpdater(false));
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(checkNow->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("Not checked yet")));
    EXPECT_TRUE(note()->isHidden());

    automatic->click();
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_FALSE(updates.updater()->automaticallyChecks());
}

TEST_F(UpdatesSettingsRowsTest, AnUpdaterThatCannotStartLeavesCheckNowDisabledAndSaysWhy)
{
    UpdatesController updates;
    updates.setEnvironment({.arguments = QStringList{QStringLiteral("journalglimm")},
                            .signingTeamID = [] { return std::optional<QString>(); },
                            .configuration = [] { return UpdaterConfiguration{}; },
                            .presents = false});
    UpdatesSettingsRows rows(updates);
    EXPECT_FALSE(updates.startUpdater(false));
    ASSERT_TRUE(updates.startError().has_value());
    EXPECT_FALSE(rows.findChild<QPushButton*>()->isEnabled());
    const QString caption = UpdatesSettingsRows::cannotCheckText(updates.startError());
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Updates could not start: "))) << caption.toStdString();
    const QList<QLabel*> labels = rows.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&caption](const QLabel* label) {
        return label->text() == caption && !label->isHidden();
    }));
}

} // namespace

} // namespace jg
