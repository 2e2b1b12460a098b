/*
 * Checks how a request gets its address and its authorization header. With the user's own key the
 * request goes straight to the vendor; in proxy mode it goes to a route below the proxy's base
 * address with a session token. One AuthTarget carries what both modes need, and resolve picks
 * from it. Keys and tokens are read at resolve time and trimmed, and a missing or blank one gives
 * an error instead of an empty header.
 */
#include "JournalServices/Http/ProviderAuth.h"

#include "JournalCore/Support/SecretStore.h"
#include "support/ThrownError.h"

#include <gtest/gtest.h>
#include <optional>
#include <QUrl>

using namespace jg;
using jg::test::thrownError;

TEST(ProviderAuthTest, ProxyURLJoinsBaseAndRouteWithExactlyOneSlash)
{
    const QUrl expected(QStringLiteral("https://ai.example.com/api/v1/ai/elevenlabs/speech-to-text"));
    // Several trailing slashes, none and one must all lead to the same address.
    for (const char* base : {"https://ai.example.com/api/v1/ai///", "https://ai.example.com/api/v1/ai",
                             "https://ai.example.com/api/v1/ai/"}) {
        EXPECT_EQ(ProviderAuth::proxyURL(QUrl(QString::fromLatin1(base)),
                                         QStringLiteral("elevenlabs/speech-to-text")),
                  expected)
            << base;
    }
    EXPECT_EQ(ProviderAuth::defaultProxyBaseURL().scheme(), QStringLiteral("https"));
    EXPECT_EQ(ProviderAuth::defaultProxyBaseURL().path(), QStringLiteral("/api/v1/ai"));
}

TEST(ProviderAuthTest, RequiredSecretTrimsAndTreatsBlankAsMissing)
{
    // Covers three states: a key with blanks around it, a key of blanks only, and a key the store
    // does not hold (s3AccessKey). The last two give the same kind of error, each naming the key
    // that was asked for.
    InMemorySecretStore store({{SecretKey::deepSeekAPIKey, QStringLiteral("  sk-live \n")},
                               {SecretKey::elevenLabsAPIKey, QStringLiteral("  \n")}});
    EXPECT_EQ(requiredSecret(store, SecretKey::deepSeekAPIKey), QStringLiteral("sk-live"));
    EXPECT_EQ(thrownError([&] { requiredSecret(store, SecretKey::elevenLabsAPIKey); }),
              JournalError::missingAPIKey(SecretKey::elevenLabsAPIKey));
    EXPECT_EQ(thrownError([&] { requiredSecret(store, SecretKey::s3AccessKey); }),
              JournalError::missingAPIKey(SecretKey::s3AccessKey));
}

TEST(ProviderAuthTest, OwnKeyResolvesToTheVendorWithItsHeader)
{
    auto store = std::make_shared<InMemorySecretStore>();
    const auto auth = ProviderAuth::ownKey(store);
    // The fourth value goes in front of the key, so "Bearer " and "sk-1" make the header value.
    // The last value is the proxy route, which has no effect on the result here.
    const AuthTarget target{SecretKey::deepSeekAPIKey, QUrl(QStringLiteral("https://vendor.example/chat")),
                            QStringLiteral("Authorization"), QStringLiteral("Bearer "),
                            QStringLiteral("deepseek/chat/completions")};
    EXPECT_FALSE(auth.isProxy());
    // The store is still empty, yet creating the auth object succeeded. The missing key is noticed
    // only when a request is resolved.
    EXPECT_EQ(thrownError([&] { auth.resolve(target); }),
              JournalError::missingAPIKey(SecretKey::deepSeekAPIKey));

    // The key is read at each request, so a key added later is used.
    store->setSecret(QStringLiteral(" sk-1\n"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(auth.resolve(target), (ResolvedAuth{target.vendorEndpoint, QStringLiteral("Authorization"),
                                                  QStringLiteral("Bearer sk-1"), false}));
}

TEST(ProviderAuthTest, ProxyResolvesToItsRouteWithTheCurrentToken)
{
    // The reader lambda captures this variable by reference, so each assignment below is what the
    // next resolve sees.
    std::optional<QString> token;
    const auto auth =
        ProviderAuth::proxy([&] { return token; }, QUrl(QStringLiteral("https://ai.example.com/v1/")));
    // The vendor's header name and empty prefix must not show up in the proxy result, which uses
    // Authorization with a Bearer token instead.
    const AuthTarget target{SecretKey::elevenLabsAPIKey, QUrl(QStringLiteral("https://vendor.example/stt")),
                            QStringLiteral("xi-api-key"), QString(),
                            QStringLiteral("elevenlabs/speech-to-text")};
    EXPECT_TRUE(auth.isProxy());

    // No token and a token of blanks only both count as signed out.
    for (const std::optional<QString>& blank :
         {std::optional<QString>(), std::optional(QStringLiteral(" \n"))}) {
        token = blank;
        EXPECT_EQ(thrownError([&] { auth.resolve(target); }), JournalError::plan(PlanBlock::signedOut));
    }
    token = QStringLiteral(" tok-1\n");
    EXPECT_EQ(auth.resolve(target),
              (ResolvedAuth{QUrl(QStringLiteral("https://ai.example.com/v1/elevenlabs/speech-to-text")),
                            QStringLiteral("Authorization"), QStringLiteral("Bearer tok-1"), true}));
    // The same auth object must pick up the replaced token, so it may not keep the first one.
    token = QStringLiteral("tok-2");
    EXPECT_EQ(auth.resolve(target).headerValue, QStringLiteral("Bearer tok-2"));
}

TEST(ProviderAuthTest, SessionTokenGoesOverPlainHttpOnlyToThisMachine)
{
    // The vendor address is left empty because proxy mode builds its address from the base and the
    // route alone.
    const AuthTarget target{SecretKey::elevenLabsAPIKey, QUrl(), QStringLiteral("xi-api-key"), QString(),
                            QStringLiteral("elevenlabs/speech-to-text")};
    const auto tokenReader = [] {
        return std::optional(QStringLiteral("tok"));
    };
    for (const char* base : {"http://ai.example.com/api/v1/ai", "http://10.0.0.1:8080/ai",
                             "ftp://ai.example.com/", "ftp://127.0.0.1/ai"}) {
        const auto auth = ProviderAuth::proxy(tokenReader, QUrl(QString::fromLatin1(base)));
        EXPECT_EQ(thrownError([&] { auth.resolve(target); }),
                  JournalError::invalidResponse(QStringLiteral("The AI proxy address must use https")))
            << base;
    }
    // Plain http passes for the name localhost, for IPv6 loopback and for other 127.x.x.x
    // addresses such as 127.9.0.1. The upper-case HTTPS passes for a remote host because QUrl
    // lower-cases the scheme when parsing.
    for (const char* base : {"http://127.0.0.1:8080/ai", "http://127.9.0.1/ai", "http://localhost:9/ai",
                             "http://[::1]:8080/ai", "HTTPS://ai.example.com/ai"}) {
        const auto auth = ProviderAuth::proxy(tokenReader, QUrl(QString::fromLatin1(base)));
        EXPECT_EQ(auth.resolve(target).headerValue, QStringLiteral("Bearer tok")) << base;
    }
}
