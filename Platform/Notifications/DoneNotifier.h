#pragma once

#include <functional>
#include <QString>
#include <QStringList>

namespace jg {

// Posts the one desktop notification of the application, "Your entry is
// ready", through the desktop's notification service
// (org.freedesktop.Notifications on the session bus).
//
// The desktop has no permission model for notifications: the service is
// either there (a name owner on the session bus) or not. The state is
// therefore "authorized" while the service has an owner and "not
// determined" otherwise, and there is never anything to ask.
namespace DoneNotifier {

inline constexpr const char* service = "org.freedesktop.Notifications";
inline constexpr const char* path = "/org/freedesktop/Notifications";
inline constexpr const char* interface = "org.freedesktop.Notifications";

// Numbered as callers that report the state expect them.
enum class Authorization { notDetermined = 0, denied = 1, authorized = 2, provisional = 3 };

// Whether the notification service has an owner on the session bus. Asks the
// bus: call it off the GUI thread.
bool isAvailable();
// authorized while available, else notDetermined. Asks the bus.
Authorization authorization();

// Asks the service for its server information and returns at once;
// `answered` runs on the calling thread's event loop with true when the
// service answered and false on an error or without a bus.
void askServerInformation(std::function<void(bool answered)> answered);

// Called when an entry is about to be processed in the background, where
// another desktop would ask for permission once. Nothing to ask here;
// returns at once.
void prepare();

// Hands a notification with `title` and `body` to the service and returns
// at once; the bus calls run asynchronously on the calling thread's event
// loop (GUI thread). Every notification is new (replaces none), has no
// actions and the service's own time-out. When the service shows markup in
// bodies, the body is escaped so it shows as written. Nothing is sent
// without the service; failures are dropped. `finished` (may be empty) runs
// on the calling thread once the notification was delivered (true) or
// dropped (false).
void post(const QString& title, const QString& body, std::function<void(bool delivered)> finished = {});

// One line on the notification state for the self-test's log, such as
// "status before=2 status after=2". Asks the bus: call it off the GUI thread.
QString diagnose();

// The body as the service must receive it to show `body` as written: "&",
// "<" and ">" escaped when `capabilities` holds "body-markup".
QString bodyForService(const QString& body, const QStringList& capabilities);

} // namespace DoneNotifier

} // namespace jg
