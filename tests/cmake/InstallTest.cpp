// The build's installation into a prefix of the test's own: everything where
// the freedesktop and AppStream specifications look, nothing outside the
// prefix, and files their own validators pass. A validator that is not
// installed skips its check with the reason (scripts/setup installs both).

#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Both the list of expected files and the test of the drawn icons go through these, so a new size
// is added here once.
const int iconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
// JG_APP_ID is a macro holding a string literal, which the compiler joins with its neighbours.
const QString metainfo = QStringLiteral("share/metainfo/" JG_APP_ID ".metainfo.xml");

// The status is the program's exit code, or -1 if it did not start, crashed or ran too long.
struct ToolRun {
    int status = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Errors and normal output arrive in one text, so a failed assertion can print everything the
    // tool said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to five minutes. waitForFinished also returns false when the program could not be
    // started, so a missing cmake ends up here too.
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit) {
        return {-1, QStringLiteral("did not finish: ") + QString::fromUtf8(process.readAll())};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Every file below `root`, relative to it.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Hidden files are included, so a stray one is noticed; folders are not listed, so an empty
    // one is not.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    // The iterator promises no order, and the callers compare whole lists.
    files.sort();
    return files;
}

} // namespace

// The installation runs once for the whole suite, and the tests share its result. They must only
// read below the prefix, or they would disturb each other.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        // Only stored here; SetUp judges it, so every test fails with cmake's output if the
        // install did.
        s_install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), jg::test::BuildPaths::binary(),
                                                  QStringLiteral("--prefix"), s_prefix->path()});
    }
    static void TearDownTestSuite() { delete s_prefix; }

    // A failed ASSERT in SetUp keeps the test body from running on a half-filled prefix.
    void SetUp() override { ASSERT_EQ(s_install.status, 0) << s_install.output.toStdString(); }

    static QString installed(const QString& relative) { return QDir(s_prefix->path()).filePath(relative); }

    static QTemporaryDir* s_prefix;
    static ToolRun s_install;
};

QTemporaryDir* InstallTest::s_prefix = nullptr;
ToolRun InstallTest::s_install;

TEST_F(InstallTest, EverythingLandsUnderThePrefixWhereTheDesktopLooks)
{
    // The complete list: a file too many fails the test just as a missing one does. The PAM
    // service is left out because it belongs to a component of its own.
    QStringList expected{
        QStringLiteral("bin/journalglimm"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-archive.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-audio.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-http.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-keychain.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-media.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-network.so"),
        QStringLiteral(JG_MODULES_INSTALLED "/journalglimm-pam.so"),
        QStringLiteral("share/applications/journalglimm.desktop"),
        QStringLiteral("share/applications/journalglimm-journal-this.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/journalglimm.svg"),
        metainfo,
    };
    for (const int size : iconSizes) {
        // Both markers are %1, so a single arg() fills them: 48 gives 48x48.
        expected.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/journalglimm.png").arg(size));
    }
    // filesBelow() returns its list sorted, so this one must be as well.
    expected.sort();
    EXPECT_EQ(filesBelow(s_prefix->path()), expected);
    // Every path the install reports lies inside the prefix.
    for (const QString& line : s_install.output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("-- Installing: ")) ||
            line.startsWith(QStringLiteral("-- Up-to-date: "))) {
            // Takes everything after the first ": ", so a path that contains the same characters
            // stays whole.
            EXPECT_TRUE(line.section(QStringLiteral(": "), 1).startsWith(s_prefix->path()))
                << line.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/journalglimm"))).isExecutable());
}

TEST_F(InstallTest, EachIconIsDrawnAtItsStatedSize)
{
    for (const int size : iconSizes) {
        const QImage icon(
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/journalglimm.png").arg(size)));
        // A missing or unreadable file gives a null image, and the pixel below must not be asked
        // of one.
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        // Drawn, not blank: the middle of the icon is opaque.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << size;
    }
}

TEST_F(InstallTest, TheDesktopFilesPassTheirValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        // Reported as skipped, so a check that did not take place is not mistaken for a passed
        // one.
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    }
    for (const char* name : {"journalglimm.desktop", "journalglimm-journal-this.desktop"}) {
        const ToolRun check =
            run(validator, {installed(QStringLiteral("share/applications/") + QString::fromLatin1(name))});
        EXPECT_EQ(check.status, 0) << name << ": " << check.output.toStdString();
        // The validator may print warnings and still exit with 0; those fail the test too.
        EXPECT_EQ(check.output.trimmed(), QString()) << name;
    }
}

TEST_F(InstallTest, TheMetainfoFilePassesItsValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty()) {
        GTEST_SKIP() << "appstreamcli is not installed (package appstream)";
    }
    // With --no-net the result does not depend on whether the addresses in the file can be
    // reached.
    const ToolRun check =
        run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), installed(metainfo)});
    EXPECT_EQ(check.status, 0) << check.output.toStdString();
}

// Needs a build folder of its own, because the prefix is fixed when configuring. Nothing is
// compiled, so the component must install without any built target.
TEST(InstallPamTest, ThePamServiceInstallsOnlyAsItsOwnComponentUnderTheConfiguredPrefix)
{
    QTemporaryDir scratch;
    const QString prefix = scratch.filePath(QStringLiteral("prefix"));
    const QString build = scratch.filePath(QStringLiteral("build"));
    const ToolRun configure =
        run(QStringLiteral("cmake"),
            {QStringLiteral("-S"), jg::test::BuildPaths::source(), QStringLiteral("-B"), build,
             QStringLiteral("-G"), QStringLiteral("Ninja"), QStringLiteral("-DJG_BUILD_TESTS=OFF"),
             QStringLiteral("-DJG_BUILD_BENCH=OFF"), QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix});
    ASSERT_EQ(configure.status, 0) << configure.output.toStdString();

    // No --prefix is given, so the file goes where the configured prefix points, which is inside
    // the scratch folder.
    const ToolRun install =
        run(QStringLiteral("cmake"),
            {QStringLiteral("--install"), build, QStringLiteral("--component"), QStringLiteral("pam")});
    ASSERT_EQ(install.status, 0) << install.output.toStdString();
    // Exactly one file: naming the component must not bring the rest of the program along.
    EXPECT_EQ(filesBelow(prefix), QStringList{QStringLiteral("etc/pam.d/journalglimm")});
}
