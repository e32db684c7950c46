// SPDX-License-Identifier: GPL-3.0-or-later
// The player screen: who is practising, before the difficulty menu.
#include "app/player_screen.h"

#include "app/halvoro.h"
#include "app/widgets.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace halvoro {

constexpr PlayerScreenTexts english_player_texts{{
    "Who is practising?",
    "New player",
    "A first name, initials or a code",
    "Start",
    "Type a name first.",
    "A name has at most 64 characters.",
    "A name is one line of letters, digits and signs.",
}};

constexpr PlayerScreenTexts chinese_player_texts{{
    "誰在練習？",
    "新玩家",
    "名字、縮寫或代號",
    "開始",
    "請先輸入名字。",
    "名字最多 64 個字。",
    "名字只能是一行文字、數字和符號。",
}};

static_assert(english_player_texts.whole() && chinese_player_texts.whole());

constexpr BothLanguages<PlayerScreenTexts> player_texts{english_player_texts, chinese_player_texts};

namespace {

constexpr int font_pt = 14;
constexpr int button_chars = 16;
constexpr int spacing_px = 6;
// The list scrolls past this height, so that the screen fits the canvas with any number of
// players, at any scale.
constexpr int list_height_px = 300;
constexpr QPointF canvas_centre{400, 300};

// A button's text reads a lone '&' as the mark of a shortcut key: "Tom & Jerry" would show as
// "Tom  Jerry" with an underlined J. Doubled, it shows as itself.
QString as_button_text(const QString& name) {
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

PlayerScreen::PlayerScreen(const PlayerScreenTexts& texts, const QStringList& players,
                           QWidget* parent)
    : QFrame(parent), texts(texts) {
    const QFont font(QStringLiteral("Arial"), font_pt);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing_px);

    if (!players.isEmpty()) {
        auto* list = new QWidget;
        auto* list_layout = new QVBoxLayout(list);
        list_layout->setContentsMargins(0, 0, 0, 0);
        list_layout->setSpacing(spacing_px);
        for (const QString& name : players) {
            QPushButton* button = make_button(as_button_text(name), button_chars, &font, list);
            // A long name is cut at the button's edge; the whole of it is one hover away.
            button->setToolTip(name.toHtmlEscaped());
            connect(button, &QPushButton::clicked, this, [this, name] { emit chosen(name); });
            list_layout->addWidget(button, 0, Qt::AlignHCenter);
            buttons << button;
        }
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(list_height_px);
        scroll->setMinimumWidth(list->sizeHint().width() +
                                scroll->verticalScrollBar()->sizeHint().width());
        layout->addWidget(scroll, 0, Qt::AlignHCenter);
    }

    auto* caption = new QLabel(texts[PlayerText::new_player], this);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    field = new QLineEdit(this);
    field->setPlaceholderText(texts[PlayerText::hint]);
    field->setMaxLength(4 * max_player_name_chars); // room for trimming; the check counts
    fit_field();
    layout->addWidget(field, 0, Qt::AlignHCenter);
    problem_line = new QLabel(this);
    problem_line->setTextFormat(Qt::PlainText);
    problem_line->setWordWrap(true);
    problem_line->hide();
    layout->addWidget(problem_line, 0, Qt::AlignHCenter);
    start = make_button(texts[PlayerText::start], button_chars, &font, this);
    layout->addWidget(start, 0, Qt::AlignHCenter);

    connect(field, &QLineEdit::returnPressed, this, &PlayerScreen::take_typed_name);
    connect(start, &QPushButton::clicked, this, &PlayerScreen::take_typed_name);
    adjustSize();
}

void PlayerScreen::fit_field() {
    const QFontMetrics metrics = field->fontMetrics();
    // One line's height of room on each side of the hint: clear of the frame at any scale.
    field->setMinimumWidth(metrics.horizontalAdvance(field->placeholderText()) +
                           2 * metrics.height());
}

void PlayerScreen::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange && field != nullptr) {
        fit_field();
        adjustSize();
    }
}

QString PlayerScreen::problem() const {
    return problem_line->isVisible() ? problem_line->text() : QString();
}

void PlayerScreen::take_typed_name() {
    const CheckedName checked = check_player_name(field->text());
    if (!checked.problem) {
        emit chosen(checked.name);
        return;
    }
    switch (*checked.problem) {
    case NameProblem::empty:
        problem_line->setText(texts[PlayerText::empty]);
        break;
    case NameProblem::too_long:
        problem_line->setText(texts[PlayerText::too_long]);
        break;
    case NameProblem::unfit_character:
        problem_line->setText(texts[PlayerText::unfit_character]);
        break;
    }
    problem_line->show();
    adjustSize();
    field->setFocus();
}

void Halvoro::show_player_selection() {
    const PlayerScreenTexts& texts = player_texts.in(language_of(lang_data_));
    put_up_screen(Screen::player_chooser, texts[PlayerText::title]);
    auto* screen = new PlayerScreen(texts, services.players->players());
    player_screen_ = screen;
    connect(screen, &PlayerScreen::chosen, this, &Halvoro::choose_player);
    canvas_->embed_widget(canvas_centre, screen);
    // The keyboard starts on the player chosen last, or on the name field when there is none.
    if (!screen->player_buttons().isEmpty())
        screen->player_buttons().front()->setFocus();
    else
        screen->name_field()->setFocus();
}

void Halvoro::choose_player(const QString& name) {
    const CheckedName checked = check_player_name(name);
    if (checked.problem || screen_ != Screen::player_chooser)
        return;
    player_ = checked.name;
    show_difficulty_menu();
}

} // namespace halvoro
