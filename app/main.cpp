// The program entry: the application object, then the main window until it closes.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    App.setApplicationName("Orvandel");
    return 0;
}
