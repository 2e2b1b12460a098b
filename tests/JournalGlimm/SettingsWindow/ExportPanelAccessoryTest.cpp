// The choices of the journal export's folder panel: the options tell only
// of real changes, the accessory edits them and follows them, and through
// the model's flow a panel opens on the stored choices, a cancelled one
// leaves them and a confirmed one stores both.
#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"

#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"
#include "support/EnglishInterface.h"
#include "support/HeldExportRunner.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QSignalSpy>

namespace jg {

namespace {

using test::processEventsUntil;

// Finds the export's folder panel among the application's windows, since the model's flow opens it
// without handing it out.
class ExportPanelAccessoryTest : public test::EnglishInterfaceTest {
protected:
    // Removes panels a test leaves behind, open or closed, so that shownPanel cannot return one
    // from an earlier test.
    void TearDown() override { test::deleteTopLevelWidgets<QFileDialog>(); }

    // Null when no panel is on show. A closed panel may still exist for a while, so only visible
    // ones count.
    static QFileDialog* shownPanel()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible()) {
                return panel;
            }
        }
        return nullptr;
    }
};

} // namespace

// Setting the value already held emits nothing; a new value emits once. This matters because the
// accessory both writes to the options and listens to them: a signal for an unchanged value could
// send the two round in circles.
TEST_F(ExportPanelAccessoryTest, OptionsTellOnlyOfRealChanges)
{
    ExportPanelOptions options(ExportLayout::perMonth, true);
    QSignalSpy layoutChanged(&options, &ExportPanelOptions::layoutChanged);
    QSignalSpy audioChanged(&options, &ExportPanelOptions::includeAudioChanged);

    options.setLayout(ExportLayout::perMonth);
    options.setIncludeAudio(true);
    EXPECT_EQ(layoutChanged.count(), 0);
    EXPECT_EQ(audioChanged.count(), 0);

    options.setLayout(ExportLayout::perEntry);
    options.setIncludeAudio(false);
    EXPECT_EQ(options.layout(), ExportLayout::perEntry);
    EXPECT_FALSE(options.includeAudio());
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(audioChanged.count(), 1);
}

TEST_F(ExportPanelAccessoryTest, TheAccessoryEditsItsOptionsSideBySide)
{
    // Shared between the accessory and the test, so the test can read what the controls wrote and
    // change the options from outside.
    auto options = std::make_shared<ExportPanelOptions>(ExportLayout::perMonth, true);
    ExportPanelAccessory accessory(options);
    EXPECT_EQ(accessory.layoutPicker()->currentText(), QStringLiteral("One file per month"));
    EXPECT_TRUE(accessory.audioSwitch()->isChecked());
    EXPECT_EQ(accessory.audioSwitch()->text(), QStringLiteral("Include audio"));

    // Chosen by text, so the order of the list does not matter here. A text not found would give
    // -1 and clear the selection, and the layout check below would fail.
    accessory.layoutPicker()->setCurrentIndex(accessory.layoutPicker()->findText("One file per entry"));
    accessory.audioSwitch()->click();
    EXPECT_EQ(options->layout(), ExportLayout::perEntry);
    EXPECT_FALSE(options->includeAudio());

    // A change made elsewhere shows at once.
    options->setLayout(ExportLayout::perMonth);
    options->setIncludeAudio(true);
    EXPECT_EQ(accessory.layoutPicker()->currentText(), QStringLiteral("One file per month"));
    EXPECT_TRUE(accessory.audioSwitch()->isChecked());

    // One line: the picker, then the switch 24 px on, 20 px in from the
    // sides and 12 px from the top and bottom.
    accessory.setAttribute(Qt::WA_DontShowOnScreen);
    // The positions below exist only after the layout has run, which showing the widget brings
    // about.
    accessory.show();
    auto* line = qobject_cast<QHBoxLayout*>(accessory.layout());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->contentsMargins(), QMargins(20, 12, 20, 12));
    EXPECT_EQ(line->spacing(), 24);
    const QRect picker = accessory.layoutPicker()->geometry();
    const QRect audio = accessory.audioSwitch()->geometry();
    // right() is the last pixel inside the picker, so 1 more is taken off: a picker ending at
    // pixel 119 and a switch starting at 144 are 144 - 119 - 1 = 24 apart.
    EXPECT_EQ(audio.left() - picker.right() - 1, 24);
    EXPECT_EQ(audio.center().y(), picker.center().y());
}

// Opens the panel twice on one model. Both times the choices are changed in the same way, but the
// first panel is cancelled and the second confirmed, so the ending alone decides whether the
// settings change.
TEST_F(ExportPanelAccessoryTest, APanelOpensOnTheStoredChoicesAndOnlyAConfirmedOneStoresThem)
{
    test::ModelFixture fixture;
    auto runner = std::make_shared<test::HeldExportRunner>();
    // Set before make, which builds the model from what the fixture holds at that moment.
    fixture.exportRunner = runner;
    const std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
    AppSettings& settings = model->settings();
    // Both values are the opposite of what the test picks in the panel, so a stored choice cannot
    // be mistaken for the starting one.
    settings.setExportLayout(ExportLayout::perMonth);
    settings.setExportIncludesAudio(true);

    // The panel is already on show when the call returns, because the coroutine runs at once up to
    // its first wait. The returned task is dropped, which does not stop the flow: the confirmed
    // panel below still leads to an export. Gives null if no panel or no accessory is found.
    const auto openPanel = [&]() -> ExportPanelAccessory* {
        model->chooseAndExportJournal(false);
        QFileDialog* panel = shownPanel();
        return panel != nullptr ? panel->findChild<ExportPanelAccessory*>() : nullptr;
    };
    ExportPanelAccessory* accessory = openPanel();
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->options().layout(), ExportLayout::perMonth);
    EXPECT_TRUE(accessory->options().includeAudio());
    EXPECT_TRUE(accessory->audioSwitch()->isChecked());
    // Index 0 is one file per entry, as the layout stored after confirming shows.
    accessory->layoutPicker()->setCurrentIndex(0);
    accessory->audioSwitch()->setChecked(false);
    shownPanel()->reject();
    EXPECT_EQ(settings.exportLayout(), ExportLayout::perMonth);
    EXPECT_TRUE(settings.exportIncludesAudio());
    // The cancelled panel must be gone from view before the next one opens, or shownPanel could
    // return the old one.
    ASSERT_TRUE(processEventsUntil([] { return shownPanel() == nullptr; }));

    accessory = openPanel();
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->options().layout(), ExportLayout::perMonth) << "the cancelled choice is gone";
    EXPECT_TRUE(accessory->options().includeAudio());
    accessory->layoutPicker()->setCurrentIndex(0);
    accessory->audioSwitch()->setChecked(false);
    QFileDialog* panel = shownPanel();
    panel->selectFile(fixture.folder(QStringLiteral("out")));
    // QFileDialog declares accept as protected while QDialog has it public, so the call goes
    // through the base class. It is virtual, so QFileDialog's own version still runs.
    static_cast<QDialog*>(panel)->accept();
    EXPECT_EQ(settings.exportLayout(), ExportLayout::perEntry);
    EXPECT_FALSE(settings.exportIncludesAudio());
    ASSERT_TRUE(runner->waitForRuns(1));
    // The request is checked as well as the settings: the export has to use the choices just
    // confirmed, not those from before the panel.
    EXPECT_EQ(runner->requests().first().layout, ExportLayout::perEntry);
    EXPECT_FALSE(runner->requests().first().includeAudio);
    // Lets the export reach its end before the model is destroyed. The state is empty until an
    // export has begun, so has_value is asked before looking inside.
    ASSERT_TRUE(processEventsUntil([&] {
        return model->journalExportState().has_value() &&
               std::holds_alternative<JournalExportState::Finished>(model->journalExportState()->value);
    }));
}

TEST_F(ExportPanelAccessoryTest, TheChoosingTaskEndsWhenThePanelIsCancelledAndStartsNoExport)
{
    test::ModelFixture fixture;
    auto runner = std::make_shared<test::HeldExportRunner>();
    fixture.exportRunner = runner;
    const std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));

    // The task is kept this time, because whether it has finished is what the test asks.
    QCoro::Task<> choosing = model->chooseAndExportJournal(false);
    ASSERT_NE(shownPanel(), nullptr);
    // Gives a task that did not wait for the panel time to finish, so that the check below would
    // catch it.
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(choosing.isReady()) << "the task waits for the panel";
    shownPanel()->reject();
    ASSERT_TRUE(processEventsUntil([&] { return choosing.isReady(); }));
    // Still empty, so cancelling leaves no running, finished or failed export behind for the
    // settings row to show.
    EXPECT_FALSE(model->journalExportState().has_value());
}

} // namespace jg
