#pragma once

#include "JournalGlimm/SelfTest/ImportSelfTestFixtures.h"

#include <functional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-import": writes a Day One and an Apple Journal export beside
// the open library and drives the one import controller as a user would:
// the Day One plan in the sheet, its import and progress, the created
// entries on disk, in the model and in the sidebar, the same export again,
// the Apple Journal export twice, and finally the library's import index.
// It proves that a second import of an export creates nothing and counts
// every item as already imported. The five entries stay in the library (the
// newest Day One one selected); the scratch folder is removed at the normal
// end. Runs on an empty library too.
namespace ImportSelfTest {

struct Options {
    // Asks the application to end; by default the event loop's quit.
    std::function<void()> quit;
    // Writes the exports into the scratch folder; ImportSelfTestFixtures::make
    // unless set. Called on a worker.
    std::function<ImportSelfTestFixtures(const QString& folder)> makeFixtures;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

} // namespace ImportSelfTest

} // namespace jg
