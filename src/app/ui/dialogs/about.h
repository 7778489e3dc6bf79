// Terminal application: the about box.
#pragma once

#include <QDialog>

#include <memory>

class QLabel;

namespace Ui { class TAboutForm; }

namespace norva {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;
    QLabel* LblVersion() const;
    QLabel* Image1() const;

private:
    // Ui::TAboutForm is only declared in this header, so the destructor is defined in the .cpp,
    // where that type is complete enough for unique_ptr to delete it.
    std::unique_ptr<Ui::TAboutForm> ui_;
};

}  // namespace norva
