#pragma once

#include "JournalServices/Account/DeviceIDStore.h"

#include <optional>
#include <QLatin1String>
#include <QString>

namespace jg {

// This computer's device id: a random UUID in its 36-character hyphenated
// form, lower case, made once and kept in a DeviceIDStore. It never leaves
// the computer in clear; the account service only sees its SHA-256 hash.
namespace DeviceIdentity {

inline constexpr QLatin1String fileName{"device-id"};

// `<library>/.cache/device-id`.
QString url(const QString& library);

// The id in lower case once white space and line breaks at both ends are
// trimmed, or nothing when the rest is not exactly the 36-character form
// (8-4-4-4-12 hexadecimal digits, either case; no braces, no other layout).
std::optional<QString> normalized(const QString& text);

// The stored id, normalized; the store is not rewritten when its text merely
// differs in case or white space. When the store holds nothing valid, a new
// random id is made and saved, and returned even if the save fails. Never throws.
QString rawID(DeviceIDStore& store);

// 64 lower-case hexadecimal digits: SHA-256 of the lower-cased text's UTF-8
// bytes, without salt or prefix.
QString hashed(const QString& id);

// hashed(rawID(store)).
QString hashedID(DeviceIDStore& store);

} // namespace DeviceIdentity

} // namespace jg
