// What a start maps into the process: the libraries behind the modules of
// our own (codecs, HTTP transport, keyring, zip, login stack) come only with
// their first use; the audio devices' module only once the window is up.
#include "support/AppRun.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::AppRun;

TEST(LaunchModulesTest, AStartThatRecordsSendsZipsAndUnlocksNothingMapsNoneOfTheModules)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir library;
    AppRun run(runtime.path(),
               {QStringLiteral("--library"), library.path(), QStringLiteral("--no-keychain"),
                QStringLiteral("--no-env"), QStringLiteral("--log-search-timing")},
               test::privateHomeEnvironment(home.path()));
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("perf: library loaded"))) << run.output().toStdString();
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("window: main window shown"))) << run.output().toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    ASSERT_TRUE(mapped.contains(QStringLiteral("libQt6Widgets"))) << "the maps of the running program";
    for (const char* name :
         {"journalglimm-media", "journalglimm-http", "journalglimm-keychain", "journalglimm-archive",
          "journalglimm-pam", "libavcodec", "libheif", "libcurl", "libsecret", "libarchive", "libpam"}) {
        EXPECT_FALSE(mapped.contains(QLatin1String(name))) << name;
    }
    // The microphone's state is read after the first frame, so Qt Multimedia
    // and the audio server's client load, if at all, after the window shows.
    const QString output = run.output();
    const qsizetype audioLoaded = output.indexOf(QStringLiteral("audio: loaded"));
    EXPECT_TRUE(audioLoaded < 0 || audioLoaded > output.indexOf(QStringLiteral("window: main window shown")))
        << output.toStdString();
}

} // namespace

} // namespace jg
