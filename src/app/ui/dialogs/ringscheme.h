// Terminal application: the sound dialog "鈴聲設置" and the tools dialog "工具軟件設定".
#pragma once

#include <QDialog>

#include <memory>

#include "app/ui/desktop.h"

class QPushButton;

namespace Ui { class TRingForm; class TToolsPathForm; }

namespace norva {

// The three buttons' captions hold the sound files of ring 1, ring 2 and a new message;
// the caller reads them back on OK.
class TRingForm : public QDialog {
    Q_OBJECT
public:
    explicit TRingForm(QWidget* parent, Desktop& desktop);
    ~TRingForm() override;
    QPushButton* btnSelFile1() const;
    QPushButton* btnSelFile2() const;
    QPushButton* btnSelFile3() const;
    void btnSelFileClick(QPushButton* button);

private:
    std::unique_ptr<Ui::TRingForm> ui_;
    Desktop& desktop_;
};

// btnSelFile's caption holds the FTP program's path.
class TToolsPathForm : public QDialog {
    Q_OBJECT
public:
    explicit TToolsPathForm(QWidget* parent, Desktop& desktop);
    ~TToolsPathForm() override;
    QPushButton* btnSelFile() const;
    void btnSelFileClick();

private:
    std::unique_ptr<Ui::TToolsPathForm> ui_;
    Desktop& desktop_;
};

}  // namespace norva
