#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace jg {

class PreferencesStore;

// What the onboarding self-test changes in a library and must give back: the
// seven stored look and first-run preferences and the account cache. The
// scenario keeps a side copy of them in the user's private scratch folder
// while it runs and deletes it after its restore; a run that was killed
// leaves the copy behind, and the next start of the application on the same
// preferences puts it back before anything reads them.
namespace OnboardingSideCopy {

// "style", "decoration", "companion", "companionHidden", "styleChosen",
// "useOwnKeys", "onboardingDone".
const QStringList& keys();

struct Snapshot {
    // The preferences file the values belong to.
    QString preferencesFile;
    // The stored values of keys() that were present; an absent key is absent.
    QVariantMap values;
    // The account cache's path, and its bytes when the file existed.
    std::optional<QString> cachePath;
    std::optional<QByteArray> cache;

    bool operator==(const Snapshot&) const = default;
};

Snapshot take(const PreferencesStore& store, const std::optional<QString>& cachePath);

// Writes the side copy durably into `folder` under a new name and returns
// its path. Throws JournalError::storage.
QString write(const Snapshot& snapshot, const QString& folder);
// Nothing when the file is not a side copy that reads.
std::optional<Snapshot> read(const QString& path);

// Puts the values back (each saved value set again, each absent key removed)
// and the cache file back (or removes it when there was none). Errors of
// the cache file are ignored: the preferences go back whatever happens.
void apply(const Snapshot& snapshot, PreferencesStore& store);

// Puts back every side copy in `folder` that belongs to `store`'s file and
// deletes it; copies of other preferences stay for their own next start.
// Returns how many were put back. Never throws.
int restoreLeftovers(PreferencesStore& store, const QString& folder);

// The file names side copies have: "onboarding-self-test-<uuid>.json".
inline constexpr const char* filePrefix = "onboarding-self-test-";

} // namespace OnboardingSideCopy

} // namespace jg
