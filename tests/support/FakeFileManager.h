#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace jg::test {

// The desktop's file manager as seen on a private session bus
// (scripts/with-session-bus): it notes what it is asked to show and opens
// nothing.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URIs of every ShowItems call, in order.
    QStringList shown;

    FakeFileManager();
    // Leaves the bus, so the name is free for the next test.
    ~FakeFileManager() override;

    // Takes the file manager's name and path on the session bus, on a
    // connection of its own so each call really crosses the bus. Empty when
    // it serves; otherwise why it could not.
    QString serve();

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QString m_connectionName;
    bool m_serving = false;
};

} // namespace jg::test
