/*
 * Stores one entry in the loaded model and shows its page in a window, with fixed times and ids.
 * The page is given only an id, so the entry is stored first.
 */
#include "EntryPageFixture.h"

#include "JournalCore/Library/EntryStore.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>

namespace jg::test {

QDateTime EntryPageFixture::createdAt()
{
    return QDateTime(QDate(2025, 3, 14), QTime(8, 0), QTimeZone::utc());
}

QString EntryPageFixture::sampleID(int minute)
{
    // Minute 5 gives "2025-03-14_080500_abcde".
    return QStringLiteral("2025-03-14_08") + QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) +
           QStringLiteral("00_abcde");
}

EntryPageView& EntryPageFixture::open(const Entry& entry)
{
    EntryPageSamples::add(*model, entry);
    page = std::make_unique<EntryPageView>(model->entryPageSources(), entry.id);
    page->resize(800, 640);
    page->show();
    page->activateWindow();
    // An expectation, not an assertion: if the window stays inactive the test is marked failed but
    // still gets its page.
    EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
    settle();
    return *page;
}

Entry EntryPageFixture::stored(const QString& id) const
{
    return model->store()->load(id);
}

void EntryPageFixture::settle()
{
    // Coalesced refreshes run from zero-delay timers, which may schedule
    // one more round.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace jg::test
