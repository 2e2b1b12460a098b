#pragma once

#include "JournalGlimm/MainWindow/ToolbarSymbolButton.h"

#include <functional>

namespace jg {

// A toolbar button that shows one symbol in ink and runs one action: the
// settings link and the sidebar toggle. `help` (localised) is its help text
// and accessible name.
class ActionToolbarButton final : public ToolbarSymbolButton {
    Q_OBJECT

public:
    ActionToolbarButton(QString symbol, const QString& help, std::function<void()> action,
                        QWidget* parent = nullptr);

protected:
    QString symbol() const override { return m_symbol; }

private:
    QString m_symbol;
    std::function<void()> m_action;
};

} // namespace jg
