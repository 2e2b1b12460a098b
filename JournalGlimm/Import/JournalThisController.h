#pragma once

#include <memory>
#include <QObject>

namespace jg {

class AppModel;
class PreferencesStore;

// Inbound capture: links, shared text and the voice-memo folder watcher. Made
// with the model over the standard preferences and started by
// AppModel::start(); nothing of the feature is here yet.
class JournalThisController final : public QObject {
    Q_OBJECT

public:
    explicit JournalThisController(std::shared_ptr<PreferencesStore> defaults, QObject* parent = nullptr)
        : QObject(parent), m_defaults(std::move(defaults))
    {
    }

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

private:
    std::shared_ptr<PreferencesStore> m_defaults;
};

} // namespace jg
