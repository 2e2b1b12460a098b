#pragma once

#include "Platform/Updates/Updater.h"

#include <optional>
#include <QByteArray>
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

// The updater's configuration for this build: feed, key, version, and its
// settings kept in the standard preferences ("AutomaticallyChecksForUpdates",
// on unless set, and "LastUpdateCheckDate").
UpdaterConfiguration updaterConfiguration();

} // namespace UpdatesConfig

} // namespace jg
