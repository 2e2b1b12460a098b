#pragma once

#include <QObject>

namespace jg {

// A feature controller whose feature shows in a sheet of the main window:
// it holds whether that sheet is asked for. The main window presents the
// sheet while the flag holds and writes false when the sheet closes. GUI
// thread only.
class SheetController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)

public:
    using QObject::QObject;

    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented)
    {
        if (presented != m_isPresented) {
            m_isPresented = presented;
            emit isPresentedChanged();
        }
    }

signals:
    void isPresentedChanged();

private:
    bool m_isPresented = false;
};

} // namespace jg
