#pragma once

#include <functional>
#include <QCoroTask>

class QWidget;

namespace jg {

class AppModel;

// "--self-test-onboarding": walks the first-run sheet from the welcome step
// to Start against a fake account service and a fake microphone, then the
// Home sign-in and key notices, the key fields of the Settings window and a
// second pass that skips sign-in. The seven look and first-run preferences
// and the account cache it changes go back at the end; a side copy of them
// (OnboardingSideCopy) covers a run that is killed first.
namespace OnboardingSelfTest {

QCoro::Task<> run(AppModel& model);
// `quit` replaces the harness's own quit (tests).
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

// The visible password fields of `window`: line edits in password echo mode
// shown within it. 0 without a window.
int secureFieldCount(const QWidget* window);

} // namespace OnboardingSelfTest

} // namespace jg
