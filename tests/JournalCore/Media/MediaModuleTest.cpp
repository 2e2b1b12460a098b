#include "JournalCore/Media/MediaModule.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace jg {
namespace {

TEST(MediaModuleTest, TheModuleIsLookedForBesideTheProgramThenInTheInstalledLibraryFolder)
{
    const QStringList folders = MediaModule::searchFolders();
    ASSERT_GE(folders.size(), 2);
    const QString programFolder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(folders[0], programFolder);
    // An installed program in <prefix>/bin finds it in <prefix>/<libdir>/journalglimm.
    EXPECT_TRUE(folders[1].endsWith(QStringLiteral("/journalglimm"))) << folders[1].toStdString();
    EXPECT_EQ(QDir(programFolder).relativeFilePath(folders[1]).section(u'/', 0, 0), QStringLiteral(".."));
}

TEST(MediaModuleTest, TheCodecsLoadFromTheBuildAndStayLoaded)
{
    const MediaCodecs& codecs = MediaModule::codecs();
    EXPECT_TRUE(MediaModule::isLoaded());
    EXPECT_EQ(&MediaModule::codecs(), &codecs);
    // FFmpeg's own words come through the module.
    EXPECT_FALSE(codecs.errorText(-22).isEmpty());
    // Not an ISO media file: no HEIF.
    EXPECT_FALSE(codecs.isHeif(QByteArrayView("\xFF\xD8\xFF\xE0 not a heif file")));
}

} // namespace
} // namespace jg
