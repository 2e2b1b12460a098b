#pragma once

#include "JournalGlimm/Sidebar/EntryFilter.h"

#include <optional>
#include <QAbstractButton>
#include <QRectF>
#include <QString>

namespace jg {

class Fade;

// The active filter as a removable capsule: what it keeps ("#work", a mood
// dot and its name, "Voice", an origin) and a small cross. Clicking it clears
// the filter. It fades in when a filter is set and out when it is cleared.
class FilterChip final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 22;
    static constexpr double sidePadding = 10;
    static constexpr double spacing = 5;
    static constexpr double tintOpacity = 0.12;
    static constexpr double symbolSide = 11;
    static constexpr double moodDotSide = 8;
    static constexpr double crossSide = 8;

    // What leads the text.
    enum class Lead { none, symbol, moodDot };
    struct Content {
        Lead lead = Lead::none;
        // The symbol's name, or the mood key of the dot.
        QString leadValue;
        QString text;

        bool operator==(const Content&) const = default;
    };
    static Content content(const EntryFilter& filter);
    // "Voice" or "Typed", as the chip and the filter menu name a kind.
    static QString sourceText(EntrySource source);

    struct Layout {
        QRectF capsule;
        std::optional<QRectF> lead;
        QRectF text;
        QRectF cross;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const Content& content);

    explicit FilterChip(QWidget* parent = nullptr);

    // None fades the chip out; a filter fades it in (at once under reduced
    // motion or off screen).
    void setFilter(const std::optional<EntryFilter>& filter);
    const std::optional<EntryFilter>& filter() const { return m_filter; }
    // What it shows, kept while it fades out.
    const Content& shown() const { return m_content; }
    // The opacity painted now, 0 to 1.
    double opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<EntryFilter> m_filter;
    Content m_content;
    Fade* m_fade;
};

} // namespace jg
