// Terminal application: the sound and tools dialogs.
#include "app/ui/dialogs/ringscheme.h"

#include "ui_ringscheme.h"
#include "ui_toolspath.h"

#include "app/ui/dialogs/filebutton.h"

namespace norva {

namespace {
// The filter string uses Qt's syntax: ";;" separates entries, and each entry lists its patterns in
// parentheses.
const QString kSoundFilter = QStringLiteral(
    "WAV/Midi files (*.wav *.midi);;MP3 files (*.mp3);;All files (*)");
const QString kProgramFilter = QStringLiteral("All files (*)");
}  // namespace

TRingForm::TRingForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TRingForm), desktop_(desktop) {
    ui_->setupUi(this);
    // Each lambda captures its own button, so one handler serves all three. The file chosen there
    // becomes that button's caption.
    for (QPushButton* b : {ui_->btnSelFile1, ui_->btnSelFile2, ui_->btnSelFile3})
        connect(b, &QPushButton::clicked, this, [this, b] { btnSelFileClick(b); });
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TRingForm::~TRingForm() = default;
QPushButton* TRingForm::btnSelFile1() const { return ui_->btnSelFile1; }
QPushButton* TRingForm::btnSelFile2() const { return ui_->btnSelFile2; }
QPushButton* TRingForm::btnSelFile3() const { return ui_->btnSelFile3; }

// ChooseFileForButton runs the file chooser with the sound filter and puts the result on the given
// button.
void TRingForm::btnSelFileClick(QPushButton* button) {
    ChooseFileForButton(this, button, kSoundFilter, desktop_);
}

// This dialog has the same layout logic as TRingForm, with one button and a filter that shows all
// files.
TToolsPathForm::TToolsPathForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TToolsPathForm), desktop_(desktop) {
    ui_->setupUi(this);
    connect(ui_->btnSelFile, &QPushButton::clicked, this, [this] { btnSelFileClick(); });
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TToolsPathForm::~TToolsPathForm() = default;
QPushButton* TToolsPathForm::btnSelFile() const { return ui_->btnSelFile; }

// The path chosen becomes btnSelFile's caption, which the caller reads after OK.
void TToolsPathForm::btnSelFileClick() {
    ChooseFileForButton(this, ui_->btnSelFile, kProgramFilter, desktop_);
}

}  // namespace norva
