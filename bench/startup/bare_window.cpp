// The baseline: a bare QApplication and QMainWindow, shown once and closed.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, &QMainWindow::close);
    return app.exec();
}
