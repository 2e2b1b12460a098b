#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

// The local steps every self-test scenario carries: its lines, its checks,
// its waits, its screenshot holds and its end. One per running scenario, on
// the GUI thread. Every line is the scenario's prefix plus a text, through
// log(); numbers in lines are written in the C locale, so a caller reading
// them never meets "1,5".
//
// A check never stops the run; a failed one is reported by its "FAIL " line
// and the summary. When any run finishes, the process ends for all: the
// other runs fall silent and their waits end at once.
class SelfTestRun {
public:
    struct Options {
        // "self-test-write: ", "perf: ".
        QString prefix;
        std::shared_ptr<ModelClock> clock = ModelClock::system();
        // Asks the application to end; by default the event loop's quit.
        std::function<void()> quit;
        // The variable the screenshot hold is read from, once, at the start.
        QByteArray holdVariable = "GL_SELFTEST_HOLD";
    };

    explicit SelfTestRun(Options options);
    ~SelfTestRun();
    SelfTestRun(const SelfTestRun&) = delete;
    SelfTestRun& operator=(const SelfTestRun&) = delete;

    void say(const QString& text);
    // Writes "ok " or "FAIL " and the label; a failure is remembered in order.
    // Returns the result, so a step can branch on it.
    bool check(bool result, const QString& label);
    // A failure that is no check: remembered as `label` for the summary,
    // reported by "FAIL " and `line`, which says more than the label.
    void fail(const QString& label, const QString& line);
    // Suspends for `seconds`; ends early, without error, when the run stops.
    QCoro::Task<> pause(double seconds);
    // A screenshot hold: with a hold above 0 writes "shot " and the name and
    // waits the hold; otherwise writes nothing and returns at once.
    QCoro::Task<> shot(const QString& name);
    double hold() const { return m_hold; }

    // Looks at `condition` at once, then every `interval` seconds until it
    // holds or `timeout` seconds have passed (the last look is at the
    // time-out); returns what it saw last.
    QCoro::Task<bool> waitUntil(std::function<bool()> condition, double interval, double timeout);

    // A step that puts back what the scenario changed; `finish` runs them in
    // the order they were added.
    void addRestore(std::function<void()> restore);
    // Restores, writes the summary and "complete", then asks to quit, once.
    void finish();

    // Short facts a scenario gathers as it goes ("journalKey=changed"), in
    // the order noted, for a line of its own at the end.
    void note(const QString& name, const QString& value);
    const QStringList& notes() const { return m_notes; }

    // A scratch folder of the scenario's own, removed with everything in it
    // when the run goes away: after finish(), as the scenario's very last
    // action. Errors are ignored; the folder is only ever the scenario's.
    void removeAfterFinish(const QString& folder);

    // Ends the run's waits early and silences its lines.
    void stop();
    bool isStopped() const;

    const QStringList& failures() const { return m_failures; }
    // "all checks passed", or "2 check(s) failed: a; b".
    QString summary() const;

    // The hold a variable's text gives: the whole text a finite number in
    // the C locale, else 0; never below 0.
    static double readHold(const QByteArray& text);
    // `["a", "b"]`, `[]`.
    static QString list(const QStringList& items);
    // A number as lines write it: C locale, shortest exact form ("1.5", "3").
    static QString number(double value);
    // "true" or "false".
    static QString boolean(bool value);

private:
    Options m_options;
    double m_hold = 0;
    QStringList m_failures;
    QStringList m_notes;
    QStringList m_scratchFolders;
    QList<std::function<void()>> m_restores;
    std::stop_source m_stop;
    bool m_finished = false;
};

// "true" or "false", as the scenarios' lines write a switch.
QString boolText(bool value);

// A file's bytes, or nothing when it cannot be read: what a scenario keeps to
// put back or compare byte for byte.
std::optional<QByteArray> readBytes(const QString& path);

} // namespace jg
