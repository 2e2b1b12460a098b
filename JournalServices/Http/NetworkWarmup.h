#pragma once

#include "JournalServices/Http/HTTPSession.h"

#include <memory>
#include <QDateTime>
#include <QList>
#include <QUrl>

namespace jg {

// Opens the way to the AI vendors before a recording's requests follow: one
// cheap HEAD request to each host, so that name resolution and TLS are under
// way. At most once every two minutes, however often it is asked; it never
// waits and never reports what came back.
namespace NetworkWarmup {

inline constexpr double minimumIntervalSeconds = 120;
inline constexpr double requestTimeoutSeconds = 10;

// The speech-to-text vendor's API root, then the chat-completions vendor's.
const QList<QUrl>& hosts();

// Warms hosts() through the shared provider session. True when requests were
// started now, false when the last warm-up is less than the interval ago.
bool warm();

// The same with the session, the URLs and the time given. Each request runs
// on a detached low-priority thread, which keeps the session alive until it
// is done; its outcome, whatever it is, is dropped.
bool warm(std::shared_ptr<HTTPSession> session, const QList<QUrl>& urls, const QDateTime& now);

} // namespace NetworkWarmup

} // namespace jg
