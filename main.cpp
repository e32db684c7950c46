// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/halvoro.h"

#include <QApplication>
#include <QByteArrayList>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char* argv[]) {
    // The game reads no options, not even Qt's own (-geometry, -style, -reverse...): Qt is handed
    // the program's path alone. The whole command line is kept as the bytes received, since it
    // locates the asset files and a restart passes it on, and a path need not be valid UTF-8.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    int qt_argc = argc > 0 ? 1 : 0;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    // The first text the window measures makes fontconfig read its configuration and caches,
    // some 10 ms that the first screen would wait for. Begun here, that runs on another core while
    // Qt connects to the display and loads its plugins; Qt's own FcInit() then finds it done.
    std::thread font_warmup([] { FcInit(); });
    QApplication app(qt_argc, qt_argv);
    font_warmup.join();
    auto* root = new QWidget;
    root->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(root, &QObject::destroyed, &app, &QApplication::quit);
    new halvoro::Halvoro(root, halvoro::Services::production(arguments));
    root->show();
    app.exec();
    // A worker still sleeping is not waited for: it owns what it touches and posts into nothing.
    return 0;
}
