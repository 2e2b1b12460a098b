#pragma once

#include <functional>
#include <QCoroTask>
#include <QString>

namespace jg {

class AppModel;

// "--self-test-photos": adds two generated photos to the first live entry of
// the open library through the one attachments controller, proves what the
// library stores for them, drives the strip, the drop highlight, the zoomed
// preview and the removal with its question, then carries the entry through
// a plain sync folder into a second library and back, and finally deletes
// it on both sides. The library keeps the changes (the entry ends deleted);
// the work folder beside the library is kept and its path said at the end.
namespace PhotosSelfTest {

struct Options {
    // Asks the application to end; by default the event loop's quit.
    std::function<void()> quit;
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(AppModel& model, Options options);

// Components 0 to 1, in sRGB.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// A PNG of the given size: a vertical gradient from `top` to `bottom`, a
// pale sun in the upper right and a band of the bottom colour darkened to
// 60 % along the bottom edge, one fifth of the height high. False when the
// image cannot be made or the file cannot be written; never throws.
bool writeTestPNG(const QString& path, int width, int height, Colour top, Colour bottom);

} // namespace PhotosSelfTest

} // namespace jg
