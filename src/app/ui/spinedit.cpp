// Terminal application: the dialogs' spin fields.
#include "app/ui/spinedit.h"

#include <QLocale>
#include <QSpinBox>

namespace norva {

void ReadEmptyAsLowest(QSpinBox* field) {
    // The nearest value to nothing is the range's floor (every range here starts at 0 or
    // above), where Qt would otherwise bring back the value the field had before.
    field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int SpinEditValue(QSpinBox* field) {
    bool number = false;
    field->locale().toInt(field->cleanText(), &number);
    if (!number) {
        field->setValue(field->minimum());
        return field->minimum();
    }
    field->interpretText();  // a typed value, brought into the range
    return field->value();
}

}  // namespace norva
