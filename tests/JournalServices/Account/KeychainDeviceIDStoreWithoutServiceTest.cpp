// The device-id store where no Secret Service answers. Each test points this
// process's session bus at a socket of its own before the first keychain
// call, so the user's own keyring is never reached.
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Account/KeychainDeviceIDStore.h"
#include "support/PipelineTestLibrary.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace jg;
using namespace std::chrono_literals;

namespace {

std::optional<JournalError> saveError(KeychainDeviceIDStore& store)
{
    return journalErrorThrownBy(
        [&] { store.saveDeviceID(QStringLiteral("0b7e7c1a-8d1f-4a59-9a43-5f1d2c3b4a5e")); });
}

// A socket that takes connections into its backlog and never says a word, as
// a hung bus or keyring daemon would.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : m_descriptor(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        std::copy(bytes.begin(), bytes.end(), address.sun_path);
        m_listening =
            m_descriptor >= 0 &&
            ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(m_descriptor, 8) == 0;
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    ~SilentSocket()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    bool isListening() const { return m_listening; }

private:
    int m_descriptor;
    bool m_listening = false;
};

TEST(KeychainDeviceIDStoreWithoutService, NoBusReadsAsNothingAndTheSaveFailsAsNoService)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/journal-glimm-test-bus");
    KeychainDeviceIDStore store(QStringLiteral("JournalGlimmTest"), 30s);
    EXPECT_EQ(store.loadDeviceID(), std::nullopt);
    EXPECT_EQ(saveError(store), JournalError::storage(QStringLiteral("Keychain write failed (status -3)")));
}

TEST(KeychainDeviceIDStoreWithoutService, AServiceThatNeverAnswersIsGivenUpAtTheTimeOut)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bus"));
    const SilentSocket silent(path);
    ASSERT_TRUE(silent.isListening());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).toLocal8Bit());

    KeychainDeviceIDStore store(QStringLiteral("JournalGlimmTest"), 300ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(store.loadDeviceID(), std::nullopt);
    EXPECT_EQ(saveError(store), JournalError::storage(QStringLiteral("Keychain write failed (status -4)")));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms) << "each call waits out its time-out";
}

} // namespace
