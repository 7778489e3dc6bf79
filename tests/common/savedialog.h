// Test support: answering the real save dialog (Qt's own file dialog, inside its exec())
// as a user does: a name typed into its name field, its Save button pressed, and the
// question about replacing a file that may follow answered.
#pragma once

#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace testkit {

struct SaveDialogAnswer {
    QStringList asked;  // the replace questions' texts
    bool done = false;  // the dialog has gone
};

// Types `typed` into the next save dialog and presses Save; a replace question is
// recorded and answered Yes when replace is set, else No, after which the dialog is
// cancelled. The answer object lives until the dialog has gone (done).
inline void AnswerNextSaveDialog(const QString& typed, bool replace, SaveDialogAnswer& answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto dialog = std::make_shared<QPointer<QFileDialog>>();
    auto stage = std::make_shared<int>(0);  // 0 waiting, 1 Save pressed, 2 cancelling
    QObject::connect(timer, &QTimer::timeout, [=, &answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (*stage == 0) {
            auto* d = qobject_cast<QFileDialog*>(modal);
            if (!d) return;
            *dialog = d;
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            QPushButton* save = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save);
            *stage = 1;
            // Pressed after this tick returns: the question runs inside the click, and
            // this timer does not tick again while its own tick is running.
            QTimer::singleShot(0, save, &QPushButton::click);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answer.asked << box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            if (!replace) *stage = 2;
            return;
        }
        if (*stage == 2 && *dialog && (*dialog)->isVisible()) {
            (*dialog)->reject();
            return;
        }
        if (!*dialog || !(*dialog)->isVisible()) {
            answer.done = true;
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace testkit
