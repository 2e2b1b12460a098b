#pragma once

#include "JournalCore/Sync/EntryOrigin.h"
#include "JournalCore/Sync/SyncState.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-origin": stamps nine typed entries with the clients of the
// places entries come from, marks most of them as first seen on the sync
// target in the library's sync-state file, and checks the origin each one
// shows in the list, the sidebar and the entry's meta line; then how often
// the state file is read, which target's state counts, and when coming to
// the front starts a sync. It leaves the entries and the state file in the
// library, so it only runs on a scratch library.
namespace OriginSelfTest {

// One entry the scenario writes.
struct Sample {
    // Not given: the store's default client; given as none: no client at all.
    std::optional<std::optional<QString>> client;
    // Marked in the state file as first met on the target.
    bool remoteFirst = false;
    // What the entry's client and mark must resolve to; none: no origin.
    std::optional<EntryOrigin> expected;
    // What the edit sets.
    QString title;
    std::optional<QString> mood;
    QString text;
};

// The nine samples, in the order they are written (the i-th 6·i minutes
// before the run's reference time).
const QList<Sample>& samples();

// How labels name an origin: "web 'from web' globe", the case name, its
// label in the interface language and the sidebar's symbol; "none".
QString description(const std::optional<EntryOrigin>& origin);

// The state to add the scenario's records to: what `stored` holds when it
// describes `target` (an absent target matches only an absent one), else a
// fresh state for `target`.
SyncState stateFor(const std::optional<SyncState>& stored, const std::optional<QString>& target);

QCoro::Task<> run(AppModel& model);
// As above, asking `quit` to end the application instead of the harness.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace OriginSelfTest

} // namespace jg
