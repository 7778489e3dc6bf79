// Terminal application form: the batch size dialog.
#include "app/ui/frmthread.h"

#include "ui_frmthread.h"

namespace norva {

TThreadOptForm::TThreadOptForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TThreadOptForm>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The layout pins the dialog to its contents' size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // These pointers alias widgets that setupUi made, so they are set only after it runs.
    lblKeyStr = ui_->lblKeyStr;
    edKeyStr = ui_->edKeyStr;
    edMaxThread = ui_->edMaxThread;
}

TThreadOptForm::~TThreadOptForm() = default;

}  // namespace norva
