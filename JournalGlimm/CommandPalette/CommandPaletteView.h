#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <stop_token>

class QLineEdit;
class QVariantAnimation;

namespace jg {

class AppModel;
class CommandPaletteViewModel;
class PaletteList;

// The "Jump to…" palette over the main window: a dimmed backdrop that closes
// it when clicked, and a card near the top with the search field, the
// grouped results and a footer of key hints. The main window makes one
// for each opening and deletes it when the palette closes; it fills the
// window (expanding) so the backdrop takes every click beside the card.
//
// When first shown it refuses to open over the composer or a sheet (the
// model's flag is cleared and nothing is attached); otherwise it attaches
// its fresh view model, fades the card in and puts the focus in the field,
// again 60 ms later on the model's clock. Locking the journal closes it.
//
// The dimmed backdrop is a picture of the window behind it, taken as it
// opens (again when resized or restyled): the view is opaque, so a
// keystroke repaints the card and never the whole window underneath.
class CommandPaletteView final : public QWidget {
    Q_OBJECT

public:
    // Where the card sits and how tall its list may grow, for a window of
    // this height.
    struct Geometry {
        double topInset = 0;
        double maxListHeight = 0;

        bool operator==(const Geometry&) const = default;
    };

    static constexpr double searchRowHeight = 52;
    static constexpr double footerHeight = 32;
    static constexpr double ruleHeight = 1;
    static constexpr double roomBelow = 20;
    static constexpr double maximumCardWidth = 600;
    static constexpr double sideMargin = 24;
    static constexpr double cornerRadius = 14;
    static constexpr double entranceOffset = 6;
    static constexpr int entranceMilliseconds = 160;
    static constexpr int reducedEntranceMilliseconds = 120;
    static constexpr double focusAgainSeconds = 0.06;

    static Geometry geometry(double height);
    // The list's height: its measured content up to the limit, never under
    // 1 px (also before the first measurement).
    static double listHeight(double limit, double measured);

    // Takes `palette` when given (tests hold its engine or index); a fresh
    // view model otherwise.
    explicit CommandPaletteView(AppModel& model, CommandPaletteViewModel* palette = nullptr,
                                QWidget* parent = nullptr);
    ~CommandPaletteView() override;

    CommandPaletteViewModel& palette() const { return *m_palette; }
    QLineEdit* field() const { return m_field; }
    PaletteList* list() const { return m_list; }
    QWidget* card() const { return m_card; }
    // The content height last measured; 0 before the first measurement.
    double measuredListHeight() const { return m_measuredListHeight; }
    bool appeared() const { return m_appeared; }
    QVariantAnimation* entrance() const { return m_entrance; }

    // Reads the view model and the appearance again.
    void refresh();
    // The dimmed picture of what lies behind the view; null before it
    // opened.
    const QPixmap& backdrop() const { return m_backdrop; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void appear();
    void layoutCard();
    void listMeasured(double height);
    void applyFieldColours();
    void takeBackdrop();

    AppModel& m_model;
    CommandPaletteViewModel* m_palette;
    QWidget* m_card;
    QLineEdit* m_field;
    PaletteList* m_list;
    QVariantAnimation* m_entrance = nullptr;
    bool m_shownOnce = false;
    bool m_appeared = false;
    double m_progress = 0;
    double m_measuredListHeight = 0;
    QPixmap m_backdrop;
    QTimer m_backdropTimer;
    std::stop_source m_viewStop;
};

} // namespace jg
