#pragma once

#include <cstdint>
#include <QImage>
#include <QSizeF>

namespace jg {

// Soft drop shadows of rounded cards, blurred once per card size, corner
// radius, blur, opacity and pixel ratio and then reused: a list repainting
// its rows only copies pixels. Safe to use from any thread.
namespace ShadowCache {

// How far a shadow of `blur` reaches beyond the card's edge, in
// device-independent pixels. The blur is a Gaussian whose standard deviation
// is half the blur, cut off at three deviations.
double spread(double blur);

// Black at `opacity` under a card of `size` with continuous corners of
// `radius`, blurred. The image carries `devicePixelRatio`; its top-left lies
// spread(blur) up and to the left of the card's top-left.
QImage shadow(const QSizeF& size, double radius, double blur, double opacity, double devicePixelRatio);

// How many shadows were blurred so far (the cache's misses).
std::uint64_t blurCount();

} // namespace ShadowCache

} // namespace jg
