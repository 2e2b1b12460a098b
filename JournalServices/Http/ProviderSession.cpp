#include "JournalServices/Http/ProviderSession.h"

namespace jg {

SessionConfiguration ProviderSession::configuration()
{
    SessionConfiguration configuration;
    configuration.waitsForConnectivity = true;
    configuration.maximumConnectionsPerHost = 6;
    configuration.resourceTimeoutSeconds = 1200;
    return configuration;
}

const std::shared_ptr<HTTPSession>& ProviderSession::shared()
{
    // Never destroyed: detached warm-up jobs may still hold it while the
    // process exits.
    static const auto* session =
        new std::shared_ptr<HTTPSession>(std::make_shared<HTTPSession>(ProviderSession::configuration()));
    return *session;
}

} // namespace jg
