#pragma once

#include <QObject>

namespace jg {

class AppModel;

// The tag manager: renaming, merging and deleting tags.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for.
class TagManagerController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)

public:
    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Whether the tag manager's sheet is shown.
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
