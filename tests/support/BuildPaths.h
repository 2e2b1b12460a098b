#pragma once

#include <QString>
#include <QStringView>

namespace jg::test {

// Where this build's files are: the source tree, the fixtures, the build
// folder, the built application and the helper programs tests start. The
// paths live in one file generated into the build folder rather than in
// definitions on every test's command line: a clone in another folder then
// reuses the compiler cache for every other file.
namespace BuildPaths {

// `relative` below the source tree ("scripts/self-tests"); the tree itself
// when empty.
QString source(QStringView relative = {});
// `relative` below tests/fixtures ("s3/sigv4-cases.json").
QString fixture(QStringView relative = {});
QString binary();
QString application();
// A helper program a test starts ("SyncCrashRun"): one of those the tests'
// build lists with jg_test_uses_tool. Any other name ends the test program.
QString tool(QStringView name);

} // namespace BuildPaths

} // namespace jg::test
