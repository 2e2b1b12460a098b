#pragma once

#include "JournalGlimm/Style/InlineMarkdown.h"

#include <QStringList>
#include <QUrl>

namespace jg::test {

// Stands in for the desktop's link opener for as long as it lives, and lists
// what it was asked to open.
class RecordedLinkOpener {
public:
    RecordedLinkOpener()
        : m_previous(InlineMarkdown::setOpener([this](const QUrl& url) { opened.append(url.toString()); }))
    {
    }
    ~RecordedLinkOpener() { InlineMarkdown::setOpener(m_previous); }

    RecordedLinkOpener(const RecordedLinkOpener&) = delete;
    RecordedLinkOpener& operator=(const RecordedLinkOpener&) = delete;

    QStringList opened;

private:
    InlineMarkdown::Opener m_previous;
};

} // namespace jg::test
