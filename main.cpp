#include "app/halvoro.h"

#include <QApplication>
#include <QByteArrayList>
#include <QWidget>

int main(int argc, char* argv[]) {
    // The game reads no options, not even Qt's own (-geometry, -style, -reverse...): Qt is handed
    // the program's path alone. The whole command line is kept as the bytes received, since it
    // locates the asset files and a restart passes it on, and a path need not be valid UTF-8.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    int qt_argc = argc > 0 ? 1 : 0;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    QApplication app(qt_argc, qt_argv);
    auto* root = new QWidget;
    root->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(root, &QObject::destroyed, &app, &QApplication::quit);
    new halvoro::Halvoro(root, halvoro::Services::production(arguments));
    root->show();
    app.exec();
    // A worker still sleeping is not waited for: it owns what it touches and posts into nothing.
    return 0;
}
