#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"

#include <functional>
#include <memory>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace jg {

class AppModel;

// The second half of "--self-test-reflect": how the automatic-reflection
// switch keeps in step with the account's journal settings, against an
// in-process fake of the service and an injected session token. Signed out
// nothing is called; at start the server's value wins and is not sent back;
// a check on coming to the front within ten minutes makes no call; a slow
// server is cut off by the deadline; a flip is sent as one update; an
// offline flip is kept as unsent and sent by the next check; an expired
// session stops quietly. Reports through the caller's check step only.
namespace ReflectSettingsSyncSelfTest {

using Check = std::function<void(bool, const QString&)>;

// The session token of the signed-in source.
inline constexpr const char* sessionToken = "mocking-ticket";

// Runs the steps on the model's reflections controller. `week` is the week
// the caller expects to be due at `now`; `sleeper` is the controller's
// clock, on which the fake's delay waits. Puts back the unsent mark and the
// hooks it set; leaves the switch on for the caller to restore.
QCoro::Task<> run(AppModel& model, QString week, QDateTime now, std::shared_ptr<ModelClock> sleeper,
                  Check check);

// "[true, false]".
QString values(const QList<bool>& values);

} // namespace ReflectSettingsSyncSelfTest

} // namespace jg
