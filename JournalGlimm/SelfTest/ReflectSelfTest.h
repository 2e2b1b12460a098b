#pragma once

#include "JournalGlimm/Reflections/ReflectionsController.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-reflect": the weekly reflections end to end with a canned
// assistant in place of the language model: when a week is due, the Home
// card's offer, writing and written states, the automatic write with its
// JSON and Markdown files, the sheet, a rewrite, one reflection per week, the
// history's order and what a user without a key sees; then the switch's
// sync with a fake journal-settings service. The reflections it writes stay
// in the library, so it only runs on a scratch copy with entries and no
// reflections yet.
namespace ReflectSelfTest {

QCoro::Task<> run(AppModel& model);
// The same, asking the application to end through `quit`.
QCoro::Task<> run(AppModel& model, std::function<void()> quit);

// How a label shows the Home card: "nil", "offer(2026-W50, 3 entries)",
// "writing", "reflection(2026-W50, new)".
QString describe(const std::optional<ReflectionsController::HomeCard>& card);

} // namespace ReflectSelfTest

} // namespace jg
