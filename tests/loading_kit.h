// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the loading screen's tests share: its timing, the files a case lays out beside the program,
// and what they read off the canvas while the bar runs.
#include "game_fixture.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <memory>

namespace halvoro::loading {

inline constexpr int step_ms = 15;
inline constexpr int ninety_nine_ms = 1485;
inline constexpr int finishing_step_ms = 1500;
inline constexpr int hold_ms = 2000;
inline constexpr int menu_ms = finishing_step_ms + hold_ms;

inline const QString english_menu_info = QStringLiteral("Choose Difficulty");
inline const QString chinese_menu_info = QStringLiteral("選擇難度");

// How a case lays out a file that the game looks for beside itself.
enum class Placed {
    nothing,
    picture,
    large_picture,
    link_to_picture,
    dangling_link,
    directory,
    garbage,
    empty,
    truncated,
    jpeg_under_png_name,
    header_claiming_100000_square,
    header_claiming_6000_square,
    placeholder, // any bytes: the music seam only records the path
};

inline constexpr QSize small_picture_size(50, 40);
inline constexpr QSize large_picture_size(1000, 700);

// A directory that stands for where the program lies, apart from the working directory.
struct ProgramDir {
    QTemporaryDir dir;
    QString program() const { return dir.filePath(QStringLiteral("halvoro")); }
    QString file(const QString& name) const { return dir.filePath(name); }
};

QImage patterned_picture(QSize size);

// Lays out `what` at `path`; false when the layout itself failed.
[[nodiscard]] bool place(Placed what, const QString& path);

// The scene's items, oldest first.
QList<QGraphicsItem*> items_bottom_up(const Halvoro& game);

template <typename Item> QList<Item*> items_of(const Halvoro& game) {
    QList<Item*> found;
    for (QGraphicsItem* item : items_bottom_up(game)) {
        if (auto* typed = dynamic_cast<Item*>(item))
            found << typed;
    }
    return found;
}

// The percentage under the bar, or nothing once the bar is gone.
QString percent_shown(const Halvoro& game);
double fill_right_edge(const Halvoro& game);
bool menu_is_up(const GameFixture& fixture, const QString& info);

// Rides on the bar's percentage text and notes what the bar showed when the canvas was cleared
// from under it: the only moment at which the finishing call's 100 % can be seen.
class ClearWitness final : public QGraphicsItem {
public:
    struct Seen {
        QString text;
        double fill_right = -1;
    };

    ClearWitness(QGraphicsSimpleTextItem* text, QGraphicsRectItem* fill, Seen* seen)
        : QGraphicsItem(text), fill(fill), seen(seen) {}
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    // Attaches a witness to the bar of the loading screen on `game`'s canvas.
    static void attach(const Halvoro& game, Seen* seen);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QGraphicsRectItem* fill;
    Seen* seen;
};

// A game put up on the language chooser, so that a case can lay out files before its loading
// screen looks for them.
std::unique_ptr<GameFixture> game_on_chooser(const QStringList& arguments);

// A directory of the program's own with a file laid out in it, made before the game starts.
struct BesideTheProgram {
    BesideTheProgram(Placed what, const QString& file_name)
        : placed(place(what, beside.file(file_name))) {}

    ProgramDir beside;
    // Whether the file was laid out.
    bool placed;
};

// A game started by a path in a directory of its own, on its first loading screen.
class LoadingBeside : public BesideTheProgram, public GameFixture {
public:
    // With English saved, bgm.mp3 beside the program: the game starts on its loading screen.
    LoadingBeside();
    // Put up from the language chooser with `what` beside the program as `file_name`: a loading
    // screen after a choice when `downloading`.
    LoadingBeside(Placed what, const QString& file_name, bool downloading = false);

    // Puts the language chooser up `ms` into the loading screen; it clears the canvas.
    void put_up_chooser_at(int ms);
};

// The column `column_name` with the moments, after 99 %, at which the first loading screen has
// already passed the step that finishes it.
void add_after_finishing_step_rows(const char* column_name);

} // namespace halvoro::loading

Q_DECLARE_METATYPE(halvoro::loading::Placed)
