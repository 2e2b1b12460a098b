/*
 * Reduces the account's situation to at most one notice, then words that notice through L10n. The
 * choice is a pure function of its inputs, so equal inputs give the same notice wherever it is
 * asked.
 */
#include "JournalGlimm/Account/AccountNotice.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

std::optional<AccountNotice::Kind> AccountNotice::applying(const Inputs& inputs)
{
    // Own keys decide alone here: with both present the result is none even while signed out, and
    // a stored key is ignored once the account is chosen.
    if (inputs.useOwnKeys) {
        if (!inputs.hasElevenLabsKey) {
            return Kind::elevenLabsKey;
        }
        if (!inputs.hasDeepSeekKey) {
            return Kind::deepSeekKey;
        }
        return std::nullopt;
    }
    if (!inputs.isSignedIn) {
        return Kind::signIn;
    }
    return std::nullopt;
}

QString AccountNotice::message(Kind kind)
{
    switch (kind) {
    case Kind::signIn:
        return L10n::string(QStringLiteral("Sign in to turn your recordings into text."));
    case Kind::elevenLabsKey:
        return L10n::string(
            QStringLiteral("Add your ElevenLabs key so recordings become text. You can still record now."));
    case Kind::deepSeekKey:
        break;
    }
    return L10n::string(QStringLiteral(
        "Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now."));
}

} // namespace jg
