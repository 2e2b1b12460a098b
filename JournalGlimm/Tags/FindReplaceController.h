#pragma once

#include <QObject>

namespace jg {

class AppModel;

// Find and replace across the whole journal.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is shown.
class FindReplaceController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Whether the find-and-replace sheet is shown.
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
