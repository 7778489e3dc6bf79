// Terminal application: the proxy dialog "Proxy Settings", editing the five global slots.
#pragma once

#include <QDialog>

#include <memory>

#include "app/model/global.h"
#include "app/ui/desktop.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui { class TProxyForm; }

namespace norva {

// "Save Setting" stores the shown slot at once (enabled only while modified); "Close"
// closes, losing unsaved edits of the shown slot. A slot outside 0..4 opens slot 0. A
// field Big5 cannot hold refuses the save, naming the field, and the slot stays as it was.
class TProxyForm : public QDialog {
    Q_OBJECT
public:
    explicit TProxyForm(int slot, QWidget* parent, Desktop& desktop);
    ~TProxyForm() override;

    void ShowSetting(const TSocksSetting& slot);
    void cbProxyListChange();
    void acSaveSettingExecute();
    void acAuthExecute();
    void UpdateActions();
    bool Modified() const { return modified_; }

    QComboBox* cbProxyList() const;
    QComboBox* cbProxyType() const;
    QLineEdit* EdProxy() const;
    QLineEdit* edPort() const;
    QCheckBox* ProxyAuthcheck() const;
    QLineEdit* edProxyUid() const;
    QLineEdit* edProxyPwd() const;
    QPushButton* btnSave() const;
    QPushButton* btnClose() const;

private:
    void SetModified();

    std::unique_ptr<Ui::TProxyForm> ui_;
    Desktop& desktop_;
    QAction* acSaveSetting_;
    QAction* acAuth_;
    int slot_ = 0;
    bool modified_ = false;
    bool filling_ = false;
};

}  // namespace norva
