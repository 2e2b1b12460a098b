#pragma once

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-cloud": the managed cloud end to end against a fake of the
// cloud service on 127.0.0.1 and a fake account service. It signs in, lets
// the application switch sync on and fetch the journal key, proves that the
// first sync stored only sealed bytes, reads everything back into a second
// library, propagates a deletion, checks the usage figures and a full cloud,
// changes the server's key, turns sync off and signs out; then puts back
// every setting, store and cache it changed and ends the application.
namespace CloudSelfTest {

// The listener's port that "--cloud-server" asks for: the port of an http
// address on host 127.0.0.1; otherwise 0, any free port.
quint16 requestedPort(const std::optional<QString>& cloudServer);

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace CloudSelfTest

} // namespace jg
