#pragma once

#include "JournalCore/Export/ExportLayout.h"
#include "JournalCore/Sync/S3Config.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

namespace jg {

// The preference keys of AppSettings, as stored.
namespace SettingsKeys {
inline constexpr QLatin1StringView libraryBookmark{"libraryBookmark"};
inline constexpr QLatin1StringView libraryPath{"libraryPath"};
inline constexpr QLatin1StringView language{"languagePreference"};
inline constexpr QLatin1StringView appearance{"appearance"};
inline constexpr QLatin1StringView syncKind{"syncKind"};
inline constexpr QLatin1StringView s3Endpoint{"s3Endpoint"};
inline constexpr QLatin1StringView s3Bucket{"s3Bucket"};
inline constexpr QLatin1StringView s3Region{"s3Region"};
inline constexpr QLatin1StringView s3Prefix{"s3Prefix"};
inline constexpr QLatin1StringView syncFolderBookmark{"syncFolderBookmark"};
inline constexpr QLatin1StringView syncFolderPath{"syncFolderPath"};
inline constexpr QLatin1StringView hotkeyEnabled{"hotkeyEnabled"};
inline constexpr QLatin1StringView menuBarEnabled{"menuBarEnabled"};
inline constexpr QLatin1StringView lastSyncAt{"lastSyncAt"};
inline constexpr QLatin1StringView lastSyncMessage{"lastSyncMessage"};
inline constexpr QLatin1StringView lastSyncFailed{"lastSyncFailed"};
inline constexpr QLatin1StringView appLanguage{"appLanguage"};
inline constexpr QLatin1StringView exportLayout{"exportLayout"};
inline constexpr QLatin1StringView exportIncludesAudio{"exportIncludesAudio"};
inline constexpr QLatin1StringView lastExportFolder{"lastExportFolder"};
inline constexpr QLatin1StringView companion{"companion"};
inline constexpr QLatin1StringView style{"style"};
inline constexpr QLatin1StringView decoration{"decoration"};
inline constexpr QLatin1StringView companionHidden{"companionHidden"};
inline constexpr QLatin1StringView styleChosen{"styleChosen"};
inline constexpr QLatin1StringView tidyTypedEntries{"tidyTypedEntries"};
inline constexpr QLatin1StringView lockEnabled{"lockEnabled"};
inline constexpr QLatin1StringView lockAfterMinutes{"lockAfterMinutes"};
inline constexpr QLatin1StringView lockOnSleep{"lockOnSleep"};
inline constexpr QLatin1StringView syncOnActivate{"syncOnActivate"};
inline constexpr QLatin1StringView useOwnKeys{"useOwnKeys"};
inline constexpr QLatin1StringView onboardingDone{"onboardingDone"};
} // namespace SettingsKeys

// The application's user preferences. One instance, made at start on the
// standard preferences store and kept for the life of the process; GUI thread
// only. Every stored preference is read once, at construction (a missing or
// unreadable value takes its default without touching the store), and written
// back on every assignment, even when the value does not change; its change
// signal fires only when the value really changed. Four in-memory overrides
// of the look (style, decoration, companion, hidden companion) let launch
// options, previews and self-tests change what is shown without storing it.
//
// The user-interface language: "appLanguage" is read at the next launch to
// pick the string table; there is no platform language list to update.
class AppSettings : public QObject {
    Q_OBJECT

public:
    // Called with the style in force at construction and after every change
    // of the stored style or the style override; the palette takes it.
    using StylePublisher = std::function<void(AppStyle)>;

    explicit AppSettings(std::shared_ptr<PreferencesStore> defaults, StylePublisher stylePublisher = {},
                         QObject* parent = nullptr);

    const std::shared_ptr<PreferencesStore>& defaults() const { return m_defaults; }

    // The default spoken language: Indonesian when the first preferred
    // language (or, with none, the current locale) is Indonesian, else
    // automatic. Never English.
    static LanguagePreference defaultLanguage(const QStringList& preferredLanguages, const QLocale& current);

    // Stored preferences.
    std::optional<QByteArray> libraryBookmark() const { return m_libraryBookmark; }
    void setLibraryBookmark(const std::optional<QByteArray>& value);
    std::optional<QString> libraryPath() const { return m_libraryPath; }
    void setLibraryPath(const std::optional<QString>& value);
    LanguagePreference language() const { return m_language; }
    void setLanguage(LanguagePreference value);
    AppearancePreference appearance() const { return m_appearance; }
    void setAppearance(AppearancePreference value);
    SyncProviderKind syncKind() const { return m_syncKind; }
    void setSyncKind(SyncProviderKind value);
    QString s3Endpoint() const { return m_s3Endpoint; }
    void setS3Endpoint(const QString& value);
    QString s3Bucket() const { return m_s3Bucket; }
    void setS3Bucket(const QString& value);
    QString s3Region() const { return m_s3Region; }
    void setS3Region(const QString& value);
    QString s3Prefix() const { return m_s3Prefix; }
    void setS3Prefix(const QString& value);
    std::optional<QByteArray> syncFolderBookmark() const { return m_syncFolderBookmark; }
    void setSyncFolderBookmark(const std::optional<QByteArray>& value);
    std::optional<QString> syncFolderPath() const { return m_syncFolderPath; }
    void setSyncFolderPath(const std::optional<QString>& value);
    bool hotkeyEnabled() const { return m_hotkeyEnabled; }
    void setHotkeyEnabled(bool value);
    bool menuBarEnabled() const { return m_menuBarEnabled; }
    void setMenuBarEnabled(bool value);
    std::optional<QDateTime> lastSyncAt() const { return m_lastSyncAt; }
    void setLastSyncAt(const std::optional<QDateTime>& value);
    std::optional<QString> lastSyncMessage() const { return m_lastSyncMessage; }
    void setLastSyncMessage(const std::optional<QString>& value);
    bool lastSyncFailed() const { return m_lastSyncFailed; }
    void setLastSyncFailed(bool value);
    AppLanguage appLanguage() const { return m_appLanguage; }
    void setAppLanguage(AppLanguage value);
    ExportLayout exportLayout() const { return m_exportLayout; }
    void setExportLayout(ExportLayout value);
    bool exportIncludesAudio() const { return m_exportIncludesAudio; }
    void setExportIncludesAudio(bool value);
    // The folder the last journal export wrote into (set as it starts), so a
    // launch can finish what a killed export left there.
    std::optional<QString> lastExportFolder() const { return m_lastExportFolder; }
    void setLastExportFolder(const std::optional<QString>& value);
    GlimmCharacter companion() const { return m_companion; }
    void setCompanion(GlimmCharacter value);
    AppStyle style() const { return m_style; }
    void setStyle(AppStyle value);
    DecorationLevel decoration() const { return m_decoration; }
    void setDecoration(DecorationLevel value);
    bool storedCompanionHidden() const { return m_storedCompanionHidden; }
    void setStoredCompanionHidden(bool value);
    bool styleChosen() const { return m_styleChosen; }
    void setStyleChosen(bool value);
    bool tidyTypedEntries() const { return m_tidyTypedEntries; }
    void setTidyTypedEntries(bool value);
    bool lockEnabled() const { return m_lockEnabled; }
    void setLockEnabled(bool value);
    // No range is enforced here; the settings row offers the choices.
    qint64 lockAfterMinutes() const { return m_lockAfterMinutes; }
    void setLockAfterMinutes(qint64 value);
    bool lockOnSleep() const { return m_lockOnSleep; }
    void setLockOnSleep(bool value);
    bool syncOnActivate() const { return m_syncOnActivate; }
    void setSyncOnActivate(bool value);
    bool useOwnKeys() const { return m_useOwnKeys; }
    void setUseOwnKeys(bool value);
    bool onboardingDone() const { return m_onboardingDone; }
    void setOnboardingDone(bool value);

    // In-memory overrides, never stored. Assigning the stored style,
    // decoration or companion clears its override; adopting a style clears
    // the hidden-companion override.
    std::optional<GlimmCharacter> companionOverride() const { return m_companionOverride; }
    void setCompanionOverride(const std::optional<GlimmCharacter>& value);
    std::optional<AppStyle> styleOverride() const { return m_styleOverride; }
    void setStyleOverride(const std::optional<AppStyle>& value);
    std::optional<DecorationLevel> decorationOverride() const { return m_decorationOverride; }
    void setDecorationOverride(const std::optional<DecorationLevel>& value);
    std::optional<bool> companionHiddenOverride() const { return m_companionHiddenOverride; }
    void setCompanionHiddenOverride(const std::optional<bool>& value);

    // Derived values, computed on every read.
    AppStyle activeStyle() const;
    // None when the companion is hidden (the override's flag when set).
    std::optional<GlimmCharacter> visibleCompanion() const;
    DecorationLevel decorationInEffect() const;
    // The S3 target when the bucket is not blank and the endpoint is an
    // http or https URL with a host; fields trimmed, region "auto" when blank.
    std::optional<S3Config> s3Config() const;
    bool isSyncConfigured() const;

    // Applies a style with the decoration and companion that belong to it:
    // paper is playful with Luna, ink calm with Pip, midnight calm with the
    // companion hidden. Marks the style as chosen.
    void adopt(AppStyle style);

signals:
    void libraryBookmarkChanged();
    void libraryPathChanged();
    void languageChanged();
    void appearanceChanged();
    void syncKindChanged();
    void s3EndpointChanged();
    void s3BucketChanged();
    void s3RegionChanged();
    void s3PrefixChanged();
    void syncFolderBookmarkChanged();
    void syncFolderPathChanged();
    void hotkeyEnabledChanged();
    void menuBarEnabledChanged();
    void lastSyncAtChanged();
    void lastSyncMessageChanged();
    void lastExportFolderChanged();
    void lastSyncFailedChanged();
    void appLanguageChanged();
    void exportLayoutChanged();
    void exportIncludesAudioChanged();
    void companionChanged();
    void styleChanged();
    void decorationChanged();
    void storedCompanionHiddenChanged();
    void styleChosenChanged();
    void tidyTypedEntriesChanged();
    void lockEnabledChanged();
    void lockAfterMinutesChanged();
    void lockOnSleepChanged();
    void syncOnActivateChanged();
    void useOwnKeysChanged();
    void onboardingDoneChanged();
    void companionOverrideChanged();
    void styleOverrideChanged();
    void decorationOverrideChanged();
    void companionHiddenOverrideChanged();
    // Derived values: each fires once per outermost assignment that changed it.
    void activeStyleChanged();
    void visibleCompanionChanged();
    void decorationInEffectChanged();
    void syncConfigurationChanged();

private:
    struct Derived {
        AppStyle activeStyle;
        std::optional<GlimmCharacter> visibleCompanion;
        DecorationLevel decorationInEffect;
        std::optional<S3Config> s3Config;
        bool isSyncConfigured;
    };
    class ChangeScope;

    Derived derived() const;
    void emitDerivedChanges(const Derived& before);
    void publishStyle();

    // The one path of every assignment: store the value, run its
    // write-through and side effects, then tell observers when it differed.
    template <class T, class Effects>
    void assign(T& field, const T& value, void (AppSettings::*changed)(), Effects&& effects);
    void writeString(QLatin1StringView key, const QString& value);
    void writeOptional(QLatin1StringView key, const std::optional<QString>& value);
    void writeOptional(QLatin1StringView key, const std::optional<QByteArray>& value);

    std::shared_ptr<PreferencesStore> m_defaults;
    StylePublisher m_publishStyle;
    int m_changeDepth = 0;
    std::optional<Derived> m_derivedBefore;

    std::optional<QByteArray> m_libraryBookmark;
    std::optional<QString> m_libraryPath;
    LanguagePreference m_language = LanguagePreference::automatic;
    AppearancePreference m_appearance = AppearancePreference::system;
    SyncProviderKind m_syncKind = SyncProviderKind::off;
    QString m_s3Endpoint;
    QString m_s3Bucket;
    QString m_s3Region;
    QString m_s3Prefix;
    std::optional<QByteArray> m_syncFolderBookmark;
    std::optional<QString> m_syncFolderPath;
    bool m_hotkeyEnabled = true;
    bool m_menuBarEnabled = true;
    std::optional<QDateTime> m_lastSyncAt;
    std::optional<QString> m_lastSyncMessage;
    std::optional<QString> m_lastExportFolder;
    bool m_lastSyncFailed = false;
    AppLanguage m_appLanguage = AppLanguage::system;
    ExportLayout m_exportLayout = ExportLayout::perEntry;
    bool m_exportIncludesAudio = false;
    GlimmCharacter m_companion = GlimmCharacter::luna;
    AppStyle m_style = AppStyle::paper;
    DecorationLevel m_decoration = DecorationLevel::playful;
    bool m_storedCompanionHidden = false;
    bool m_styleChosen = false;
    bool m_tidyTypedEntries = true;
    bool m_lockEnabled = false;
    qint64 m_lockAfterMinutes = 5;
    bool m_lockOnSleep = true;
    bool m_syncOnActivate = true;
    bool m_useOwnKeys = false;
    bool m_onboardingDone = false;

    std::optional<GlimmCharacter> m_companionOverride;
    std::optional<AppStyle> m_styleOverride;
    std::optional<DecorationLevel> m_decorationOverride;
    std::optional<bool> m_companionHiddenOverride;
};

} // namespace jg
