#pragma once

#include <functional>
#include <QCoroTask>

class QWidget;

namespace jg {

class AppModel;

// "--self-test-write": drives the main window's composer sheet for a typed
// entry (its sizes, its focus, Return and Ctrl+Return), saves the sample
// paragraph and checks the entry on every surface that shows it, runs a
// tidied entry through the pipeline and deletes it, cancels with and
// without text, reopens a leftover and a legacy draft, finds the menu item
// and opens the composer with the main window closed. Every step cleans up
// after itself; the first entry stays in the library.
namespace ComposerSelfTest {

struct Options {
    // Asks the application to end; the harness's own quit when empty.
    std::function<void()> quit;
    // The window that takes the keyboard: QApplication::activeWindow() when
    // empty. A test gives one that answers none, as for an application in
    // the background.
    std::function<QWidget*()> activeWindow;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

// The sample paragraph typed into the composer.
const QString& sampleParagraph();

} // namespace ComposerSelfTest

} // namespace jg
