// Digest viewer: program start of zendrix.
#include <QApplication>

#include "digest/digestform.h"
#include "platform/singleinstance/singleinstance.h"
#include "platform/files.h"
#include "platform/language.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zendrix");
    QApplication::setApplicationDisplayName("Zendrix");
    norva::LoadDesktopLanguage(app);
    const std::string folder = norva::ProgramFolder();

    norva::TSingleInstance instance(QString::fromStdString(folder));
    if (!instance.Acquire()) {
        // Another viewer runs on this folder: it imports the hand-over file instead.
        if (!instance.NotifyRunning()) {
            fprintf(stderr, "zendrix: another viewer holds %szendrix.lock but does not answer\n", folder.c_str());
            return 1;
        }
        return 0;
    }
    norva::TDigestForm form(folder);
    instance.OnRequest = [&form] {
        form.ImportHandover();
        form.showNormal();
        form.raise();
        form.activateWindow();
    };
    form.show();
    return app.exec();
}
