#pragma once

#include <QByteArray>
#include <QTemporaryFile>

namespace jg {

// Sends this process's standard error (file descriptor 2) to a temporary
// file while it lives, so a test can read exactly what was written there.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();

    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Everything written since the capture began.
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_savedDescriptor = -1;
};

} // namespace jg
