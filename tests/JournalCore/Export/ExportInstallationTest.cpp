/*
 * Checks which names an export may replace in its destination, and how a swap of new items for old
 * ones is carried out or undone. Two tests run tables of names through the name checks. The other
 * two build a destination by hand, with staging folders and manifests written as plain files, call
 * the install or the recovery once, and read the files back. The tables and the moves belong
 * together: what carries neither an owned name nor a staging name has to stay where it is.
 */
#include "JournalCore/Export/ExportInstallation.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/JournalExporter.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace jg {
namespace {

using EntryStoreFixtures::readFile;
using EntryStoreFixtures::writeFile;

TEST(ExportInstallation, ownsOnlyTheNamesAnExportMakes)
{
    // The match is exact: case counts, a year has four digits, a month has two, and nothing may
    // follow ".md". The manifest is not an owned name either, although an export writes it.
    const struct {
        const char* name;
        bool owned;
    } cases[] = {
        {"README.md", true},
        {"audio", true},
        {"attachments", true},
        {"2019", true},
        {"2024-03.md", true},
        {"2024-03.MD", false},
        {"readme.md", false},
        {"Audio", false},
        {"201", false},
        {"20190", false},
        {"2024-3.md", false},
        {"2024-03.md.bak", false},
        {".journal-glimm-export.json", false},
        {"Documents", false},
        {"../x", false},
        {"notes.txt", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ExportInstallation::isOwnedName(QString::fromUtf8(row.name)), row.owned) << row.name;
    }
}

QString manifestJSON(const QStringList& items)
{
    // The date is fixed, so equal item lists give equal bytes, which lets the recovery test tell
    // the earlier manifest from the new one.
    return QString::fromUtf8(JSONCoding::encode(JournalExporter::Manifest{
        QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()), ExportLayout::perEntry, items}));
}

TEST(ExportInstallation, movesNothingAPreviousManifestListsUnlessItIsOwned)
{
    QTemporaryDir root;
    const QString destination = root.path() + "/out";
    const QString staging = destination + "/.journal-glimm-export-test";
    writeFile(destination + "/Documents/letter.txt", "mine");
    // This is where the manifest's "../x" leads from the destination, so a swap that followed it
    // would carry off a folder outside the export.
    writeFile(root.path() + "/x/kept.txt", "beside");
    writeFile(destination + "/2023/2023-01-01 Old.md", "old");
    writeFile(destination + u'/' + JournalExporter::manifestFileName,
              manifestJSON({"Documents", "../x", "2023"}).toUtf8());
    writeFile(staging + "/README.md", "new readme");
    writeFile(staging + u'/' + JournalExporter::manifestFileName, manifestJSON({"README.md"}).toUtf8());

    ExportInstallation::install(staging, destination, {"README.md", JournalExporter::manifestFileName});

    EXPECT_EQ(readFile(destination + "/Documents/letter.txt"), "mine");
    EXPECT_EQ(readFile(root.path() + "/x/kept.txt"), "beside");
    EXPECT_EQ(readFile(destination + "/README.md"), "new readme");
    // The stale year went into the staging folder, which the export removes.
    EXPECT_FALSE(QFile::exists(destination + "/2023"));
    EXPECT_EQ(readFile(staging + "/.previous/2023/2023-01-01 Old.md"), "old");
}

TEST(ExportInstallation, onlyNamesOfTheStagingFoldersOwnShapeAreStagingFolders)
{
    // The prefix must be followed by an upper-case UUID, grouped 8-4-4-4-12, without braces and
    // with nothing after it. A looser match would let recovery act on a folder that a person named
    // in a similar way.
    const struct {
        const char* name;
        bool staging;
    } cases[] = {
        {".journal-glimm-export-0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B", true},
        {".journal-glimm-export-0f3a9c2b-1d2e-4f50-8a7b-9c0d1e2f3a4b", false},
        {".journal-glimm-export-{0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B}", false},
        {".journal-glimm-export-0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B-copy", false},
        {".journal-glimm-export-0F3A9C2B1D2E4F508A7B9C0D1E2F3A4B", false},
        {".journal-glimm-export-old-notes", false},
        {".journal-glimm-export-", false},
        {"journal-glimm-export-0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ExportInstallation::isStagingName(QString::fromUtf8(row.name)), row.staging) << row.name;
    }
}

TEST(ExportInstallation, interruptedSwapIsUndoneButAFinishedOneIsNotAndAPersonsFolderStays)
{
    QTemporaryDir root;
    const QString destination = root.path() + "/out";
    // Cut off during the swap: "2025" was moved in, "2024" and the earlier
    // manifest were set aside, the new manifest is still staged.
    const QString cut = destination + "/.journal-glimm-export-0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    writeFile(destination + "/2025/new.md", "new");
    writeFile(cut + "/README.md", "new readme");
    // The staged manifest lists "2025", which is no longer in the staging folder, so the "2025" in
    // the destination is the new one and must go. README.md is listed too but still staged, so the
    // destination holds nothing of it to remove.
    writeFile(cut + u'/' + JournalExporter::manifestFileName, manifestJSON({"2025", "README.md"}).toUtf8());
    writeFile(cut + "/.previous/2024/old.md", "old");
    writeFile(cut + "/.previous/" + JournalExporter::manifestFileName, manifestJSON({"2024"}).toUtf8());
    // A swap that finished before the kill: what it set aside is stale.
    const QString finished = destination + "/.journal-glimm-export-77777777-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    writeFile(finished + "/.previous/2019/stale.md", "stale");
    // A person's own folder whose name merely starts like a staging folder's.
    writeFile(destination + "/.journal-glimm-export-old-notes/diary.txt", "mine");

    ExportInstallation::recoverInterrupted(destination);

    EXPECT_EQ(test::pathsOf(test::snapshot(destination)),
              (QStringList{".journal-glimm-export-old-notes", ".journal-glimm-export-old-notes/diary.txt",
                           ".journal-glimm-export.json", "2024", "2024/old.md"}));
    EXPECT_EQ(readFile(destination + u'/' + JournalExporter::manifestFileName),
              manifestJSON({"2024"}).toUtf8());
}

} // namespace
} // namespace jg
