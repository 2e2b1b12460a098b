// The diagnostics summary and the sanitised preferences, under a fixed clock
// and fixed system facts.
#include "JournalGlimm/Diagnostics/DiagnosticsText.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/AppFacts.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"

#include <QDir>
#include <QTemporaryDir>

namespace jg {

namespace {

// A made-up home, passed in explicitly, so that masking it as "~" does not depend on who runs the
// tests.
const QString home = QStringLiteral("/home/someone");

// Machine facts with known values. The memory is 16 times 2^30 bytes and prints as "16 GB"; four
// languages are given although the summary lists three, which shows that "fr" is cut off.
SystemFacts fixedFacts()
{
    SystemFacts facts;
    facts.productName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.kernelRelease = QStringLiteral("6.1.0-test");
    facts.machineModel = QStringLiteral("Test Machine");
    facts.architecture = QStringLiteral("x86_64");
    facts.memoryBytes = qint64(16) << 30;
    facts.localeName = QStringLiteral("en_US");
    facts.preferredLanguages = {QStringLiteral("en-US"), QStringLiteral("id-ID"), QStringLiteral("de"),
                                QStringLiteral("fr")};
    facts.bundle = QStringLiteral("none (development build)");
    return facts;
}

// In UTC, so the "Generated" line reads 08:30:00.000Z in whatever time zone the test runs.
const QDateTime generated = QDateTime(QDate(2026, 10, 25), QTime(8, 30), Qt::UTC);

class DiagnosticsTextTest : public test::LoadedModelTest<> {
protected:
    // Builds the summary from the model's state at the moment of the call, so a test can change a
    // setting and call again. The disk size is handed in, not measured here.
    QString info(qint64 diskBytes = 0)
    {
        return DiagnosticsText::infoText(model->diagnosticsFacts(), model->settings(), {}, fixedFacts(),
                                         generated, diskBytes, home);
    }
    // Split so that contains() compares whole lines: "Global shortcut: on" is then not satisfied
    // by "Global shortcut: on (unavailable)".
    QStringList lines() { return info().split(u'\n'); }

    // Entries made here share one sample and one date and differ in what the counts depend on:
    // source, duration in seconds and the deleted mark.
    Entry entry(const QString& id, EntrySource source, double duration, bool deleted = false)
    {
        Entry e = EntryStoreFixtures::sampleEntry(id, EntryStoreFixtures::march14(9));
        e.source = source;
        e.duration = duration;
        e.deleted = deleted;
        return e;
    }
};

TEST_F(DiagnosticsTextTest, NoLibraryGivesTheGoldenText)
{
    // Taking the library away gives "Opened: no", and the empty list gives the zero counts and the
    // "none" lines.
    AppModelProbe::setLibraryURL(*model, std::nullopt);
    AppModelProbe::applyEntries(*model, {});
    // Put together from the running build, so a new version number does not break the golden text.
    const QString version =
        AccountController::appVersion() + QStringLiteral(" (build ") + HelpLinks::build() + u')';
    // The raw string starts right at its first character and ends with a line feed, as the summary
    // does. Spaces and blank lines inside it count, since the whole text is compared.
    const QString expected = QStringLiteral(R"(Journal Glimm diagnostics
Generated: 2026-10-25T08:30:00.000Z

[App]
Version: %1
Bundle: none (development build)
Signed for notifications: no (ad-hoc)
System: Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-test)
Machine: Test Machine (x86_64, 16 GB)
Locale: en_US
Preferred languages: en-US, id-ID, de
App language: %2
Transcription language: %3
Style: %4
Appearance: %5
Menu bar: %6
Global shortcut: %7
Lock: off
Voice Memos import: off

[Library]
Location: custom
Opened: no
Entries: 0
By source: none
By client: none
Audio: 0.00 hours
Photos attached: 0
Pipeline: none
Waiting for the account: 0
Size on disk: 0 bytes

[Sync]
Kind: off
Last sync: never
Last result: none
Synced records: 0
Sync state last pass: never

[AI and account]
AI mode: none (signed_out)
Signed in: no

[Permissions]
microphone: not-asked
keychain: nothing-saved
notifications: unavailable
voice-memos: import-off

[Files]
Log: journalglimm.log, journalglimm.1.log (rotates at 1 MB)
Never included: entry text, titles, audio, photos, keys, tokens, email
)");
    const QString text = info();
    const QStringList got = text.split(u'\n');
    // The settings-dependent values are read back from the text itself; the
    // rest is fixed.
    const auto valueOf = [&](const QString& label) {
        // Takes the first line that begins with the label and skips the label, the colon and the
        // space: for "Style" that is 5 + 2 = 7 characters. A missing label gives an empty value,
        // and the comparison below then fails because the golden text still has the label.
        for (const QString& line : got) {
            if (line.startsWith(label + QStringLiteral(": ")))
                return line.mid(label.size() + 2);
        }
        return QString();
    };
    // The seven values go into one arg() call, which fills the markers in a single pass; a value
    // that itself held "%2" would not be replaced again. For the six values read back, this checks
    // the label and its place but not the value.
    EXPECT_EQ(text,
              expected.arg(version, valueOf(QStringLiteral("App language")),
                           valueOf(QStringLiteral("Transcription language")),
                           valueOf(QStringLiteral("Style")), valueOf(QStringLiteral("Appearance")),
                           valueOf(QStringLiteral("Menu bar")), valueOf(QStringLiteral("Global shortcut"))));
    EXPECT_TRUE(text.endsWith(QStringLiteral("tokens, email\n")));
}

TEST_F(DiagnosticsTextTest, CountsLiveEntriesOnly)
{
    // 5400 seconds of voice make 1.50 hours. The text entry's 999 seconds must stay out, or the
    // sum would be 1.78, and the deleted recording's 7200 would bring the voice total to 3.50.
    AppModelProbe::applyEntries(*model, {entry(QStringLiteral("v1"), EntrySource::voice, 5400),
                                         entry(QStringLiteral("t1"), EntrySource::text, 999),
                                         entry(QStringLiteral("gone"), EntrySource::voice, 7200, true)});
    const QStringList got = lines();
    EXPECT_TRUE(got.contains(QStringLiteral("Entries: 2")));
    EXPECT_TRUE(got.contains(QStringLiteral("Audio: 1.50 hours")));
    // The voice entry was applied first, yet text is listed first, so the order does not follow
    // that of the entries.
    EXPECT_TRUE(got.contains(QStringLiteral("By source: text 1, voice 1")));
    EXPECT_TRUE(got.contains(QStringLiteral("Opened: yes")));
}

TEST_F(DiagnosticsTextTest, SettingsAndStatesChooseTheirLines)
{
    // Wanting the shortcut and having it registered are separate states: switched on but not
    // registered reads "on (unavailable)".
    fixture.settings->setHotkeyEnabled(true);
    AppModelProbe::setHotkeyRegistered(*model, false);
    EXPECT_TRUE(lines().contains(QStringLiteral("Global shortcut: on (unavailable)")));
    AppModelProbe::setHotkeyRegistered(*model, true);
    EXPECT_TRUE(lines().contains(QStringLiteral("Global shortcut: on")));

    // An empty message leaves the line out altogether instead of printing a label with nothing
    // after it.
    fixture.settings->setLastSyncMessage(QString());
    EXPECT_FALSE(info().contains(QStringLiteral("Last message")));
    // The message is free text that can hold a path, so the home folder inside it has to be masked
    // as well, even in mid-sentence.
    fixture.settings->setLastSyncMessage(QStringLiteral("Saved in ") + home + QStringLiteral("/Sync"));
    EXPECT_TRUE(lines().contains(QStringLiteral("Last message: Saved in ~/Sync")));

    EXPECT_TRUE(lines().contains(QStringLiteral("Location: custom")));
    // With both the path and the bookmark cleared, the location no longer counts as custom. The
    // same model shows it at once, because the settings are read anew on each call.
    fixture.settings->setLibraryPath(std::nullopt);
    fixture.settings->setLibraryBookmark(std::nullopt);
    EXPECT_TRUE(lines().contains(QStringLiteral("Location: default")));
    // A second model on the same settings, which by now name no library, so the launch argument
    // alone decides the line. The line feeds around the expected text make sure the whole line
    // matches.
    const auto launched = fixture.make({QStringLiteral("--library"), fixture.library});
    EXPECT_TRUE(DiagnosticsText::infoText(launched->diagnosticsFacts(), launched->settings(), {},
                                          fixedFacts(), generated, 0, home)
                    .contains(QStringLiteral("\nLocation: launch override (--library)\n")));

    const QStringList got = lines();
    EXPECT_TRUE(got.contains(QStringLiteral("Signed in: no")));
    EXPECT_FALSE(info().contains(QStringLiteral("Account data fetched")));
    const qsizetype permissions = got.indexOf(QStringLiteral("[Permissions]"));
    // Without the header the index would be -1 and the checks below would read lines from the top
    // of the summary.
    ASSERT_GE(permissions, 0);
    EXPECT_EQ(got.value(permissions + 1), QStringLiteral("microphone: not-asked"));
    // Fourth line after the header: with the import off, its row closes the section.
    EXPECT_EQ(got.value(permissions + 4), QStringLiteral("voice-memos: import-off"));
}

TEST(DiagnosticsSettingsJSONTest, HomeIsMaskedSecretsDroppedAndBytesDescribed)
{
    QTemporaryDir folder;
    const auto store = PreferencesStore::open(folder.filePath(QStringLiteral("prefs.json")));
    store->setString(QStringLiteral("exportFolder"), home + QStringLiteral("/Documents"));
    // The bookmark must vanish with its key, unlike the window frame below, which keeps its key
    // and has its bytes replaced by their count.
    store->setData(QStringLiteral("libraryBookmark"), QByteArray("bookmark bytes"));
    store->setData(QStringLiteral("windowFrame"), QByteArray(12, 'x'));
    store->setBool(QStringLiteral("menuBarEnabled"), true);
    const QByteArray json = DiagnosticsText::settingsJSON(*store, {}, home);
    EXPECT_TRUE(json.endsWith("}\n"));
    EXPECT_TRUE(json.contains("\"exportFolder\": \"~/Documents\""));
    EXPECT_TRUE(json.contains("\"windowFrame\": \"<data, 12 bytes>\""));
    EXPECT_FALSE(json.contains("libraryBookmark"));
    // Were "menuBarEnabled" missing, its index would be -1 and this would fail, so the line checks
    // that the key is there as well as the order.
    EXPECT_LT(json.indexOf("exportFolder"), json.indexOf("menuBarEnabled"));
}

TEST(DiagnosticsDiskSizeTest, SumsAllocatedBlocksOfRegularFiles)
{
    QTemporaryDir folder;
    // A hidden file in a subfolder: the walk has to go down into folders and must not skip dot
    // files, or these 5000 bytes are lost.
    EntryStoreFixtures::writeFile(folder.filePath(QStringLiteral("a/.hidden")), QByteArray(5000, 'x'));
    EntryStoreFixtures::writeFile(folder.filePath(QStringLiteral("b")), QByteArray(10, 'x'));
    const qint64 size = DiagnosticsText::diskSize(folder.path());
    EXPECT_GE(size, 5000 + 10);
    // Plain file lengths would add up to 5010, which leaves 402 when divided by 512. Passing both
    // checks therefore takes sizes counted in blocks.
    EXPECT_EQ(size % 512, 0);
    // A folder that does not exist counts as 0 and is not an error.
    EXPECT_EQ(DiagnosticsText::diskSize(folder.filePath(QStringLiteral("missing"))), 0);
}

} // namespace

} // namespace jg
