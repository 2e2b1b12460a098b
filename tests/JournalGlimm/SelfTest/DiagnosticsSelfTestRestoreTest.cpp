// The diagnostics scenario in process: it lowers the shared log's limit and
// adds its probe value to the log's secrets for a while. Afterwards both must
// be as the application had them, and a real secret logged at any point,
// during the probe included, must never reach the file.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/DiagnosticsSelfTest.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {
namespace {

class DiagnosticsSelfTestRestoreTest : public test::LoadedModelTest<> {
protected:
    void SetUp() override
    {
        PrivateScratch::setFolderOverride(m_scratch.filePath(QStringLiteral("scratch")));
        test::LoadedModelTest<>::SetUp();
        // What the application does once its window is up: the shared log
        // writes into the library.
        model->diagnostics().start();
    }

    void TearDown() override
    {
        setLogSink({});
        RollingLog& log = RollingLog::shared();
        log.setFolder(std::nullopt);
        log.setSecrets({});
        log.setLimit(RollingLog::defaultLimit);
        PrivateScratch::setFolderOverride(QString());
    }

    // Runs the scenario to its end on the model's clock, moved in small
    // steps; returns whether it asked to quit.
    bool runScenario()
    {
        bool quit = false;
        QCoro::Task<> task = DiagnosticsSelfTest::run(*model, [&quit] { quit = true; });
        return test::advanceUntil(
            *fixture.clock, [&] { return quit; }, std::chrono::seconds(120));
    }

    // Both log files of the library, the previous first.
    QString logText() const
    {
        const QDir folder(*model->libraryURL() + QStringLiteral("/.cache/log"));
        return QString::fromUtf8(EntryStoreFixtures::readFile(folder.filePath(RollingLog::previousFileName)) +
                                 EntryStoreFixtures::readFile(folder.filePath(RollingLog::currentFileName)));
    }

    QTemporaryDir m_scratch;
};

TEST_F(DiagnosticsSelfTestRestoreTest, TheLimitAndTheSecretsAreBackAndARealSecretIsMaskedDuringAndAfterTheRun)
{
    RollingLog& log = RollingLog::shared();
    // A token-shaped secret and a plain one that no pattern would catch:
    // only the log's own secrets mask the plain one.
    const QString token = QStringLiteral("gla_") + QStringLiteral("Rt5").repeated(14);
    const QString plain = QStringLiteral("fernhollow-private-value-") + QStringLiteral("42").repeated(3);
    const QStringList secrets{token, plain};
    constexpr qint64 limit = 300'000;
    log.setLimit(limit);
    log.setSecrets(secrets);
    ASSERT_EQ(log.limit(), limit);
    ASSERT_EQ(log.secrets(), secrets);

    // Every scenario line goes to the log as in the application. When the
    // probe line is logged, the probe value is among the log's secrets: a
    // line with the real secret is written at that very moment.
    std::mutex mutex;
    QStringList lines;
    setLogSink([&](const QString& line) {
        {
            std::lock_guard lock(mutex);
            lines.append(line);
        }
        RollingLog::shared().append(line);
        if (line.contains(QLatin1String("redaction probe"))) {
            RollingLog::shared().append(QStringLiteral("during the probe ") + plain);
        }
    });

    ASSERT_TRUE(runScenario());
    {
        std::lock_guard lock(mutex);
        ASSERT_TRUE(lines.contains(QStringLiteral("self-test-diagnostics: complete")))
            << lines.join(u'\n').toStdString();
        ASSERT_FALSE(lines.filter(QStringLiteral("redaction probe")).isEmpty());
    }

    EXPECT_EQ(log.limit(), limit);
    // Compared whole: a value kept from the probe or one lost both show.
    const QStringList after = log.secrets();
    EXPECT_TRUE(after == secrets) << after.size() << " secrets after the run";

    log.append(QStringLiteral("after the run ") + plain + QStringLiteral(" and ") + token);
    log.flush();
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("during the probe [redacted]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("after the run [redacted]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(plain));
    EXPECT_FALSE(text.contains(token));
}

} // namespace
} // namespace jg
