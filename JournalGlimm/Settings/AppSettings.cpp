/*
 * Loads the user's preferences from a store into memory, writes each assignment back and tells
 * observers what changed. The constructor fills the fields straight from the store and publishes
 * the style; after that, the setters go through assign, which updates the field, runs the write
 * and side effects, then signals. A depth counter shared by nested assignments delays the
 * comparison of derived values until the outermost one ends, so these signals follow the property
 * signals. Overrides live in memory only and take precedence over the stored look whenever a
 * derived value is read.
 */
#include "JournalGlimm/Settings/AppSettings.h"

#include <QUrl>

namespace jg {

namespace keys = SettingsKeys;

// Derived values are compared around the outermost assignment only, so an
// assignment whose side effects assign further properties tells observers of
// each derived change once.
class AppSettings::ChangeScope {
public:
    explicit ChangeScope(AppSettings& settings) : m_settings(settings)
    {
        // Only the step from depth 0 to 1 takes the snapshot. A nested scope must not replace it,
        // or changes made before the nesting would go unreported.
        if (m_settings.m_changeDepth++ == 0) {
            m_settings.m_derivedBefore = m_settings.derived();
        }
    }
    // Derived signals are emitted from here, so their slots run inside a destructor: an exception
    // escaping one of them would end the process.
    ~ChangeScope()
    {
        if (--m_settings.m_changeDepth == 0) {
            // The snapshot is moved out of the shared member before emitting. The depth is already
            // 0 here, so a slot that assigns a setting opens a new outermost scope, which fills
            // and clears that member itself.
            const Derived before = *m_settings.m_derivedBefore;
            m_settings.m_derivedBefore.reset();
            m_settings.emitDerivedChanges(before);
        }
    }
    // A copy would lower the depth a second time for a single increment and break the pairing.
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    AppSettings& m_settings;
};

AppSettings::AppSettings(std::shared_ptr<PreferencesStore> defaults, StylePublisher stylePublisher,
                         QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_publishStyle(std::move(stylePublisher))
{
    // The store is dereferenced at once, here and later in the setters, so the pointer passed in
    // must not be null.
    const PreferencesStore& store = *m_defaults;
    const auto text = [&](QLatin1StringView key) {
        return store.string(key);
    };

    // Fields are set directly rather than through the setters, so loading writes nothing back and
    // emits no signals.
    m_libraryBookmark = store.data(keys::libraryBookmark);
    m_libraryPath = text(keys::libraryPath);
    m_language = LanguagePreferences::fromRawValue(text(keys::language).value_or(QString()))
                     .value_or(defaultLanguage(QLocale::system().uiLanguages(), QLocale::system()));
    m_appearance = AppearancePreferences::fromRawValue(text(keys::appearance).value_or(QString()))
                       .value_or(AppearancePreference::system);
    m_syncKind = SyncProviderKinds::fromRawValue(text(keys::syncKind).value_or(QString()))
                     .value_or(SyncProviderKind::off);
    m_s3Endpoint = text(keys::s3Endpoint).value_or(QString());
    m_s3Bucket = text(keys::s3Bucket).value_or(QString());
    // This fallback covers only a missing key. A region stored as blank text stays blank here and
    // becomes "auto" in s3Config.
    m_s3Region = text(keys::s3Region).value_or(QStringLiteral("auto"));
    m_s3Prefix = text(keys::s3Prefix).value_or(QString());
    m_syncFolderBookmark = store.data(keys::syncFolderBookmark);
    m_syncFolderPath = text(keys::syncFolderPath);
    m_hotkeyEnabled = store.boolean(keys::hotkeyEnabled).value_or(true);
    m_menuBarEnabled = store.boolean(keys::menuBarEnabled).value_or(true);
    m_lastSyncAt = store.date(keys::lastSyncAt);
    m_lastSyncMessage = text(keys::lastSyncMessage);
    m_lastExportFolder = text(keys::lastExportFolder);
    m_lastSyncFailed = store.boolReading(keys::lastSyncFailed);
    m_appLanguage =
        AppLanguages::fromRawValue(text(keys::appLanguage).value_or(QString())).value_or(AppLanguage::system);
    m_exportLayout = ExportLayouts::fromRawValue(text(keys::exportLayout).value_or(QString()))
                         .value_or(ExportLayout::perEntry);
    m_exportIncludesAudio = store.boolReading(keys::exportIncludesAudio);
    // A missing key and any text other than "pip" both give luna.
    m_companion = text(keys::companion) == QStringLiteral("pip") ? GlimmCharacter::pip : GlimmCharacter::luna;

    // Stores written before the decoration and style-chosen keys existed
    // derive them from what they do hold.
    const std::optional<AppStyle> storedStyle =
        AppStyles::fromRawValue(text(keys::style).value_or(QString()));
    // The optional is kept apart from the field so that the lines below can tell a stored paper
    // from no usable style at all. For example, a store with ink and no decoration loads as calm,
    // while one with neither loads as paper and playful.
    m_style = storedStyle.value_or(AppStyle::paper);
    const bool darkStyle = storedStyle == AppStyle::ink || storedStyle == AppStyle::midnight;
    m_decoration = DecorationLevels::fromRawValue(text(keys::decoration).value_or(QString()))
                       .value_or(darkStyle ? DecorationLevel::calm : DecorationLevel::playful);
    m_storedCompanionHidden = store.boolean(keys::companionHidden).value_or(false);
    // An explicit value wins, even false. Without one, a recognised style or the mere presence of
    // a companion or appearance key counts as a choice; style text that is not recognised does
    // not.
    m_styleChosen = store.boolean(keys::styleChosen)
                        .value_or(storedStyle.has_value() || store.contains(keys::companion) ||
                                  store.contains(keys::appearance));
    m_tidyTypedEntries = store.boolean(keys::tidyTypedEntries).value_or(true);
    m_lockEnabled = store.boolean(keys::lockEnabled).value_or(false);
    m_lockAfterMinutes = store.integer(keys::lockAfterMinutes).value_or(5);
    m_lockOnSleep = store.boolean(keys::lockOnSleep).value_or(true);
    m_syncOnActivate = store.boolean(keys::syncOnActivate).value_or(true);
    // A store that already went through style choice predates onboarding and
    // the managed AI service: its user had finished setting up with own keys.
    const bool hadStyleChoice = store.contains(keys::styleChosen);
    // What counts is that the style-chosen key exists, not its value, so a stored false also turns
    // these two defaults to true. Values stored under their own keys take precedence.
    m_useOwnKeys = store.boolean(keys::useOwnKeys).value_or(hadStyleChoice);
    m_onboardingDone = store.boolean(keys::onboardingDone).value_or(hadStyleChoice);

    // Has to follow the reading of m_style. The callback runs while the constructor is still
    // working, so it should rely on the style it is handed rather than on this object.
    publishStyle();
}

LanguagePreference AppSettings::defaultLanguage(const QStringList& preferredLanguages, const QLocale& current)
{
    // Only the first entry decides: a list of "id-ID", "en-US" gives Indonesian, while "en-US",
    // "id-ID" gives automatic. The current locale matters only when the list is empty.
    const QLocale first = preferredLanguages.isEmpty() ? current : QLocale(preferredLanguages.first());
    return first.language() == QLocale::Indonesian ? LanguagePreference::indonesian
                                                   : LanguagePreference::automatic;
}

// Effects run even when the value is unchanged, which is why assigning an equal value still writes
// to the store and can still end a preview. They run after the field is updated, so code they
// call, such as publishStyle, already sees the new value.
template <class T, class Effects>
void AppSettings::assign(T& field, const T& value, void (AppSettings::*changed)(), Effects&& effects)
{
    // Declared first so that it is destroyed last: derived signals come after the property's own
    // signal. A slot on that signal which assigns another setting is still nested, so its derived
    // changes are merged into the same comparison.
    ChangeScope scope(*this);
    // Must be computed before the field is overwritten, since afterwards the two would compare
    // equal.
    const bool differs = !(field == value);
    field = value;
    effects();
    if (differs) {
        emit(this->*changed)();
    }
}

void AppSettings::writeString(QLatin1StringView key, const QString& value)
{
    m_defaults->setString(key, value);
}

// No value removes the key instead of storing a placeholder, so the next launch finds it missing.
// A value that is present but empty is still written.
void AppSettings::writeOptional(QLatin1StringView key, const std::optional<QString>& value)
{
    if (value) {
        m_defaults->setString(key, *value);
    } else {
        m_defaults->remove(key);
    }
}

void AppSettings::writeOptional(QLatin1StringView key, const std::optional<QByteArray>& value)
{
    if (value) {
        m_defaults->setData(key, *value);
    } else {
        m_defaults->remove(key);
    }
}

void AppSettings::setLibraryBookmark(const std::optional<QByteArray>& value)
{
    assign(m_libraryBookmark, value, &AppSettings::libraryBookmarkChanged,
           [&] { writeOptional(keys::libraryBookmark, value); });
}

void AppSettings::setLibraryPath(const std::optional<QString>& value)
{
    assign(m_libraryPath, value, &AppSettings::libraryPathChanged,
           [&] { writeOptional(keys::libraryPath, value); });
}

void AppSettings::setLanguage(LanguagePreference value)
{
    assign(m_language, value, &AppSettings::languageChanged,
           [&] { writeString(keys::language, LanguagePreferences::rawValue(value)); });
}

void AppSettings::setAppearance(AppearancePreference value)
{
    assign(m_appearance, value, &AppSettings::appearanceChanged,
           [&] { writeString(keys::appearance, AppearancePreferences::rawValue(value)); });
}

void AppSettings::setSyncKind(SyncProviderKind value)
{
    assign(m_syncKind, value, &AppSettings::syncKindChanged,
           [&] { writeString(keys::syncKind, SyncProviderKinds::rawValue(value)); });
}

// The S3 fields are stored exactly as given. Trimming and validation happen only when s3Config is
// read, so half-typed text can be kept without counting as a usable target.
void AppSettings::setS3Endpoint(const QString& value)
{
    assign(m_s3Endpoint, value, &AppSettings::s3EndpointChanged,
           [&] { writeString(keys::s3Endpoint, value); });
}

void AppSettings::setS3Bucket(const QString& value)
{
    assign(m_s3Bucket, value, &AppSettings::s3BucketChanged, [&] { writeString(keys::s3Bucket, value); });
}

void AppSettings::setS3Region(const QString& value)
{
    assign(m_s3Region, value, &AppSettings::s3RegionChanged, [&] { writeString(keys::s3Region, value); });
}

void AppSettings::setS3Prefix(const QString& value)
{
    assign(m_s3Prefix, value, &AppSettings::s3PrefixChanged, [&] { writeString(keys::s3Prefix, value); });
}

void AppSettings::setSyncFolderBookmark(const std::optional<QByteArray>& value)
{
    assign(m_syncFolderBookmark, value, &AppSettings::syncFolderBookmarkChanged,
           [&] { writeOptional(keys::syncFolderBookmark, value); });
}

void AppSettings::setSyncFolderPath(const std::optional<QString>& value)
{
    assign(m_syncFolderPath, value, &AppSettings::syncFolderPathChanged,
           [&] { writeOptional(keys::syncFolderPath, value); });
}

void AppSettings::setHotkeyEnabled(bool value)
{
    assign(m_hotkeyEnabled, value, &AppSettings::hotkeyEnabledChanged,
           [&] { m_defaults->setBool(keys::hotkeyEnabled, value); });
}

void AppSettings::setMenuBarEnabled(bool value)
{
    assign(m_menuBarEnabled, value, &AppSettings::menuBarEnabledChanged,
           [&] { m_defaults->setBool(keys::menuBarEnabled, value); });
}

// Dates have no writeOptional overload, so the same store-or-remove rule is spelled out here.
void AppSettings::setLastSyncAt(const std::optional<QDateTime>& value)
{
    assign(m_lastSyncAt, value, &AppSettings::lastSyncAtChanged, [&] {
        if (value) {
            m_defaults->setDate(keys::lastSyncAt, *value);
        } else {
            m_defaults->remove(keys::lastSyncAt);
        }
    });
}

void AppSettings::setLastSyncMessage(const std::optional<QString>& value)
{
    assign(m_lastSyncMessage, value, &AppSettings::lastSyncMessageChanged,
           [&] { writeOptional(keys::lastSyncMessage, value); });
}

void AppSettings::setLastExportFolder(const std::optional<QString>& value)
{
    assign(m_lastExportFolder, value, &AppSettings::lastExportFolderChanged,
           [&] { writeOptional(keys::lastExportFolder, value); });
}

void AppSettings::setLastSyncFailed(bool value)
{
    assign(m_lastSyncFailed, value, &AppSettings::lastSyncFailedChanged,
           [&] { m_defaults->setBool(keys::lastSyncFailed, value); });
}

void AppSettings::setAppLanguage(AppLanguage value)
{
    assign(m_appLanguage, value, &AppSettings::appLanguageChanged,
           [&] { writeString(keys::appLanguage, AppLanguages::rawValue(value)); });
}

void AppSettings::setExportLayout(ExportLayout value)
{
    assign(m_exportLayout, value, &AppSettings::exportLayoutChanged,
           [&] { writeString(keys::exportLayout, ExportLayouts::rawValue(value)); });
}

void AppSettings::setExportIncludesAudio(bool value)
{
    assign(m_exportIncludesAudio, value, &AppSettings::exportIncludesAudioChanged,
           [&] { m_defaults->setBool(keys::exportIncludesAudio, value); });
}

// Ends a companion preview as well. With luna stored and pip previewed, setting pip emits
// companionOverrideChanged, then companionChanged, but not visibleCompanionChanged, because pip
// was visible before and after.
void AppSettings::setCompanion(GlimmCharacter value)
{
    assign(m_companion, value, &AppSettings::companionChanged, [&] {
        writeString(keys::companion, GlimmCharacters::rawValue(value));
        if (m_companionOverride) {
            setCompanionOverride(std::nullopt);
        }
    });
}

void AppSettings::setStyle(AppStyle value)
{
    // Always ends a preview and leaves the palette on the stored style.
    assign(m_style, value, &AppSettings::styleChanged, [&] {
        writeString(keys::style, AppStyles::rawValue(value));
        // Either branch publishes the style once: clearing the override publishes by itself.
        // m_style is already updated, so with the override gone the published style is the new
        // stored one.
        if (m_styleOverride) {
            setStyleOverride(std::nullopt);
        } else {
            publishStyle();
        }
    });
}

// Clears the decoration override from within the effects, so the nested assignment shares this
// one's scope and decorationInEffect is compared once, after both fields have settled.
void AppSettings::setDecoration(DecorationLevel value)
{
    assign(m_decoration, value, &AppSettings::decorationChanged, [&] {
        writeString(keys::decoration, DecorationLevels::rawValue(value));
        if (m_decorationOverride) {
            setDecorationOverride(std::nullopt);
        }
    });
}

// Unlike the style, decoration and companion setters, this leaves its override alone: while
// companionHiddenOverride is set, the visible companion keeps following the override.
void AppSettings::setStoredCompanionHidden(bool value)
{
    assign(m_storedCompanionHidden, value, &AppSettings::storedCompanionHiddenChanged,
           [&] { m_defaults->setBool(keys::companionHidden, value); });
}

// On an empty store both onboarding fields start as false. Writing them together with this key
// keeps them false at the next launch, where the key's presence alone would make them default to
// true.
void AppSettings::setStyleChosen(bool value)
{
    assign(m_styleChosen, value, &AppSettings::styleChosenChanged, [&] {
        m_defaults->setBool(keys::styleChosen, value);
        // A "styleChosen" without these two reads as a store from before
        // onboarding, whose user had finished setting up with own keys: a
        // store written here says what this user chose, and a first launch
        // left before onboarding ends starts it again.
        m_defaults->setBool(keys::useOwnKeys, m_useOwnKeys);
        m_defaults->setBool(keys::onboardingDone, m_onboardingDone);
    });
}

void AppSettings::setTidyTypedEntries(bool value)
{
    assign(m_tidyTypedEntries, value, &AppSettings::tidyTypedEntriesChanged,
           [&] { m_defaults->setBool(keys::tidyTypedEntries, value); });
}

void AppSettings::setLockEnabled(bool value)
{
    assign(m_lockEnabled, value, &AppSettings::lockEnabledChanged,
           [&] { m_defaults->setBool(keys::lockEnabled, value); });
}

void AppSettings::setLockAfterMinutes(qint64 value)
{
    assign(m_lockAfterMinutes, value, &AppSettings::lockAfterMinutesChanged,
           [&] { m_defaults->setInteger(keys::lockAfterMinutes, value); });
}

void AppSettings::setLockOnSleep(bool value)
{
    assign(m_lockOnSleep, value, &AppSettings::lockOnSleepChanged,
           [&] { m_defaults->setBool(keys::lockOnSleep, value); });
}

void AppSettings::setSyncOnActivate(bool value)
{
    assign(m_syncOnActivate, value, &AppSettings::syncOnActivateChanged,
           [&] { m_defaults->setBool(keys::syncOnActivate, value); });
}

void AppSettings::setUseOwnKeys(bool value)
{
    assign(m_useOwnKeys, value, &AppSettings::useOwnKeysChanged,
           [&] { m_defaults->setBool(keys::useOwnKeys, value); });
}

void AppSettings::setOnboardingDone(bool value)
{
    assign(m_onboardingDone, value, &AppSettings::onboardingDoneChanged,
           [&] { m_defaults->setBool(keys::onboardingDone, value); });
}

// The effects are empty, so nothing reaches the store, but going through assign still emits the
// override's signal and any derived change.
void AppSettings::setCompanionOverride(const std::optional<GlimmCharacter>& value)
{
    assign(m_companionOverride, value, &AppSettings::companionOverrideChanged, [] {});
}

// Publishes on each call, even for an equal value, so the publisher must accept repeated styles.
// It runs before the signals, so observers react after the publisher has received the style.
void AppSettings::setStyleOverride(const std::optional<AppStyle>& value)
{
    assign(m_styleOverride, value, &AppSettings::styleOverrideChanged, [&] { publishStyle(); });
}

void AppSettings::setDecorationOverride(const std::optional<DecorationLevel>& value)
{
    assign(m_decorationOverride, value, &AppSettings::decorationOverrideChanged, [] {});
}

void AppSettings::setCompanionHiddenOverride(const std::optional<bool>& value)
{
    assign(m_companionHiddenOverride, value, &AppSettings::companionHiddenOverrideChanged, [] {});
}

AppStyle AppSettings::activeStyle() const
{
    return m_styleOverride.value_or(m_style);
}

std::optional<GlimmCharacter> AppSettings::visibleCompanion() const
{
    // Hiding is decided first, so a companion override does not show through it. The hidden
    // override works both ways: false reveals a companion whose stored flag says hidden.
    if (m_companionHiddenOverride.value_or(m_storedCompanionHidden)) {
        return std::nullopt;
    }
    return m_companionOverride.value_or(m_companion);
}

DecorationLevel AppSettings::decorationInEffect() const
{
    return m_decorationOverride.value_or(m_decoration);
}

std::optional<S3Config> AppSettings::s3Config() const
{
    const QString bucket = m_s3Bucket.trimmed();
    if (bucket.isEmpty()) {
        return std::nullopt;
    }
    // Strict mode makes malformed text invalid instead of repairing it. A bare host name parses as
    // a path without a scheme and is refused by the check below.
    const QUrl endpoint(m_s3Endpoint.trimmed(), QUrl::StrictMode);
    const QString scheme = endpoint.scheme().toLower();
    if (!endpoint.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        endpoint.host().isEmpty()) {
        return std::nullopt;
    }
    // Only the region has a fallback. A bucket of " notes " with a blank region gives "notes" and
    // "auto".
    const QString region = m_s3Region.trimmed();
    return S3Config{endpoint, bucket, region.isEmpty() ? QStringLiteral("auto") : region,
                    m_s3Prefix.trimmed(), true};
}

bool AppSettings::isSyncConfigured() const
{
    switch (m_syncKind) {
    case SyncProviderKind::off:
        return false;
    case SyncProviderKind::folder:
        // Either one is enough, and only presence is tested: a path that is set but empty still
        // counts.
        return m_syncFolderBookmark.has_value() || m_syncFolderPath.has_value();
    case SyncProviderKind::s3:
        return s3Config().has_value();
    case SyncProviderKind::cloud:
        return true;
    }
    // Reached only if the kind matches none of the cases above; it then counts as not configured.
    return false;
}

void AppSettings::adopt(AppStyle style)
{
    // Makes the calls below nested, so derived values are compared once at the end. Going from
    // midnight to ink, observers hear of the visible companion once, from none to pip, and not of
    // the steps between. Signals of the single properties still fire as each is assigned.
    ChangeScope scope(*this);
    setStyle(style);
    // Storing a style ends a preview even when the stored style was already
    // this one; setStyle alone leaves an equal value's preview in place.
    setStyleOverride(std::nullopt);
    setDecoration(style == AppStyle::paper ? DecorationLevel::playful : DecorationLevel::calm);
    // Midnight only hides the companion and leaves the stored character as it was. The other
    // styles assign their character and clear the hidden flag.
    if (style == AppStyle::midnight) {
        setStoredCompanionHidden(true);
    } else {
        setCompanion(style == AppStyle::paper ? GlimmCharacter::luna : GlimmCharacter::pip);
        setStoredCompanionHidden(false);
    }
    // Left in place, this override would outrank the hidden flag just stored.
    if (m_companionHiddenOverride) {
        setCompanionHiddenOverride(std::nullopt);
    }
    setStyleChosen(true);
}

AppSettings::Derived AppSettings::derived() const
{
    // The values are positional and must keep the order of the fields in Derived.
    return {activeStyle(), visibleCompanion(), decorationInEffect(), s3Config(), isSyncConfigured()};
}

void AppSettings::emitDerivedChanges(const Derived& before)
{
    // Taken once, before any signal. A slot may assign further settings, which are compared and
    // announced in their own scope, so slots should read the current value from the getters.
    const Derived now = derived();
    if (now.activeStyle != before.activeStyle) {
        emit activeStyleChanged();
    }
    if (now.visibleCompanion != before.visibleCompanion) {
        emit visibleCompanionChanged();
    }
    if (now.decorationInEffect != before.decorationInEffect) {
        emit decorationInEffectChanged();
    }
    // One signal covers both values. The S3 target is compared whatever the sync kind, so editing
    // a valid bucket name fires it even while sync is off or uses a folder.
    if (now.s3Config != before.s3Config || now.isSyncConfigured != before.isSyncConfigured) {
        emit syncConfigurationChanged();
    }
}

void AppSettings::publishStyle()
{
    // The publisher is optional, and calling an empty std::function would throw.
    if (m_publishStyle) {
        m_publishStyle(activeStyle());
    }
}

} // namespace jg
