#pragma once

#include "Platform/Updates/Updater.h"

#include <optional>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QUrl>

namespace jg {

// The build-time facts of software updates, all in one place: whether this
// is an official build (the CMake options JG_OFFICIAL_BUILD_ID and
// JG_UPDATE_PUBLIC_KEY), the feed, the download page and the signing key.
namespace UpdatesConfig {

// The official build's identity, or none in any other build.
std::optional<QString> signingTeamID();

// "https://journalglimm.app/updates/appcast.xml".
QUrl feedURL();
// The download page without a scheme: "journalglimm.app/download".
QString downloadPage();
// The 32-byte Ed25519 key packages are signed with; empty outside an
// official build.
QByteArray publicKey();

// The public key as the build was given it, in base64 (a developer build
// makes its own); may be anything, even a placeholder, until checked.
QString publicKeyText();
// The marker a release configuration carries until its real key is set.
inline constexpr QLatin1StringView placeholderKey{"RELEASE-UPDATE-KEY-GOES-HERE"};
// Whether the updater checks on its own until the user says otherwise.
inline constexpr bool automaticallyChecksByDefault = true;
// Seconds between scheduled checks.
inline constexpr qint64 checkIntervalSeconds = 86400;
// Whether a found update is downloaded and verified before it is offered.
inline constexpr bool automaticallyDownloads = true;

// The updater's configuration for this build: feed, key, version, and its
// settings kept in the standard preferences ("AutomaticallyChecksForUpdates",
// on unless set, and "LastUpdateCheckDate").
UpdaterConfiguration updaterConfiguration();

} // namespace UpdatesConfig

} // namespace jg
