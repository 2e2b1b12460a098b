#pragma once

#include "JournalGlimm/MainWindow/ToolbarCapsule.h"

#include <functional>
#include <QKeySequence>

namespace jg {

class AppModel;

// The toolbar's write capsule: the pencil and "Write" (the pencil alone when
// compact) on paper. Opens the composer for a typed entry; disabled, dimmed,
// while no library is open.
class WriteToolbarButton final : public ToolbarCapsule {
    Q_OBJECT

public:
    static constexpr double spacing = 6;
    static constexpr double padding = 14;
    static constexpr double compactPadding = 10;
    // The shortcut its help text names (the menu command carries it).
    static QKeySequence shortcut() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N); }

    static Label labelFor(bool iconOnly);

    // `openComposer` opens the composer with nothing filled in.
    WriteToolbarButton(AppModel& model, std::function<void()> openComposer, bool iconOnly = false,
                       QWidget* parent = nullptr);

    bool iconOnly() const { return m_iconOnly; }
    void setIconOnly(bool iconOnly);

    // Re-reads whether a library is open.
    void refresh();

protected:
    CapsuleLook styleLook(bool hovering, bool pressed) const override;

private:
    AppModel& m_model;
    std::function<void()> m_openComposer;
    bool m_iconOnly;
};

} // namespace jg
