#include "app/halvoro.h"

#include <QApplication>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char* argv[]) {
    // Taken before Qt strips its own options: a restart passes the command line on whole.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // The first text the window measures makes fontconfig read its configuration and caches,
    // some 10 ms that the first screen would wait for. Begun here, that runs on another core while
    // Qt connects to the display and loads its plugins; Qt's own FcInit() then finds it done.
    std::thread font_warmup([] { FcInit(); });
    QApplication app(argc, argv);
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
