// Terminal application: the colour-scheme dialog.
#include "app/ui/dialogs/ansischeme.h"

#include "ui_ansischeme.h"

#include "app/ui/dialogs/colorgrid.h"
#include "shared/qtbinding.h"

namespace norva {

// The desktop is kept by reference and must outlive the dialog. OK and Cancel only close the
// dialog and leave Schemes for the caller to read.
Tansischemeform::Tansischemeform(QWidget* parent, Desktop& desktop)
    : QDialog(parent), ui_(new Ui::Tansischemeform), desktop_(desktop) {
    ui_->setupUi(this);
    connect(ui_->cbColorScheme, &QListWidget::currentRowChanged, this, [this] { cbColorSchemeClick(); });
    connect(ui_->ColorGrid1, &TColorGrid::clicked, this, [this] { ColorGrid1Change(); });
    connect(ui_->btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tansischemeform::~Tansischemeform() = default;

QListWidget* Tansischemeform::cbColorScheme() const { return ui_->cbColorScheme; }
TColorGrid* Tansischemeform::ColorGrid1() const { return ui_->ColorGrid1; }
QPushButton* Tansischemeform::btnDefault() const { return ui_->btnDefault; }

// Every palette is copied, not just the one shown.
void Tansischemeform::LoadSchemes(int scheme) {
    for (int s = 0; s < kPaletteCount; ++s)
        for (int i = 0; i < 16; ++i) Schemes[s][i] = Palettes[s][i];
    const int row = (scheme >= 0 && scheme < kPaletteCount) ? scheme : 0;
    // When the list already sits on the requested row, setCurrentRow emits no currentRowChanged,
    // so the grid is repainted directly. For example, a scheme of 5 falls outside the palette
    // range and row 0 is shown.
    if (ui_->cbColorScheme->currentRow() == row)
        cbColorSchemeClick();
    else
        ui_->cbColorScheme->setCurrentRow(row);
}

// Writes the working copy back over every palette, edited or not. Nothing here repaints a
// terminal.
void Tansischemeform::ApplyToPalettes() const {
    for (int s = 0; s < kPaletteCount; ++s)
        for (int i = 0; i < 16; ++i) Palettes[s][i] = Schemes[s][i];
}

void Tansischemeform::SetGridColor(int index, TColor color) {
    ui_->ColorGrid1->SetCellColor(index, ToQColor(color));
}

void Tansischemeform::cbColorSchemeClick() {
    const int s = ui_->cbColorScheme->currentRow();
    // A list with no selection (row -1) leaves the grid as it is.
    if (s < 0 || s >= kPaletteCount) return;
    for (int i = 0; i < 16; ++i) SetGridColor(i, Schemes[s][i]);
}

// Opens the colour chooser on the foreground cell picked by the last click. Without a ChooseColor,
// or when the chooser is cancelled, nothing changes.
void Tansischemeform::ColorGrid1Change() {
    const int cell = ui_->ColorGrid1->ForegroundIndex();
    QColor c = ui_->ColorGrid1->CellColor(cell);
    if (!desktop_.ChooseColor || !desktop_.ChooseColor(this, c)) return;
    // The top five bits of the chosen colour are cleared before it is shown and stored. The cell
    // is repainted even when no scheme row is selected, though Schemes is then left alone.
    const TColor color = FromQColor(c) & 0x07FFFFFF;
    SetGridColor(cell, color);
    const int s = ui_->cbColorScheme->currentRow();
    if (s >= 0 && s < kPaletteCount) Schemes[s][cell] = color;
}

// Resets every scheme, not only the shown one, to kStandardColors, in the working copy only.
// Palettes change only through ApplyToPalettes.
void Tansischemeform::btnDefaultClick() {
    for (auto& scheme : Schemes)
        for (int i = 0; i < 16; ++i) scheme[i] = kStandardColors[i];
    cbColorSchemeClick();
}

}  // namespace norva
