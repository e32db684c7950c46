#include "app/halvoro.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    // Taken before Qt strips its own options: a restart passes the command line on whole.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QApplication app(argc, argv);
    auto* root = new QWidget;
    root->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(root, &QObject::destroyed, &app, &QApplication::quit);
    new halvoro::Halvoro(root, halvoro::Services::production(arguments));
    root->show();
    app.exec();
    // A worker still sleeping is not waited for: it owns what it touches and posts into nothing.
    return 0;
}
