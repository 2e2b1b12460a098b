#pragma once

#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Http/HTTPSession.h"

#include <QUrl>
#include <stop_token>

namespace jg {

// Tells whether the user's own provider keys are accepted, by one cheap
// authenticated read against each vendor. Blocking; meant for a worker thread.
namespace ProviderHealth {

// The speech-to-text vendor's user record.
const QUrl& elevenLabsUserEndpoint();
// The chat-completions vendor's model list.
const QUrl& deepSeekModelsEndpoint();

// True when the key is accepted; otherwise throws a JournalError (missing key,
// transport failure, rejection with the body's message). Never returns false.
// A key that is valid but lacks the permission to read the user record counts
// as accepted.
bool checkElevenLabs(const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint,
                     std::stop_token stop = {});
bool checkDeepSeek(const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint,
                   std::stop_token stop = {});

} // namespace ProviderHealth

} // namespace jg
