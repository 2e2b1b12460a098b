#pragma once

#include "JournalGlimm/EntryPage/DisplayTextCache.h"

#include <QObject>

namespace jg {

// The view state one entry page shares between its sections: the text
// cache, which version of the text shows, and whether the short celebration
// of a finished entry runs. It lives as long as the page, so a page for
// another entry starts from these initial values.
class EntryPageState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Not observed: each section refreshes it from the entry before reading.
    DisplayTextCache& textCache() { return m_textCache; }

    bool showOriginal() const { return m_showOriginal; }
    void setShowOriginal(bool value);
    bool celebrating() const { return m_celebrating; }
    void setCelebrating(bool value);

signals:
    void changed();

private:
    DisplayTextCache m_textCache;
    bool m_showOriginal = false;
    bool m_celebrating = false;
};

} // namespace jg
