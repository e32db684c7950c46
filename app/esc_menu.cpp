// SPDX-License-Identifier: GPL-3.0-or-later
// The Esc menu: an overlay that stops nothing beneath it.
#include "app/halvoro.h"
#include "app/widgets.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace halvoro {

namespace {

constexpr int heading_font_pt = 24;
constexpr int entry_chars = 20;
constexpr int heading_gap_px = 20;
constexpr int entry_gap_px = 5;
constexpr int restart_gap_px = 10;

// The new run must not inherit this one's files or its connection to the display.
void close_on_exec_all() {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (ok && fd > STDERR_FILENO)
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
}

// The running program's file as the system names it: bytes, which need not be valid UTF-8.
// Empty when the system cannot tell.
QByteArray own_executable() {
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    const ssize_t length =
        readlink("/proc/self/exe", path.data(), static_cast<size_t>(path.size()));
    if (length <= 0 || length >= path.size())
        return {};
    path.truncate(length);
    return path;
}

} // namespace

void Halvoro::toggle_menu() {
    if (menu_open_) {
        close_menu();
        return;
    }
    open_esc_menu();
    emit menu_toggled(menu_open_);
}

void Halvoro::close_menu() {
    if (!menu_open_)
        return;
    dispose_panel(menu_frame_);
    menu_open_ = false;
    emit menu_toggled(false);
}

void Halvoro::open_esc_menu() {
    if (menu_open_)
        return;
    menu_open_ = true;

    auto* frame = new QFrame(root_);
    menu_frame_ = frame;
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Qt::black);
    frame->setPalette(palette);

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, heading_gap_px, 0, entry_gap_px);

    auto* heading = new QLabel((*lang_data_)[TextKey::select_language], frame);
    heading->setFont(QFont(QStringLiteral("Arial"), heading_font_pt));
    QPalette heading_palette = heading->palette();
    heading_palette.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(heading_palette);
    layout->addWidget(heading, 0, Qt::AlignHCenter);

    const auto add_entry = [&](TextKey text, int gap_above, auto action) {
        layout->addSpacing(gap_above);
        QPushButton* button = make_button((*lang_data_)[text], entry_chars, nullptr, frame);
        // The palette above is the panel's; the entries keep the default button look.
        button->setPalette(root_->palette());
        // A click that reaches an entry after the menu closed (queued behind the closing
        // Escape) belongs to no menu.
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (menu_open_)
                action();
        });
        layout->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    QPushButton* first_entry =
        add_entry(TextKey::menu_continue, heading_gap_px + entry_gap_px, [this] { toggle_menu(); });
    add_entry(TextKey::menu_exit, 2 * entry_gap_px, [this] { root_->close(); });
    add_entry(TextKey::menu_change_lang, 2 * entry_gap_px, [this] { change_language(); });
    if (need_restart_) {
        restart_button_ = add_entry(TextKey::restart_game, entry_gap_px + restart_gap_px,
                                    [this] { restart_game(); });
        layout->setContentsMargins(0, heading_gap_px, 0, restart_gap_px);
    }

    centre_panel(frame);
    frame->raise();
    frame->show();
    first_entry->setFocus(); // Enter continues, Tab walks the entries
}

void Halvoro::change_language() {
    close_menu();

    lang_.reset();
    // A pending start would build an unseen level under the chooser: the level ends here.
    if (pending_level_start)
        cancel(*std::exchange(pending_level_start, std::nullopt));
    end_practice_session();

    show_language_selection();
}

void Halvoro::restart_game() {
    const QByteArray program = own_executable();
    if (program.isEmpty())
        return;
    // Every element as received, the first included, after the program's full path.
    std::vector<QByteArray> arguments{program};
    for (const QByteArray& argument : services.arguments)
        arguments.push_back(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The new run opens the record again; whatever this one reported is on disk before it goes.
    end_practice_session();
    services.practice_log->close();
    std::fflush(stdout);
    close_on_exec_all();
    execv(program.constData(), argv.data());
    // Still here: the program file is gone or not runnable; this run goes on as it was.
}

} // namespace halvoro
