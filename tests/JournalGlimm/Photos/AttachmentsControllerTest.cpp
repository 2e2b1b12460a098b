// The attachments controller through the real model and store: adding from
// files, drops and pastes, the notices, removing after the question, and
// opening a photo in the desktop's viewer.
#include "JournalGlimm/Photos/AttachmentsController.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Photos/PhotoDropTarget.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryPageSamples.h"
#include "support/ImageFixtures.h"
#include "support/LoadedModelTest.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

// Gives each test a loaded model with one entry that has no photos, two real pictures and a text
// file, all in temporary folders. Tests go through the model's own controller and then check the
// result in the store, in the model's copy of the entry, or in the notice.
class AttachmentsControllerTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // The scratch folder is redirected before the model is made and put back only after the
        // model is torn down, so pastes and drops of the whole test land where leftScratch()
        // looks.
        PrivateScratch::setFolderOverride(m_scratch.path());
        LoadedModelTest::SetUp();
        entryID = test::EntryPageSamples::add(*model,
                                              test::EntryPageSamples::typed("2025-03-14_080000_abcde",
                                                                            QDateTime::currentDateTimeUtc()))
                      .id;
        // The sizes differ on purpose: a stored width of 40 means one.png and 30 means two.png.
        png1 = picture("one.png", 40, 30);
        png2 = picture("two.png", 30, 40);
        notes = ImageFixtures::writeFile(m_files.filePath("notes.txt"), "a shopping list");
    }
    void TearDown() override
    {
        // The clipboard belongs to the application, so it can only be cleared while there is one.
        // Clearing it keeps a pasted picture from reaching the next test.
        if (QCoreApplication::instance() != nullptr) {
            QGuiApplication::clipboard()->clear();
        }
        LoadedModelTest::TearDown();
        PrivateScratch::setFolderOverride(QString());
    }

    AttachmentsController& controller() { return model->attachments(); }

    QString picture(const QString& name, int width, int height)
    {
        return ImageFixtures::writeFile(
            m_files.filePath(name),
            ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(width, height), "png"));
    }

    // Reads the record afresh from the store on each call. The model's copy follows only with a
    // reload, so tests that care about both check both.
    QList<AttachmentInfo> attachments() const { return model->store()->load(entryID).attachments; }

    // The scratch folders of pastes and drops still there.
    QStringList leftScratch() const
    {
        return QDir(m_scratch.path())
            .entryList({QStringLiteral("JournalGlimmPaste-*"), QStringLiteral("JournalGlimmDrop-*")},
                       QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // A main window stand-in, shown and active, with the entry selected.
    QWidget& showMainWindow()
    {
        // The model gets a plain pointer while the fixture owns the window, which therefore lives
        // until after TearDown.
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        model->setMainWindow(window.get());
        model->setSelectedID(entryID);
        window->show();
        window->activateWindow();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method
        // has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    QTemporaryDir m_scratch;
    QTemporaryDir m_files;
    QString entryID;
    QString png1;
    QString png2;
    QString notes;
    std::unique_ptr<QWidget> window;
};

// The caller owns the returned data and must keep it alive for as long as an event points to it.
QMimeData* droppedFiles(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    data->setUrls(urls);
    return data;
}

} // namespace

TEST_F(AttachmentsControllerTest, AddingTwoPhotosAndATextFileStoresTwoReloadsOnceSyncsOnceAndNamesTheFile)
{
    controller().start();
    QSignalSpy reloads(model.get(), &AppModel::entriesChanged);
    // The count is taken as a starting point, since adding the entry or loading may already have
    // asked for syncs. Only the difference is checked.
    const qint64 syncs = model->syncRequestCount();

    auto adding = controller().add({png1, notes, png2}, entryID);
    // The add begins as soon as it is called, before its task is awaited. The count takes in all
    // three files, as the text file is turned down only later.
    EXPECT_EQ(controller().adding().value(entryID), 3);
    // This copy has no attachments, so only the running add can make the strip show.
    Entry withoutPhotos = *model->entry(entryID);
    EXPECT_TRUE(controller().showsStrip(withoutPhotos)) << "the strip shows while photos are on their way";

    EXPECT_EQ(AwaitTask::result(std::move(adding)), 2);
    EXPECT_EQ(attachments().size(), 2);
    EXPECT_EQ(model->entry(entryID)->attachments.size(), 2);
    // One reload and one sync for the whole batch, not one for each photo.
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(model->syncRequestCount() - syncs, 1);
    // The entry must be gone from the map, not left at 0; value() would give 0 either way, so
    // contains() is asked.
    EXPECT_FALSE(controller().adding().contains(entryID));
    ASSERT_TRUE(controller().notice().has_value());
    EXPECT_EQ(controller().notice()->entryID, entryID);
    EXPECT_EQ(controller().notice()->message, "Couldn't add notes.txt. Only photos can be added.");

    // A new add to the entry clears its notice; an empty one changes nothing.
    EXPECT_EQ(AwaitTask::result(controller().add(QStringList{}, entryID)), 0);
    EXPECT_TRUE(controller().notice().has_value());
    // one.png is already stored from the first add and is taken once more: the same file may be
    // added repeatedly.
    EXPECT_EQ(AwaitTask::result(controller().add({png1}, entryID)), 1);
    EXPECT_FALSE(controller().notice().has_value());
}

TEST_F(AttachmentsControllerTest, OverlappingAddsToOneEntryCountTogether)
{
    controller().start();
    // Holds the entry's count as it stood at each signal. Two adds give four signals, one at the
    // start and one at the end of each.
    QList<int> counts;
    QObject::connect(&controller(), &AttachmentsController::addingChanged, &controller(),
                     [&] { counts.append(controller().adding().value(entryID)); });
    auto first = controller().add({png1, png2}, entryID);
    auto second = controller().add({png1, png2, png1}, entryID);
    EXPECT_EQ(AwaitTask::result(std::move(first)), 2);
    EXPECT_EQ(AwaitTask::result(std::move(second)), 3);
    ASSERT_EQ(counts.size(), 4);
    // The second add raises the count from 2 to 2 + 3 = 5.
    EXPECT_EQ(counts.at(1), 5);
    // Either add may finish first: 5 - 2 leaves 3, 5 - 3 leaves 2.
    EXPECT_TRUE(counts.at(2) == 3 || counts.at(2) == 2);
    EXPECT_EQ(counts.at(3), 0);
    EXPECT_FALSE(controller().adding().contains(entryID));
    // All 2 + 3 files are stored, one.png three times among them, as nothing is merged.
    EXPECT_EQ(attachments().size(), 5);
}

TEST_F(AttachmentsControllerTest, AFailureOfTheLibraryIsToldAsSuchNotAsAWrongKindOfFile)
{
    controller().start();
    // The entry is deleted in the store itself, so the store turns the photo down although the
    // file is a good picture. That parts this case from a file of the wrong kind.
    model->store()->markDeleted(entryID, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(AwaitTask::result(controller().add({png1}, entryID)), 0);
    ASSERT_TRUE(controller().notice().has_value());
    EXPECT_EQ(controller().notice()->message, "Couldn't add one.png. The file could not be saved.");

    // A single failed file is named, while several are only counted.
    EXPECT_EQ(AwaitTask::result(controller().add({png1, png2}, entryID)), 0);
    EXPECT_EQ(controller().notice()->message, "Couldn't add 2 files. The file could not be saved.");
}

TEST_F(AttachmentsControllerTest, WithThePhotoSelfTestAddsReloadButNeverAskForASync)
{
    // The model from SetUp is replaced by one started with the self-test argument. The entry made
    // earlier is still found by its id, so both work on the same library.
    model = fixture.make({QStringLiteral("--self-test-photos")});
    // Loading has to be over before the spy starts, so that the one reload counted below is that
    // of the add.
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    controller().start();
    QSignalSpy reloads(model.get(), &AppModel::entriesChanged);
    const qint64 syncs = model->syncRequestCount();
    EXPECT_EQ(AwaitTask::result(controller().add({png1}, entryID)), 1);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(model->syncRequestCount(), syncs);
}

TEST_F(AttachmentsControllerTest, DroppingTwoPhotosAndATextFileAddsThePhotosAndCountsTheSkippedFile)
{
    controller().start();
    // No real drag takes place: the events are sent straight to the card, and the drop target is
    // expected to handle them on its behalf.
    QWidget card;
    new PhotoDropTarget(card, controller(), entryID);
    card.resize(300, 200);

    const std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QStringLiteral("words"));
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &textEnter);
    EXPECT_FALSE(controller().dropTargetID().has_value()) << "plain text is no photo drag";

    // One set of data serves both the enter and the drop event. The events only point to it, so it
    // is kept until the end of the test.
    const std::unique_ptr<QMimeData> files(droppedFiles({png1, notes, png2}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The controller remembers which entry the drag is over; this is what the highlight and the
    // strip go by.
    EXPECT_EQ(controller().dropTargetID(), entryID);

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(controller().dropTargetID().has_value()) << "the highlight goes as the drop happens";

    // A drop event hands back no task to await, so the notice serves as the sign that the add is
    // over. Three files less two photos leave 1 skipped, and a drop counts skipped files where
    // add() names them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().notice().has_value(); }, 30'000));
    EXPECT_EQ(controller().notice()->message, "1 files were not photos and were skipped.");
    EXPECT_EQ(attachments().size(), 2);
}

TEST_F(AttachmentsControllerTest, DroppedImageDataIsAddedThroughAScratchFileThatIsRemoved)
{
    controller().start();
    QMimeData data;
    // Only image bytes and no file, as when a picture is dragged out of another program. They have
    // to be written to a scratch file before they can be added like any other.
    data.setData(QStringLiteral("image/png"),
                 ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(12, 8), "png"));
    EXPECT_EQ(AwaitTask::result(controller().handleDrop(data, entryID)), 1);
    ASSERT_EQ(attachments().size(), 1);
    // A width of 12 shows that the dropped bytes themselves were stored.
    EXPECT_EQ(attachments().first().width, 12);
    // The scratch folder must be gone by the time the task gives its result, not at some later
    // point.
    EXPECT_TRUE(leftScratch().isEmpty()) << leftScratch().join(", ").toStdString();

    // Nothing usable at all: the other notice.
    QMimeData words;
    words.setUrls({QUrl::fromLocalFile(notes)});
    // With no photo in the drop at all the notice states the rule instead of a count of skipped
    // files.
    EXPECT_EQ(AwaitTask::result(controller().handleDrop(words, entryID)), 0);
    EXPECT_EQ(controller().notice()->message, "Only photos can be added to an entry.");
}

TEST_F(AttachmentsControllerTest, ADropOfLinksAndImageDataTakesTheDataOnlyWhenNoLinkIsAPhoto)
{
    controller().start();
    struct Case {
        const char* name;
        QList<QUrl> links;
        // The width tells which source was taken: the image data is 12 wide, the linked one.png
        // 40.
        qint64 addedWidth;
    };
    const Case cases[] = {
        {"a link to a text file", {QUrl::fromLocalFile(notes)}, 12},
        {"a link to a web page", {QUrl(QStringLiteral("https://example.invalid/walk.html"))}, 12},
        {"a link to a photo", {QUrl::fromLocalFile(png1)}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one entry and its photos pile up, so each round checks for one more
        // than before and looks at the last.
        const qsizetype before = attachments().size();
        QMimeData data;
        data.setUrls(c.links);
        data.setData(QStringLiteral("image/png"),
                     ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(12, 8), "png"));

        // One photo in each round, even in the last, where both the link and the data could be
        // used: the two are never both added.
        EXPECT_EQ(AwaitTask::result(controller().handleDrop(data, entryID)), 1);

        ASSERT_EQ(attachments().size(), before + 1);
        EXPECT_EQ(attachments().last().width, c.addedWidth);
        EXPECT_FALSE(controller().notice().has_value()) << "the data stands for the links";
        EXPECT_TRUE(leftScratch().isEmpty()) << leftScratch().join(", ").toStdString();
    }
}

TEST_F(AttachmentsControllerTest, CtrlVWithCopiedImageBytesAddsAPastedPngAndLeavesNoFolder)
{
    controller().start();
    QWidget& main = showMainWindow();
    auto* layout = new QVBoxLayout(&main);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    auto* clipboard = new QMimeData;
    clipboard->setData(QStringLiteral("image/png"),
                       ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(16, 9), "png"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(clipboard);

    // A text field keeps Ctrl+V, and Ctrl+Shift+V is never taken.
    field->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 30'000));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // A paste that is taken raises the count during the key press itself, as the accepted one
    // below shows. An empty map right after the key therefore means that it was not taken.
    EXPECT_TRUE(controller().adding().isEmpty());
    // The focus has to leave the text field, or the field would go on keeping the shortcut to
    // itself.
    main.setFocus();
    QTest::keyClick(&main, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller().adding().isEmpty());

    QTest::keyClick(&main, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(controller().adding().value(entryID), 1);
    // A paste by key gives no task either, so the end is read from the map emptying.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().adding().isEmpty(); }, 30'000));
    ASSERT_EQ(attachments().size(), 1);
    EXPECT_EQ(attachments().first().width, 16);
    EXPECT_TRUE(leftScratch().isEmpty()) << leftScratch().join(", ").toStdString();

    // Locked, nothing is taken.
    model->appLock().setLocked(true);
    QTest::keyClick(&main, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(controller().adding().isEmpty());
}

TEST_F(AttachmentsControllerTest, PastingCopiedFilesAddsOnlyThoseWhoseContentIsAnImage)
{
    controller().start();
    QWidget& main = showMainWindow();
    main.setFocus();
    QMimeData copied;
    copied.setUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(png1)});
    // True means that the paste was taken. The text file is sorted out by its content before the
    // add begins, so unlike in add() it leaves no notice.
    ASSERT_TRUE(controller().pasteIfPossible(&main, &copied));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().adding().isEmpty(); }, 30'000));
    ASSERT_EQ(attachments().size(), 1);
    EXPECT_EQ(attachments().first().width, 40);
    EXPECT_FALSE(controller().notice().has_value()) << "the text file was never offered";

    QMimeData words;
    words.setText(QStringLiteral("just words"));
    // Text alone gives false, so the caller knows that the paste was not used.
    EXPECT_FALSE(controller().pasteIfPossible(&main, &words));
    // The same data was taken a moment ago with the main window, so here it is the window that is
    // refused.
    EXPECT_FALSE(controller().pasteIfPossible(nullptr, &copied)) << "another window";
}

TEST_F(AttachmentsControllerTest, RemovingAfterTheQuestionDeletesFileRecordAndPicturesAndClosesThePreview)
{
    controller().start();
    ASSERT_EQ(AwaitTask::result(controller().add({png1}, entryID)), 1);
    const AttachmentInfo info = attachments().first();
    // The path is kept now, because url() no longer gives one after the removal.
    const QString path = *controller().url(entryID, info.fileName);
    // The key is made of the entry, the file name, the size asked for and a tag of the content;
    // the picture is requested with the same size of 400.
    const QString key =
        ThumbnailCache::key(entryID, info.fileName, 400, ThumbnailCache::contentTag(info, path));
    bool decoded = false;
    controller().thumbnails().request(path, key, 400, &controller(), [&](const QPixmap&) { decoded = true; });
    // Decoding finishes later and reports through the callback. Without this wait the cache could
    // still be empty, and the count of 0 at the end would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoded; }, 30'000));
    ASSERT_EQ(controller().thumbnails().count(entryID), 1);
    controller().setPreview(PhotoPreviewItem{entryID, info.fileName});

    // The question is modal to a window, so the main window has to be there before the removal is
    // requested.
    showMainWindow();
    // Taken after the add, which asks for a sync of its own; the difference at the end is that of
    // the removal alone.
    const qint64 syncs = model->syncRequestCount();
    controller().requestRemove(info.fileName, entryID);
    ASSERT_NE(controller().removalAlert(), nullptr);
    EXPECT_EQ(controller().removalAlert()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(controller().pendingRemoval(), (PendingPhotoRemoval{entryID, info.fileName}));
    controller().requestRemove(QStringLiteral("other.png"), entryID);
    EXPECT_EQ(controller().pendingRemoval(), (PendingPhotoRemoval{entryID, info.fileName}))
        << "a second request while the question is open is ignored";

    // The answer clears the pending removal and the preview at once, while the file, the record
    // and the model's copy follow later and are waited for.
    controller().answerRemovalAlert(true);
    EXPECT_FALSE(controller().pendingRemoval().has_value());
    EXPECT_FALSE(controller().preview().has_value()) << "the preview closes before the store is called";
    ASSERT_TRUE(QTest::qWaitFor([&] { return attachments().isEmpty(); }, 30'000));
    // The store is done first and the model only catches up with a reload, hence a second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->entry(entryID)->attachments.isEmpty(); }, 30'000));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(controller().thumbnails().count(entryID), 0);
    EXPECT_EQ(model->syncRequestCount() - syncs, 1);
    EXPECT_FALSE(controller().url(entryID, info.fileName).has_value());
}

TEST_F(AttachmentsControllerTest, RemovingAPhotoTheStoreDoesNotKnowLeavesANotice)
{
    controller().start();
    // remove() is the step behind the question, called here directly. A failure gives false as
    // well as the notice.
    EXPECT_FALSE(AwaitTask::result(controller().remove(QStringLiteral("image-9.png"), entryID)));
    ASSERT_TRUE(controller().notice().has_value());
    EXPECT_EQ(controller().notice()->message, "Couldn't remove the photo.");
}

TEST_F(AttachmentsControllerTest, OnlyAFileWhoseContentIsAnImageIsHandedToTheViewer)
{
    controller().start();
    QList<QUrl> opened;
    // Stands in for the desktop's opener: it notes each address and reports success, so nothing is
    // really opened and a refusal shows as an empty list.
    controller().setURLOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    ASSERT_EQ(AwaitTask::result(controller().add({png1}, entryID)), 1);
    const QString name = attachments().first().fileName;
    // A synced record may name any file, such as a launcher.
    const QString folder = model->store()->attachmentsFolderURL(entryID);
    // Both files are written straight into the entry's folder, past the checks of add(). The
    // second has the ending of a picture but the content of a script, so the ending alone must not
    // be enough.
    ImageFixtures::writeFile(QDir(folder).filePath("photo.desktop"),
                             "[Desktop Entry]\nType=Application\nExec=sh -c true\n");
    ImageFixtures::writeFile(QDir(folder).filePath("script.png"), "#!/bin/sh\necho hello\n");

    EXPECT_FALSE(controller().openInViewer(entryID, "photo.desktop"));
    EXPECT_FALSE(controller().openInViewer(entryID, "script.png"));
    EXPECT_FALSE(controller().openInViewer(entryID, "missing.png"));
    // Checked before the good photo is opened: the three refusals must come ahead of any call to
    // the opener.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(controller().openInViewer(entryID, name));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(*controller().url(entryID, name))});
}

TEST_F(AttachmentsControllerTest,
       TheOpenDialogAsksForPhotosAsASheetOfTheMainWindowOnlyForALiveEntryFromWhereTheLastCame)
{
    controller().start();
    // There is neither a main window nor a selected entry yet.
    controller().requestAdd();
    EXPECT_EQ(controller().openDialog(), nullptr) << "nothing selected: a beep";

    QWidget& main = showMainWindow();
    controller().requestAdd();
    QFileDialog* dialog = controller().openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &main);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // ExistingFiles lets several photos be chosen in one go.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->nameFilters().first().contains("*.heic"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath()) << "not the program's working folder";
    dialog->selectFile(png1);
    // accept() is protected in QFileDialog but public in QDialog, so it is called through the
    // base. Being virtual, it still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return attachments().size() == 1; }, 30'000));
    // The controller must let go of the finished dialog, or the next request could not be told
    // from the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().openDialog() == nullptr; }, 30'000));
    controller().requestAdd();
    dialog = controller().openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QFileInfo(png1).absolutePath())
        << "where photos came from last";
    dialog->reject();

    model->store()->markDeleted(entryID, QDateTime::currentDateTimeUtc());
    model->reloadEntries();
    // The entry is selected again after the reload, so that the refusal comes from its deletion
    // and not from an empty selection.
    model->setSelectedID(entryID);
    // The rejected dialog has to be gone first; otherwise the last check could find that one
    // instead of seeing that none was opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().openDialog() == nullptr; }, 30'000));
    controller().requestAdd();
    EXPECT_EQ(controller().openDialog(), nullptr) << "a deleted entry takes no photos";
}

TEST_F(AttachmentsControllerTest, ShowsStripForPhotosADragAnAddOrANoticeOfItsEntry)
{
    controller().start();
    // A copy of the model's entry: the attachment appended at the end stays in this test and never
    // reaches the store.
    Entry entry = *model->entry(entryID);
    EXPECT_FALSE(controller().showsStrip(entry));
    controller().setDropTargetID(entryID);
    EXPECT_TRUE(controller().showsStrip(entry));
    // Each reason is taken away before the next is tried, so every check rests on one reason
    // alone.
    controller().setDropTargetID(std::nullopt);
    // A notice for another entry must not open the strip of this one.
    controller().setNotice(AttachmentNotice{"2025-01-01_080000_zzzzz", "elsewhere"});
    EXPECT_FALSE(controller().showsStrip(entry));
    controller().setNotice(AttachmentNotice{entryID, "here"});
    EXPECT_TRUE(controller().showsStrip(entry));
    controller().setNotice(std::nullopt);
    entry.attachments.append(AttachmentInfo{"file-1.bin", "file", 3, {}, {}, {}, {}, {}});
    EXPECT_TRUE(controller().showsStrip(entry)) << "any kind of attachment";
}

} // namespace jg
