// SPDX-License-Identifier: GPL-3.0-or-later
// The language chooser: a fixed bilingual panel over the window.
#include "app/halvoro.h"
#include "app/widgets.h"

#include <QFrame>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvoro {

namespace {

constexpr int title_font_pt = 20;
constexpr int button_chars = 12;
constexpr int title_gap_px = 10;
constexpr int button_gap_px = 5;

} // namespace

void Halvoro::show_language_selection() {
    dispose_panel(lang_frame_); // never two choosers
    put_up_screen(Screen::chooser, QString());

    auto* frame = new QFrame(root_);
    frame->setAutoFillBackground(true); // the window's own colour, not the canvas_ showing through
    lang_frame_ = frame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, title_gap_px, 0, button_gap_px);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("請選擇語言 / Select Language"), frame);
    title->setFont(QFont(QStringLiteral("Arial"), title_font_pt));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(title_gap_px + button_gap_px);

    const auto add_choice = [&](const QString& text, const QString& code) {
        QPushButton* button = make_button(text, button_chars, nullptr, frame);
        connect(button, &QPushButton::clicked, this, [this, code] { select_language(code); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    };
    add_choice(QStringLiteral("中文"), QStringLiteral("zh"));
    layout->addSpacing(2 * button_gap_px);
    add_choice(QStringLiteral("English"), QStringLiteral("en"));

    centre_panel(frame);
    frame->raise();
    frame->show();
}

void Halvoro::select_language(const QString& code) {
    lang_ = QJsonValue(code);
    lang_data_ = table_for_code(code);
    // A failed write keeps the previous setting on disk; this run still plays in the new language.
    save_lang(code);
    dispose_panel(lang_frame_);
    show_loading_screen(true);
}

} // namespace halvoro
