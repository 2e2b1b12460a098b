// The Advanced section at the end of the General tab: closed at launch,
// opening it brings it into view and closing it does not, the own-keys
// switch with its footer and key rows, and rows that start afresh each time
// they come back.
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/AppModelProbe.h"
#include "support/GeneralTabTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// The whole General tab at the settings window's height, so the section
// starts below the fold.
class AdvancedSettingsSectionTest : public test::GeneralTabTest {
protected:
    GeneralSettingsView& show() { return GeneralTabTest::show(QSize(560, 420)); }

    AdvancedSettingsSection& section() const { return *m_view->advancedSection(); }
    int scrolled() const { return m_view->page()->verticalScrollBar()->value(); }
    bool jumpRunning() const
    {
        const QPropertyAnimation* jump = m_view->page()->jumpAnimation();
        return jump && jump->state() == QAbstractAnimation::Running;
    }
};

} // namespace

TEST_F(AdvancedSettingsSectionTest, ClosedAtLaunchOpeningScrollsItIntoViewAndClosingStaysPut)
{
    makeModel();
    show();
    AdvancedSettingsState& state = m_model->advancedSettings();
    DisclosureHeading& heading = *section().heading();
    EXPECT_EQ(heading.shownText(), QStringLiteral("ADVANCED"));
    EXPECT_EQ(heading.accessibleName(), QStringLiteral("Advanced"));
    EXPECT_FALSE(heading.isChecked());
    EXPECT_EQ(heading.chevronAngle(), 0);
    EXPECT_FALSE(section().body()->isVisible());
    EXPECT_EQ(scrolled(), 0);

    heading.click();
    EXPECT_TRUE(state.expanded());
    EXPECT_EQ(state.scrollToken(), 1);
    EXPECT_TRUE(heading.isChecked());
    EXPECT_TRUE(section().body()->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return heading.chevronAngle() == 90; }));
    // The page eases the open section's bottom into view.
    ASSERT_TRUE(processEventsUntil([&] { return scrolled() > 0 && !jumpRunning(); }));
    const QWidget& body = *section().body();
    EXPECT_EQ(body.mapTo(m_view->page()->viewport(), QPoint(0, body.height())).y(),
              m_view->page()->viewport()->height());

    // Closing leaves the page where the user put it.
    m_view->page()->verticalScrollBar()->setValue(0);
    heading.click();
    EXPECT_FALSE(state.expanded());
    EXPECT_EQ(state.scrollToken(), 1);
    EXPECT_FALSE(heading.isChecked());
    EXPECT_FALSE(section().body()->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return heading.chevronAngle() == 0; }));
    EXPECT_FALSE(jumpRunning());
    EXPECT_EQ(scrolled(), 0);
}

TEST_F(AdvancedSettingsSectionTest, TheSwitchBringsFooterAndRowsAndOnlyARealChangeRebuildsTheRouting)
{
    AppModel& model = makeModel();
    AppSettings& settings = model.settings();
    m_fixture.keychain->setSecret(QStringLiteral("sk-0123456789abcdef"), SecretKey::elevenLabsAPIKey);
    AppModelProbe::setKeyPresence(model, false, false);
    model.advancedSettings().setExpanded(true);
    show();
    ASSERT_FALSE(settings.useOwnKeys());
    EXPECT_TRUE(section().footerText().isEmpty());
    EXPECT_EQ(section().speechRow(), nullptr);
    EXPECT_EQ(section().languageRow(), nullptr);
    const std::shared_ptr<PipelineRunner> before = model.runner();
    test::LogRecorder log;
    const auto moves = [&] {
        return log.linesStartingWith(QStringLiteral("ai-routing: ")).filter(QStringLiteral(" -> "));
    };

    section().ownKeysSwitch()->click();
    EXPECT_TRUE(settings.useOwnKeys());
    EXPECT_EQ(section().footerText(),
              QStringLiteral(
                  "Keys are stored in your keyring and never leave this computer except to the provider."));
    ASSERT_NE(section().speechRow(), nullptr);
    ASSERT_NE(section().languageRow(), nullptr);
    EXPECT_TRUE(section().speechRow()->isVisible());
    EXPECT_EQ(section().speechRow()->vendor().title, QStringLiteral("ElevenLabs API key"));
    EXPECT_EQ(section().languageRow()->vendor().title, QStringLiteral("DeepSeek API key"));
    // The key flags are read again: the stored key counts now, and the
    // routing moves to it, saying so.
    EXPECT_TRUE(processEventsUntil([&] { return model.hasElevenLabsKey(); }));
    EXPECT_TRUE(processEventsUntil([&] { return model.runner() != before; }))
        << "pipeline work from now on takes the new route";
    EXPECT_EQ(moves(), QStringList{"ai-routing: none(signed_out) -> own-keys"});

    // Set from elsewhere to the value it has: nothing to do.
    const std::shared_ptr<PipelineRunner> on = model.runner();
    settings.setUseOwnKeys(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.runner(), on);

    section().ownKeysSwitch()->click();
    EXPECT_FALSE(settings.useOwnKeys());
    EXPECT_TRUE(section().footerText().isEmpty());
    EXPECT_EQ(section().speechRow(), nullptr);
    EXPECT_EQ(section().languageRow(), nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return model.runner() != on; }));
    EXPECT_EQ(moves(), QStringList({"ai-routing: none(signed_out) -> own-keys",
                                    "ai-routing: own-keys -> none(signed_out)"}))
        << "every move of the routing is logged, switching the keys off too";
}

TEST_F(AdvancedSettingsSectionTest, ARowShownAgainStartsWithNoDraftAndNoPill)
{
    // Without the keyring every save fails, so the draft and its failure
    // stay in the row for as long as the row lives.
    AppModel& model = makeModel({QStringLiteral("--no-keychain")});
    model.settings().setUseOwnKeys(true);
    model.advancedSettings().setExpanded(true);
    show();
    APIKeyRow* row = section().speechRow();
    ASSERT_NE(row, nullptr);
    row->field()->setText(QStringLiteral("sk-0123456789abcdef"));
    QTest::keyClick(row->field(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return row->status().has_value(); }));
    EXPECT_EQ(row->status()->kind, StatusPill::Kind::failed);
    EXPECT_EQ(row->field()->text(), QStringLiteral("sk-0123456789abcdef"));

    // Closed and opened again.
    section().heading()->click();
    EXPECT_EQ(section().speechRow(), nullptr);
    section().heading()->click();
    ASSERT_NE(section().speechRow(), nullptr);
    EXPECT_TRUE(section().speechRow()->field()->text().isEmpty());
    EXPECT_FALSE(section().speechRow()->status().has_value());
    EXPECT_FALSE(section().speechRow()->pill()->isVisible());

    // Switched off and on again.
    section().speechRow()->field()->setText(QStringLiteral("sk-draft"));
    section().ownKeysSwitch()->click();
    section().ownKeysSwitch()->click();
    ASSERT_NE(section().speechRow(), nullptr);
    EXPECT_TRUE(section().speechRow()->field()->text().isEmpty());
}

} // namespace jg
