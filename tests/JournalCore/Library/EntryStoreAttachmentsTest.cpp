/*
 * Runs attachments through EntryStore against a real library on disk: after an add or a removal
 * the file, its record and the entry's revision must agree, and after a refused add the entry must
 * be as before. The fixture creates one store with one text entry and sends scratch work into the
 * same temporary folder, so that leftovers can be found. Two subclasses of FileSystemCalls make an
 * add fail at a chosen rename, one at the entry's own write and one at the photo's. Many tests
 * open a further EntryStore on the same folder to see what really reached the disk.
 */
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "support/ImageFixtures.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimeZone>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace jg {

namespace {

using ImageFixtures::encoded;
using ImageFixtures::isClose;
using ImageFixtures::jpegWithOrientation;
using ImageFixtures::leftRedRightBlue;
using ImageFixtures::upperColour;
using ImageFixtures::writeHeic;

// 2025-03-14 09:26:53.589 UTC. Fixed, so that records can be compared as a whole, times included.
const QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(1'741'944'413'589, QTimeZone::utc());
// Differs from the creation time, so a check of `updatedAt` shows that the add has set it.
const QDateTime addedAt = createdAt.addSecs(60);

QByteArray bytesAt(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `action` and returns the JournalError it throws.
template <typename Action> std::optional<JournalError> errorOf(Action&& action)
{
    try {
        action();
    } catch (const JournalError& error) {
        return error;
    }
    // No error was thrown. Callers test the optional or compare it with an expected error, so an
    // unexpected success fails the check.
    return std::nullopt;
}

// Tells a photo's rename from an entry's by its path. The slashes on both sides make it match a
// folder of that name only, not a file whose name contains the word.
bool isInAttachmentsFolder(const QByteArray& path)
{
    return QFile::decodeName(path).contains(QStringLiteral("/attachments/"));
}

// A durable write of the entry whose final rename always fails, so saving an
// entry fails after everything before it (the photo put in place) worked.
class FailingRename : public FileSystemCalls {
public:
    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        // The photo's rename really happens, so there is a file in place that the failed add has
        // to take away again.
        if (isInAttachmentsFolder(to)) {
            return FileSystemCalls::rename(from, to);
        }
        // Fails in the way the system call does: -1 as the result and the reason in `errno`.
        errno = EIO;
        return -1;
    }
};

// Cut off like a kill between a photo's copy and its rename: the copied file
// is kept aside under `kept` before the rename fails (the failed add then
// removes its own copy), so a test can put it back as a kill would leave it.
class CutBeforePhotoRename : public FileSystemCalls {
public:
    // `kept` must lie on the same file system as the library, since a hard link can't cross to
    // another. The test puts both in one temporary folder.
    explicit CutBeforePhotoRename(QString kept) : m_kept(std::move(kept)) {}

    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        // Renames outside the attachments folder work as usual; only the photo's is cut.
        if (!isInAttachmentsFolder(to)) {
            return FileSystemCalls::rename(from, to);
        }
        // Remembers the name the copy had, which is made up during the add and can't be known by
        // the test beforehand.
        m_copy = QFile::decodeName(from);
        // A hard link is a second name for the same data, so the bytes survive when the failed add
        // deletes the first name. If linking fails, `kept` doesn't exist and leaveCopyAsKilled()
        // returns an empty string.
        if (::link(from.constData(), QFile::encodeName(m_kept).constData()) != 0) {
            return -1;
        }
        errno = EIO;
        return -1;
    }

    // The copy as the kill left it: under its own name, with its bytes.
    QString leaveCopyAsKilled() const
    {
        // Call this only after the add has failed. It moves the file from the name it was kept
        // under back to the copy's own name, so nothing stays at `kept`.
        return ::rename(QFile::encodeName(m_kept).constData(), QFile::encodeName(m_copy).constData()) == 0
                   ? m_copy
                   : QString();
    }

private:
    QString m_kept;
    // Mutable because rename() is const in the interface but has to record the name.
    mutable QString m_copy;
};

// Ages a file as if it had been left there `seconds` ago.
bool age(const QString& path, int seconds)
{
    QFile file(path);
    // The file must be open for its time to be set. ReadWrite doesn't truncate, so the bytes stay
    // as they are.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

class EntryStoreAttachmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The override is global to the process, not part of a store. It is set before the store
        // is created, so that no work lands elsewhere.
        PrivateScratch::setFolderOverride(scratchFolder());
        store = std::make_unique<EntryStore>(dir.filePath("library"));
        // Every test starts with this entry at revision 1; the expected revisions below count from
        // there.
        entryID = store->createText("Beach day", createdAt, false, std::nullopt).id;
    }
    // Without this reset, later tests in the same process would still point to a folder that is
    // deleted along with this fixture.
    void TearDown() override { PrivateScratch::setFolderOverride(QString()); }

    QString scratchFolder() const { return dir.filePath("scratch"); }
    QString source(const QString& name, const QByteArray& bytes)
    {
        return ImageFixtures::writeFile(dir.filePath(name), bytes);
    }
    QString attachmentsFolder() const { return store->attachmentsFolderURL(entryID); }
    // A name the store makes up for a photo added to an entry: with this
    // library's mark before the extension ("image-1.png" as
    // "image-1-<mark>.png").
    QString generated(const QString& name) const
    {
        // Splits at the last dot, so `name` must have one: "image-1.png" has it at index 7, which
        // gives "image-1", the mark and ".png".
        const qsizetype dot = name.lastIndexOf(u'.');
        return name.left(dot) + u'-' + store->photoNameSuffix() + name.mid(dot);
    }
    QStringList filesInAttachments() const
    {
        // Folders are listed too, so an unexpected one shows up. Names with a leading dot are not,
        // which is why the test of the cut-off copy lists them itself. A missing folder gives an
        // empty list.
        return QDir(attachmentsFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // No working folder of any add may outlive it.
    void expectNoWorkingFolderLeft() const
    {
        // Also holds when the scratch folder was never made, since listing a missing folder gives
        // nothing.
        EXPECT_TRUE(QDir(scratchFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    // Without `wanted` the store makes up the name, which then carries the library's mark; a
    // wanted name doesn't.
    Entry addPhoto(const QString& path, const std::optional<QString>& wanted = std::nullopt)
    {
        return store->addAttachment(path, entryID, wanted, "image", addedAt);
    }

    // Declared before `store` and so destroyed after it: the library folder is still there while
    // the store shuts down.
    QTemporaryDir dir;
    std::unique_ptr<EntryStore> store;
    QString entryID;
};

} // namespace

TEST_F(EntryStoreAttachmentsTest, APngIsStoredByteForByteWithItsRecord)
{
    const QByteArray png = encoded(leftRedRightBlue(40, 20), "png");
    const QString path = source("Beach.PNG", png);

    const Entry stored = addPhoto(path);

    ASSERT_EQ(stored.attachments.size(), 1);
    const AttachmentInfo& photo = stored.attachments.first();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    // Compares the whole record at once. Size and digest are those of the source bytes, as a PNG
    // is kept unchanged, and the extension is in lower case although the source's is not.
    EXPECT_EQ(photo, (AttachmentInfo{generated("image-1.png"), "image", png.size(), digest, 40, 20, addedAt,
                                     "image/png"}));
    EXPECT_EQ(photo.sha256->size(), 64);
    // The add is saved as one change, so the revision goes from 1 to 2.
    EXPECT_EQ(stored.revision, 2);
    EXPECT_EQ(stored.updatedAt, addedAt);
    EXPECT_EQ(bytesAt(store->attachmentURL(entryID, generated("image-1.png"))), png);
    EXPECT_EQ(bytesAt(path), png) << "the source stays where it was";

    // A new store has to read the entry from disk, which shows that the record was saved and
    // equals the returned one.
    EntryStore reopened(dir.filePath("library"));
    EXPECT_EQ(reopened.load(entryID), stored);
    expectNoWorkingFolderLeft();
}

TEST_F(EntryStoreAttachmentsTest, AHeicIsStoredAsAnUprightJpegOfTheSameDisplayedSize)
{
    const QString path = dir.filePath("IMG_0001.HEIC");
    if (!writeHeic(leftRedRightBlue(64, 32), 6, path)) {
        GTEST_SKIP() << "this machine's libheif has no HEVC encoder to make a HEIC fixture";
    }

    const Entry stored = addPhoto(path);
    // The same source may be added twice. Here the wanted name ends in .HEIC, but the stored bytes
    // are a JPEG, so the extension must change with them.
    const Entry named = addPhoto(path, QStringLiteral("IMG_0001.HEIC"));

    const AttachmentInfo& photo = stored.attachments.first();
    EXPECT_EQ(photo.fileName, generated("image-1.jpg"));
    EXPECT_EQ(photo.contentType, "image/jpeg");
    EXPECT_EQ(photo.width, 32);
    EXPECT_EQ(photo.height, 64);
    const QString file = store->attachmentURL(entryID, generated("image-1.jpg"));
    // The size recorded is that of the converted file, not of the HEIC it was made from.
    EXPECT_EQ(photo.byteSize, QFileInfo(file).size());
    // Automatic turning is off by default in QImageReader, so a size of 32 × 64 shows that the
    // pixels themselves are upright and no tag is needed.
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage upright = reader.read();
    EXPECT_EQ(upright.size(), QSize(32, 64));
    EXPECT_TRUE(isClose(upperColour(upright), Qt::red));

    EXPECT_EQ(named.attachments.last().fileName, "IMG_0001.jpg") << "a wanted name takes the JPEG extension";
    expectNoWorkingFolderLeft();
}

TEST_F(EntryStoreAttachmentsTest, AJpegTurnedAQuarterIsStoredUnchangedWithItsDisplayedSize)
{
    const QByteArray jpeg = jpegWithOrientation(leftRedRightBlue(40, 20), 6);

    const Entry stored = addPhoto(source("camera.jpg", jpeg));

    const AttachmentInfo& photo = stored.attachments.first();
    EXPECT_EQ(photo.fileName, generated("image-1.jpg"));
    // The stored pixels are still 40 × 20 with a tag for a quarter turn; the record holds the size
    // as displayed.
    EXPECT_EQ(photo.width, 20);
    EXPECT_EQ(photo.height, 40);
    EXPECT_EQ(bytesAt(store->attachmentURL(entryID, generated("image-1.jpg"))), jpeg);
}

TEST_F(EntryStoreAttachmentsTest, GeneratedNamesContinueAfterRecordedOnesAndSkipFilesOnDisk)
{
    const QString png = source("a.png", encoded(leftRedRightBlue(4, 4), "png"));
    const QString jpeg = source("b.jpg", encoded(leftRedRightBlue(4, 4), "jpeg"));
    // A stray file nobody recorded: not counted, but never overwritten.
    ASSERT_TRUE(QDir().mkpath(attachmentsFolder()));
    ImageFixtures::writeFile(QDir(attachmentsFolder()).filePath(generated("image-1.png")), "stray");

    // Nothing is recorded yet, so counting starts at 1, finds the stray file under that name and
    // moves on to 2.
    EXPECT_EQ(addPhoto(png).attachments.last().fileName, generated("image-2.png"));
    // The number continues from the recorded image-2.png although the extension differs, so one
    // number is never used for both a PNG and a JPEG.
    EXPECT_EQ(addPhoto(jpeg).attachments.last().fileName, generated("image-3.jpg"));
    // A wanted name is used as it is, without the mark, but its number counts for the next
    // generated one, which becomes 8.
    EXPECT_EQ(addPhoto(png, QStringLiteral("image-7.png")).attachments.last().fileName, "image-7.png");
    EXPECT_EQ(addPhoto(jpeg).attachments.last().fileName, generated("image-8.jpg"));

    EXPECT_EQ(bytesAt(QDir(attachmentsFolder()).filePath(generated("image-1.png"))), "stray");
    // Revision 1 from the creation plus four adds.
    EXPECT_EQ(store->load(entryID).revision, 5);
}

TEST_F(EntryStoreAttachmentsTest, TheAttachmentsFolderIsCreatedUserOnly)
{
    addPhoto(source("a.png", encoded(leftRedRightBlue(4, 4), "png")));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(attachmentsFolder()).constData(), &info), 0);
    // The mask keeps the permission bits and the three special bits, so the comparison is exact:
    // full access for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
}

TEST_F(EntryStoreAttachmentsTest, OtherKindsStoreAnyFileUnchanged)
{
    // The kind becomes the prefix of the name, and each prefix has its own count: the second add
    // is file-1 although note-1 exists. "README" has no extension and is stored as .bin.
    const Entry withNotes =
        store->addAttachment(source("notes.TXT", "milk, eggs"), entryID, std::nullopt, "note", addedAt);
    const Entry withBlob =
        store->addAttachment(source("README", "read me"), entryID, std::nullopt, "file", addedAt);

    // "milk, eggs" is 10 bytes long. Width and height stay unset, since only images are measured.
    EXPECT_EQ(withNotes.attachments.last(),
              (AttachmentInfo{generated("note-1.txt"), "note", 10,
                              QString::fromLatin1(
                                  QCryptographicHash::hash("milk, eggs", QCryptographicHash::Sha256).toHex()),
                              std::nullopt, std::nullopt, addedAt, "application/octet-stream"}));
    EXPECT_EQ(withBlob.attachments.last().fileName, generated("file-1.bin"));
    EXPECT_EQ(bytesAt(store->attachmentURL(entryID, generated("note-1.txt"))), "milk, eggs");
}

TEST_F(EntryStoreAttachmentsTest, FailedAddsLeaveTheEntryAndTheFolderAsTheyWere)
{
    const QString png = source("a.png", encoded(leftRedRightBlue(4, 4), "png"));
    // One good photo comes first, so the test can show that failures leave existing attachments
    // alone, and so that a name is recorded for the case that differs only in upper and lower
    // case.
    addPhoto(png, QStringLiteral("photo.png"));
    const QString tombstoneID = store->createText("Gone", createdAt.addSecs(1), false, std::nullopt).id;
    store->markDeleted(tombstoneID, addedAt);
    // Taken after all the preparation; any later change to the entry, its revision included, would
    // show as a difference.
    const Entry before = store->load(entryID);

    // Each case breaks one condition and names the exact error expected. "Photo.PNG" clashes with
    // the recorded "photo.png" because the two would be one file on a file system that ignores
    // case.
    const struct {
        const char* label;
        QString source;
        QString entry;
        std::optional<QString> wanted;
        JournalError error;
    } cases[] = {
        {"text as a photo", source("notes.txt", "Dear diary"), entryID, std::nullopt,
         JournalError::storage("Not an image: notes.txt")},
        {"missing source", dir.filePath("gone.png"), entryID, std::nullopt,
         JournalError::storage("File not found: gone.png")},
        {"invalid wanted name", png, entryID, QStringLiteral("bad name.png"),
         JournalError::storage("Invalid attachment name: bad name.png")},
        {"name recorded in another case", png, entryID, QStringLiteral("Photo.PNG"),
         JournalError::storage("An attachment named Photo.PNG already exists")},
        {"invalid entry id", png, "../escape", std::nullopt, JournalError::invalidEntryID("../escape")},
        {"entry missing", png, "2025-03-14_092653_zzzzz", std::nullopt,
         JournalError::entryNotFound("2025-03-14_092653_zzzzz")},
        {"tombstone", png, tombstoneID, std::nullopt, JournalError::storage("The entry was deleted")},
    };
    for (const auto& c : cases) {
        const auto error =
            errorOf([&] { store->addAttachment(c.source, c.entry, c.wanted, "image", addedAt.addSecs(5)); });
        EXPECT_EQ(error, c.error) << c.label;
    }

    EntryStore reopened(dir.filePath("library"));
    EXPECT_EQ(reopened.load(entryID), before);
    EXPECT_EQ(filesInAttachments(), QStringList{"photo.png"});
    // A refused add to a deleted entry must not even create the folder.
    EXPECT_FALSE(QDir(store->attachmentsFolderURL(tombstoneID)).exists());
    expectNoWorkingFolderLeft();
}

TEST_F(EntryStoreAttachmentsTest, AWantedNameAlreadyOnDiskIsNotOverwritten)
{
    ASSERT_TRUE(QDir().mkpath(attachmentsFolder()));
    ImageFixtures::writeFile(QDir(attachmentsFolder()).filePath("scan.jpg"), "someone else's");
    const QString bmp = source("scan.bmp", encoded(leftRedRightBlue(8, 8), "bmp"));

    // The wanted "scan.bmp" becomes "scan.jpg" through the conversion, so the clash has to be
    // looked for under the final name. The file in the way has no record; being on disk is enough.
    EXPECT_EQ(errorOf([&] { addPhoto(bmp, QStringLiteral("scan.bmp")); }),
              JournalError::storage("An attachment named scan.jpg already exists"));
    EXPECT_EQ(bytesAt(QDir(attachmentsFolder()).filePath("scan.jpg")), "someone else's");
}

TEST_F(EntryStoreAttachmentsTest, APhotoWhoseRecordCannotBeSavedIsRemovedAgain)
{
    // The store's options hold only a pointer to this object, so it is declared first and outlives
    // the store that uses it.
    const FailingRename failingRename;
    EntryStore failing(dir.filePath("library"), EntryStoreOptions{&failingRename});
    const QString png = source("a.png", encoded(leftRedRightBlue(4, 4), "png"));

    // Only `failing` has the broken rename. The entry was created by the fixture's store, whose
    // writes work.
    EXPECT_TRUE(errorOf([&] { failing.addAttachment(png, entryID, std::nullopt, "image", addedAt); }));

    EXPECT_TRUE(filesInAttachments().isEmpty());
    EXPECT_TRUE(EntryStore(dir.filePath("library")).load(entryID).attachments.isEmpty());
    expectNoWorkingFolderLeft();
}

TEST_F(EntryStoreAttachmentsTest, APhotoCopyCutOffBeforeItsRenameIsRemovedByTheFirstListing)
{
    const QByteArray kept = encoded(leftRedRightBlue(6, 4), "png");
    addPhoto(source("kept.png", kept));
    const Entry before = store->load(entryID);
    const CutBeforePhotoRename cut(dir.filePath("copy-set-aside"));
    // A second store on the same library, with the cut in its file calls; `before` was read
    // through the fixture's store and is what must remain.
    EntryStore killed(dir.filePath("library"), EntryStoreOptions{&cut});

    EXPECT_TRUE(errorOf([&] {
        killed.addAttachment(source("new.png", encoded(leftRedRightBlue(4, 4), "png")), entryID, std::nullopt,
                             "image", addedAt);
    }));
    const QString leftover = cut.leaveCopyAsKilled();
    // Stops here if the copy could not be set aside or put back, since the clean-up would then
    // have nothing to find.
    ASSERT_FALSE(leftover.isEmpty());
    // Our own hidden name beside the photos, which the clean-up knows.
    EXPECT_EQ(QFileInfo(leftover).absolutePath(), QFileInfo(attachmentsFolder()).absoluteFilePath());
    EXPECT_TRUE(DurableFile::isTemporaryName(QFileInfo(leftover).fileName())) << leftover.toStdString();
    // The clean-up leaves what may still be in use: only names a minute old go.
    ASSERT_TRUE(age(leftover, 120));

    EntryStore reopened(dir.filePath("library"));
    reopened.listAll();
    // Waits for the clean-up that the listing sets off, so that the checks below don't run ahead
    // of it.
    reopened.waitUntilTidied();

    EXPECT_FALSE(QFileInfo::exists(leftover));
    // Hidden names are included here because the leftover has one. Only the recorded photo may
    // remain.
    EXPECT_EQ(QDir(attachmentsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{generated("image-1.png")});
    EXPECT_EQ(reopened.load(entryID), before);
    EXPECT_EQ(bytesAt(reopened.attachmentURL(entryID, generated("image-1.png"))), kept);
}

TEST_F(EntryStoreAttachmentsTest, AnAddUsesOnlyThePrivateScratchFolderForItsWork)
{
    // The scratch folder cannot be made (a file is in its way); the add must
    // fail rather than fall back to the shared temporary folder.
    ImageFixtures::writeFile(dir.filePath("blocked"), "not a folder");
    // Replaces the override from SetUp; TearDown resets it as usual.
    PrivateScratch::setFolderOverride(dir.filePath("blocked"));
    // A BMP has to be converted, so this add needs a place to write the JPEG.
    const QString bmp = source("scan.bmp", encoded(leftRedRightBlue(8, 8), "bmp"));

    const auto error = errorOf([&] { addPhoto(bmp); });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), JournalError::Kind::storage);
    EXPECT_TRUE(store->load(entryID).attachments.isEmpty());
}

TEST_F(EntryStoreAttachmentsTest, TwoAddsAtOnceGetDifferentNames)
{
    // Both sources need converting, and every conversion writes a "converted.jpg". Adds sharing
    // one working folder would overwrite each other's result.
    const QString first = source("a.bmp", encoded(leftRedRightBlue(300, 200), "bmp"));
    const QString second = source("b.bmp", encoded(leftRedRightBlue(200, 300), "bmp"));

    std::thread other([&] { addPhoto(first); });
    addPhoto(second);
    // Joined before the entry is read, so that both adds are finished and both records are in it.
    other.join();

    QStringList names;
    for (const auto& photo : store->load(entryID).attachments) {
        names.append(photo.fileName);
    }
    // Which add comes first is left open, so only the set of names is checked and not which photo
    // has which number.
    names.sort();
    EXPECT_EQ(names, (QStringList{generated("image-1.jpg"), generated("image-2.jpg")}));
    EXPECT_EQ(filesInAttachments(), names);
    expectNoWorkingFolderLeft();
}

TEST_F(EntryStoreAttachmentsTest, RemovingDropsTheExactlyNamedRecordAndItsFile)
{
    const QString png = source("a.png", encoded(leftRedRightBlue(4, 4), "png"));
    addPhoto(png, QStringLiteral("Image-1.png"));
    addPhoto(png, QStringLiteral("kept.png"));
    const qint64 revision = store->load(entryID).revision;

    // Removal compares names exactly, whereas an add treats names that differ only in case as the
    // same. The refused removal must not change the entry, which the check for `revision + 1`
    // below also covers.
    EXPECT_EQ(errorOf([&] { store->removeAttachment(entryID, "image-1.png", addedAt); }),
              JournalError::storage("No attachment named image-1.png"));

    const QDateTime removedAt = addedAt.addSecs(30);
    const Entry removed = store->removeAttachment(entryID, "Image-1.png", removedAt);

    EXPECT_EQ(removed.attachments.size(), 1);
    EXPECT_EQ(removed.attachments.first().fileName, "kept.png");
    EXPECT_EQ(removed.revision, revision + 1);
    EXPECT_EQ(removed.updatedAt, removedAt);
    EXPECT_EQ(filesInAttachments(), QStringList{"kept.png"});
    EXPECT_EQ(EntryStore(dir.filePath("library")).load(entryID), removed);
}

TEST_F(EntryStoreAttachmentsTest, RemovingAPhotoWhoseFileIsGoneStillDropsTheRecord)
{
    addPhoto(source("a.png", encoded(leftRedRightBlue(4, 4), "png")));
    // Deletes the file behind the store's back, leaving a record without a file.
    ASSERT_TRUE(QFile::remove(store->attachmentURL(entryID, generated("image-1.png"))));
    const qint64 revision = store->load(entryID).revision;

    // A file that is already gone counts as removed and is no error; otherwise such a record could
    // never be dropped.
    const Entry removed = store->removeAttachment(entryID, generated("image-1.png"), addedAt);

    EXPECT_TRUE(removed.attachments.isEmpty());
    EXPECT_EQ(removed.revision, revision + 1);
}

TEST_F(EntryStoreAttachmentsTest, APhotoIsOutOfItsRecordEvenWhenItsFileCannotBeRemovedYet)
{
    addPhoto(source("a.png", encoded(leftRedRightBlue(4, 4), "png")));
    // A non-empty folder in the photo's place cannot be removed as a file.
    const QString url = store->attachmentURL(entryID, generated("image-1.png"));
    ASSERT_TRUE(QFile::remove(url));
    ASSERT_TRUE(QDir().mkpath(url + "/inside"));
    // Created before the removal, so that the message logged during it is recorded.
    const test::LogRecorder logs;

    // The call succeeds although the file can't be deleted: the record is what counts, and the
    // failed deletion is only logged for later.
    const Entry removed = store->removeAttachment(entryID, generated("image-1.png"), addedAt);

    EXPECT_TRUE(removed.attachments.isEmpty());
    // The change is on disk as well, so the photo doesn't come back when the library is opened
    // again.
    EXPECT_EQ(EntryStore(dir.filePath("library")).load(entryID), removed);
    EXPECT_EQ(logs.linesStartingWith("store: a removed photo's file is removed later: ").size(), 1);
}

} // namespace jg
