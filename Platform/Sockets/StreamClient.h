#pragma once

#include "JournalCore/Files/FileDescriptor.h"

#include <optional>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

namespace jg {

// The sending end of a local socket for a thread without an event loop:
// every call blocks until it is done or its deadline passes.
class StreamClient final {
public:
    // Connects to the local socket at `path`, served by a process of this
    // same user; none when nobody listens there (or someone else does).
    static std::optional<StreamClient> connectLocal(const QString& path);

    // Sends all of `bytes`; false when the peer went or the deadline passed.
    bool writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline);
    // The next byte the peer sends; none when it hung up or the deadline
    // passed first.
    std::optional<char> readByte(const QDeadlineTimer& deadline);
    // Waits until the peer hangs up; false when it sent more or the deadline
    // passed first.
    bool waitForHangUp(const QDeadlineTimer& deadline);

private:
    explicit StreamClient(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}
    bool waitFor(short events, const QDeadlineTimer& deadline) const;

    FileDescriptor m_descriptor;
};

} // namespace jg
