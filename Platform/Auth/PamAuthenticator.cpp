#include "Platform/Auth/PamAuthenticator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

namespace jg {

namespace {

// Overwrites bytes that held a password before they are let go. The caller
// holds the only reference: wiping a shared QByteArray would wipe a copy.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

void wipe(char* text)
{
    if (text != nullptr) {
        OPENSSL_cleanse(text, std::strlen(text));
        std::free(text);
    }
}

struct ConversationState {
    QByteArray password;
    bool passwordGiven = false;
    const PamAuthenticator::Conversation* conversation = nullptr;
    bool cancelled = false;
};

// A copy in memory the stack owns and frees.
char* handOver(const QByteArray& bytes)
{
    char* copy = static_cast<char*>(std::malloc(size_t(bytes.size()) + 1));
    if (copy != nullptr) {
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        copy[bytes.size()] = '\0';
    }
    return copy;
}

void freeReplies(pam_response* replies, int count)
{
    for (int index = 0; index < count; ++index) {
        wipe(replies[index].resp);
    }
    std::free(replies);
}

// The first hidden prompt is the password's; every later prompt is asked.
std::optional<QByteArray> answer(ConversationState& state, const pam_message& message)
{
    if (message.msg_style == PAM_PROMPT_ECHO_OFF && !state.passwordGiven) {
        state.passwordGiven = true;
        return std::exchange(state.password, QByteArray());
    }
    if (!state.conversation->ask) {
        return std::nullopt;
    }
    return state.conversation->ask(QString::fromUtf8(message.msg != nullptr ? message.msg : ""),
                                   message.msg_style == PAM_PROMPT_ECHO_ON);
}

int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* state = static_cast<ConversationState*>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG) {
        return PAM_CONV_ERR;
    }
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (replies == nullptr) {
        return PAM_BUF_ERR;
    }
    for (int index = 0; index < count; ++index) {
        const pam_message& message = *messages[index];
        switch (message.msg_style) {
        case PAM_PROMPT_ECHO_OFF:
        case PAM_PROMPT_ECHO_ON: {
            std::optional<QByteArray> reply = answer(*state, message);
            if (!reply) {
                state->cancelled = true;
                freeReplies(replies, count);
                return PAM_CONV_ERR;
            }
            replies[index].resp = handOver(*reply);
            wipe(*reply);
            if (replies[index].resp == nullptr) {
                freeReplies(replies, count);
                return PAM_BUF_ERR;
            }
            break;
        }
        case PAM_TEXT_INFO:
        case PAM_ERROR_MSG:
            if (state->conversation->show) {
                state->conversation->show(QString::fromUtf8(message.msg != nullptr ? message.msg : ""),
                                          message.msg_style == PAM_ERROR_MSG);
            }
            break;
        default:
            freeReplies(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

int noConversation(int, const pam_message**, pam_response**, void*)
{
    return PAM_CONV_ERR;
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
    const QByteArray service = m_options.service.toUtf8();
    const QByteArray name = user().toUtf8();
    const pam_conv conversation{&noConversation, nullptr};
    pam_handle_t* handle = nullptr;
    const int code = pam_start(service.constData(), name.constData(), &conversation, &handle);
    if (handle != nullptr) {
        pam_end(handle, code);
    }
    return code == PAM_SUCCESS;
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
    ConversationState state{std::move(password), false, &conversation, false};
    const QByteArray service = m_options.service.toUtf8();
    const QByteArray name = user().toUtf8();
    const pam_conv pamConversation{&converse, &state};
    pam_handle_t* handle = nullptr;
    int code = pam_start(service.constData(), name.constData(), &pamConversation, &handle);
    if (code == PAM_SUCCESS) {
        code = pam_authenticate(handle, 0);
    }
    if (handle != nullptr) {
        pam_end(handle, code);
    }
    wipe(state.password);
    return Outcome{code, state.cancelled};
}

} // namespace jg
