/*
 * Exercises the diagnostics support against an open library: the rolling log, its masking of
 * secrets, the Help menu and its links, and the exported zip. One DiagnosticsRun object carries
 * the model, the verdict collector and the scratch folder through the checks, which share the
 * application's own log. The log checks come first because the archive is made from what they
 * leave behind: two log files, one with a masked probe line. The same probe values are then
 * searched for in the unpacked zip. Log settings changed along the way are put back, and the
 * scratch folder is removed before the verdict is given.
 */
#include "JournalGlimm/SelfTest/DiagnosticsSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Support/Redaction.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Diagnostics/HelpLinks.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <algorithm>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace jg::DiagnosticsSelfTest {

namespace {

// The names are in sorted order, because the unpacked listing is sorted before it is compared; the
// digit in "journalglimm.1.log" sorts before the letter in "journalglimm.log". The list the export
// reports is compared as it comes, so it must have this order too.
const QStringList expectedArchive{QStringLiteral("info.txt"), QStringLiteral("journalglimm.1.log"),
                                  QStringLiteral("journalglimm.log"), QStringLiteral("settings.json")};
// example.com is reserved for examples, so the address belongs to nobody.
const QString testAddress = QStringLiteral("test.user@example.com");
// The masked form keeps the first letter and the domain.
const QString maskedTestAddress = QStringLiteral("t***@example.com");

// At most 36 characters, the length of a UUID without braces; a length of 8 gives its first group
// of hex digits.
QString shortUUID(int length)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(length);
}

// A missing or unreadable file gives an empty text. A check that something is absent would pass on
// that, so it needs a second condition showing that the file was read.
QString textOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A missing file gives -1, which keeps it apart from an empty one with size 0.
qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// Skipping empty parts keeps the closing newline from adding an empty last line: "a\nb\n" gives
// two lines, and last() is "b".
QStringList linesOf(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The values of the redaction probe, made afresh for each run and stored
// nowhere. Built from short runs, so that no literal secret-shaped text sits
// in the program.
struct Probe {
    QString token;
    QString providerKey;
    QString path;
    QString sessionValue;

    static Probe make()
    {
        Probe probe;
        // 4 + 14 × 3 + 1 = 47 characters.
        probe.token = QStringLiteral("gla_") + QStringLiteral("x7Q").repeated(14) + QStringLiteral("z");
        probe.providerKey = QStringLiteral("sk-") + QStringLiteral("3f9a0c1e").repeated(4);
        probe.path = QDir::homePath() + QStringLiteral("/Documents/secret-folder/notes.txt");
        // This value has no form of its own to be recognised by, so it can be masked only through
        // the log's list of secrets. The random ending keeps a line from an earlier run from being
        // taken for this one.
        probe.sessionValue = QStringLiteral("known-session-value-") + shortUUID(6);
        return probe;
    }

    // What must never be written anywhere.
    QStringList secrets() const
    {
        // The home folder stands here with its slash, not the whole probe path: the rest of the
        // path is meant to stay readable after "~".
        return {token, providerKey, testAddress, QDir::homePath() + QLatin1Char('/'), sessionValue};
    }
};

// Exact, case-sensitive substring search. An empty list gives false, while an empty value would be
// found in every text, so callers must not pass one.
bool containsAny(const QString& text, const QStringList& values)
{
    return std::any_of(values.cbegin(), values.cend(),
                       [&text](const QString& value) { return text.contains(value); });
}

// The first 24 characters of the tidied text, or of the raw transcript when there is none. A
// shorter text gives nothing, since a few common words could turn up in the archive by chance.
std::optional<QString> snippetOf(const Entry& entry)
{
    const QString text = entry.transcript.tidy.value_or(entry.transcript.raw).trimmed();
    return text.size() >= 24 ? std::optional<QString>(text.left(24)) : std::nullopt;
}

// The state of one run. It must outlive its own run() coroutine, which reaches these members again
// after each suspension.
class DiagnosticsRun {
public:
    DiagnosticsRun(AppModel& model, std::function<void()> quit)
        : m_model(&model), m_run({QStringLiteral("self-test-diagnostics: "), model.clock().shared_from_this(),
                                  std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    void checkLogFile(const QString& marker);
    void checkEarlyBuffer();
    void checkRotation();
    void checkRedaction(const Probe& probe);
    void checkHelp();
    QCoro::Task<QStringList> exportArchive(const QString& archive);
    void checkArchive(const QString& archive, const QStringList& exported, const Probe& probe);
    void keepCopy(const QString& archive);
    // Ends the run; the scratch folder goes first, since the process ends
    // with the verdict.
    void finish();

    // The model may go away while the run is suspended, so it is tested again after the opening
    // pause and after the export.
    QPointer<AppModel> m_model;
    SelfTestRun m_run;
    QString m_logFolder;
    // Empty until run() has chosen the folder; finish() relies on that to know whether there is
    // anything to delete.
    QString m_scratch;
    // The shared log's settings as the run found them.
    qint64 m_limitBefore = RollingLog::defaultLimit;
    QStringList m_secretsBefore;
};

QCoro::Task<> DiagnosticsRun::run()
{
    co_await m_run.pause(1.5);
    if (!m_model || !m_model->libraryURL() || !m_model->store()) {
        m_run.check(false, QStringLiteral("library open"));
        finish();
        co_return;
    }
    m_logFolder = QDir(*m_model->libraryURL()).filePath(QStringLiteral(".cache/log"));
    // Taken after the opening pause, so that secrets the application loads
    // as it starts are among those put back. The restore runs on every way
    // the run ends: a lowered limit or a lost secret would outlive the run.
    RollingLog& log = RollingLog::shared();
    m_limitBefore = log.limit();
    m_secretsBefore = log.secrets();
    // Both values are captured by copy, so the restore depends on neither the model nor this
    // object.
    m_run.addRestore([limit = m_limitBefore, secrets = m_secretsBefore] {
        RollingLog::shared().setLimit(limit);
        RollingLog::shared().setSecrets(secrets);
    });
    // The archive holds the library's log: it goes in the user's private
    // scratch folder, never the shared temporary one.
    try {
        m_scratch = QDir(PrivateScratch::folder())
                        .filePath(QStringLiteral("gl-diagnostics-") +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    } catch (const std::exception&) {
        m_scratch = QDir(QDir::tempPath()).filePath(QStringLiteral("gl-diagnostics-") + shortUUID(36));
    }
    QDir().mkpath(m_scratch);
    // On Unix the execute bit is what lets the owner enter the folder; without it the files inside
    // could not be opened.
    QFile::setPermissions(m_scratch,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_run.say(QStringLiteral("start entries=%1").arg(m_model->entries().size()));
    const QString marker = QStringLiteral("marker-") + shortUUID(8);
    m_run.say(QStringLiteral("line ") + marker);
    // The log writes on its own queue, so the marker is sure to be in the file only after the
    // flush.
    RollingLog::shared().flush();
    checkLogFile(marker);
    checkEarlyBuffer();
    // Rotation must come before the export: its filler lines bring the previous log file into
    // being, and the archive is expected to contain it.
    checkRotation();
    const Probe probe = Probe::make();
    checkRedaction(probe);
    checkHelp();

    const QString archive =
        QDir(m_scratch).filePath(DiagnosticsController::defaultFileName(QDate::currentDate()));
    const QStringList exported = co_await exportArchive(archive);
    if (!m_model) {
        finish();
        co_return;
    }
    checkArchive(archive, exported, probe);
    keepCopy(archive);
    finish();
}

void DiagnosticsRun::checkLogFile(const QString& marker)
{
    const std::optional<QString> folder = RollingLog::shared().folder();
    m_run.check(folder && QDir::cleanPath(*folder) == QDir::cleanPath(m_logFolder),
                QStringLiteral("log folder is <library>/.cache/log"));
    const QString text = textOf(QDir(m_logFolder).filePath(RollingLog::currentFileName));
    m_run.check(text.contains(QStringLiteral("self-test-diagnostics: line ") + marker),
                QStringLiteral("log line reached journalglimm.log"));
    const QStringList lines = linesOf(text);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    // A timestamp such as 2026-10-24T00:00:00.000Z has 24 characters, so 26 asks for at least two
    // more after it. An empty file leaves an empty last line, which fails the length test.
    m_run.check(last.size() >= 26 && ISO8601::date(last.left(24)).has_value(),
                QStringLiteral("lines start with an ISO 8601 timestamp"));
}

// Uses a log of its own, because the shared one already has a folder and no longer shows how lines
// are held before one is set. The limit of 1,000,000 bytes is far above what 500 short lines need,
// so rotation cannot split the result.
void DiagnosticsRun::checkEarlyBuffer()
{
    RollingLog probeLog(1'000'000, QStringLiteral("app.journalglimm.rolling-log.self-test"));
    for (int i = 1; i <= 520; ++i) {
        probeLog.append(QStringLiteral("early line %1").arg(i));
    }
    probeLog.flush();
    m_run.check(probeLog.bufferedCount() == 500, QStringLiteral("520 early lines buffered as 500"));
    const QString folder = QDir(m_scratch).filePath(QStringLiteral("early"));
    probeLog.setFolder(folder);
    probeLog.flush();
    const QStringList lines = linesOf(textOf(QDir(folder).filePath(RollingLog::currentFileName)));
    m_run.check(lines.size() == 500 && lines.first().endsWith(QStringLiteral("early line 21")) &&
                    lines.last().endsWith(QStringLiteral("early line 520")),
                QStringLiteral("buffered lines written when the folder is set (%1, oldest dropped)")
                    .arg(lines.size()));
}

void DiagnosticsRun::checkRotation()
{
    RollingLog& log = RollingLog::shared();
    // The small limit makes rotation certain. Each filler line has at least 121 bytes in UTF-8, 80
    // of them from the 40 two-byte dots, so 150 lines come to more than 18,000 bytes, over four
    // times the limit.
    log.setLimit(4096);
    const QString dots(40, QChar(0x00B7));
    for (int i = 1; i <= 150; ++i) {
        m_run.say(QStringLiteral("rotation filler %1 ").arg(i) + dots);
    }
    log.flush();
    const QDir folder(m_logFolder);
    const qint64 current = sizeOf(folder.filePath(RollingLog::currentFileName));
    const qint64 previous = sizeOf(folder.filePath(RollingLog::previousFileName));
    // Hidden files and folders are listed too, so a third file left over from rotating would fail
    // the comparison.
    QStringList listing =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    listing.sort();
    const auto within = [](qint64 size) {
        return size >= 0 && size <= 4096;
    };
    // The previous file must hold at least one byte, which also rules out the -1 of a missing
    // file.
    m_run.check(previous >= 1 && within(current) && within(previous) &&
                    listing == QStringList({RollingLog::previousFileName, RollingLog::currentFileName}),
                QStringLiteral("rotates at 4096 bytes: %1 sizes %2/%3")
                    .arg(listing.join(QStringLiteral(", ")))
                    .arg(current)
                    .arg(previous));
    const QString text = textOf(folder.filePath(RollingLog::currentFileName));
    // The space after the 1 matters: without it the search would also match fillers 10 to 19 and
    // 100 to 150.
    m_run.check(text.contains(QStringLiteral("rotation filler 150")) &&
                    !text.contains(QStringLiteral("rotation filler 1 ")),
                QStringLiteral("the newest lines are in journalglimm.log"));
    // Put back here rather than at the end of the run, so that the probe line written next is not
    // rotated out of the current file by the small limit.
    log.setLimit(m_limitBefore);
}

void DiagnosticsRun::checkRedaction(const Probe& probe)
{
    RollingLog& log = RollingLog::shared();
    // The probe value joins the real secrets rather than replacing them: a
    // real token another thread logs meanwhile must stay masked.
    QStringList known = m_secretsBefore;
    for (const QString& value : m_model->diagnostics().knownSecrets()) {
        if (!known.contains(value)) {
            known.append(value);
        }
    }
    // Only the session value is added to the list. The token, the key, the address and the home
    // path are not, so they have to be recognised by their form.
    log.setSecrets(known + QStringList{probe.sessionValue});
    m_run.say(QStringLiteral("redaction probe Authorization: Bearer ") + probe.token +
              QStringLiteral(" key ") + probe.providerKey + QStringLiteral(" email ") + testAddress +
              QStringLiteral(" path ") + probe.path + QStringLiteral(" session ") + probe.sessionValue);
    // The flush comes before the old secrets return, so the probe line has been written while its
    // session value was still listed.
    log.flush();
    log.setSecrets(m_secretsBefore);

    const QString text = textOf(QDir(m_logFolder).filePath(RollingLog::currentFileName));
    const QStringList lines = linesOf(text);
    QString probeLine;
    // Searched from the end, because the file may still hold the probe line of an earlier run.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->contains(QStringLiteral("redaction probe"))) {
            probeLine = *line;
            break;
        }
    }
    // The whole current file is searched for the raw values, not just the probe line. A missing
    // probe line fails the check, since the absence of secrets would then prove nothing.
    m_run.check(!probeLine.isEmpty() && !containsAny(text, probe.secrets()),
                QStringLiteral("fake token, key, email, home path and session value never reach the file"));
    // Each form keeps what a reader of the log needs, such as the word Bearer, the key's prefix or
    // the path below the home folder, and loses only the private part.
    const QStringList masked{QStringLiteral("Bearer [redacted]"), QStringLiteral("sk-[redacted]"),
                             maskedTestAddress, QStringLiteral("~/Documents/secret-folder/notes.txt"),
                             QStringLiteral("session [redacted]")};
    m_run.check(std::all_of(masked.cbegin(), masked.cend(),
                            [&probeLine](const QString& form) { return probeLine.contains(form); }),
                QStringLiteral("redacted forms in the file"));
}

void DiagnosticsRun::checkHelp()
{
    QStringList titles;
    // Without a Help menu the titles stay empty and the check below fails.
    if (QMenu* menu = DiagnosticsController::helpMenu()) {
        for (const QAction* action : menu->actions()) {
            titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        }
    }
    // Titles go through L10n like the menu's own, so the comparison does not depend on the
    // language. Only their presence is tested, not their order.
    const QStringList expected{L10n::string("Journal Glimm Help"),  L10n::string("Contact Support…"),
                               L10n::string("Export Diagnostics…"), QStringLiteral("—"),
                               L10n::string("Privacy Policy"),      L10n::string("Terms")};
    m_run.check(std::all_of(expected.cbegin(), expected.cend(),
                            [&titles](const QString& title) { return titles.contains(title); }),
                QStringLiteral("Help menu items: ") + titles.join(QStringLiteral(" | ")));

    m_run.check(HelpLinks::help().toString() == HelpLinks::helpPage &&
                    HelpLinks::privacy().toString() == HelpLinks::privacyPage &&
                    HelpLinks::terms().toString() == HelpLinks::termsPage,
                QStringLiteral("help, privacy and terms links"));

    const QString mail = HelpLinks::supportMail(std::nullopt).toString(QUrl::FullyEncoded);
    // The start is tested in encoded form and the wording in decoded form, where "%20" is a space
    // again. A plus sign is not decoded to a space, so a subject written with plus signs would
    // fail.
    const QString decoded = QUrl::fromPercentEncoding(mail.toUtf8());
    m_run.check(mail.startsWith(QStringLiteral("mailto:") + HelpLinks::supportAddress +
                                QStringLiteral("?subject=")) &&
                    decoded.contains(QStringLiteral("Journal Glimm ") + AccountController::appVersion() +
                                     QStringLiteral(" support")) &&
                    decoded.contains(L10n::string("What happened:")) &&
                    decoded.contains(QStringLiteral("Export Diagnostics")),
                QStringLiteral("Contact Support mail: subject with the version, template, diagnostics hint"));
    const QString withFile = QUrl::fromPercentEncoding(
        HelpLinks::supportMail(QDir(m_scratch).filePath(QStringLiteral("Journal Glimm diagnostics.zip")))
            .toString(QUrl::FullyEncoded)
            .toUtf8());
    m_run.check(withFile.contains(QStringLiteral("Journal Glimm diagnostics.zip")),
                QStringLiteral("Email Support names the saved file"));

    // 24 October 2026, 00:00 UTC: the 23rd west of UTC.
    const QDate fixed = QDateTime::fromSecsSinceEpoch(1'792'800'000).date();
    const QString today = DiagnosticsController::defaultFileName(QDate::currentDate());
    // The prefix stops after the first digit of the day, so it fits both the 23rd and the 24th and
    // the check holds in any time zone.
    m_run.check(DiagnosticsController::defaultFileName(fixed).startsWith(
                    QStringLiteral("Journal Glimm diagnostics 2026-10-2")) &&
                    today.endsWith(QStringLiteral(".zip")),
                QStringLiteral("default file name ") + today);
}

// The path is taken by reference although this is a coroutine; that holds because run() awaits it
// at once and keeps the string in its own frame. After a failed export the empty list also fails
// the comparison in checkArchive.
QCoro::Task<QStringList> DiagnosticsRun::exportArchive(const QString& archive)
{
    DiagnosticsController::Outcome outcome = co_await m_model->diagnostics().exportTo(archive);
    if (outcome.error) {
        m_run.check(false, QStringLiteral("export: ") + DiagnosticsController::describe(outcome.error));
        co_return QStringList();
    }
    co_return outcome.names;
}

void DiagnosticsRun::checkArchive(const QString& archive, const QStringList& exported, const Probe& probe)
{
    // Unpacked by the same guarded reader imports use: nothing may climb
    // out of the folder, be absolute or lead through a link.
    const QString unzipped = QDir(m_scratch).filePath(QStringLiteral("unzipped"));
    bool unpacked = true;
    try {
        ImportArchive::unzip(archive, unzipped);
    } catch (const std::exception&) {
        unpacked = false;
    }
    QStringList listing;
    // Subfolders and hidden files are included, so anything extra in the zip shows up in the
    // listing and breaks the exact match.
    QDirIterator files(unzipped, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        listing.append(QDir(unzipped).relativeFilePath(files.next()));
    }
    listing.sort();
    m_run.check(unpacked && listing == expectedArchive && exported == expectedArchive,
                QStringLiteral("zip (%1 bytes) contains exactly ").arg(std::max<qint64>(sizeOf(archive), 0)) +
                    listing.join(QStringLiteral(", ")));

    QStringList texts;
    for (const QString& name : listing) {
        texts.append(textOf(QDir(unzipped).filePath(name)));
    }
    const QString collected = texts.join(QLatin1Char('\n'));

    const QString info = textOf(QDir(unzipped).filePath(QStringLiteral("info.txt")));
    const QList<Entry>& entries = m_model->entries();
    // Deleted entries stay in the model's list but are not counted: with 12 entries, 2 of them
    // deleted, info.txt must say "Entries: 10".
    const auto live =
        std::count_if(entries.cbegin(), entries.cend(), [](const Entry& e) { return !e.deleted; });
    const QStringList infoParts{QStringLiteral("Version: ") + AccountController::appVersion(),
                                QStringLiteral("Entries: %1").arg(live),
                                QStringLiteral("By source:"),
                                QStringLiteral("AI mode:"),
                                QStringLiteral("[Permissions]"),
                                QStringLiteral("microphone:"),
                                QStringLiteral("Size on disk:"),
                                QStringLiteral("Lock:"),
                                QStringLiteral("Voice Memos import:")};
    m_run.check(
        std::all_of(infoParts.cbegin(), infoParts.cend(),
                    [&info](const QString& part) { return info.contains(part); }),
        QStringLiteral("info.txt has version, counts, AI mode, permissions, size, lock, Voice Memos"));

    QFile settingsFile(QDir(unzipped).filePath(QStringLiteral("settings.json")));
    const QByteArray settingsBytes =
        settingsFile.open(QIODevice::ReadOnly) ? settingsFile.readAll() : QByteArray();
    const QJsonDocument settings = QJsonDocument::fromJson(settingsBytes);
    const QStringList names = settings.isObject() ? settings.object().keys() : QStringList();
    // An unreadable or broken file has no names, and none_of is true for an empty list, so
    // isObject() must be tested as well. keys() gives the top-level names only.
    m_run.check(
        settings.isObject() && std::none_of(names.cbegin(), names.cend(), &Redaction::isSensitiveKey),
        QStringLiteral("settings.json is JSON without key/token/secret/password/email names (%1 values)")
            .arg(names.size()));

    // The pointers lead into the model's entries and stay good because this method never suspends.
    // Titles under 6 characters are passed over, as they could match other text by chance. The
    // library needs three entries that qualify, or the check below fails.
    QList<const Entry*> sample;
    for (const Entry& entry : entries) {
        if (!entry.deleted && entry.title.size() >= 6 && sample.size() < 3) {
            sample.append(&entry);
        }
    }
    m_run.check(sample.size() == 3 &&
                    std::none_of(sample.cbegin(), sample.cend(),
                                 [&collected](const Entry* e) { return collected.contains(e->title); }),
                QStringLiteral("none of 3 known titles in the zip"));
    QStringList snippets;
    for (const Entry* entry : sample) {
        if (const auto snippet = snippetOf(*entry)) {
            snippets.append(*snippet);
        }
    }
    // Entries with short texts give no snippet, so fewer than three may be compared; the message
    // says how many were.
    m_run.check(!containsAny(collected, snippets),
                QStringLiteral("none of %1 entry text snippets in the zip").arg(snippets.size()));
    m_run.check(!containsAny(collected, probe.secrets()),
                QStringLiteral("no fake secret, email or home path in the zip"));
    // Without a signed-in snapshot there is nothing to compare, and an empty address would be
    // found in any text.
    if (const auto snapshot = m_model->account().snapshot(); snapshot && !snapshot->account.email.isEmpty()) {
        m_run.check(!collected.contains(snapshot->account.email),
                    QStringLiteral("the account email is not in the zip"));
    }
}

void DiagnosticsRun::keepCopy(const QString& archive)
{
    const QString keep = qEnvironmentVariable("GL_DIAGNOSTICS_KEEP");
    if (keep.isEmpty()) {
        return;
    }
    QDir().mkpath(keep);
    const QString copy = QDir(keep).filePath(QFileInfo(archive).fileName());
    // QFile::copy does not overwrite, so a copy of the same name from an earlier run has to go
    // first.
    QFile::remove(copy);
    QFile::copy(archive, copy);
    m_run.say(QStringLiteral("kept a copy of the zip"));
}

void DiagnosticsRun::finish()
{
    // The test for an empty path is essential: QDir with an empty path means the current
    // directory, and removeRecursively would delete that. The path is empty when the run ends
    // before a library is found.
    if (!m_scratch.isEmpty()) {
        QDir(m_scratch).removeRecursively();
    }
    m_run.finish();
    // The verdict must be in the library's log before the process ends.
    RollingLog::shared().flush();
}

} // namespace

QCoro::Task<> run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> run(AppModel& model, std::function<void()> quit)
{
    // The object lives in this coroutine's frame, and awaiting its run() here keeps it alive until
    // the last check is done.
    DiagnosticsRun diagnostics(model, std::move(quit));
    co_await diagnostics.run();
}

} // namespace jg::DiagnosticsSelfTest
