#pragma once

#include <optional>
#include <QString>
#include <QUrl>

namespace jg {

// The product's fixed web links, its support address and the support e-mail.
// The addresses are set here, at build time, and nowhere else.
namespace HelpLinks {

inline constexpr QLatin1StringView helpPage{"https://journalglimm.app/help#questions"};
inline constexpr QLatin1StringView privacyPage{"https://journalglimm.app/privacy"};
inline constexpr QLatin1StringView termsPage{"https://journalglimm.app/terms"};
inline constexpr QLatin1StringView supportAddress{"support@journalglimm.app"};
inline constexpr QLatin1StringView downloadHost{"download.journalglimm.app"};

QUrl help();
QUrl privacy();
QUrl terms();

// The build number set at build time, else "dev".
QString build();

// A mailto: link to support with a prepared subject and body. With a file the
// body names it and its folder (mail links cannot attach files); without one
// it ends with a tip naming the diagnostics export. `systemText` is the
// operating system line of the body (SystemFacts::current() when absent).
QUrl supportMail(const std::optional<QString>& diagnosticsFile,
                 const std::optional<QString>& systemText = std::nullopt);

} // namespace HelpLinks

} // namespace jg
