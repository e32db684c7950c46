// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the loading screen's background picture, GAMEjpg.png: a calm night lake under a moon,
// with a few floating circles and ripples on the water, echoing the circles and rings of play.
//
// Usage: halvoro_make_background OUTPUT.png
//
// The picture is drawn from fixed numbers and a fixed random seed, so every run writes the same
// pixels. The band where the loading bar and its white percentage text sit is kept dark and free
// of stars so the text stays readable.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRectF>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

namespace {

constexpr int image_width = 800;
constexpr int image_height = 600;
// Strongest zlib level; the picture is mostly smooth gradients, which compress well.
constexpr int png_quality = 0;

constexpr double horizon_y = 400.0;
constexpr quint32 random_seed = 0x4a90e2;

// Where the game draws its loading bar and percentage text; kept dark and clear of stars.
constexpr QRectF text_band{90.0, 270.0, 620.0, 80.0};
constexpr QPointF text_band_centre{400.0, 312.0};
constexpr double text_band_shade_rx = 380.0;
constexpr double text_band_shade_ry = 70.0;
constexpr int text_band_shade_alpha = 110;

struct Gradient_stop {
    double at;
    QColor colour;
};

constexpr std::array sky_stops{
    Gradient_stop{0.00, QColor(0x07, 0x0c, 0x24)}, Gradient_stop{0.45, QColor(0x14, 0x1e, 0x46)},
    Gradient_stop{0.80, QColor(0x26, 0x2c, 0x5e)}, Gradient_stop{0.93, QColor(0x43, 0x3d, 0x74)},
    Gradient_stop{1.00, QColor(0x5c, 0x4a, 0x7c)},
};

constexpr std::array lake_stops{
    Gradient_stop{0.00, QColor(0x22, 0x25, 0x54)},
    Gradient_stop{0.30, QColor(0x14, 0x1b, 0x40)},
    Gradient_stop{1.00, QColor(0x05, 0x08, 0x18)},
};

constexpr int star_count = 150;
constexpr double star_top = 6.0;
constexpr double star_bottom = 350.0;
constexpr double star_min_radius = 0.5;
constexpr double star_max_radius = 1.5;
constexpr int star_min_alpha = 70;
constexpr int star_max_alpha = 230;
// One star in this many gets a faint glow around it.
constexpr int star_glow_one_in = 9;
constexpr double star_glow_scale = 4.0;
constexpr int star_glow_alpha = 40;
constexpr QColor warm_star{0xff, 0xf0, 0xd8};
constexpr QColor cool_star{0xd8, 0xe6, 0xff};

constexpr QPointF moon_centre{628.0, 118.0};
constexpr double moon_radius = 38.0;
constexpr double moon_halo_radius = 170.0;
constexpr QColor moon_light{0xff, 0xf7, 0xe4};
constexpr QColor moon_shadow{0xe8, 0xd8, 0xb4};
constexpr int moon_halo_alpha = 70;
// How far the brightest point of the disc sits up and left of its centre, in radii.
constexpr double moon_highlight_offset = 1.0 / 3.0;
constexpr std::array moon_ring_radii{64.0, 92.0, 126.0};
constexpr std::array moon_ring_alphas{46, 30, 18};
constexpr double moon_ring_width = 1.4;

struct Floating_circle {
    QPointF centre;
    double radius;
    QColor colour;
    bool has_outer_ring;
};

// Green and red as the game's judged circles wear them, softened for the night sky.
constexpr QColor calm_green{0x4c, 0xd0, 0x7c};
constexpr QColor calm_red{0xe8, 0x60, 0x58};
constexpr QColor calm_blue{0x9c, 0xc4, 0xff};

constexpr std::array floating_circles{
    Floating_circle{{148.0, 138.0}, 30.0, calm_green, true},
    Floating_circle{{268.0, 216.0}, 15.0, calm_blue, false},
    Floating_circle{{462.0, 84.0}, 22.0, calm_red, true},
    Floating_circle{{724.0, 232.0}, 13.0, calm_green, false},
    Floating_circle{{58.0, 236.0}, 9.0, calm_blue, false},
    Floating_circle{{376.0, 170.0}, 7.0, calm_blue, false},
};
constexpr double floating_ring_width = 2.6;
constexpr int floating_ring_alpha = 190;
constexpr int floating_fill_alpha = 34;
constexpr double floating_outer_gap = 12.0;
constexpr int floating_outer_alpha = 55;
constexpr double floating_outer_width = 1.0;
constexpr double floating_glow_scale = 2.4;
constexpr int floating_glow_alpha = 30;

struct Hill_wave {
    double amplitude;
    double wavelength;
    double phase;
};

struct Hill_layer {
    double base_y;
    std::array<Hill_wave, 3> waves;
    QColor colour;
};

constexpr std::array hill_layers{
    Hill_layer{372.0,
               {Hill_wave{11.0, 260.0, 0.6}, Hill_wave{6.0, 113.0, 2.1}, Hill_wave{2.5, 41.0, 0.3}},
               QColor(0x20, 0x22, 0x4c)},
    Hill_layer{388.0,
               {Hill_wave{8.0, 340.0, 2.4}, Hill_wave{4.0, 97.0, 0.9}, Hill_wave{1.5, 33.0, 1.7}},
               QColor(0x13, 0x16, 0x36)},
};
constexpr double hill_step = 4.0;

constexpr double mist_half_height = 16.0;
constexpr QColor mist_colour{0x8a, 0x84, 0xb8};
constexpr int mist_alpha = 48;

constexpr int reflection_streaks = 46;
constexpr double reflection_top = horizon_y + 6.0;
constexpr double reflection_spacing = 4.0;
constexpr double reflection_half_width = 34.0;
constexpr double reflection_widening = 0.35;
constexpr double reflection_min_length = 0.3; // shortest streak, as a share of the spread
constexpr int reflection_alpha = 96;
constexpr double reflection_min_share = 0.35; // dimmest streak, as a share of the full alpha
constexpr double reflection_thickness = 1.3;
constexpr double reflection_glow_rx = 70.0;
constexpr double reflection_glow_ry = 110.0;
constexpr int reflection_glow_alpha = 26;

struct Ripple_set {
    QPointF centre;
    double flatness; // vertical radius over horizontal radius: the water seen at a low angle
    std::span<const double> radii;
    QColor colour;
    int first_alpha;
};

constexpr std::array wide_ripple_radii{14.0, 34.0, 58.0, 86.0, 118.0, 154.0, 194.0};
constexpr std::array small_ripple_radii{10.0, 26.0, 46.0, 70.0, 98.0};
constexpr std::array ripple_sets{
    Ripple_set{{300.0, 486.0}, 0.30, wide_ripple_radii, calm_blue, 170},
    Ripple_set{{618.0, 548.0}, 0.28, small_ripple_radii, calm_green, 150},
};
constexpr double ripple_width = 1.6;
constexpr double ripple_fade = 0.72; // each ring keeps this share of the alpha of the one inside
constexpr int ripple_drop_alpha = 120;
constexpr double ripple_drop_radius = 4.0;

constexpr int vignette_alpha = 120;
constexpr double vignette_inner = 0.55;

void fill_vertical_gradient(QPainter& painter, const QRectF& area, const auto& stops) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    for (const Gradient_stop& stop : stops) {
        gradient.setColorAt(stop.at, stop.colour);
    }
    painter.fillRect(area, gradient);
}

QColor with_alpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

void draw_soft_glow(QPainter& painter, QPointF centre, double radius, const QColor& colour,
                    int alpha) {
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0.0, with_alpha(colour, alpha));
    glow.setColorAt(1.0, with_alpha(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

void draw_sky(QPainter& painter) {
    fill_vertical_gradient(painter, QRectF(0.0, 0.0, image_width, horizon_y), sky_stops);
}

void draw_stars(QPainter& painter, QRandomGenerator& random) {
    painter.setPen(Qt::NoPen);
    int drawn = 0;
    while (drawn < star_count) {
        const QPointF at(random.bounded(double{image_width}),
                         star_top + random.bounded(star_bottom - star_top));
        const double radius = star_min_radius + random.bounded(star_max_radius - star_min_radius);
        const int alpha = star_min_alpha + random.bounded(star_max_alpha - star_min_alpha);
        const bool warm = random.bounded(2) == 0;
        const bool glows = random.bounded(star_glow_one_in) == 0;
        if (text_band.contains(at)) {
            continue;
        }
        const QColor colour = warm ? warm_star : cool_star;
        if (glows) {
            draw_soft_glow(painter, at, radius * star_glow_scale, colour, star_glow_alpha);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(with_alpha(colour, alpha));
        painter.drawEllipse(at, radius, radius);
        ++drawn;
    }
}

void draw_moon(QPainter& painter) {
    draw_soft_glow(painter, moon_centre, moon_halo_radius, moon_light, moon_halo_alpha);

    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < moon_ring_radii.size(); ++i) {
        painter.setPen(QPen(with_alpha(moon_light, moon_ring_alphas[i]), moon_ring_width));
        painter.drawEllipse(moon_centre, moon_ring_radii[i], moon_ring_radii[i]);
    }

    // Lit from the upper left, so the disc reads as a sphere rather than a flat coin.
    const double offset = moon_radius * moon_highlight_offset;
    const QPointF highlight = moon_centre - QPointF(offset, offset);
    QRadialGradient face(moon_centre, moon_radius, highlight);
    face.setColorAt(0.0, moon_light);
    face.setColorAt(1.0, moon_shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawEllipse(moon_centre, moon_radius, moon_radius);
}

void draw_floating_circles(QPainter& painter) {
    for (const Floating_circle& circle : floating_circles) {
        draw_soft_glow(painter, circle.centre, circle.radius * floating_glow_scale, circle.colour,
                       floating_glow_alpha);
        painter.setPen(QPen(with_alpha(circle.colour, floating_ring_alpha), floating_ring_width));
        painter.setBrush(with_alpha(circle.colour, floating_fill_alpha));
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
        if (circle.has_outer_ring) {
            const double outer = circle.radius + floating_outer_gap;
            painter.setPen(
                QPen(with_alpha(circle.colour, floating_outer_alpha), floating_outer_width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.centre, outer, outer);
        }
    }
}

void shade_text_band(QPainter& painter) {
    QRadialGradient shade(text_band_centre, text_band_shade_rx);
    shade.setColorAt(0.0, QColor(0, 0, 0, text_band_shade_alpha));
    shade.setColorAt(1.0, QColor(0, 0, 0, 0));
    // Squash the round shade into a wide, low band that follows the bar.
    painter.save();
    painter.translate(text_band_centre);
    painter.scale(1.0, text_band_shade_ry / text_band_shade_rx);
    painter.translate(-text_band_centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(text_band_centre, text_band_shade_rx, text_band_shade_rx);
    painter.restore();
}

double hill_height(const Hill_layer& layer, double x) {
    double y = layer.base_y;
    for (const Hill_wave& wave : layer.waves) {
        y -= wave.amplitude * std::sin(2.0 * std::numbers::pi * x / wave.wavelength + wave.phase);
    }
    return y;
}

void draw_hills(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    for (const Hill_layer& layer : hill_layers) {
        QPainterPath outline(QPointF(0.0, horizon_y));
        for (double x = 0.0; x <= image_width; x += hill_step) {
            outline.lineTo(x, hill_height(layer, x));
        }
        outline.lineTo(image_width, horizon_y);
        outline.closeSubpath();
        painter.setBrush(layer.colour);
        painter.drawPath(outline);
    }
}

void draw_lake(QPainter& painter) {
    fill_vertical_gradient(painter, QRectF(0.0, horizon_y, image_width, image_height - horizon_y),
                           lake_stops);
}

void draw_mist(QPainter& painter) {
    QLinearGradient mist(QPointF(0.0, horizon_y - mist_half_height),
                         QPointF(0.0, horizon_y + mist_half_height));
    mist.setColorAt(0.0, with_alpha(mist_colour, 0));
    mist.setColorAt(0.5, with_alpha(mist_colour, mist_alpha));
    mist.setColorAt(1.0, with_alpha(mist_colour, 0));
    painter.fillRect(QRectF(0.0, horizon_y - mist_half_height, image_width, 2.0 * mist_half_height),
                     mist);
}

void draw_moon_reflection(QPainter& painter, QRandomGenerator& random) {
    const QPointF glow_centre(moon_centre.x(), reflection_top + reflection_glow_ry / 2.0);
    painter.save();
    painter.translate(glow_centre);
    painter.scale(1.0, reflection_glow_ry / reflection_glow_rx);
    painter.translate(-glow_centre);
    draw_soft_glow(painter, glow_centre, reflection_glow_rx, moon_light, reflection_glow_alpha);
    painter.restore();

    for (int i = 0; i < reflection_streaks; ++i) {
        const double y = reflection_top + i * reflection_spacing;
        const double spread = reflection_half_width + i * reflection_widening;
        const double length =
            spread * (reflection_min_length + random.bounded(1.0 - reflection_min_length));
        const double offset = random.bounded(2.0 * spread - length) - spread;
        const double depth_fade = 1.0 - static_cast<double>(i) / reflection_streaks;
        const double shimmer = reflection_min_share + random.bounded(1.0 - reflection_min_share);
        const double fade = depth_fade * shimmer;
        painter.setPen(QPen(with_alpha(moon_light, static_cast<int>(reflection_alpha * fade)),
                            reflection_thickness, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(moon_centre.x() + offset, y),
                         QPointF(moon_centre.x() + offset + length, y));
    }
}

void draw_ripples(QPainter& painter) {
    for (const Ripple_set& set : ripple_sets) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(with_alpha(set.colour, ripple_drop_alpha));
        painter.drawEllipse(set.centre, ripple_drop_radius, ripple_drop_radius * set.flatness);

        painter.setBrush(Qt::NoBrush);
        double alpha = set.first_alpha;
        for (const double radius : set.radii) {
            painter.setPen(QPen(with_alpha(set.colour, static_cast<int>(alpha)), ripple_width));
            painter.drawEllipse(set.centre, radius, radius * set.flatness);
            alpha *= ripple_fade;
        }
    }
}

void draw_vignette(QPainter& painter) {
    const QPointF centre(image_width / 2.0, image_height / 2.0);
    const double reach = std::hypot(image_width / 2.0, image_height / 2.0);
    QRadialGradient vignette(centre, reach);
    vignette.setColorAt(0.0, QColor(0, 0, 0, 0));
    vignette.setColorAt(vignette_inner, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, vignette_alpha));
    painter.fillRect(QRectF(0.0, 0.0, image_width, image_height), vignette);
}

QImage draw_background() {
    QImage image(image_width, image_height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QRandomGenerator random(random_seed);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_sky(painter);
    draw_stars(painter, random);
    draw_moon(painter);
    draw_floating_circles(painter);
    shade_text_band(painter);
    draw_hills(painter);
    draw_lake(painter);
    draw_mist(painter);
    draw_moon_reflection(painter, random);
    draw_ripples(painter);
    draw_vignette(painter);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argc > 0 ? argv[0] : "make_background");
        return 2;
    }
    // Nothing is shown, so no display is needed wherever the picture is remade.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);

    const QImage image = draw_background();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG", png_quality)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
