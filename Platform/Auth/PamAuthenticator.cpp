#include "Platform/Auth/PamAuthenticator.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/JournalError.h"
#include "Platform/Auth/PamCalls.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <security/pam_appl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef JG_PAM_MODULE_NAME
#error "the build defines JG_PAM_MODULE_NAME"
#endif

namespace jg {

namespace {

// Loaded once, at the first question to the stack. A module that cannot be
// loaded is logged in the loader's words and answers as a stack that cannot
// start: none when it is missing.
PamCalls* pamCalls()
{
    static LoadableModule::Once once(QStringLiteral("login stack"), QStringLiteral(JG_PAM_MODULE_NAME),
                                     "jg_pam_calls", &LoadableModule::callEntryPoint<PamCalls>);
    try {
        return static_cast<PamCalls*>(once.get());
    } catch (const JournalError&) {
        return nullptr;
    }
}

const QRegularExpression& whiteSpace()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// The modules a stack's file lists for authentication, by file name,
// following "@include" lines and "include" and "substack" controls.
class AuthModules {
public:
    explicit AuthModules(const QStringList& folders) : m_folders(folders) {}

    // The file a name stands for: an absolute path, else the first folder
    // that has it. Empty when none has.
    QString find(const QString& name) const
    {
        if (QFileInfo(name).isAbsolute()) {
            return QFileInfo::exists(name) ? name : QString();
        }
        for (const QString& folder : m_folders) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
        return QString();
    }

    void read(const QString& path, int depth = 0)
    {
        // Includes nest only a few levels on any real system; a loop must
        // not run forever.
        if (path.isEmpty() || depth > 8) {
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QString text =
            QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\\n"), QStringLiteral(" "));
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.section(QLatin1Char('#'), 0, 0).trimmed();
            readLine(line, depth);
        }
    }

    const QStringList& modules() const { return m_modules; }

private:
    void readLine(const QString& line, int depth)
    {
        if (line.isEmpty()) {
            return;
        }
        const QStringList words = line.split(whiteSpace(), Qt::SkipEmptyParts);
        if (words.first() == QLatin1String("@include")) {
            if (words.size() > 1) {
                read(find(words.at(1)), depth + 1);
            }
            return;
        }
        QString type = words.first();
        if (type.startsWith(QLatin1Char('-'))) {
            type.remove(0, 1);
        }
        if (type.compare(QLatin1String("auth"), Qt::CaseInsensitive) != 0) {
            return;
        }
        // The control is a word or a bracketed list that may hold spaces.
        QString control;
        QString module;
        if (words.size() > 1 && words.at(1).startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            control = line.mid(line.indexOf(QLatin1Char('[')), end + 1);
            module = end < 0 ? QString()
                             : line.mid(end + 1).section(whiteSpace(), 0, 0, QString::SectionSkipEmpty);
        } else if (words.size() > 2) {
            control = words.at(1);
            module = words.at(2);
        }
        if (module.isEmpty()) {
            return;
        }
        if (control == QLatin1String("include") || control == QLatin1String("substack")) {
            read(find(module), depth + 1);
            return;
        }
        m_modules.append(QFileInfo(module).fileName());
    }

    QStringList m_folders;
    QStringList m_modules;
};

// Modules that never let anyone in by themselves: they refuse, log, set
// things up for the session, delay, count failures or hand the password on
// to a keyring. A stack of only these refuses every password.
constexpr const char* nonCheckingModules[] = {
    "pam_deny.so",      "pam_warn.so",     "pam_env.so",     "pam_faildelay.so",     "pam_nologin.so",
    "pam_securetty.so", "pam_faillock.so", "pam_tally2.so",  "pam_shells.so",        "pam_echo.so",
    "pam_motd.so",      "pam_mail.so",     "pam_keyinit.so", "pam_loginuid.so",      "pam_umask.so",
    "pam_lastlog.so",   "pam_group.so",    "pam_cap.so",     "pam_gnome_keyring.so", "pam_kwallet.so",
    "pam_kwallet5.so",
};

bool checksNobody(const QStringList& modules)
{
    return std::all_of(modules.begin(), modules.end(), [](const QString& module) {
        return std::any_of(std::begin(nonCheckingModules), std::end(nonCheckingModules),
                           [&module](const char* name) { return module == QLatin1String(name); });
    });
}

} // namespace

PamAuthenticator::PamAuthenticator() : PamAuthenticator(Options()) {}

PamAuthenticator::PamAuthenticator(Options options) : m_options(std::move(options)) {}

QString PamAuthenticator::user() const
{
    return m_options.user.isEmpty() ? realUserName() : m_options.user;
}

QString PamAuthenticator::realUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return QString();
    }
    return QString::fromLocal8Bit(found->pw_name);
}

bool PamAuthenticator::canStart() const
{
    PamCalls* calls = pamCalls();
    return calls != nullptr && calls->start(m_options.service.toUtf8(), user().toUtf8()) == PAM_SUCCESS;
}

PamAuthenticator::Readiness PamAuthenticator::readiness() const
{
    if (!canStart()) {
        return Readiness::cannotStart;
    }
    // Without a services folder the stack is configured some other way
    // (one /etc/pam.conf): it started, and nothing here can read more.
    const QStringList& folders = m_options.serviceFolders;
    if (std::none_of(folders.begin(), folders.end(),
                     [](const QString& folder) { return QFileInfo(folder).isDir(); })) {
        return Readiness::ready;
    }
    AuthModules stack(folders);
    QString file = stack.find(m_options.service);
    if (file.isEmpty()) {
        file = stack.find(QStringLiteral("other"));
    }
    stack.read(file);
    return checksNobody(stack.modules()) ? Readiness::refusesEveryone : Readiness::ready;
}

PamAuthenticator::Outcome PamAuthenticator::authenticate(QByteArray password,
                                                         const Conversation& conversation) const
{
    PamCalls* calls = pamCalls();
    if (calls == nullptr) {
        if (!password.isEmpty()) {
            OPENSSL_cleanse(password.data(), size_t(password.size()));
        }
        return Outcome{PAM_OPEN_ERR, false};
    }
    return calls->authenticate(m_options.service.toUtf8(), user().toUtf8(), std::move(password),
                               conversation);
}

} // namespace jg
