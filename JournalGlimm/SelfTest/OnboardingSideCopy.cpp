/*
 * Turns the stored preferences and the account cache into a JSON file and back. take() reads the
 * live store into a snapshot, write() and read() carry the snapshot through the file, and apply()
 * puts it into a store again. restoreLeftovers() joins read() and apply() for the copies it finds
 * in a folder. Absence is kept all the way, as a missing map key or an empty optional, because
 * apply() acts on it by removing the key or the cache file.
 */
#include "JournalGlimm/SelfTest/OnboardingSideCopy.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace jg {

namespace {

const QString filesKey = QStringLiteral("preferencesFile");
const QString valuesKey = QStringLiteral("values");
const QString cachePathKey = QStringLiteral("cachePath");
const QString cacheKey = QStringLiteral("cache");

} // namespace

namespace OnboardingSideCopy {

const QStringList& keys()
{
    static const QStringList names{
        QString(SettingsKeys::style),       QString(SettingsKeys::decoration), QString(SettingsKeys::companion),
        QString(SettingsKeys::companionHidden), QString(SettingsKeys::styleChosen),
        QString(SettingsKeys::useOwnKeys),  QString(SettingsKeys::onboardingDone),
    };
    return names;
}

Snapshot take(const PreferencesStore& store, const std::optional<QString>& cachePath)
{
    Snapshot snapshot;
    snapshot.preferencesFile = store.filePath();
    for (const QString& key : keys()) {
        if (const std::optional<QVariant> value = store.value(key))
            snapshot.values.insert(key, *value);
    }
    snapshot.cachePath = cachePath;
    // Absence has two levels here: without a path apply() leaves the cache alone, while a path
    // without bytes makes it delete the file at that path.
    if (cachePath)
        snapshot.cache = readBytes(*cachePath);
    return snapshot;
}

QString write(const Snapshot& snapshot, const QString& folder)
{
    QJsonObject object;
    object.insert(filesKey, snapshot.preferencesFile);
    object.insert(valuesKey, QJsonObject::fromVariantMap(snapshot.values));
    if (snapshot.cachePath)
        object.insert(cachePathKey, *snapshot.cachePath);
    // A JSON string holds text, not raw bytes, so the cache goes in as Base64, which is plain
    // ASCII and passes unchanged through the Latin-1 conversions here and in read(). Empty bytes
    // become an empty string, which still differs from the missing key that stands for no file.
    if (snapshot.cache)
        object.insert(cacheKey, QString::fromLatin1(snapshot.cache->toBase64()));
    const QString path = folder + QLatin1Char('/') + QLatin1String(filePrefix) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
    DurableFile::write(QJsonDocument(object).toJson(QJsonDocument::Compact), path, false);
    return path;
}

std::optional<Snapshot> read(const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    // Text that does not parse gives a null document whose object() is empty, so broken JSON is
    // turned away by the type checks below.
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonObject object = document.object();
    if (!object.value(filesKey).isString() || !object.value(valuesKey).isObject())
        return std::nullopt;
    Snapshot snapshot;
    snapshot.preferencesFile = object.value(filesKey).toString();
    const QVariantMap values = object.value(valuesKey).toObject().toVariantMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Only the keys a side copy is about are ever written back.
        if (keys().contains(it.key()))
            snapshot.values.insert(it.key(), it.value());
    }
    if (object.value(cachePathKey).isString())
        snapshot.cachePath = object.value(cachePathKey).toString();
    if (object.value(cacheKey).isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(object.value(cacheKey).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // The whole copy is refused when its cache does not decode. Going on without the bytes
        // would look like a cache that did not exist, and apply() would delete the file.
        if (!decoded)
            return std::nullopt;
        snapshot.cache = *decoded;
    }
    return snapshot;
}

void apply(const Snapshot& snapshot, PreferencesStore& store)
{
    for (const QString& key : keys()) {
        const auto saved = snapshot.values.constFind(key);
        if (saved == snapshot.values.cend())
            store.remove(key);
        else
            store.setValue(key, *saved);
    }
    // The preferences are flushed before the cache file is touched, so a failure there comes too
    // late to hold them back.
    store.flush();
    if (!snapshot.cachePath)
        return;
    try {
        if (snapshot.cache)
            DurableFile::write(*snapshot.cache, *snapshot.cachePath, false);
        else
            QFile::remove(*snapshot.cachePath);
    } catch (...) {
        log(QStringLiteral("onboarding self-test: the account cache could not be put back"));
    }
}

int restoreLeftovers(PreferencesStore& store, const QString& folder)
{
    int restored = 0;
    const QStringList names = QDir(folder).entryList({QLatin1String(filePrefix) + QStringLiteral("*.json")},
                                                     QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const std::optional<Snapshot> snapshot = read(path);
        // A copy that does not read, or whose recorded path differs from this store's, is skipped
        // and stays in the folder.
        if (!snapshot || snapshot->preferencesFile != store.filePath())
            continue;
        apply(*snapshot, store);
        // Deleted only after apply(): a start cut off between the two leaves the copy behind, and
        // the next one sets the same values again with the same result.
        QFile::remove(path);
        ++restored;
        log(QStringLiteral("onboarding self-test: a killed run's preferences and account cache were put back"));
    }
    return restored;
}

} // namespace OnboardingSideCopy

} // namespace jg
