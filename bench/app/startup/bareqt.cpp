// Benchmark reference: the toolkit's own start on this machine — an application object and
// an empty main window, shown; with --text, the window also has a menu bar and a status
// bar with Traditional Chinese texts in the Big5 face the program's window uses, which
// is what any window of this kind pays for its fonts. Timed from outside by
// bench_mapclock like the program.
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(651, 520);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        QFont f = window.font();
        f.setFamily(QStringLiteral("AR PL UMing TW"));
        window.setFont(f);
        for (const char* menu : {"檔案(&F)", "編輯(&E)", "檢視(&V)", "設定(&O)", "工具(&T)", "說明(&H)"})
            window.menuBar()->addMenu(QString::fromUtf8(menu));
        window.statusBar()->showMessage(QString::fromUtf8("未連線"));
    }
    window.show();
    return app.exec();
}
