#include "JournalGlimm/Foundation/MessageBoxSizing.h"

#include <algorithm>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace jg {

namespace {

// What a window manager draws beside a title: the window's icon, its close,
// minimise and maximise buttons and the padding around them.
constexpr int titleBarControls = 160;
// Beyond this width a line of text is hard to follow; it wraps instead.
constexpr int widestTextColumn = 560;
// Kept free beside the box on a small screen.
constexpr int screenMargin = 200;

// The title as the window manager gets it: Qt names the application after
// a window's own title, and in place of an empty one.
QString shownTitle(const QString& title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (title.isEmpty() || title.endsWith(name)) {
        return title.isEmpty() ? name : title;
    }
    return title + QStringLiteral(" \u2014 ") + name;
}

// Title bars commonly set the title in bold, which runs wider.
int titleWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(shownTitle(title)) + titleBarControls;
}

int widestLine(const QLabel* label)
{
    int widest = 0;
    if (label != nullptr) {
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
    }
    return widest;
}

} // namespace

void MessageBoxSizing::fitTexts(QMessageBox& box)
{
    // The box gives its labels these names; it lays its text out in the
    // explanation's column when there is one, else in the main text's.
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* explanation = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (explanation != nullptr && explanation->text().isEmpty()) {
        explanation = nullptr;
    }
    QLabel* column = explanation != nullptr ? explanation : text;
    if (column == nullptr) {
        return;
    }
    const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
    const int available = screen != nullptr ? screen->availableGeometry().width() : widestTextColumn;
    const int widest = std::max(0, std::min(widestTextColumn, available - screenMargin));
    const int wanted = std::max({titleWidth(box.windowTitle()), widestLine(text), widestLine(explanation)});
    column->setMinimumWidth(std::min(wanted, widest));
}

} // namespace jg
