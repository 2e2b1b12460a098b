#pragma once

#include "Platform/Updates/UpdateItem.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;

namespace jg {

class Updater;

// What the user sees of the updater: a verified update offered in a dialog,
// and the outcome of a check the user asked for. Running as an AppImage the
// update is installed in place and the application relaunched; otherwise the
// verified package is shown in the file manager for the system's package
// manager. The dialogs never block the window.
class UpdatePrompt final : public QObject {
    Q_OBJECT

public:
    explicit UpdatePrompt(Updater& updater, QObject* parent = nullptr);
    ~UpdatePrompt() override;

private:
    void offer(const UpdateItem& item, const QString& packagePath);
    void inform(const QString& text);
    void install(const QString& packagePath);

    QPointer<QMessageBox> m_dialog;
};

} // namespace jg
