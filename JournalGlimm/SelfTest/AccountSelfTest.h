#pragma once

#include <functional>
#include <QCoroTask>

namespace jg {

class AppModel;

// "--self-test-account": drives the application's own account controller
// through the whole sign-in life cycle against an in-memory account service
// (a refused address, a code request, the resend countdown, a wrong and a
// right code, the stored token and cache, the device list and the hashed
// device id, revoking a device, signing out and in again, a session the
// service ends, a sign-in from what is on disk and, when "--account-server"
// names one, a request to that server that must fail), then puts the
// controller and the account cache back and ends the application.
namespace AccountSelfTest {

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

} // namespace AccountSelfTest

} // namespace jg
