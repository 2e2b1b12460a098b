#pragma once

#include <optional>
#include <QString>
#include <QUrl>

namespace jg {

// Where the product's AI proxy is reached. The clients themselves are made
// by the model (AppModel::makeTranscriber and its siblings) for the mode in
// force.
namespace AIRouting {

// Set only by self-tests, to a local fake of the product's service; wins
// over everything else. GUI thread only.
const std::optional<QUrl>& proxyBaseOverride();
void setProxyBaseOverride(const std::optional<QUrl>& base);

// The proxy base: the self-test override; else the "--ai-proxy" text,
// trimmed, when it is an http or https URL (scheme in any case) with a host;
// else the product's own proxy. The session token travels to the proxy, so
// plain http is taken only for this computer's own addresses: any other http
// override is refused with a log line. Other unusable overrides are ignored
// silently.
QUrl proxyBase(const std::optional<QString>& launchOverride);

} // namespace AIRouting

} // namespace jg
