// Terminal application: the options dialog "NORVA選項".
#pragma once

#include <QDialog>

#include <memory>

#include "app/model/options.h"
#include "app/ui/desktop.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace Ui { class TOptSetForm; }

namespace norva {

// Filled from and read into OptionValues; the caller applies them on OK (ApplyOptions).
class TOptSetForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptSetForm(QWidget* parent, Desktop& desktop);
    ~TOptSetForm() override;

    void SetOptions(const OptionValues& v);
    OptionValues GetOptions() const;

    QLineEdit* autotext() const;
    QCheckBox* chkHookAutoReply() const;
    QSpinBox* edIdleMin() const;
    QLineEdit* edIdleScript() const;
    QSpinBox* edInterval() const;
    QCheckBox* chkDefaultHigh() const;
    QCheckBox* chkSingleChar() const;
    QCheckBox* chkCloseTab() const;
    QCheckBox* chkMintoTray() const;
    QSpinBox* edWrapLen() const;
    QLineEdit* edHotKey() const;
    QCheckBox* chkSingleInstance() const;
    QCheckBox* chkPrivateProfile() const;
    QCheckBox* chkFullReadAutoSave() const;

    // The field that OK refuses (text Big5 cannot hold), named; empty when all can be kept.
    QString CheckFields() const;
    void accept() override;

private:
    std::unique_ptr<Ui::TOptSetForm> ui_;
    Desktop& desktop_;
};

}  // namespace norva
