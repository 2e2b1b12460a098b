// What the user sees of the updater, against a loopback feed and a package
// signed for the test: the offer of a verified update, and the outcome of a
// check the user asked for. The test answers each dialog as a user would.
#include "JournalGlimm/Shell/UpdatePrompt.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "Platform/Updates/Updater.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/SigningKey.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

namespace jg {
namespace {

using test::LoopbackServer;

// 27 bytes repeated 40 times, 1080 in all. The same bytes are served, measured and signed, so the
// feed's length and signature match the download.
const QByteArray package = QByteArray("#!/bin/sh\necho new journal\n").repeated(40);

// Serves a feed and a package from a loopback server and hands the updater a configuration that
// points there. A test calls publish before it starts a check, or leaves the feed empty to make
// the check fail.
class UpdatePromptTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // The override is static and so outlasts this fixture; TearDown has to clear it before the
        // temporary folder goes away.
        PrivateScratch::setFolderOverride(m_scratch.path());
        // Reads m_feed when a request arrives, not when the handler is set, so a test can publish
        // after SetUp and change the feed between cases. An empty feed falls through to the 404.
        m_server.setHandler([this](const LoopbackServer::Request& request) {
            if (request.path == "/updates/appcast.xml" && !m_feed.isEmpty()) {
                return LoopbackServer::Reply::text(200, m_feed, "application/xml");
            }
            if (request.path == "/package") {
                return LoopbackServer::Reply::text(200, package, "application/octet-stream");
            }
            return LoopbackServer::Reply::text(404, {});
        });
    }
    void TearDown() override
    {
        // shownDialog searches the whole application, so a box still open here would be taken for
        // the next test's own.
        if (QMessageBox* box = shownDialog()) {
            box->close();
        }
        PrivateScratch::setFolderOverride({});
    }

    void publish(const QString& version)
    {
        // The first arg call fills %1 and %2 together; the next two fill %3 with the size and %4
        // with the signature of the package bytes in base64.
        m_feed = QStringLiteral("<?xml version=\"1.0\"?>\n<updates><item><version>%1</version><url>%2</url>"
                                "<length>%3</length><signature>%4</signature></item></updates>")
                     .arg(version, m_server.url(QStringLiteral("/package")).toString())
                     .arg(package.size())
                     .arg(QString::fromLatin1(m_key.sign(package).toBase64()))
                     .toUtf8();
    }

    // The public key belongs to the key that publish signs with. Against the current version
    // 1.1.0, a published 1.2.0 is newer and a published 1.1.0 is not.
    UpdaterConfiguration configuration() const
    {
        UpdaterConfiguration configuration;
        configuration.feedURL = m_server.url(QStringLiteral("/updates/appcast.xml"));
        configuration.publicKey = m_key.publicKey();
        configuration.currentVersion = QStringLiteral("1.1.0");
        configuration.idleTimeoutSeconds = 5;
        // Automatic checks read as off, which leaves it to the tests to start a check.
        configuration.settings.readAutomaticallyChecks = [] {
            return false;
        };
        return configuration;
    }

    static QMessageBox* shownDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Visibility counts because a box that was answered may stay among the top-level
            // widgets for a while, hidden.
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    static QStringList buttonTexts(const QMessageBox& box)
    {
        QStringList texts;
        for (const QAbstractButton* button : box.buttons()) {
            texts.append(button->text());
        }
        return texts;
    }

    static void press(QMessageBox& box, const QString& text)
    {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == text) {
                // Returns straight after the click, which may close the box, instead of walking on
                // through its buttons.
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    QTemporaryDir m_scratch;
    test::SigningKey m_key;
    LoopbackServer m_server;
    QByteArray m_feed;
};

TEST_F(UpdatePromptTest, AVerifiedUpdateIsOfferedInADialogThatDoesNotBlock)
{
    publish(QStringLiteral("1.2.0"));
    Updater updater(configuration(), [](UpdateCheckKind) { return std::nullopt; });
    ASSERT_EQ(updater.start(), std::nullopt);
    // The prompt has to exist before the check starts, so that it is there when the result comes.
    UpdatePrompt prompt(updater);
    updater.checkForUpdates();
    // Waiting here at all shows the dialog left the event loop to the caller.
    ASSERT_TRUE(test::processEventsUntil([] { return shownDialog() != nullptr; }));
    QMessageBox& box = *shownDialog();
    EXPECT_EQ(box.text(), QStringLiteral("Journal Glimm 1.2.0 is available."));
    EXPECT_EQ(buttonTexts(box), QStringList({QStringLiteral("Show Package"), QStringLiteral("Later")}));
    // An open offer does not hold up the updater: another check can be started while the dialog
    // waits.
    EXPECT_TRUE(updater.canCheckForUpdates());
    press(box, QStringLiteral("Later"));
    EXPECT_TRUE(test::processEventsUntil([] { return shownDialog() == nullptr; }));
}

TEST_F(UpdatePromptTest, ACheckTheUserAskedForReportsItsOutcome)
{
    const struct {
        const char* name;
        std::optional<QString> version;
        QString message;
    } cases[] = {
        {"no newer version", QStringLiteral("1.1.0"), QStringLiteral("You're up to date.")},
        {"no feed", std::nullopt, QStringLiteral("The update check did not succeed. Try again later.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the feed of the case before. Without a version it stays empty, the server answers
        // 404, and the failure message is expected.
        m_feed.clear();
        if (c.version) {
            publish(*c.version);
        }
        Updater updater(configuration(), [](UpdateCheckKind) { return std::nullopt; });
        ASSERT_EQ(updater.start(), std::nullopt);
        UpdatePrompt prompt(updater);
        updater.checkForUpdates();
        // An ASSERT, because the next line dereferences the dialog.
        ASSERT_TRUE(test::processEventsUntil([] { return shownDialog() != nullptr; }));
        QMessageBox& box = *shownDialog();
        EXPECT_EQ(box.text(), c.message);
        ASSERT_NE(box.button(QMessageBox::Ok), nullptr);
        box.button(QMessageBox::Ok)->click();
        EXPECT_TRUE(test::processEventsUntil([] { return shownDialog() == nullptr; }));
    }
}

TEST_F(UpdatePromptTest, AScheduledCheckWithNothingNewShowsNothing)
{
    publish(QStringLiteral("1.1.0"));
    Updater updater(configuration(), [](UpdateCheckKind) { return std::nullopt; });
    ASSERT_EQ(updater.start(), std::nullopt);
    UpdatePrompt prompt(updater);
    bool reported = false;
    // Marks the end of the check. Without it, a missing dialog could just mean that the check was
    // still running.
    QObject::connect(&updater, &Updater::noUpdateFound, [&reported](bool) { reported = true; });
    updater.checkForUpdatesInBackground();
    ASSERT_TRUE(test::processEventsUntil([&] { return reported; }));
    // One more pass over the event loop gives a dialog queued by that signal the chance to appear
    // before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownDialog(), nullptr);
}

} // namespace
} // namespace jg
