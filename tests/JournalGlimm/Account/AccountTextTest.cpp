/*
 * Checks the sentences the account pane shows for failures and for points in time. Each failure is
 * turned into a key, which is looked up in the Indonesian table and compared as a finished English
 * sentence. Relative times are computed from a date and a reference time that are both passed in,
 * so the results do not depend on when the test runs. The fixture sets the interface to English,
 * which the expected texts rely on.
 */
#include "JournalGlimm/Account/AccountText.h"

#include "JournalGlimm/L10n/L10n.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <QSet>

namespace jg {

namespace {

class AccountTextTest : public test::EnglishInterfaceTest {};

// Kept by hand next to the table of sentences below. A new failure has to be entered in both, as
// the test compares their lengths.
constexpr AccountFailure allFailures[] = {
    AccountFailure::sessionExpired, AccountFailure::tooManyTries, AccountFailure::wrongCode,
    AccountFailure::invalidEmail,   AccountFailure::notFound,     AccountFailure::server,
    AccountFailure::network,        AccountFailure::cancelled,    AccountFailure::other,
};

} // namespace

TEST_F(AccountTextTest, EachFailureHasItsOwnSentenceInBothLanguages)
{
    const struct {
        AccountFailure failure;
        const char* english;
    } cases[] = {
        {AccountFailure::sessionExpired, "You were signed out on this computer. Sign in again."},
        {AccountFailure::tooManyTries, "Too many tries. Wait a few minutes and try again."},
        {AccountFailure::wrongCode, "That code didn't work. Check the email or send a new code."},
        {AccountFailure::invalidEmail, "That email address didn't work. Check it and try again."},
        {AccountFailure::notFound, "That device was already signed out."},
        {AccountFailure::server, "api.journalglimm.app is having trouble. Try again later."},
        {AccountFailure::network, "Can't reach api.journalglimm.app. Check your connection."},
        {AccountFailure::cancelled, "Cancelled."},
        {AccountFailure::other, "Something went wrong. Please try again."},
    };
    // Stops at once when a failure was added to one list and not to the other.
    ASSERT_EQ(std::size(cases), std::size(allFailures));
    const QHash<QString, QString> indonesian = L10n::table(QStringLiteral("id"));
    QSet<QString> sentences;
    for (const auto& testCase : cases) {
        const QString key = AccountText::messageKey(testCase.failure);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(AccountText::message(testCase.failure), QString::fromUtf8(testCase.english));
        sentences.insert(AccountText::message(testCase.failure));
        // The host is part of the key, so the tables must carry these keys as the code builds them.
        ASSERT_TRUE(indonesian.contains(key));
        EXPECT_FALSE(indonesian.value(key).isEmpty());
        if (testCase.failure == AccountFailure::server || testCase.failure == AccountFailure::network) {
            EXPECT_TRUE(indonesian.value(key).contains(QStringLiteral("api.journalglimm.app")));
        }
    }
    // A set keeps equal sentences once, so the sizes match only if no two failures share a
    // sentence.
    EXPECT_EQ(sentences.size(), qsizetype(std::size(cases)));
}

TEST_F(AccountTextTest, RelativeSaysJustNowWithinAMinuteEitherWayThenTheLargestWholeUnit)
{
    const QDateTime now = QDateTime::currentDateTime().addSecs(-1);
    // Units are cut, not rounded: 59 * 60 + 59 = 3599 s is one second short of an hour and gives
    // 59 minutes, 15 days give 2 weeks, and 27 months give 2 years. The minute is the limit in
    // both directions, so 59 s is "just now" and 60 s is not. "just now" follows the interface
    // language, so it stays English even with id_ID, while the counted units follow the locale.
    const struct {
        const char* name;
        QDateTime date;
        const char* localeId;
        QString expected;
    } cases[] = {
        {"59 s past", now.addSecs(-59), "en_US", QStringLiteral("just now")},
        {"59 s ahead", now.addSecs(59), "en_US", QStringLiteral("just now")},
        {"the same instant", now, "id_ID", QStringLiteral("just now")},
        {"60 s past", now.addSecs(-60), "en_US", QStringLiteral("1 minute ago")},
        {"60 s past in Indonesian", now.addSecs(-60), "id_ID", QStringLiteral("1 menit yang lalu")},
        {"60 s ahead", now.addSecs(60), "en_US", QStringLiteral("in 1 minute")},
        {"minutes cut, not rounded", now.addSecs(-(59 * 60 + 59)), "en_US", QStringLiteral("59 minutes ago")},
        {"hours", now.addSecs(3 * 3600 + 5), "en_US", QStringLiteral("in 3 hours")},
        {"days", now.addDays(-2), "en_US", QStringLiteral("2 days ago")},
        {"weeks", now.addDays(-15), "en_US", QStringLiteral("2 weeks ago")},
        {"months", now.addMonths(-3), "en_US", QStringLiteral("3 months ago")},
        {"years", now.addMonths(-27), "en_GB", QStringLiteral("2 years ago")},
        {"years in Indonesian", now.addYears(2), "id_ID", QStringLiteral("dalam 2 tahun")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The locale is passed explicitly here; the check after the loop leaves it out.
        EXPECT_EQ(AccountText::relative(testCase.date, now, QString::fromLatin1(testCase.localeId)),
                  testCase.expected);
    }
    // Without a locale: the interface's.
    EXPECT_EQ(AccountText::relative(now.addSecs(-60), now), QStringLiteral("1 minute ago"));
}

} // namespace jg
