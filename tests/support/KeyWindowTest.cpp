/*
 * Builds a small window around the base fixture's model and gives tests two helpers, one that
 * stores and selects an entry and one that waits on the recorder. Both helpers go through the
 * model, so SetUp() has to succeed first.
 */
#include "KeyWindowTest.h"

#include "EntryStoreFixtures.h"
#include "JournalCore/Library/EntryStore.h"
#include "LogRecorder.h"

#include <QTest>
#include <QVBoxLayout>

namespace jg::test {

void KeyWindowTest::SetUp()
{
    RecordingModelTest::SetUp();
    // A fatal assertion in the base set-up just returns from that function; without this check the
    // lines below would run on a half-made fixture.
    if (HasFatalFailure()) {
        return;
    }
    auto* layout = new QVBoxLayout(&window);
    // Created before the visible field, so it comes first among the window's children with this
    // property: code that takes the first match without checking visibility picks the wrong field.
    hiddenSearch = new QLineEdit(&window);
    hiddenSearch->setProperty(AppModel::searchFieldProperty, true);
    hiddenSearch->hide();
    search = new QLineEdit(&window);
    search->setProperty(AppModel::searchFieldProperty, true);
    editor = new QPlainTextEdit(&window);
    list = new QListWidget(&window);
    layout->addWidget(search);
    layout->addWidget(editor);
    layout->addWidget(list);
    model->setMainWindow(&window);
    model->start();
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only while its window is active, so this wait comes before
    // setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();
}

QString KeyWindowTest::selectEntry()
{
    const QString id =
        model->store()
            ->createText(QStringLiteral("Kept"), EntryStoreFixtures::march14(8), false, QStringLiteral("mac"))
            .id;
    // The entry went straight into the store, so the model has to reload before the id is
    // selected.
    model->reloadEntries();
    model->setSelectedID(id);
    return id;
}

void KeyWindowTest::waitForState(VoiceRecorder::State state)
{
    ASSERT_TRUE(processEventsUntil([&] { return model->recorder().state() == state; }));
}

} // namespace jg::test
