#pragma once

#include <QPainterPath>

namespace jg {

// The fixed shapes of the mascot's figure in design units (y downward, the
// origin at the waist), each built once on first use and only transformed
// when drawn. Safe to read from any thread.
namespace GlimmPaths {

const QPainterPath& dress();
const QPainterPath& tunic();
const QPainterPath& shorts();
const QPainterPath& boot();
// The tunic's belt and buckle, already cut to the tunic's outline.
const QPainterPath& belt();
const QPainterPath& buckle();
// One leg, centred on x = 0.
const QPainterPath& leg();
// The free arm hanging from its shoulder at the origin.
const QPainterPath& arm();

// Wings of length 1 and width 1 along +x from their root at the origin.
const QPainterPath& petal();
const QPainterPath& dragonflyWing();

const QPainterPath& face();
const QPainterPath& bun();
const QPainterPath& hair(); // the cap
const QPainterPath& hairTousled();

const QPainterPath& mouthSmile();
const QPainterPath& mouthSad();
const QPainterPath& mouthGrin();
const QPainterPath& mouthOpen();

} // namespace GlimmPaths

} // namespace jg
