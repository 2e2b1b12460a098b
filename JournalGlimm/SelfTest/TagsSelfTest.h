#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;
struct TagStats;

// "--self-test-tags": seeds tags on four finished entries of the open
// library, then drives the tag manager (counts, variants, search, inline
// rename, a rename that writes nothing, a cancelled rename, both merges and
// a confirmed delete, with the revisions each one leaves), the sidebar under
// a tag, source, origin and remote-first filter, the filter menu's counts,
// and a timed rename of the most used tag there and back. The seeded tags,
// the merged variants of "work" and one entry relabelled as written on the
// web stay in the library, so it only runs on a scratch copy.
namespace TagsSelfTest {

struct Options {
    // Asks the application to end; the harness's own quit when empty.
    std::function<void()> quit;
    // Reopens the sheet for 4 s before the verdict; read from the process
    // arguments ("--tags-hold") when not given.
    std::optional<bool> hold;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

// The name the timed rename parks the tag with key `key` under:
// "selftest-perf-<key>", or the first of "-2", "-3"… after it that no tag of
// `stats` has as its normal form. A name already in use would merge with
// the parked tag, and the way back would carry its entries off too.
QString temporaryName(const TagStats& stats, const QString& key);

// "12.3 ms", in the C locale.
QString milliseconds(std::chrono::nanoseconds duration);

} // namespace TagsSelfTest

} // namespace jg
