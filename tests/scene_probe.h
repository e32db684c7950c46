// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What tests read off the canvas: circles' outlines and labels, rings and trail dots, found
// through the scene's items; and the scripted levels that put circles where a test wants them.
#include "game_fixture.h"

#include <QColor>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QList>
#include <QPoint>
#include <QSignalSpy>

#include <initializer_list>
#include <memory>
#include <vector>

namespace halvoro::probe {

inline constexpr std::size_t normal_preset = 1;
inline constexpr std::size_t hard_preset = 2;

// The pause between a completed level and the next, and a ring's life: ten resizes and the
// deletion, one step apart.
inline constexpr int next_level_pause_ms = 800;
inline constexpr int ring_step_ms = 18;
inline constexpr int ring_life_ms = 180;

inline const QColor web_green(0, 128, 0);
inline const QColor web_red(255, 0, 0);
inline const QColor hover_dot(0x3b, 0x82, 0xf6);
inline const QColor drag_dot(0x10, 0xb9, 0x81);
inline const QColor press_ring(0xef, 0x44, 0x44);
inline const QColor right_ring(0x16, 0xa3, 0x4a);

struct Spot {
    int x;
    int y;
};

// Lines up the draws of whole levels, each spot accepted where it lies. The coins alternate so that
// every level holds circles of both kinds; tests read each circle's kind from its record.
std::shared_ptr<ScriptedRandom> levels_of(std::initializer_list<std::vector<Spot>> levels);

// Five circles of level 1 of "normal", far apart.
inline const std::vector<Spot> five_apart{
    {150, 150}, {400, 150}, {650, 150}, {150, 450}, {650, 450}};

// A game playing level 1 of a preset from the first screen on, its circles drawn from a script:
// by default the five of "normal" far apart.
class ScriptedGame : public GameFixture {
public:
    explicit ScriptedGame(std::initializer_list<std::vector<Spot>> levels = {five_apart},
                          std::size_t preset = normal_preset);
    ScriptedGame(std::shared_ptr<ScriptedRandom> script, std::size_t preset);
};

// Six circles of level 2 of "normal", the first in the middle of the canvas.
inline const std::vector<Spot> six_apart{{400, 300}, {150, 150}, {650, 150},
                                         {150, 450}, {650, 450}, {400, 500}};

// A place on the canvas that no circle of the scripted levels covers.
inline constexpr QPoint empty_spot{400, 40};

// Canvas coordinates equal to within rounding.
bool near(double a, double b);

// The columns action, hold_ms and right, with holds of 0.84 s and 0.85 s against the 0.85 s
// threshold of level 1 of "normal" for both kinds of circle.
void add_threshold_rows();

// Writes a preset's level-1 values as its menu button does, and starts play at once.
void play_preset(Halvoro& game, std::size_t index);

QPoint centre_of(const CircleRecord& circle);
const CircleRecord& first_of_kind(const Halvoro& game, Action action);

// The box an ellipse is drawn in: the canvas insets the path by half the pen.
QRectF drawn_box(const QGraphicsEllipseItem* item);
// Oldest first, by z: without an index the scene keeps no stacking order of its own.
QList<QGraphicsEllipseItem*> ellipses(const Canvas& canvas);
// The unfilled ellipse of radius 40 around a circle's centre: its outline.
QGraphicsEllipseItem* outline_of(const Canvas& canvas, const CircleRecord& circle);
// The outline's colour; an invalid colour when the outline is gone.
QColor outline_colour(const Canvas& canvas, const CircleRecord& circle);
QGraphicsSimpleTextItem* label_of(const Canvas& canvas, const CircleRecord& circle);

struct Ring {
    double radius;
    double width;
    QColor colour;
};
// Unfilled ellipses centred on `centre` other than a circle's outline, oldest first.
QList<Ring> rings_around(const Canvas& canvas, QPoint centre);
// Trail dots of one colour, oldest first, by their centres.
QList<QPointF> dots(const Canvas& canvas, const QColor& colour);

// After a drag from `circle` through `path` and off the canvas, lifted at the path's end: the drag
// trail shows the path, the view reported the one release where it was lifted, and the circle
// keeps its press, unjudged.
void check_dragged_off(const Canvas& canvas, const CircleRecord& circle, const QSignalSpy& released,
                       const QList<QPoint>& path);

} // namespace halvoro::probe
