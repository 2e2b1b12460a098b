#pragma once

#include <functional>
#include <QString>

namespace jg {

class AppModel;

// The self-test scenarios a launch option starts ("--self-test-ui" starts
// "self-test-ui"). Each scenario is registered under its option's name by
// the part that builds it; starting a name nobody registered does nothing.
// GUI thread only.
namespace SelfTests {

using Scenario = std::function<void(AppModel& model)>;

// Where the script that builds the seed library lives, for the scenarios
// that need a library with entries.
inline constexpr const char* seedLibraryScript = "scripts/seed-library";

// Makes `scenario` the one started for `name`; an empty one removes it.
void add(const QString& name, Scenario scenario);
// Starts the scenario of `name`, if any.
void start(AppModel& model, const QString& name);

} // namespace SelfTests

} // namespace jg
