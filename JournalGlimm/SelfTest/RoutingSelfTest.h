#pragma once

#include <optional>
#include <QCoroTask>
#include <QString>
#include <QtGlobal>

namespace jg {

class AppModel;

// "--self-test-routing": walks the running application through each account
// state (signed out, signed in through a fake account service, session
// expired, signed out again, own keys) and checks which way AI work goes and
// what the requests that leave it look like, against a loopback fake of the
// AI proxy. It brings voice entries into play by importing copies of a
// recording already in the library, restores every setting and account item
// it changed, and quits.
namespace RoutingSelfTest {

// The port the fake proxy listens on for an "--ai-proxy" value: the value's
// port when its host is exactly 127.0.0.1; otherwise 0, any free port. The
// session token goes to whatever listens there, so only this address is taken
// at its word.
quint16 proxyPort(const std::optional<QString>& launchValue);

// The whole seconds the proxy must be told for a recording of `duration`
// seconds: rounded up, never below 1.
qint64 expectedAudioSeconds(double duration);

QCoro::Task<> run(AppModel& model);

} // namespace RoutingSelfTest

} // namespace jg
