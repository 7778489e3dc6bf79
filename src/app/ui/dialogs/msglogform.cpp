// Terminal application: the message-log window.
#include "app/ui/dialogs/msglogform.h"

#include "ui_msglogform.h"

#include <QKeyEvent>
#include <QMenu>

#include "app/model/timetext.h"
#include "app/ui/dialogs/zovegrid.h"
#include "platform/qcodepage.h"
#include "shared/qtbinding.h"

namespace norva {

namespace {
// Direction labels are stored as Big5 bytes in column 0. MsgGridGetDrawValues compares cells
// against these same constants to colour each row.
const std::string kIncoming = "\xA6\xAC\xA8\xEC";  // 收到
const std::string kOutgoing = "\xB5\x6F\xA5\x58";  // 發出
}  // namespace

TMsgLogForm::TMsgLogForm(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::TMsgLogForm), desktop_(desktop) {
    ui_->setupUi(this);
    // The system menu (with its close box) and a minimise box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The menu is parented to the dialog, which deletes it.
    popup_ = new QMenu(this);
    popup_->addAction(ui_->mnDelete);
    popup_->addAction(ui_->mnSave);
    popup_->addSeparator();
    popup_->addAction(ui_->mnClose);
    ui_->MsgGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is mapped from the grid's viewport to place the popup on screen.
    connect(ui_->MsgGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_->popup(ui_->MsgGrid->viewport()->mapToGlobal(p)); });
    connect(ui_->mnDelete, &QAction::triggered, this, [this] { mnDeleteClick(); });
    connect(ui_->mnSave, &QAction::triggered, this, [this] { mnSaveClick(); });
    connect(ui_->mnClose, &QAction::triggered, this, [this] { mnCloseClick(); });
    // Filters the grid's events, so Escape closes the dialog even while the grid has focus.
    ui_->MsgGrid->installEventFilter(this);
    // The grid calls this hook for each cell it draws. Only the background colour is set; font and
    // alignment are left as given.
    ui_->MsgGrid->OnGetDrawValues = [this](int c, int r, QFont& f, Qt::Alignment& a, QColor& bg) {
        MsgGridGetDrawValues(c, r, f, a, bg);
    };
}

TMsgLogForm::~TMsgLogForm() = default;
TZovEGrid* TMsgLogForm::MsgGrid() const { return ui_->MsgGrid; }

void TMsgLogForm::ShowLog(const std::vector<TMsgLog>& msgs) {
    TZovEGrid* g = ui_->MsgGrid;
    // Repaints are held off while the cells are filled and are enabled again at the end.
    g->setUpdatesEnabled(false);
    g->SetColCount(4);
    // Row 0 holds the header. An empty log still gets one blank data row, making 2 rows; three
    // messages make 4.
    g->SetRowCount(msgs.empty() ? 2 : static_cast<int>(msgs.size()) + 1);
    const int widths[] = {30, 60, 80, 400};
    for (int c = 0; c < 4; ++c) g->SetColWidth(c, widths[c]);
    g->SetHeader({QStringLiteral("方向"), QStringLiteral("發訊人"), QStringLiteral("時間"),
                  QStringLiteral("訊息內容")});
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        const TMsgLog& m = msgs[i];
        const int row = static_cast<int>(i) + 1;
        g->SetCell(0, row, m.Incoming ? kIncoming : kOutgoing);
        g->SetCell(1, row, m.Sender.str());
        g->SetCell(2, row, Big5LongTimeText(m.Time.time()));
        g->SetCell(3, row, m.Text);
    }
    g->setUpdatesEnabled(true);
}

// Colours a cell by its row's column-0 text. Incoming and outgoing rows get fixed colours, and any
// other text, such as a blank row, gets the palette's button colour.
void TMsgLogForm::MsgGridGetDrawValues(int, int row, QFont&, Qt::Alignment&, QColor& bgColor) {
    const std::string dir = ui_->MsgGrid->Cell(0, row);
    if (dir == kIncoming)
        bgColor = ToQColor(0xC8D5D3);
    else if (dir == kOutgoing)
        bgColor = ToQColor(0xE3D9CE);
    else
        bgColor = palette().color(QPalette::Button);
}

void TMsgLogForm::mnDeleteClick() {
    TZovEGrid* g = ui_->MsgGrid;
    // With 2 rows or fewer nothing is deleted, so the header and one row always remain. The grid's
    // current row is removed from the grid only; the vector given to ShowLog is untouched.
    if (g->RowCount() > 2) g->DeleteRows(g->Row(), 1);
}

void TMsgLogForm::mnSaveClick() {
    // Without a save dialog on the desktop, or when the dialog is cancelled, nothing is written.
    if (!desktop_.SaveFileName) return;
    const QString path = desktop_.SaveFileName(this, windowTitle(), QString(),
                                               QStringLiteral("text files (*.txt);;All files (*)"), QStringLiteral("txt"));
    if (path.isEmpty()) return;
    std::string why;
    // The path is passed as UTF-8. A failed save shows the grid's reason when ShowError exists.
    if (!ui_->MsgGrid->SaveToTextFile(path.toStdString(), &why) && desktop_.ShowError)
        desktop_.ShowError(this, windowTitle(), QString::fromStdString(why));
}

void TMsgLogForm::mnCloseClick() { accept(); }

// Escape accepts rather than rejects, closing with the same result as the Close menu item.
void TMsgLogForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TMsgLogForm::eventFilter(QObject* watched, QEvent* e) {
    // The window sees the keys before its controls: Escape closes from the grid too.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace norva
