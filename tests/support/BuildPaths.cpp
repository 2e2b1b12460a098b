/*
 * Turns the paths compiled into the test build into strings, read as UTF-8. Fixture paths are
 * built on source paths, and helper programs are looked up by name in a pair of arrays.
 */
#include "support/BuildPaths.h"

#include <QtGlobal>

namespace jg::test::BuildPaths {

// Defined in the generated file; see tests/CMakeLists.txt.
extern const char sourceDir[];
extern const char binaryDir[];
extern const char applicationPath[];
// The two arrays run in parallel: toolNames[i] is the name of the program at toolPaths[i], for i
// below toolCount.
extern const char* const toolNames[];
extern const char* const toolPaths[];
extern const int toolCount;

namespace {

QString below(QString path, QStringView relative)
{
    // An empty `relative` adds no slash, so source() gives the tree without a trailing one.
    if (!relative.isEmpty()) {
        path.append(u'/').append(relative);
    }
    return path;
}

} // namespace

QString source(QStringView relative)
{
    return below(QString::fromUtf8(sourceDir), relative);
}

QString fixture(QStringView relative)
{
    return below(source(u"tests/fixtures"), relative);
}

QString binary()
{
    return QString::fromUtf8(binaryDir);
}

QString application()
{
    return QString::fromUtf8(applicationPath);
}

QString tool(QStringView name)
{
    for (int i = 0; i < toolCount; ++i) {
        if (name == QLatin1StringView(toolNames[i])) {
            return QString::fromUtf8(toolPaths[i]);
        }
    }
    // qFatal does not return, so no value is needed after it.
    qFatal("BuildPaths::tool: %s is not a tool the tests' build lists", qPrintable(name.toString()));
}

} // namespace jg::test::BuildPaths
