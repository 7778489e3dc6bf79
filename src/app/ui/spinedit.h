// Terminal application: the dialogs' spin fields — a text that is not a number (an
// emptied field too) reads as the lowest value of the field's range, when the field is
// read and when it loses the focus; typed values stay inside the range.
#pragma once

class QSpinBox;

namespace norva {

// Makes a field leaving the focus with no number in it show its lowest value.
void ReadEmptyAsLowest(QSpinBox* field);

// The field's value as the dialog stores it (its lowest value for a text that is not a
// number), also while the field still has the focus.
int SpinEditValue(QSpinBox* field);

}  // namespace norva
