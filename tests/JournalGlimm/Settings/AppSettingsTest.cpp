/*
 * Checks how AppSettings reads, defaults, migrates, stores and announces the preferences kept in a
 * PreferencesStore. A typical test seeds a JSON file through the fixture, builds settings over the
 * opened store and calls getters or setters. Where persistence matters it flushes and opens the
 * file again, so the assertion rests on what reached the disk and not on values held in memory.
 * Overrides and style publishing are checked beside the stored values, because the two must stay
 * apart until a stored value is assigned. Table-driven tests seed a new store per row, so no row
 * sees the writes of the one before.
 */
#include "JournalGlimm/Settings/AppSettings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace jg {

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    QString file() const { return QDir(m_dir.path()).filePath(QStringLiteral("preferences.json")); }

    // A store holding exactly the given JSON object.
    std::shared_ptr<PreferencesStore> storeWith(const QByteArray& json)
    {
        // Loops call this several times on the same path, so the previous row's file has to go
        // first. Empty input then leaves no file at all, which is how the tests get a store that
        // has nothing saved yet.
        QFile::remove(file());
        if (!json.isEmpty()) {
            QFile out(file());
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and so
            // compiles only in functions returning void.
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(json);
        }
        // The QFile has gone out of scope by now, which closed it and pushed its buffer to disk;
        // opening the store inside the block above could read a file still lacking its text.
        return PreferencesStore::open(file());
    }
    // What the file holds after everything queued was written.
    std::shared_ptr<PreferencesStore> reread(const std::shared_ptr<PreferencesStore>& store)
    {
        // Assignments are queued, so opening the file without this flush could miss the latest
        // ones.
        store->flush();
        return PreferencesStore::open(file());
    }

    // GoogleTest builds a new fixture object for each test, so each gets its own folder, deleted
    // together with the fixture.
    QTemporaryDir m_dir;
};

} // namespace

// Pins the defaults as a set: changing one in AppSettings alters what users with no stored value
// get, and has to be changed here too. The end of the test shows that constructing the settings
// and reading them queues no write.
TEST_F(AppSettingsTest, AnEmptyStoreGivesEveryDefaultAndWritesNothing)
{
    auto store = storeWith({});
    const AppSettings settings(store);
    EXPECT_EQ(settings.libraryBookmark(), std::nullopt);
    EXPECT_EQ(settings.libraryPath(), std::nullopt);
    // The default follows the system locale, so it is computed from the same inputs; a fixed
    // expected value would fail on machines set to another language.
    EXPECT_EQ(settings.language(),
              AppSettings::defaultLanguage(QLocale::system().uiLanguages(), QLocale::system()));
    EXPECT_EQ(settings.appearance(), AppearancePreference::system);
    EXPECT_EQ(settings.syncKind(), SyncProviderKind::off);
    EXPECT_EQ(settings.s3Endpoint(), QString());
    EXPECT_EQ(settings.s3Bucket(), QString());
    EXPECT_EQ(settings.s3Region(), QStringLiteral("auto"));
    EXPECT_EQ(settings.s3Prefix(), QString());
    EXPECT_EQ(settings.syncFolderBookmark(), std::nullopt);
    EXPECT_EQ(settings.syncFolderPath(), std::nullopt);
    EXPECT_TRUE(settings.hotkeyEnabled());
    EXPECT_TRUE(settings.menuBarEnabled());
    EXPECT_EQ(settings.lastSyncAt(), std::nullopt);
    EXPECT_EQ(settings.lastSyncMessage(), std::nullopt);
    EXPECT_FALSE(settings.lastSyncFailed());
    EXPECT_EQ(settings.appLanguage(), AppLanguage::system);
    EXPECT_EQ(settings.exportLayout(), ExportLayout::perEntry);
    EXPECT_FALSE(settings.exportIncludesAudio());
    EXPECT_EQ(settings.companion(), GlimmCharacter::luna);
    EXPECT_EQ(settings.style(), AppStyle::paper);
    EXPECT_EQ(settings.decoration(), DecorationLevel::playful);
    EXPECT_FALSE(settings.storedCompanionHidden());
    EXPECT_EQ(settings.visibleCompanion(), GlimmCharacter::luna);
    EXPECT_FALSE(settings.styleChosen());
    EXPECT_FALSE(settings.useOwnKeys());
    EXPECT_FALSE(settings.onboardingDone());
    EXPECT_TRUE(settings.tidyTypedEntries());
    EXPECT_FALSE(settings.lockEnabled());
    EXPECT_EQ(settings.lockAfterMinutes(), 5);
    EXPECT_TRUE(settings.lockOnSleep());
    EXPECT_TRUE(settings.syncOnActivate());
    EXPECT_FALSE(settings.isSyncConfigured());
    // Forces out whatever might have been queued. If the constructor had stored a default, the
    // file would exist after this.
    store->flush();
    EXPECT_FALSE(QFileInfo::exists(file()));
}

// Each row is the content of an older store, and the expectation shows what is derived for the
// keys it lacks. A missing decoration follows the style: midnight and ink give calm, paper gives
// playful. A stored decoration wins, as in the ink row with minimal.
TEST_F(AppSettingsTest, OlderStoresMigrateToTheKeysTheyLack)
{
    struct Expected {
        AppStyle style;
        DecorationLevel decoration;
        // An earlier look key counts as a choice already made. In these rows "appearance" counts
        // even with an unreadable value, whereas "style" alone must be a known style: "Ink"
        // differs in case, so the style falls back to paper and this stays false. In the sepia row
        // the companion key makes it true.
        bool styleChosen;
        // Derived from the presence of "styleChosen", not its value: true, false and the text
        // "yes" all give true here. An explicitly stored false still wins, as the last row shows.
        bool useOwnKeys;
        // Also follows the presence of "styleChosen". The last row shows that it is derived
        // separately from useOwnKeys, being true where that is stored as false.
        bool onboardingDone;
    };
    const std::pair<QByteArray, Expected> cases[] = {
        {R"({"style": "midnight"})", {AppStyle::midnight, DecorationLevel::calm, true, false, false}},
        {R"({"style": "ink"})", {AppStyle::ink, DecorationLevel::calm, true, false, false}},
        {R"({"style": "Ink"})", {AppStyle::paper, DecorationLevel::playful, false, false, false}},
        {R"({"style": "sepia", "companion": "luna"})",
         {AppStyle::paper, DecorationLevel::playful, true, false, false}},
        {R"({"appearance": "nonsense"})", {AppStyle::paper, DecorationLevel::playful, true, false, false}},
        {R"({"style": "ink", "decoration": "minimal"})",
         {AppStyle::ink, DecorationLevel::minimal, true, false, false}},
        // From before onboarding: its user had set up with own keys.
        {R"({"styleChosen": true})", {AppStyle::paper, DecorationLevel::playful, true, true, true}},
        {R"({"styleChosen": false})", {AppStyle::paper, DecorationLevel::playful, false, true, true}},
        {R"({"styleChosen": "yes"})", {AppStyle::paper, DecorationLevel::playful, false, true, true}},
        {R"({"styleChosen": true, "useOwnKeys": false})",
         {AppStyle::paper, DecorationLevel::playful, true, false, true}},
    };
    for (const auto& [json, expected] : cases) {
        const AppSettings settings(storeWith(json));
        EXPECT_EQ(settings.style(), expected.style) << json.constData();
        EXPECT_EQ(settings.decoration(), expected.decoration) << json.constData();
        EXPECT_EQ(settings.styleChosen(), expected.styleChosen) << json.constData();
        EXPECT_EQ(settings.useOwnKeys(), expected.useOwnKeys) << json.constData();
        EXPECT_EQ(settings.onboardingDone(), expected.onboardingDone) << json.constData();
    }
}

// Covers two ways of reading booleans. Strict ones take real booleans and nothing else, so the
// text "false" and the number 0 leave hotkeyEnabled and lockOnSleep at their default, true.
// Lenient ones accept "YES" and 1, so lastSyncFailed and exportIncludesAudio become true against a
// default of false. Swapping the two readings would therefore flip each of these results.
TEST_F(AppSettingsTest, ValuesThatDoNotReadAsTheirTypeTakeTheDefault)
{
    const AppSettings settings(storeWith(R"({
        "hotkeyEnabled": "false", "lockOnSleep": 0, "lockAfterMinutes": 2.5, "lastSyncAt": "2024-01-01T00:00:00Z",
        "lastSyncFailed": "YES", "exportIncludesAudio": 1, "companion": "Pip", "exportLayout": "permonth",
        "syncKind": "S3", "appLanguage": " id", "languagePreference": "Indonesian", "s3Region": 7
    })"));
    EXPECT_TRUE(settings.hotkeyEnabled());
    EXPECT_TRUE(settings.lockOnSleep());
    // 2.5 is not a whole number, so it is dropped and not rounded to 2 or 3.
    EXPECT_EQ(settings.lockAfterMinutes(), 5);
    // A plain text is no date even in ISO form; the file marks dates with an object such as
    // {"$date": "..."}.
    EXPECT_EQ(settings.lastSyncAt(), std::nullopt);
    EXPECT_TRUE(settings.lastSyncFailed()); // the lenient reading
    EXPECT_TRUE(settings.exportIncludesAudio());
    // Enum texts must match exactly. "Pip", "permonth" and "S3" differ in case and " id" has a
    // leading space, so these four settings take their defaults.
    EXPECT_EQ(settings.companion(), GlimmCharacter::luna);
    EXPECT_EQ(settings.exportLayout(), ExportLayout::perEntry);
    EXPECT_EQ(settings.syncKind(), SyncProviderKind::off);
    EXPECT_EQ(settings.appLanguage(), AppLanguage::system);
    EXPECT_EQ(settings.language(),
              AppSettings::defaultLanguage(QLocale::system().uiLanguages(), QLocale::system()));
    EXPECT_EQ(settings.s3Region(), QStringLiteral("auto"));
}

// The values assigned differ from the defaults, so a write that got lost would show up as a
// default in the second instance.
TEST_F(AppSettingsTest, StoredValuesAreReadBackByTheNextInstance)
{
    auto store = storeWith({});
    // The 250 ms part shows that the stored date keeps milliseconds; a format cut to whole seconds
    // would fail the comparison below.
    const QDateTime synced = QDateTime::fromMSecsSinceEpoch(1'760'000'000'250, Qt::UTC);
    {
        // The inner scope destroys this instance before the next one is built, so nothing but the
        // store carries the values over.
        AppSettings settings(store);
        // Passing the length keeps both bytes as binary data, which a bookmark has to survive in a
        // JSON file.
        settings.setLibraryBookmark(QByteArray("\x01\x02", 2));
        settings.setLibraryPath(QStringLiteral("/home/me/Journal"));
        settings.setLanguage(LanguagePreference::english);
        settings.setSyncKind(SyncProviderKind::folder);
        settings.setLastSyncAt(synced);
        settings.setLastSyncMessage(QStringLiteral("Synced 3 files"));
        // A negative number is stored and read back as given, without being clamped or replaced by
        // the default of 5.
        settings.setLockAfterMinutes(-3);
        settings.setExportLayout(ExportLayout::perMonth);
        settings.setCompanion(GlimmCharacter::pip);
        settings.setAppLanguage(AppLanguage::id);
        settings.setHotkeyEnabled(false);
    }
    const AppSettings next(reread(store));
    EXPECT_EQ(next.libraryBookmark(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(next.libraryPath(), QStringLiteral("/home/me/Journal"));
    EXPECT_EQ(next.language(), LanguagePreference::english);
    EXPECT_EQ(next.syncKind(), SyncProviderKind::folder);
    EXPECT_EQ(next.lastSyncAt(), synced);
    EXPECT_EQ(next.lastSyncMessage(), QStringLiteral("Synced 3 files"));
    EXPECT_EQ(next.lockAfterMinutes(), -3);
    EXPECT_EQ(next.exportLayout(), ExportLayout::perMonth);
    EXPECT_EQ(next.companion(), GlimmCharacter::pip);
    EXPECT_EQ(next.appLanguage(), AppLanguage::id);
    // False is the informative value here: the default is true, so the key must really have been
    // written.
    EXPECT_FALSE(next.hotkeyEnabled());
    // Stored as raw-value texts, the format other versions read.
    EXPECT_EQ(next.defaults()->string(SettingsKeys::language), QStringLiteral("english"));
    EXPECT_EQ(next.defaults()->string(SettingsKeys::appLanguage), QStringLiteral("id"));
    EXPECT_EQ(next.defaults()->string(SettingsKeys::exportLayout), QStringLiteral("perMonth"));
}

TEST_F(AppSettingsTest, AbsentOptionalValuesRemoveTheirKeys)
{
    auto store = storeWith(R"({"libraryPath": "/L", "lastSyncAt": {"$date": "2024-05-01T10:00:00.000Z"}})");
    AppSettings settings(store);
    // Without this check the test could pass for the wrong reason: had the seeded date not been
    // readable, its later absence would prove nothing about the setter.
    ASSERT_TRUE(settings.lastSyncAt().has_value());
    settings.setLibraryPath(std::nullopt);
    settings.setLastSyncAt(std::nullopt);
    const auto saved = reread(store);
    // Asks the store for the key itself, because a getter returning nullopt would not tell a
    // removed key from one with an unreadable value.
    EXPECT_FALSE(saved->contains(SettingsKeys::libraryPath));
    EXPECT_FALSE(saved->contains(SettingsKeys::lastSyncAt));
}

// Writing and notifying are separate decisions. Assigning true to an unset lockOnSleep changes
// nothing for listeners, as true is the default, so the count stays 0; yet the file gains the key,
// which pins the user's choice. Assigning false then both writes and notifies once.
TEST_F(AppSettingsTest, EveryAssignmentWritesThroughButOnlyRealChangesNotify)
{
    // The stored default is not in the file until it is assigned.
    auto store = storeWith({});
    AppSettings settings(store);
    QSignalSpy changed(&settings, &AppSettings::lockOnSleepChanged);
    settings.setLockOnSleep(true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reread(store)->boolean(SettingsKeys::lockOnSleep), true);
    settings.setLockOnSleep(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reread(store)->boolean(SettingsKeys::lockOnSleep), false);
}

TEST_F(AppSettingsTest, CommandLineOverridesWinWithoutBeingStored)
{
    auto store = storeWith(R"({"style": "paper", "decoration": "playful", "companion": "luna"})");
    // Collects what the callback receives, in order. The callback captures this list by reference,
    // so the list is declared first and outlives the settings object.
    QList<AppStyle> published;
    AppSettings settings(store, [&](AppStyle style) { published.append(style); });
    settings.setStyleOverride(AppStyle::midnight);
    settings.setDecorationOverride(DecorationLevel::minimal);
    settings.setCompanionOverride(GlimmCharacter::pip);
    EXPECT_EQ(settings.activeStyle(), AppStyle::midnight);
    EXPECT_EQ(settings.decorationInEffect(), DecorationLevel::minimal);
    EXPECT_EQ(settings.visibleCompanion(), GlimmCharacter::pip);
    // Hiding beats the companion override set just before: pip is still overridden, but nothing is
    // visible.
    settings.setCompanionHiddenOverride(true);
    EXPECT_EQ(settings.visibleCompanion(), std::nullopt);
    // Paper comes from construction, which publishes the stored style, and midnight from the style
    // override. The decoration and companion overrides publish nothing.
    EXPECT_EQ(published, (QList<AppStyle>{AppStyle::paper, AppStyle::midnight}));

    const auto saved = reread(store);
    // Comparing the whole dictionary also catches extra keys, not just changed values. A new
    // instance over the same data starts without overrides and so shows paper again.
    EXPECT_EQ(saved->dictionary(),
              (QVariantMap{{"style", "paper"}, {"decoration", "playful"}, {"companion", "luna"}}));
    EXPECT_EQ(AppSettings(saved).activeStyle(), AppStyle::paper);
}

// The store is empty, so the three values assigned below equal the defaults already in force. A
// setter that returned early on an equal value would leave the override standing and the user's
// pick without effect.
TEST_F(AppSettingsTest, AssigningAStoredLookValueEndsItsOverride)
{
    auto store = storeWith({});
    QList<AppStyle> published;
    AppSettings settings(store, [&](AppStyle style) { published.append(style); });
    settings.setStyleOverride(AppStyle::ink);
    settings.setDecorationOverride(DecorationLevel::calm);
    settings.setCompanionOverride(GlimmCharacter::pip);
    // The spies start after the overrides are set, so they count the later assignments and nothing
    // before.
    QSignalSpy styleChanged(&settings, &AppSettings::styleChanged);
    QSignalSpy activeStyleChanged(&settings, &AppSettings::activeStyleChanged);

    settings.setStyle(AppStyle::paper); // the value it already has
    settings.setDecoration(DecorationLevel::playful);
    settings.setCompanion(GlimmCharacter::luna);
    EXPECT_EQ(settings.styleOverride(), std::nullopt);
    EXPECT_EQ(settings.decorationOverride(), std::nullopt);
    EXPECT_EQ(settings.companionOverride(), std::nullopt);
    EXPECT_EQ(styleChanged.count(), 0);
    // The stored style was paper throughout, hence no styleChanged, but the style in effect goes
    // from ink to paper, hence one activeStyleChanged and a last published value of paper.
    EXPECT_EQ(activeStyleChanged.count(), 1);
    EXPECT_EQ(published.last(), AppStyle::paper);
    EXPECT_EQ(reread(store)->string(SettingsKeys::style), QStringLiteral("paper"));
}

TEST_F(AppSettingsTest, AdoptingAStyleBringsItsDecorationAndCompanion)
{
    struct Case {
        AppStyle style;
        DecorationLevel decoration;
        // What is shown, as opposed to the companion kept in the setting. They differ for
        // midnight, where nothing is shown while pip stays stored.
        std::optional<GlimmCharacter> visible;
        GlimmCharacter companion;
    };
    const Case cases[] = {
        {AppStyle::paper, DecorationLevel::playful, GlimmCharacter::luna, GlimmCharacter::luna},
        {AppStyle::ink, DecorationLevel::calm, GlimmCharacter::pip, GlimmCharacter::pip},
        // Midnight hides the companion and keeps the one chosen before.
        {AppStyle::midnight, DecorationLevel::calm, std::nullopt, GlimmCharacter::pip},
    };
    for (const Case& c : cases) {
        AppSettings settings(storeWith(R"({"companion": "pip"})"));
        // Starts with the companion hidden by override, so adopting must lift that override. For
        // midnight the companion stays out of sight although the override is gone, so the hiding
        // then comes from the adopted style.
        settings.setCompanionHiddenOverride(true);
        QSignalSpy visibleChanged(&settings, &AppSettings::visibleCompanionChanged);
        settings.adopt(c.style);
        EXPECT_EQ(settings.style(), c.style);
        EXPECT_EQ(settings.decoration(), c.decoration);
        EXPECT_EQ(settings.companion(), c.companion);
        EXPECT_EQ(settings.visibleCompanion(), c.visible);
        EXPECT_EQ(settings.companionHiddenOverride(), std::nullopt);
        EXPECT_TRUE(settings.styleChosen());
        // Paper replaces pip with luna and also lifts the hiding, yet one signal is expected:
        // listeners hear of the end result, not of steps in between. Midnight goes from hidden to
        // hidden and sends none.
        EXPECT_EQ(visibleChanged.count(), c.visible ? 1 : 0);
    }
}

// Guards against the migration rule tested above. A store with "styleChosen" but without the other
// two keys reads as one from before onboarding and yields true for both. Adopting a style must
// therefore store both as false beside it, or a new user would count as onboarded at the next
// start.
TEST_F(AppSettingsTest, AStoreThatRecordsAStyleChoiceRecordsTheKeyAndOnboardingChoicesBesideIt)
{
    auto store = storeWith({});
    {
        AppSettings settings(store);
        settings.adopt(AppStyle::ink);
    }
    auto written = reread(store);
    AppSettings next(written);
    EXPECT_TRUE(next.styleChosen());
    EXPECT_FALSE(next.useOwnKeys());
    EXPECT_FALSE(next.onboardingDone());

    next.setUseOwnKeys(true);
    next.setOnboardingDone(true);
    // Adopting again must leave the two recorded choices alone; resetting them to false here would
    // send the user back through onboarding.
    next.adopt(AppStyle::paper);
    const AppSettings third(reread(written));
    EXPECT_TRUE(third.useOwnKeys());
    EXPECT_TRUE(third.onboardingDone());
}

// The accepted rows show the clean-up: surrounding blanks and the line feed are trimmed, "HTTPS"
// compares equal to the lower-case scheme, a blank region becomes "auto" and " pre " becomes
// "pre". The rejected rows fail for one reason apiece: a scheme other than http or https, no host,
// no scheme, and a bucket of blanks.
TEST_F(AppSettingsTest, S3ConfigurationNeedsABucketAndAnHttpEndpointWithAHost)
{
    struct Case {
        QString endpoint;
        QString bucket;
        QString region;
        std::optional<S3Config> expected;
    };
    const QUrl r2(QStringLiteral("https://acct.r2.cloudflarestorage.com"));
    const Case cases[] = {
        {QStringLiteral("  HTTPS://acct.r2.cloudflarestorage.com \n"), QStringLiteral(" journal "),
         QStringLiteral(" "),
         S3Config{r2, QStringLiteral("journal"), QStringLiteral("auto"), QStringLiteral("pre"), true}},
        {QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("b"), QStringLiteral("eu-1"),
         S3Config{QUrl(QStringLiteral("http://127.0.0.1:9000")), QStringLiteral("b"), QStringLiteral("eu-1"),
                  QStringLiteral("pre"), true}},
        {QStringLiteral("ftp://host"), QStringLiteral("b"), QString(), std::nullopt},
        {QStringLiteral("https://"), QStringLiteral("b"), QString(), std::nullopt},
        {QStringLiteral("acct.r2.cloudflarestorage.com"), QStringLiteral("b"), QString(), std::nullopt},
        {QStringLiteral("https://host"), QStringLiteral("   "), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        AppSettings settings(storeWith({}));
        settings.setS3Endpoint(c.endpoint);
        settings.setS3Bucket(c.bucket);
        settings.setS3Region(c.region);
        settings.setS3Prefix(QStringLiteral(" pre "));
        // With this kind selected, isSyncConfigured has to agree with whether s3Config yields a
        // value, which the loop checks for good and bad rows alike.
        settings.setSyncKind(SyncProviderKind::s3);
        EXPECT_EQ(settings.s3Config(), c.expected) << c.endpoint.toStdString();
        EXPECT_EQ(settings.isSyncConfigured(), c.expected.has_value()) << c.endpoint.toStdString();
    }
}

// Each kind has its own condition. A leftover folder path does not matter while the kind is off;
// folder needs a path or a bookmark, either one being enough; cloud needs nothing further; s3
// without endpoint and bucket is not configured.
TEST_F(AppSettingsTest, SyncIsConfiguredByKind)
{
    const std::pair<QByteArray, bool> cases[] = {
        {R"({"syncKind": "off", "syncFolderPath": "/x"})", false},
        {R"({"syncKind": "folder"})", false},
        {R"({"syncKind": "folder", "syncFolderPath": "/x"})", true},
        {R"({"syncKind": "folder", "syncFolderBookmark": {"$data": "AQ=="}})", true},
        {R"({"syncKind": "cloud"})", true},
        {R"({"syncKind": "s3"})", false},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(AppSettings(storeWith(json)).isSyncConfigured(), expected) << json.constData();
    }
}

// The language part decides, not the region: "en-ID" gives automatic although its region is
// Indonesia. A later "id" does not count either, as {"en-US", "id"} shows. The current locale is
// consulted when the list is empty, and the rows with a filled list pair it with the opposite
// locale to prove it is ignored.
TEST_F(AppSettingsTest, DefaultSpokenLanguageFollowsTheFirstPreferredLanguageOnly)
{
    const QLocale english(QStringLiteral("en_US"));
    const QLocale indonesian(QStringLiteral("id_ID"));
    struct Case {
        QStringList preferred;
        QLocale current;
        LanguagePreference expected;
    };
    const Case cases[] = {
        {{"id-ID", "en-US"}, english, LanguagePreference::indonesian},
        {{"id"}, english, LanguagePreference::indonesian},
        {{"en-ID"}, indonesian, LanguagePreference::automatic},
        {{"en-US", "id"}, indonesian, LanguagePreference::automatic},
        {{}, indonesian, LanguagePreference::indonesian},
        {{}, english, LanguagePreference::automatic},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppSettings::defaultLanguage(c.preferred, c.current), c.expected)
            << c.preferred.join(',').toStdString();
    }
}

TEST_F(AppSettingsTest, AppLanguageIsStoredForTheNextLaunchOnly)
{
    auto store = storeWith({});
    AppSettings settings(store);
    settings.setAppLanguage(AppLanguage::id);
    settings.setAppLanguage(AppLanguage::system);
    const auto saved = reread(store);
    // Going back to system stores the text "system" and does not remove the key. It is also the
    // sole key in the file, so the setter leaves no trace elsewhere in these preferences.
    EXPECT_EQ(saved->dictionary(), (QVariantMap{{"appLanguage", "system"}}));
}

} // namespace jg
