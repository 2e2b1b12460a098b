#pragma once

#include <optional>
#include <QByteArray>
#include <QHash>
#include <QString>

namespace jg {

// Our reader of the string tables, which are Qt Linguist files so that
// translators keep their tool. A table maps each key (the English text) to
// its text in one language. Unlike a compiled translator it tells an empty
// translation (the key shows as "") from a missing one (the key shows as
// itself) and can list a whole table.
//
// Every <message> of every <context> gives one entry: its <source> is the key
// and its <translation> the value, as written, also when empty. A translation
// marked type="unfinished", "vanished" or "obsolete" counts as missing, and so
// does a plural (numerus) message, which the tables do not use. Later messages
// replace earlier ones with the same key.
namespace StringTable {

// The table in `xml`; nothing when it is not a complete, well-formed
// Linguist file, and then `error` (when given) says why.
std::optional<QHash<QString, QString>> read(const QByteArray& xml, QString* error = nullptr);

// The table in the file at `path` (a resource path such as ":/i18n/id.ts"
// works too). A missing file gives the empty table; an unreadable or
// malformed one gives the empty table and logs one line naming the file.
QHash<QString, QString> load(const QString& path);

} // namespace StringTable

} // namespace jg
