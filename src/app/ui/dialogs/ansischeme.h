// Terminal application: the colour-scheme dialog "配色方案".
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "app/model/global.h"
#include "app/ui/desktop.h"

class QListWidget;
class QPushButton;

namespace Ui { class Tansischemeform; }

namespace norva {

class TColorGrid;

// Edits a working copy of the three schemes; the caller copies it into Palettes on OK
// (ApplyToPalettes) and repaints the current terminal with its site's scheme.
class Tansischemeform : public QDialog {
    Q_OBJECT
public:
    explicit Tansischemeform(QWidget* parent, Desktop& desktop);
    ~Tansischemeform() override;

    std::array<std::array<TColor, 16>, kPaletteCount> Schemes{};

    // Copies Palettes into Schemes and shows scheme (0 when outside 0..2).
    void LoadSchemes(int scheme);
    void ApplyToPalettes() const;
    void SetGridColor(int index, TColor color);
    void cbColorSchemeClick();
    void ColorGrid1Change();
    void btnDefaultClick();

    QListWidget* cbColorScheme() const;
    TColorGrid* ColorGrid1() const;
    QPushButton* btnDefault() const;

private:
    std::unique_ptr<Ui::Tansischemeform> ui_;
    Desktop& desktop_;
};

}  // namespace norva
