#pragma once

#include <optional>
#include <QJsonArray>
#include <QString>

namespace jg::test {

// botocore's Signature Version 4 signer (tests/support/botocore_sigv4.py), an
// implementation independent of ours that the S3 tests check signatures
// against. One run signs a whole batch.
namespace BotocoreSigner {

// The script's answers, in the order of `requests` (see the script for both
// forms). Nothing when the signer cannot run on this machine (no python3 or
// no botocore), with the reason in `skipReason`; a failed run is a test
// failure and gives nothing too.
std::optional<QJsonArray> sign(const QJsonArray& requests, QString& skipReason);

} // namespace BotocoreSigner

} // namespace jg::test
