// Terminal application: the message-log window "訊息記錄", a snapshot of a tab's messages.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "app/model/global.h"
#include "app/ui/desktop.h"

class QMenu;

namespace Ui { class TMsgLogForm; }

namespace norva {

class TZovEGrid;

class TMsgLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TMsgLogForm(QWidget* parent, Desktop& desktop);
    ~TMsgLogForm() override;

    // One row a message under the header "方向", "發訊人", "時間", "訊息內容".
    void ShowLog(const std::vector<TMsgLog>& msgs);
    void MsgGridGetDrawValues(int col, int row, QFont& font, Qt::Alignment& alignment,
                              QColor& bgColor);
    // Deletes the current row from the view when more than one row is shown.
    void mnDeleteClick();
    // Saves the rows as text; a failure is shown and the window keeps its contents.
    void mnSaveClick();
    void mnCloseClick();

    TZovEGrid* MsgGrid() const;
    QMenu* PopupMenu1() const { return popup_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<Ui::TMsgLogForm> ui_;
    Desktop& desktop_;
    QMenu* popup_;
};

}  // namespace norva
