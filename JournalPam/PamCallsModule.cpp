// The login-stack module: libpam's calls behind PamCalls, handed out through
// the one entry point PamAuthenticator finds (jg_pam_calls).
#include "JournalCore/Modules/LoadableModule.h"
#include "Platform/Auth/PamCalls.h"

#include <cstdlib>
#include <cstring>
#include <openssl/crypto.h>
#include <security/pam_appl.h>
#include <utility>

namespace jg {

namespace {

// Overwrites bytes that held a password before they are let go. The caller
// holds the only reference: wiping a shared QByteArray would wipe a copy.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        // A plain memset before release could be optimised away; OPENSSL_cleanse is not.
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

// For malloc'd, null-terminated answers; null is accepted, which freeReplies relies on.
void wipe(char* text)
{
    if (text != nullptr) {
        OPENSSL_cleanse(text, std::strlen(text));
        std::free(text);
    }
}

// What converse() needs during one login, reached through libpam's data pointer. It lives on
// authenticate()'s stack and must outlast pam_end.
struct ConversationState {
    QByteArray password;
    // A flag of its own, because an empty password also counts as given.
    bool passwordGiven = false;
    const PamAuthenticator::Conversation* conversation = nullptr;
    bool cancelled = false;
};

// A copy in memory the stack owns and frees.
char* handOver(const QByteArray& bytes)
{
    // The extra byte holds the terminator, so an empty answer is still a valid string and null
    // means only that memory ran out.
    char* copy = static_cast<char*>(std::malloc(size_t(bytes.size()) + 1));
    if (copy != nullptr) {
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        copy[bytes.size()] = '\0';
    }
    return copy;
}

// Replies not filled yet are null thanks to calloc, so this works at any point of the loop in
// converse().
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
        // Moves the password out, leaving nothing in the state. A second hidden prompt, such as
        // one for a one-time code, therefore goes to `ask`.
        return std::exchange(state.password, QByteArray());
    }
    if (!state.conversation->ask) {
        return std::nullopt;
    }
    return state.conversation->ask(QString::fromUtf8(message.msg != nullptr ? message.msg : ""),
                                   message.msg_style == PAM_PROMPT_ECHO_ON);
}

// libpam's callback: answers a batch of messages in order. It is all or nothing: on failure the
// answers collected so far are wiped and freed, and `responses` stays untouched.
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
                // Tells a prompt left unanswered from other failures, which libpam's code alone
                // would not show.
                state->cancelled = true;
                freeReplies(replies, count);
                return PAM_CONV_ERR;
            }
            replies[index].resp = handOver(*reply);
            // The stack has its own copy now, so this one is wiped even when the copy failed.
            wipe(*reply);
            if (replies[index].resp == nullptr) {
                freeReplies(replies, count);
                return PAM_BUF_ERR;
            }
            break;
        }
        case PAM_TEXT_INFO:
        case PAM_ERROR_MSG:
            // Needs no answer: the reply's text stays null.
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
    // From here on the stack owns the replies and frees them.
    return PAM_SUCCESS;
}

int noConversation(int, const pam_message**, pam_response**, void*)
{
    return PAM_CONV_ERR;
}

class LinkedPamCalls final : public PamCalls {
public:
    // Opens and closes a transaction without authenticating, to learn pam_start's result; no
    // prompt is expected, so the conversation refuses any.
    int start(const QByteArray& service, const QByteArray& user) override
    {
        const pam_conv conversation{&noConversation, nullptr};
        pam_handle_t* handle = nullptr;
        const int code = pam_start(service.constData(), user.constData(), &conversation, &handle);
        if (handle != nullptr) {
            pam_end(handle, code);
        }
        return code;
    }

    PamAuthenticator::Outcome authenticate(const QByteArray& service, const QByteArray& user,
                                           QByteArray password,
                                           const PamAuthenticator::Conversation& conversation) override
    {
        ConversationState state{std::move(password), false, &conversation, false};
        const pam_conv pamConversation{&converse, &state};
        pam_handle_t* handle = nullptr;
        int code = pam_start(service.constData(), user.constData(), &pamConversation, &handle);
        if (code == PAM_SUCCESS) {
            code = pam_authenticate(handle, 0);
        }
        if (handle != nullptr) {
            // The last result goes along, since modules' cleanup functions receive it.
            pam_end(handle, code);
        }
        // Still holds the password if no hidden prompt came, for instance when pam_start failed.
        wipe(state.password);
        return PamAuthenticator::Outcome{code, state.cancelled};
    }
};

} // namespace

} // namespace jg

extern "C" __attribute__((visibility("default"))) jg::PamCalls* jg_pam_calls(int version)
{
    return jg::LoadableModule::moduleInterface<jg::PamCalls, jg::LinkedPamCalls>(version);
}
