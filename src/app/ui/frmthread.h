// Terminal application form: "同主題下載", the size (and subject) of a batch capture.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TThreadOptForm;
}

class QLabel;
class QLineEdit;
class QSpinBox;

namespace norva {

class TThreadOptForm : public QDialog {
    Q_OBJECT
public:
    explicit TThreadOptForm(QWidget* owner = nullptr);
    ~TThreadOptForm() override;

    QLabel* lblKeyStr = nullptr;
    QLineEdit* edKeyStr = nullptr;
    QSpinBox* edMaxThread = nullptr;

private:
    std::unique_ptr<Ui::TThreadOptForm> ui_;
};

}  // namespace norva
