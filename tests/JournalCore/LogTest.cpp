/*
 * Checks that an installed log sink gets a logged line and that an empty sink stops the delivery.
 */
#include "JournalCore/Log.h"

#include <gtest/gtest.h>

namespace jg {

TEST(LogTest, InstalledSinkReceivesEachLineUntilRemoved)
{
    QStringList received;
    setLogSink([&](const QString& line) { received << line; });
    log("store: opened");
    setLogSink({});
    log("store: closed");
    EXPECT_EQ(received, QStringList{"store: opened"});
}

} // namespace jg
