#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QWidget>

namespace jg {

// Holds a subtree of views that is built afresh whenever the style in force
// changes, so every colour is read again and any state inside (scroll
// positions, half-typed text) starts over, as a new style should. Setting the
// style it already has keeps the subtree. It also writes the style into the
// style environment of the subtree. The main window's content and the
// settings page sit in one.
class Restyler : public QWidget {
    Q_OBJECT

public:
    // Builds the content; called at once and after every change of style.
    // The Restyler takes ownership of what it returns.
    using ContentFactory = std::function<QWidget*()>;

    Restyler(AppStyle style, ContentFactory makeContent, QWidget* parent = nullptr);

    AppStyle style() const { return m_style; }
    void setStyle(AppStyle style);
    QWidget* content() const { return m_content; }

signals:
    // The content was replaced by a fresh one.
    void restyled();

private:
    void build();

    AppStyle m_style;
    ContentFactory m_makeContent;
    QWidget* m_content = nullptr;
};

} // namespace jg
