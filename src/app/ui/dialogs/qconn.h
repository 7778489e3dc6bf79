// Terminal application: the quick-connect dialog "快速連線", kept for the whole run.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "app/model/book.h"
#include "app/model/siterecord.h"
#include "app/ui/desktop.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui { class TQuickConnectForm; }

namespace norva {

// On OK the caller takes Site and connects to it. acAddQHost stores the built site in the
// address book (a site of the same name is overwritten, else added); BookNotice hears of a
// failed save.
class TQuickConnectForm : public QDialog {
    Q_OBJECT
public:
    explicit TQuickConnectForm(QWidget* parent, Desktop& desktop);
    ~TQuickConnectForm() override;

    TSiteRecord Site;
    TBookNotice BookNotice;

    void BuildSite();
    void HostTypeClick();
    void btnConnClick();
    void acAddQHostExecute();
    void acViaProxyExecute();
    void pnlFontClick();
    void pnlBackBlackClick();
    void pnlBackBlueClick();
    // Enables acAddQHost and btnConn while host and port are both set.
    void UpdateActions();

    QComboBox* IPEdit() const;
    QLineEdit* PortEdit() const;
    int HostTypeIndex() const;
    void SetHostTypeIndex(int index);  // as a click on the item
    QCheckBox* CheckBox1() const;
    QComboBox* cmbProxy() const;
    QComboBox* cbCharset() const;
    QLabel* pnlFont() const;
    QPushButton* btnConn() const;
    QPushButton* btnAddCurHost() const;
    QAction* acViaProxy() const { return acViaProxy_; }
    QAction* acAddQHost() const { return acAddQHost_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The host takes the focus at every opening of the kept dialog.
    void showEvent(QShowEvent* event) override;

private:
    // False (with the refusal shown, naming the field) when Big5 cannot hold the host or port.
    bool FieldsHold();
    QString FieldText(const QWidget* edit) const;
    void SetSampleBack(const QColor& c);
    void SetSampleFore(const QColor& c);

    std::unique_ptr<Ui::TQuickConnectForm> ui_;
    Desktop& desktop_;
    QAction* acViaProxy_;
    QAction* acAddQHost_;
    std::string sampleFace_ = "\xB2\xD3\xA9\xFA\xC5\xE9";  // 細明體
    QColor back_, fore_;
};

}  // namespace norva
