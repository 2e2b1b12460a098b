#pragma once

#include "JournalGlimm/Import/JournalThisRoute.h"

#include <functional>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-journal-this": drives the one inbound-capture controller of
// the running application as the desktop would. It parses the links of
// every route, hands over links (a typed entry, a draft, an entry to show,
// a file to import, links to ignore), calls the two "journal this" services
// with data of its own (the clipboard is never touched), and finally points
// the Voice Memos watch at a folder of its own and drops recordings into it.
// Every audio file it hands over is a copy of the newest voice entry's
// audio. The entries it causes stay in the library; the watch settings it
// changes are put back as they were stored, and its scratch folder (in the
// private scratch folder, never the shared temporary one) is removed after
// the summary.
namespace JournalThisSelfTest {

struct Options {
    // Asks the application to end; by default the event loop's quit.
    std::function<void()> quit;
    // How long a new recording must stay unchanged, and how often the folder
    // is looked at without an event, for the run; the fixed pauses of the
    // watch phase scale with the first (3 s: pauses of 4 s and 6 s). A
    // value of 0 or below keeps the controller's own.
    double stableSeconds = 3;
    double rescanSeconds = 0;
};

// The variable a runner shortens the watch's times with ("0.5").
inline constexpr const char* secondsVariable = "GL_SELFTEST_JOURNAL_THIS_SECONDS";

// One link of the parsing phase and the route it must give; `caseOnly`
// compares the kind alone (the reason of an unknown link is free text).
struct ParseCase {
    QString link;
    JournalThisRoute expected;
    bool caseOnly = false;
    QString label;
};
QList<ParseCase> parseCases();
bool matches(const ParseCase& parseCase, const JournalThisRoute& route);

// Every byte of the UTF-8 text as %XX except ASCII letters and digits.
QString percentEncoded(const QString& text);

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

} // namespace JournalThisSelfTest

} // namespace jg
