#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QDialog>
#include <QFont>

class QAbstractButton;

namespace jg {

class AppSettings;
class Restyler;
class StylePicker;

// The sheet in which the user picks the journal's style: a title, a line
// under it, the three style cards, "Continue" and a footnote. A tapped card
// is previewed at once over the whole application, the sheet included, whose
// content is drawn again in the style in force. "Continue" (also Return) is
// the only way out: Escape and the window's close button do nothing, so a
// preview is never left behind as a choice.
class StyleChooserSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 640;
    static constexpr int sidePadding = 28;
    static constexpr int topPadding = 28;
    static constexpr int bottomPadding = 22;
    static constexpr int subtitleGap = 6;
    static constexpr int cardsGap = 24;
    static constexpr int buttonGap = 24;
    static constexpr int footnoteGap = 10;
    static constexpr double titleSize = 24;
    static constexpr double buttonTextSize = 13;
    static constexpr double buttonPadding = 22;
    static constexpr double buttonHeight = 30;

    // The highlighted style; the host keeps it, so it outlives a redraw.
    struct Selection {
        std::function<AppStyle()> get;
        std::function<void(AppStyle)> set;
    };

    // `choose` gets the highlighted style on "Continue"; `preview` each style
    // tapped. The content follows the style in force in `settings`.
    StyleChooserSheet(AppSettings& settings, Selection selection, std::function<void(AppStyle)> choose,
                      std::function<void(AppStyle)> preview, QWidget* parent = nullptr);

    // The parts of the content drawn now.
    StylePicker* picker() const { return m_picker; }
    QAbstractButton* continueButton() const { return m_continue; }
    AppStyle contentStyle() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeContent();
    void tap(AppStyle style);

    AppSettings& m_settings;
    Selection m_selection;
    std::function<void(AppStyle)> m_choose;
    std::function<void(AppStyle)> m_preview;
    Restyler* m_restyler = nullptr;
    StylePicker* m_picker = nullptr;
    QAbstractButton* m_continue = nullptr;
};

} // namespace jg
