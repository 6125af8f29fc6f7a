// The one seam through which every modal piece of user interface passes: message
// boxes, file and folder choosers, password and colour requests, and dialogs run with exec.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

#define VESKQTUICORE_EXPORT __attribute__((visibility("default")))

namespace vesk_qt_ui_core {

enum class ModalKind { MessageBox, OpenFile, SaveFile, ChooseFolder, Password, Colour, Dialog };

// One message box to show; every modal request carries these fields.
struct MessageBoxRequest
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QString title;  // the window title or caption
    QString text;   // the message; a password request's label
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// One modal request; each kind reads the fields named beside them, and all
// but Dialog read `parent` and `title`.
struct ModalRequest : MessageBoxRequest
{
    ModalKind kind = ModalKind::MessageBox;
    QString folder;                 // files and folders: where the chooser starts
    QString filter;                 // files: ";;"-separated filters
    QString selectedFilter;         // files: the filter in force at the start
    QFileDialog::Options fileOptions;
    QColor colour;                  // Colour: the colour shown at the start
    QColorDialog::ColorDialogOptions colourOptions;
    QDialog *dialog = nullptr;      // Dialog: the dialog to run
};

// The answer to a request, as a person would give it.
struct VESKQTUICORE_EXPORT ModalAnswer
{
    // MessageBox: the StandardButton pressed; Dialog: the code exec returns;
    // other kinds: QDialog::Accepted or QDialog::Rejected.
    int result = QDialog::Rejected;
    QString text;            // the chosen file or folder, the typed password
    QString selectedFilter;  // files: the filter in force at the end
    QColor colour;           // Colour: the chosen colour

    bool isAccepted() const { return result == QDialog::Accepted; }

    static ModalAnswer cancelled() { return ModalAnswer(); }
    static ModalAnswer accepted(const QString &text, const QString &selectedFilter = QString());
    static ModalAnswer chosenColour(const QColor &colour);
    static ModalAnswer button(QMessageBox::StandardButton button);
};

// Answers requests in place of a person and the real dialogs.
using ModalHandler = std::function<ModalAnswer(const ModalRequest &)>;

// Replaces the handler (an empty one restores the default); answers the previous.
VESKQTUICORE_EXPORT ModalHandler setModalHandler(ModalHandler handler);

// Runs a request through the installed handler, else through defaultModalAnswer.
VESKQTUICORE_EXPORT ModalAnswer runModal(const ModalRequest &request);

// What happens without a handler, for handlers that leave some kinds alone.
// When nobody may be asked (isNonInteractive, a thread other than the
// application's, or no QApplication): a message box is logged and answers its
// default button (else its first), also a QMessageBox run as a dialog (its
// button is clicked); another dialog is rejected; every other kind answers
// "cancelled". Otherwise the real Qt dialog runs modally.
VESKQTUICORE_EXPORT ModalAnswer defaultModalAnswer(const ModalRequest &request);

// True when no modal user interface may be shown: switched on by
// setNonInteractive(true), by the environment variable QD_NONINTERACTIVE=1, or
// by QD_MESSAGE_LOG naming the file that logs the message boxes (a run whose
// boxes are logged has nobody to answer them).
VESKQTUICORE_EXPORT bool isNonInteractive();
// Switches non-interactive mode on; false leaves it to the environment.
VESKQTUICORE_EXPORT void setNonInteractive(bool on);

// The requests in the form of Qt's static dialog functions.
VESKQTUICORE_EXPORT QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                            const QString &filter, QString *selectedFilter = nullptr,
                                            QFileDialog::Options options = QFileDialog::Options());
VESKQTUICORE_EXPORT QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                            const QString &filter, QString *selectedFilter = nullptr,
                                            QFileDialog::Options options = QFileDialog::Options());
VESKQTUICORE_EXPORT QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                                 QFileDialog::Options options = QFileDialog::ShowDirsOnly);
// The typed password; `ok` (when given) tells an empty password from a cancel.
VESKQTUICORE_EXPORT QString getPassword(QWidget *parent, const QString &title, const QString &label,
                                        bool *ok = nullptr);
// The chosen colour; an invalid colour when cancelled.
VESKQTUICORE_EXPORT QColor getColour(const QColor &initial, QWidget *parent, const QString &title,
                                     QColorDialog::ColorDialogOptions options = QColorDialog::ColorDialogOptions());
// Runs `dialog` modally; answers what exec would.
VESKQTUICORE_EXPORT int execDialog(QDialog *dialog);

} // namespace vesk_qt_ui_core
