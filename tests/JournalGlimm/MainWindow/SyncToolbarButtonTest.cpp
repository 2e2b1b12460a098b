#include "JournalGlimm/MainWindow/SyncToolbarButton.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"
#include "support/SyncCoordinatorProbe.h"

#include <gtest/gtest.h>
#include <QTest>

namespace jg {

namespace {

using Face = SyncToolbarButton::Face;

class SyncToolbarButtonTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(SyncToolbarButtonTest, TheButtonShowsTheFirstStateThatAppliesAndWaitsForACompleteTarget)
{
    AppSettings& settings = *fixture.settings;
    SyncToolbarButton button(*model);
    EXPECT_EQ(button.accessibleName(), "Sync now");
    const struct {
        SyncProviderKind kind;
        bool hasFolder, syncing, justSucceeded, lastFailed;
        bool present;
        Face face;
        const char* symbol;
        bool enabled;
    } cases[] = {
        {SyncProviderKind::off, false, false, false, false, false, Face::idle, "icloud", false},
        {SyncProviderKind::folder, false, false, false, false, true, Face::idle, "icloud", false},
        {SyncProviderKind::folder, true, false, false, false, true, Face::idle, "icloud", true},
        {SyncProviderKind::folder, true, true, false, false, true, Face::spinner, "", false},
        {SyncProviderKind::folder, true, true, true, true, true, Face::spinner, "", false},
        {SyncProviderKind::folder, true, false, true, true, true, Face::succeeded, "checkmark.icloud", true},
        {SyncProviderKind::folder, true, false, false, true, true, Face::failed, "exclamationmark.icloud",
         true},
        {SyncProviderKind::cloud, false, false, false, true, true, Face::failed, "exclamationmark.icloud",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << SyncProviderKinds::rawValue(c.kind).toStdString() << " folder "
                                        << c.hasFolder << " syncing " << c.syncing << " succeeded "
                                        << c.justSucceeded << " failed " << c.lastFailed);
        settings.setSyncKind(c.kind);
        settings.setSyncFolderPath(c.hasFolder ? std::optional(fixture.folder(QStringLiteral("sync")))
                                               : std::nullopt);
        SyncCoordinatorProbe::setSyncing(*model, c.syncing);
        SyncCoordinatorProbe::setSyncJustSucceeded(*model, c.justSucceeded);
        settings.setLastSyncFailed(c.lastFailed);
        EXPECT_EQ(SyncToolbarButton::isPresent(settings), c.present);
        EXPECT_EQ(button.face(), c.face);
        EXPECT_EQ(SyncToolbarButton::symbolFor(button.face()), c.symbol);
        EXPECT_EQ(button.isEnabled(), c.enabled);
    }
}

TEST_F(SyncToolbarButtonTest, APressAsksForASyncAtOnceAndTheHelpTextComesFromItsSource)
{
    fixture.settings->setSyncKind(SyncProviderKind::cloud);
    QWidget host;
    auto* button = new SyncToolbarButton(*model, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QString help = QStringLiteral("Not synced yet");
    button->setHelpSource([&] { return help; });
    EXPECT_EQ(button->toolTip(), help);
    help = QStringLiteral("Last sync: 14 Mar 2025, 09:00\nSynced 3 entries");
    fixture.settings->setLastSyncMessage(QStringLiteral("Synced 3 entries"));
    EXPECT_EQ(button->toolTip(), help);

    const qint64 before = model->syncRequestCount();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(model->syncRequestCount(), before + 1);
}

} // namespace jg
