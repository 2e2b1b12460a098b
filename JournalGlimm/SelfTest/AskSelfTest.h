#pragma once

#include <functional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-ask": drives Ask as a user would, with a canned assistant in
// place of the language model: opens the sheet and tries to shrink it, asks
// an English question with a date phrase while looking at the thinking
// state, asks an Indonesian question about a person, clicks a citation,
// reopens the sheet and finally checks what a user without a key sees.
// Writes nothing to the library. It expects the seed library: happy entries
// of the current month, and entries that mention `firstName`.
namespace AskSelfTest {

// The person the Indonesian question asks about; the seed library's entries
// mention this name.
inline constexpr const char* firstName = "Sari";

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

// "Kapan terakhir aku ketemu Sari?"
QString indonesianQuestion();

} // namespace AskSelfTest

} // namespace jg
