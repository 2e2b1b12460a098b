/*
 * Checks how account records are read from JSON, written back and compared, and what each sign-in
 * state carries. A missing or mistyped required member throws an error that holds its dotted path,
 * while optional session members fall back to empty values. Details and snapshots both hold an
 * account and a session list but treat a bad list differently: details go on without sessions, a
 * snapshot fails. The tests decode JSON text through one helper and compare the result with
 * records built by hand.
 */
#include "JournalServices/Account/AccountRecords.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace jg {
namespace {

// Builds the time in UTC because the JSON dates end in Z; local time would make the comparisons
// depend on the zone of the machine.
QDateTime recordsUtc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::UTC);
}

QJsonObject object(const char* json)
{
    return JSONCoding::sharedDecoder().decodeObject(QByteArray(json));
}

// Sorted, so a comparison depends on which keys are present and not on their order.
QStringList keys(const QJsonObject& object)
{
    QStringList names = object.keys();
    names.sort();
    return names;
}

// The same account as accountJSON below: second 5 and millisecond 600 here are 05.600Z there.
// Change both together, or the tests that read one and expect the other fail.
const Account anAccount{"acc_1", "ana@example.com", recordsUtc(2024, 1, 2, 3, 4, 5, 600)};
const char* const accountJSON =
    R"({"id": "acc_1", "email": "ana@example.com", "createdAt": "2024-01-02T03:04:05.600Z"})";

struct SessionCase {
    const char* name;
    const char* json;
    AccountSession expected;
};

// Only the id is required. Each other member is judged alone, so one of the wrong type takes its
// empty value without spoiling its neighbours: in the device row name 7 becomes "", the platform
// "mac" stays, and the id false becomes absent. No conversion is tried either: the string "true"
// does not make a session current, and the number 1700000000 is not taken as a date.
TEST(AccountRecordsTest, SessionMembersFallBackOneByOne)
{
    const DeviceInfo empty;
    const SessionCase cases[] = {
        {"only id", R"({"id": "s1"})", {"s1", empty, std::nullopt, false}},
        {"nulls",
         R"({"id": "s1", "device": null, "lastSeenAt": null, "current": null})",
         {"s1", empty, std::nullopt, false}},
        {"current as a string", R"({"id": "s1", "current": "true"})", {"s1", empty, std::nullopt, false}},
        {"lastSeenAt not a date",
         R"({"id": "s1", "lastSeenAt": "yesterday"})",
         {"s1", empty, std::nullopt, false}},
        {"lastSeenAt a number",
         R"({"id": "s1", "lastSeenAt": 1700000000})",
         {"s1", empty, std::nullopt, false}},
        {"device as a string", R"({"id": "s1", "device": "MacBook"})", {"s1", empty, std::nullopt, false}},
        {"device members of the wrong type",
         R"({"id": "s1", "device": {"name": 7, "platform": "mac", "appVersion": ["1"], "id": false}})",
         {"s1", {"", "mac", "", std::nullopt}, std::nullopt, false}},
        {"everything, a date without fraction and unknown keys",
         R"({"id": "s1", "current": true, "lastSeenAt": "2024-03-05T07:08:09Z", "ip": "10.0.0.1",
             "device": {"name": "Ana's Mac", "platform": "mac", "appVersion": "1.2", "id": "ab12", "model": "x"}})",
         {"s1", {"Ana's Mac", "mac", "1.2", QString("ab12")}, recordsUtc(2024, 3, 5, 7, 8, 9), true}},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountSession::fromJson(object(c.json)), c.expected);
    }
}

// The path tells where in the nested JSON the reading stopped. Object keys and list positions are
// joined by dots and positions count from zero, so the second session of a snapshot lacking its id
// gives sessions.1.id.
TEST(AccountRecordsTest, StrictRecordsFailNamingTheKey)
{
    struct Case {
        const char* name;
        std::function<void()> read;
        QString path;
    };
    const char* const noCreatedAt = R"({"id": "acc_1", "email": "ana@example.com"})";
    // Left without its closing brace on purpose: each case appends its own remaining members and
    // the brace. The account inside lacks createdAt, so verification, details and snapshot must
    // all report account.createdAt, with the outer key in front.
    const QByteArray inAccount = QByteArray(R"({"account": )") + noCreatedAt;
    const Case cases[] = {
        {"session without id", [] { AccountSession::fromJson(object(R"({"current": true})")); }, "id"},
        {"session id a number", [] { AccountSession::fromJson(object(R"({"id": 5})")); }, "id"},
        {"account without createdAt", [&] { Account::fromJson(object(noCreatedAt)); }, "createdAt"},
        {"verification", [&] { AccountVerification::fromJson(object(inAccount + R"(, "token": "t"})")); },
         "account.createdAt"},
        {"verification without token",
         [] { AccountVerification::fromJson(object((QByteArray(R"({"account": )") + accountJSON + "}"))); },
         "token"},
        {"details", [&] { AccountDetails::fromJson(object(inAccount + R"(, "sessions": []})")); },
         "account.createdAt"},
        {"snapshot",
         [&] {
             AccountSnapshot::fromJson(
                 object(inAccount + R"(, "sessions": [], "fetchedAt": "2024-01-02T03:04:05Z"})"));
         },
         "account.createdAt"},
        {"snapshot without sessions",
         [] {
             AccountSnapshot::fromJson(object(QByteArray(R"({"account": )") + accountJSON +
                                              R"(, "fetchedAt": "2024-01-02T03:04:05Z"})"));
         },
         "sessions"},
        {"snapshot with a session without id",
         [] {
             AccountSnapshot::fromJson(
                 object(QByteArray(R"({"account": )") + accountJSON +
                        R"(, "sessions": [{"id": "a"}, {}], "fetchedAt": "2024-01-02T03:04:05Z"})"));
         },
         "sessions.1.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            // Reached only when the read returned normally. Without this line a record that
            // accepted the bad JSON would pass the test unnoticed.
            ADD_FAILURE() << "read without error";
        } catch (const JSONCodingError& error) {
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}

// One unreadable session empties the whole list, even when the one before it is fine: {"id": "a"}
// followed by 3 gives 0 sessions, not 1. The account still reads, so a damaged list never costs
// the account in these cases. A bad optional member does not make a session unreadable, which is
// why the row with "device": 1 counts 2.
TEST(AccountRecordsTest, DetailsReadTheirSessionListAsAWhole)
{
    const struct {
        const char* name;
        // Each fragment starts with its own comma because it is pasted right after the account;
        // the empty one leaves the key out altogether.
        const char* sessions;
        qsizetype count;
    } cases[] = {
        {"one session without id", R"(, "sessions": [{"id": "a"}, {"current": true}])", 0},
        {"one session not an object", R"(, "sessions": [{"id": "a"}, 3])", 0},
        {"sessions absent", "", 0},
        {"sessions null", R"(, "sessions": null)", 0},
        {"sessions not a list", R"(, "sessions": "none")", 0},
        {"two readable sessions", R"(, "sessions": [{"id": "a"}, {"id": "b", "device": 1}])", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountDetails details =
            AccountDetails::fromJson(object(QByteArray(R"({"account": )") + accountJSON + c.sessions + "}"));
        EXPECT_EQ(details.account, anAccount);
        EXPECT_EQ(details.sessions.size(), c.count);
    }
}

// An absent optional member is left out rather than written as null, but false and empty text are
// written. The bare session therefore has current and device but no lastSeenAt, and its device has
// three empty strings but no id.
TEST(AccountRecordsTest, WritingLeavesOutAbsentMembersAndUnknownKeys)
{
    EXPECT_EQ(keys(DeviceInfo{"Mac", "mac", "1.0", std::nullopt}.toJson()),
              QStringList({"appVersion", "name", "platform"}));
    const AccountSession bare{"s1", {}, std::nullopt, false};
    EXPECT_EQ(keys(bare.toJson()), QStringList({"current", "device", "id"}));
    EXPECT_EQ(keys(bare.toJson().value("device").toObject()),
              QStringList({"appVersion", "name", "platform"}));

    // A service answer with keys of its own reads and writes back without them.
    const QJsonObject answer = object(R"({"plan": "pro", "token": "tok", "account":
        {"id": "acc_1", "email": "ana@example.com", "createdAt": "2024-01-02T03:04:05.6Z", "name": "Ana"}})");
    // The date here has the short fraction .6, which must read as 600 ms to equal anAccount and
    // comes out again as .600.
    const AccountVerification verification = AccountVerification::fromJson(answer);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(verification, (AccountVerification{"tok", anAccount}));
    // The exact text can be compared because QJsonObject keeps its keys sorted, whatever order
    // they were inserted in: account comes before token, and createdAt before email and id.
    EXPECT_EQ(QJsonDocument(verification.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"account":{"createdAt":"2024-01-02T03:04:05.600Z","email":"ana@example.com",)"
                         R"("id":"acc_1"},"token":"tok"})"));
}

// One session has every member and one has only its id, so both the written and the left-out
// optional members make the trip. The times carry 10 and 999 ms, so a writer that dropped or
// rounded the fraction would break the equality.
TEST(AccountRecordsTest, RecordsComeBackEqualFromTheirJSON)
{
    const AccountSession full{
        "s1", {"Mac", "mac", "1.0", QString(64, u'a')}, recordsUtc(2024, 5, 6, 7, 8, 9, 10), true};
    const AccountSession bare{"s2", {}, std::nullopt, false};
    const AccountDetails details{anAccount, {full, bare}};
    const AccountSnapshot snapshot =
        AccountSnapshot::fromDetails(details, recordsUtc(2024, 5, 6, 7, 8, 10, 999));
    EXPECT_EQ(snapshot.sessions, details.sessions);
    EXPECT_EQ(AccountDetails::fromJson(details.toJson()), details);
    EXPECT_EQ(AccountSnapshot::fromJson(snapshot.toJson()), snapshot);

    AccountSnapshot later = snapshot;
    // One millisecond turns 10.999 into 11.000, and that alone must make two snapshots differ.
    later.fetchedAt = later.fetchedAt.addMSecs(1);
    EXPECT_NE(later, snapshot);
}

// A snapshot exists only when signed in and a code request only after a code was sent. Both
// accessors return an empty optional in the other states checked here, so a caller can test the
// result instead of the kind.
TEST(AccountRecordsTest, OnlyTheSignedInStateHasASnapshot)
{
    const AccountSnapshot snapshot{anAccount, {}, recordsUtc(2024, 5, 6, 7, 8, 9)};
    const QDateTime sentAt = recordsUtc(2024, 5, 6, 7, 0, 0);
    const AccountState states[] = {AccountState::signedOut(),
                                   AccountState::codeSent("ana@example.com", sentAt)};
    for (const AccountState& state : states) {
        EXPECT_FALSE(state.isSignedIn());
        EXPECT_EQ(state.snapshot(), std::nullopt);
    }
    // A default-made state must equal signed out, so a state nobody has set yet does not look like
    // an account.
    EXPECT_EQ(AccountState(), AccountState::signedOut());
    EXPECT_EQ(states[1].codeRequest(), (AccountState::CodeRequest{"ana@example.com", sentAt}));
    // The time of sending takes part in equality: a second code for the same address one
    // millisecond later is a different state.
    EXPECT_NE(states[1], AccountState::codeSent("ana@example.com", sentAt.addMSecs(1)));
    EXPECT_NE(states[0], states[1]);

    const AccountState signedIn = AccountState::signedIn(snapshot);
    EXPECT_TRUE(signedIn.isSignedIn());
    EXPECT_EQ(signedIn.kind(), AccountState::Kind::signedIn);
    EXPECT_EQ(signedIn.snapshot(), snapshot);
    EXPECT_EQ(signedIn.codeRequest(), std::nullopt);
}

} // namespace
} // namespace jg
