// Digest viewer: program start of zendrix.
#include <QApplication>

#include "digest/digestform.h"
#include "platform/singleinstance/singleinstance.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/owntexts.h"
#include "platform/windowrestore.h"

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
            const std::string lock = folder + "zendrix.lock";
            fprintf(stderr, "%s\n", norva::FillOwnText(norva::owntext::ViewerNotAnswering, {lock}).c_str());
            return 1;
        }
        return 0;
    }
    norva::TDigestForm form(folder);
    // Brought back as the user left it: maximised stays maximised, minimised comes back.
    auto* restore = new norva::TWindowRestore(&form);
    instance.OnRequest = [&form, restore] {
        form.ImportHandover();
        restore->BringBack();
    };
    form.show();
    return app.exec();
}
