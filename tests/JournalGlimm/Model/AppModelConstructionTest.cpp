/*
 * Builds AppModel objects from a ModelFixture with differing launch arguments, keychains and
 * environments, and checks the state that construction leaves behind: readable secrets, recorder
 * limits, style picker, launch overrides and calendar. The table-driven tests make a new fixture
 * for each row, so no key or setting carries over from one row to the next. Keys, variables and
 * settings are put into the fixture before make(), since the checks look at what the new model
 * found there. The last two tests go past construction: one calls start() twice, the other
 * refreshes key presence against a keychain that can be made to block.
 */
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <QDir>
#include <QFileInfo>

namespace jg {

namespace {

using test::ModelFixture;

// The dotEnv texts in the table spell these two names out again, so a change here has to be made
// there as well.
const QString eleven = QStringLiteral("ELEVENLABS_API_KEY");
const QString deep = QStringLiteral("DEEPSEEK_API_KEY");

// Rows are filled by position, so a new field or a changed order has to be carried through each
// SecretsCase in the table.
struct SecretsCase {
    const char* name;
    QStringList arguments;
    // What the three sources hold.
    QHash<SecretKey, QString> keychain;
    // Keyed by variable name, whereas the keychain above is keyed by SecretKey.
    QHash<QString, QString> environment;
    // The raw content of the file. When it is empty, neither the file nor the source tree around
    // it is created.
    QByteArray dotEnv;
    // What the model reads.
    std::optional<QString> elevenLabs;
    // std::nullopt means that no source left enabled by the arguments has the key. The same field
    // also decides the expected hasDeepSeekKey().
    std::optional<QString> deepSeek;
    // Whether saving a key fails with the environment's error.
    bool writeIsRefused;
};

class AppModelSecrets : public ::testing::TestWithParam<SecretsCase> {};

} // namespace

// Runs once per row: plants the sources, builds the model, compares both keys, then tries a write.
// The write uses a third key, s3AccessKey, which no row sets up, so it cannot be mistaken for a
// planted value.
TEST_P(AppModelSecrets, LayersTheKeychainOverTheEnvironmentAndItsDotEnv)
{
    const SecretsCase& c = GetParam();
    ModelFixture fixture;
    // setSecret takes the value first and the key second, the reverse of the hash's order.
    for (auto it = c.keychain.cbegin(); it != c.keychain.cend(); ++it) {
        fixture.keychain->setSecret(it.value(), it.key());
    }
    fixture.environment = c.environment;
    if (!c.dotEnv.isEmpty()) {
        // The source tree the executable was built from holds a ".env".
        const QString tree = QFileInfo(fixture.executableFolder).absolutePath();
        // absolutePath() leaves off the last component of the path, so with no trailing slash both
        // files land one level above the executable folder.
        EntryStoreFixtures::writeFile(tree + QStringLiteral("/CMakeLists.txt"), "project(x)\n");
        EntryStoreFixtures::writeFile(tree + QStringLiteral("/.env"), c.dotEnv);
        // Leaves the file to its owner alone, whatever access the umask gave it on creation.
        QFile(tree + QStringLiteral("/.env")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const auto model = fixture.make(c.arguments);

    EXPECT_EQ(model->secrets().secret(SecretKey::elevenLabsAPIKey), c.elevenLabs);
    EXPECT_EQ(model->secrets().secret(SecretKey::deepSeekAPIKey), c.deepSeek);
    // The look-up at the end of construction has run already.
    EXPECT_EQ(model->hasElevenLabsKey(), c.elevenLabs.has_value());
    EXPECT_EQ(model->hasDeepSeekKey(), c.deepSeek.has_value());

    // One block covers both outcomes. A refused write throws, which skips the two checks after it;
    // a write that goes through although the row expects a refusal is caught by the EXPECT_FALSE.
    try {
        model->secrets().setSecret(QStringLiteral("new-key-value-1234"), SecretKey::s3AccessKey);
        EXPECT_FALSE(c.writeIsRefused);
        // Asks the fixture's keychain directly, which shows that the value was written there and
        // is not just visible through the model's layers.
        EXPECT_EQ(fixture.keychain->secret(SecretKey::s3AccessKey), QStringLiteral("new-key-value-1234"));
    } catch (const JournalError& error) {
        // An error in a row that expects the write to succeed fails here and prints its message.
        EXPECT_TRUE(c.writeIsRefused) << error.what();
        EXPECT_EQ(error.text(), QStringLiteral("Environment secrets are read-only"));
    }
}

// In the first row the keychain has only the ElevenLabs key, so that one reads "keychain-eleven"
// although the environment has it too, while the DeepSeek key falls through to "environment-deep".
// The "neither" row shows that --no-env switches off the .env along with the variables. Writing is
// refused in exactly the rows with --no-keychain, since the environment cannot be written.
INSTANTIATE_TEST_SUITE_P(
    ConstructionTable, AppModelSecrets,
    ::testing::Values(SecretsCase{"no arguments: the keychain first",
                                  {},
                                  {{SecretKey::elevenLabsAPIKey, "keychain-eleven"}},
                                  {{eleven, "environment-eleven"}, {deep, "environment-deep"}},
                                  {},
                                  QStringLiteral("keychain-eleven"),
                                  QStringLiteral("environment-deep"),
                                  false},
                      SecretsCase{"no keychain: the environment alone",
                                  {"--no-keychain"},
                                  {{SecretKey::elevenLabsAPIKey, "keychain-eleven"}},
                                  {{eleven, "environment-eleven"}},
                                  {},
                                  QStringLiteral("environment-eleven"),
                                  std::nullopt,
                                  true},
                      SecretsCase{"no environment: the keychain alone",
                                  {"--no-env"},
                                  {{SecretKey::deepSeekAPIKey, "keychain-deep"}},
                                  {{eleven, "environment-eleven"}},
                                  "DEEPSEEK_API_KEY=dotenv-deep\n",
                                  std::nullopt,
                                  QStringLiteral("keychain-deep"),
                                  false},
                      SecretsCase{"neither: no key at all",
                                  {"--no-keychain", "--no-env"},
                                  {{SecretKey::elevenLabsAPIKey, "keychain-eleven"}},
                                  {{eleven, "environment-eleven"}},
                                  "DEEPSEEK_API_KEY=dotenv-deep\n",
                                  std::nullopt,
                                  std::nullopt,
                                  true},
                      SecretsCase{"the environment wins over its .env",
                                  {"--no-keychain"},
                                  {},
                                  {{eleven, "environment-eleven"}},
                                  "ELEVENLABS_API_KEY=dotenv-eleven\nexport DEEPSEEK_API_KEY=dotenv-deep\n",
                                  QStringLiteral("environment-eleven"),
                                  QStringLiteral("dotenv-deep"),
                                  true}),
    [](const ::testing::TestParamInfo<SecretsCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, and the rows'
        // own names hold spaces and colons. The index gives case0 to case4.
        return std::string("case") + std::to_string(param.index);
    });

// The pair is taken whole or not at all. "10,5" is out of order, "0,10" starts at zero, "7" is a
// single number and "5,inf" is not finite; each leaves both defaults, 1800 and 7200, instead of
// using the half that would do.
TEST(AppModelConstructionTest, TheRecorderKeepsItsLimitsUnlessBothAreGivenInOrder)
{
    const struct {
        QStringList arguments;
        double warn;
        double max;
    } cases[] = {
        {{}, 1800, 7200},
        {{"--recording-limits", "5,10"}, 5, 10},
        {{"--recording-limits", "10,5"}, 1800, 7200},
        {{"--recording-limits", "0,10"}, 1800, 7200},
        {{"--recording-limits", "7"}, 1800, 7200},
        {{"--recording-limits", "5,inf"}, 1800, 7200},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        const auto model = fixture.make(c.arguments);
        // Comparing doubles exactly works because the limits are whole numbers, which a double
        // holds without rounding. The joined arguments name the failing row.
        EXPECT_EQ(model->recorder().longRecordingWarning(), c.warn) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(model->recorder().maxDuration(), c.max) << c.arguments.join(u' ').toStdString();
    }
}

// Without a chosen style the picker opens, unless --library or a valid --style is given.
// --show-style-picker outranks every reason in the table to keep it closed, a chosen style
// included.
TEST(AppModelConstructionTest, TheStylePickerOpensUntilAStyleIsChosenUnlessTheRunIsAnotherLibraryOrStyle)
{
    const struct {
        bool styleChosen;
        QStringList arguments;
        bool shown;
    } cases[] = {
        {false, {}, true},
        {true, {}, false},
        {false, {"--library", "LIBRARY"}, false},
        {false, {"--style", "ink"}, false},
        {false, {"--style", "Ink"}, true}, // no valid style given
        {false, {"--library", "LIBRARY", "--show-style-picker"}, true},
        {true, {"--show-style-picker"}, true},
    };
    for (const auto& c : cases) {
        ModelFixture fixture;
        fixture.settings->setStyleChosen(c.styleChosen);
        QStringList arguments = c.arguments;
        // The table exists before any fixture does, so LIBRARY marks the place of a folder made
        // per row. The match is case-sensitive and therefore leaves the option --library alone.
        // Only the copy is changed; c.arguments stays as written.
        arguments.replaceInStrings(QStringLiteral("LIBRARY"), fixture.folder(QStringLiteral("other")));
        const auto model = fixture.make(arguments);
        EXPECT_EQ(model->showingStylePicker(), c.shown) << c.arguments.join(u' ').toStdString();
    }
}

TEST(AppModelConstructionTest, LaunchOverridesChangeTheLookOfTheRunButNotTheStoredChoices)
{
    ModelFixture fixture;
    const auto model =
        fixture.make({"--style", "ink", "--companion", "pip", "--decoration", "minimal", "--no-companion"});
    // The override shows in activeStyle() only; style() goes on giving the stored choice.
    EXPECT_EQ(fixture.settings->activeStyle(), AppStyle::ink);
    EXPECT_EQ(fixture.settings->style(), AppStyle::paper);
    EXPECT_EQ(fixture.settings->decorationInEffect(), DecorationLevel::minimal);
    EXPECT_EQ(fixture.settings->companionOverride(), GlimmCharacter::pip);
    EXPECT_EQ(fixture.settings->companionHiddenOverride(), true);
    // Flushed first, so that a write still waiting would show up in the check for the absent key.
    fixture.preferences->flush();
    EXPECT_FALSE(fixture.preferences->contains(QStringLiteral("style")));
}

TEST(AppModelConstructionTest, OpenCalendarStartsOnTheCalendarAndConstructionStartsNothing)
{
    ModelFixture fixture;
    const auto plain = fixture.make();
    EXPECT_FALSE(plain->showingCalendar());
    // Equality holds because the model takes its time from the fixture's clock, which the test
    // does not advance.
    EXPECT_EQ(plain->launchedAt(), fixture.clock->now());
    EXPECT_EQ(plain->composerDate(), fixture.clock->now());
    EXPECT_EQ(plain->recorder().state(), VoiceRecorder::State::idle);
    EXPECT_EQ(plain->syncState(), SyncState());
    EXPECT_FALSE(AppModelProbe::isStarted(*plain));

    const auto calendar = fixture.make({"--open-calendar"});
    EXPECT_TRUE(calendar->showingCalendar());
}

TEST(AppModelConstructionTest, StartMakesThisComputerTheClientOfNewEntriesAndRunsItsOnceOnlyPartOnce)
{
    ModelFixture fixture;
    const auto model = fixture.make();
    // The default client is static and so shared by the whole process. Clearing it first proves
    // that the value read afterwards was set by start().
    EntryStore::setDefaultClient(std::nullopt);
    model->start();
    EXPECT_EQ(EntryStore::defaultClient(), QStringLiteral("mac"));
    EXPECT_TRUE(AppModelProbe::isStarted(*model));
    model->start();
    EXPECT_TRUE(AppModelProbe::isStarted(*model));
}

// The model first finds an empty keychain. A key is then added, the keychain is blocked and a
// refresh requested: if refreshKeyPresence() read on this thread it would wait for ever, because
// only this thread unblocks the keychain.
TEST(AppModelConstructionTest, KeyPresenceIsReadAgainOffTheWindowsThread)
{
    // A keychain that answers only when the test lets it.
    class SlowKeychain final : public SecretStore {
    public:
        std::optional<QString> secret(SecretKey key) const override
        {
            std::unique_lock guard(lock);
            // The condition is checked before waiting and after each wake-up, so an open keychain
            // does not block and a spurious wake-up lets no read through.
            changed.wait(guard, [&] { return open; });
            return inner.secret(key);
        }
        void setSecret(const std::optional<QString>& value, SecretKey key) override
        {
            inner.setSecret(value, key);
        }
        void setOpen(bool value)
        {
            {
                std::lock_guard guard(lock);
                open = value;
            }
            // Notified after the inner block has released the lock, so a woken reader can take it
            // at once.
            changed.notify_all();
        }
        InMemorySecretStore inner;
        // Mutable, like the condition variable, because secret() is const and still has to lock
        // and wait.
        mutable std::mutex lock;
        mutable std::condition_variable changed;
        // Starts open because constructing the model already looks the keys up; closed, it would
        // hang there.
        bool open = true;
    };

    ModelFixture fixture;
    // The model gets the same object through services, while this pointer lets the test reach
    // inner and setOpen().
    const auto keychain = std::make_shared<SlowKeychain>();
    AppModel::Services services;
    services.clock = fixture.clock;
    // An empty set of variables, so that the presence flags depend on the keychain.
    services.environment = QHash<QString, QString>();
    services.executableFolder = fixture.executableFolder;
    services.keychain = keychain;
    AppModel model(*fixture.settings, LaunchOptions(), services);
    EXPECT_FALSE(model.hasElevenLabsKey());

    keychain->inner.setSecret(QStringLiteral("now-there-is-one"), SecretKey::elevenLabsAPIKey);
    keychain->setOpen(false);
    model.refreshKeyPresence(); // returns although the keychain does not answer
    EXPECT_FALSE(model.hasElevenLabsKey());
    keychain->setOpen(true);
    // The result reaches the model through the event loop, so opening the keychain is not enough:
    // events have to be processed until the flag changes.
    EXPECT_TRUE(test::processEventsUntil([&] { return model.hasElevenLabsKey(); }));
    EXPECT_FALSE(model.hasDeepSeekKey());
}

} // namespace jg
