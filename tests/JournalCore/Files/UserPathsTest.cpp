#include "JournalCore/Files/UserPaths.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

// Two names of one folder resolve to the same real path, also for a folder
// that is not made yet, such as a default library before the first start.
TEST(UserPathsTest, TheRealPathResolvesLinksAsFarAsThePathExists)
{
    QTemporaryDir root;
    const QString real = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir(real).mkpath(QStringLiteral("data/Journal")));
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/data"), real + QStringLiteral("/link")));

    const struct {
        const char* name;
        QString given;
        QString expected;
    } cases[] = {
        {"the folder itself", real + QStringLiteral("/data/Journal"), real + QStringLiteral("/data/Journal")},
        {"through a link", real + QStringLiteral("/link/Journal"), real + QStringLiteral("/data/Journal")},
        {"a folder not made yet behind a link", real + QStringLiteral("/link/New/Journal"),
         real + QStringLiteral("/data/New/Journal")},
        {"nothing of it exists below the root", QStringLiteral("/no-such-folder-here/Journal"),
         QStringLiteral("/no-such-folder-here/Journal")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserPaths::real(c.given), c.expected) << c.name;
    }
}

} // namespace jg
