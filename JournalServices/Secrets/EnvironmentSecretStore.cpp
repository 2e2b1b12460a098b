/*
 * Builds a fixed table of named secrets from an optional `.env` file and a map of variables, and
 * answers lookups from it. The constructor gets the file's text through readSafeDotEnv, splits it
 * with parseDotEnv and lays the given variables on top; secret() then reads the table without
 * touching the disk. The static helpers processEnvironment and developmentDotEnvURL can supply the
 * two constructor arguments, but the constructor calls neither itself. A file that is refused or
 * unreadable leaves just the variables, and no error is thrown.
 */
#include "JournalServices/Secrets/EnvironmentSecretStore.h"

#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

// The executable's own folder counts as the first of these.
constexpr int foldersSearchedForManifest = 8;
const QString manifestName = QStringLiteral("CMakeLists.txt");

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The result is a view into the caller's text, which must outlive it.
QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start))) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Expects text already trimmed at both ends. `"a #b" c` gives `a #b`, while the unquoted `a#b #c`
// gives `a#b`, since a "#" starts a comment just after a blank. A quote that is never closed falls
// through to the unquoted rule and stays in the value.
QString valueOf(QStringView raw)
{
    if (raw.size() > 1 && (raw.front() == u'"' || raw.front() == u'\'')) {
        const qsizetype closing = raw.indexOf(raw.front(), 1);
        if (closing > 0) {
            // Quoted text is taken as it is: no escapes, no trimming, and
            // whatever follows the closing quote is ignored.
            return raw.mid(1, closing - 1).toString();
        }
    }
    const qsizetype comment = raw.indexOf(QStringView(u" #"));
    if (comment >= 0) {
        return trimSpacesAndTabs(raw.left(comment)).toString();
    }
    return raw.toString();
}

// Reads the file through one descriptor, checked after opening, so the file
// that is checked is the file that is read.
std::optional<QString> readSafeDotEnv(const QString& path)
{
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO without a writer; the
    // check below then rejects it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt; // an unreadable file is ignored silently
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        log(QStringLiteral("secrets: ignoring ") + path +
            QStringLiteral(": it must be a file owned by this user that group and others cannot write"));
        return std::nullopt;
    }
    QFile file;
    // Once this succeeds, `file` owns the descriptor and closes it on every return; until then it
    // must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll hands back whatever it got before an error, so without this check a cut-off file
    // could yield a shortened secret.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return TextUnits::strictUtf8(bytes);
}

} // namespace

EnvironmentSecretStore::EnvironmentSecretStore(const QHash<QString, QString>& environment,
                                               const std::optional<QString>& dotEnvURL)
{
    if (dotEnvURL) {
        if (const std::optional<QString> text = readSafeDotEnv(*dotEnvURL)) {
            m_values = parseDotEnv(*text);
        }
    }
    // Must run after the file is parsed: insert replaces an existing entry, which is what gives
    // the variables precedence.
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it) {
        m_values.insert(it.key(), it.value());
    }
}

std::optional<QString> EnvironmentSecretStore::secret(SecretKey key) const
{
    // Trimming here also strips blanks that quotes had preserved in the file.
    const QString value = m_values.value(SecretKeys::rawValue(key)).trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

void EnvironmentSecretStore::setSecret(const std::optional<QString>&, SecretKey)
{
    throw JournalError::storage(QStringLiteral("Environment secrets are read-only"));
}

QHash<QString, QString> EnvironmentSecretStore::parseDotEnv(const QString& text)
{
    QHash<QString, QString> values;
    qsizetype lineStart = 0;
    // A last line without a line break is still read: for "A=1" lineEnd stops at 3, lineStart
    // becomes 4 and the loop ends. The pair CR LF merely yields an extra empty line, which is
    // skipped.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !isLineBreak(text.at(lineEnd))) {
            ++lineEnd;
        }
        QStringView line = trimSpacesAndTabs(QStringView(text).mid(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(QStringView(u"export "))) {
            line = trimSpacesAndTabs(line.mid(7));
        }
        // Splitting at the first "=" lets a value contain more of them: `K=ab==` gives `ab==`.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QStringView name = trimSpacesAndTabs(line.left(equals));
        if (name.isEmpty()) {
            continue;
        }
        // When a name is repeated, its last line wins.
        values.insert(name.toString(), valueOf(trimSpacesAndTabs(line.mid(equals + 1))));
    }
    return values;
}

QHash<QString, QString> EnvironmentSecretStore::processEnvironment()
{
    QHash<QString, QString> variables;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList names = environment.keys();
    for (const QString& name : names) {
        variables.insert(name, environment.value(name));
    }
    return variables;
}

std::optional<QString> EnvironmentSecretStore::developmentDotEnvURL(const QString& executableFolder)
{
    if (executableFolder.isEmpty()) {
        return std::nullopt;
    }
    QDir folder(QDir::cleanPath(QDir(executableFolder).absolutePath()));
    for (int looked = 0; looked < foldersSearchedForManifest; ++looked) {
        if (QFileInfo(folder.filePath(manifestName)).isFile()) {
            const QString dotEnv = folder.filePath(QStringLiteral(".env"));
            if (QFileInfo(dotEnv).isFile()) {
                return dotEnv;
            }
            // Ends the search, so a `.env` further up is not picked up.
            return std::nullopt;
        }
        if (folder.isRoot() || !folder.cdUp()) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace jg
