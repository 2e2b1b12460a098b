#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/SyncProvider.h"

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg::test {

// The text a failure shows the user, or "no error".
inline QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const JournalError& error) {
        return error.errorDescription();
    }
    return QStringLiteral("no error");
}

// The keys of listed objects, in their order.
inline QStringList keysOf(const QList<RemoteObject>& objects)
{
    QStringList keys;
    for (const RemoteObject& object : objects) {
        keys.append(object.key);
    }
    return keys;
}

} // namespace jg::test
