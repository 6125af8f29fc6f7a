/*
 * Implements the modal seam. Each public helper fills a ModalRequest, and runModal hands it to the
 * installed ModalHandler or, without one, to defaultModalAnswer. That function either answers
 * without a person or runs the real Qt dialog: without a person, boxes are logged and their
 * default pressed, and every other kind is cancelled. The handler is global state guarded by a
 * mutex, and the non-interactive switch is an atomic flag read together with two environment
 * variables. Results come back as a ModalAnswer whose result holds a button code or a QDialog
 * code.
 */
#include "QVeskModal.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QLoggingCategory>
#include <QMutex>
#include <QTextStream>
#include <QThread>

namespace vesk_qt_ui_core {

namespace {

Q_LOGGING_CATEGORY(lcModal, "qd.modal")

QMutex g_mutex;
// Guarded by g_mutex; an empty function means no handler is installed.
ModalHandler g_handler;
// Nonzero while setNonInteractive(true) is in force; it is read and written with relaxed atomics.
QAtomicInt g_nonInteractive;

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    // Walks single-bit masks upward from the lowest button code, so the lowest set flag wins; for
    // example, Yes|No gives Yes because Yes has the smaller bit.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    // An empty mask answers NoButton.
    return QMessageBox::NoButton;
}

// Only the application's thread of a widget application may show a dialog.
bool canShowWidgets()
{
    QCoreApplication *app = QCoreApplication::instance();
    // qobject_cast gives null for a non-widget application and for no application at all, so both
    // count as unable to show widgets.
    return qobject_cast<QApplication *>(app) && QThread::currentThread() == app->thread();
}

// One line "title<TAB>text" per box in the file QD_MESSAGE_LOG names, line
// breaks of the text written as "\n"; without that file, a warning on the log.
void logMessageBox(const ModalRequest &request)
{
    QString text = request.text;
    // Escaping line breaks keeps each box on exactly one log line.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QString logPath = qEnvironmentVariable("QD_MESSAGE_LOG");
    if (logPath.isEmpty()) {
        qCWarning(lcModal).noquote() << request.title + QLatin1Char('\t') + text;
        return;
    }
    QFile log(logPath);
    // A file that cannot be opened is skipped, and the box still gets its answer.
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        // The log is written as UTF-8 whatever the locale.
        out.setCodec("UTF-8");
        out << request.title << '\t' << text << '\n';
    }
}

ModalAnswer answerWithoutPerson(const ModalRequest &request)
{
    switch (request.kind) {
    case ModalKind::MessageBox:
        logMessageBox(request);
        // For example, Yes|No with default No answers No, while Yes|No with no default answers
        // Yes, the lowest set bit.
        return ModalAnswer::button(request.defaultButton != QMessageBox::NoButton ? request.defaultButton
                                                                                 : firstButton(request.buttons));
    case ModalKind::Dialog: {
        // A message box with buttons of its own is logged like the other boxes
        // and answers its default button (else its first), pressed as a person would.
        auto *box = qobject_cast<QMessageBox *>(request.dialog);
        QAbstractButton *button = box ? box->defaultButton() : nullptr;
        if (box && !button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button) {
            ModalRequest logged;
            logged.title = box->windowTitle();
            logged.text = box->text();
            logMessageBox(logged);
            // The click runs the box's own button handling, which sets the result read just below.
            button->click();
            ModalAnswer answer;
            answer.result = box->result();
            return answer;
        }
        // Rejected as by Esc, so that the dialog's own clean-up runs.
        if (request.dialog)
            request.dialog->reject();
        return ModalAnswer();
    }
    default:
        // Files, folders, passwords and colours are cancelled, and their helpers turn that into an
        // empty string or an invalid colour.
        qCDebug(lcModal) << "cancelled without asking:" << request.title;
        return ModalAnswer::cancelled();
    }
}

ModalAnswer fileAnswer(const QString &name, const QString &selectedFilter)
{
    // Qt's static choosers return an empty string on cancel, so an empty name counts as cancelled.
    return name.isEmpty() ? ModalAnswer::cancelled() : ModalAnswer::accepted(name, selectedFilter);
}

ModalAnswer showRealDialog(const ModalRequest &r)
{
    // Copied so that the chooser can write back the filter in force when it closes.
    QString selectedFilter = r.selectedFilter;
    switch (r.kind) {
    case ModalKind::MessageBox: {
        QMessageBox box(r.icon, r.title, r.text, r.buttons, r.parent);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        // exec returns the pressed StandardButton, which is kept as the result.
        return ModalAnswer::button(QMessageBox::StandardButton(box.exec()));
    }
    case ModalKind::OpenFile:
        return fileAnswer(QFileDialog::getOpenFileName(r.parent, r.title, r.folder, r.filter, &selectedFilter,
                                                       r.fileOptions),
                          selectedFilter);
    case ModalKind::SaveFile:
        return fileAnswer(QFileDialog::getSaveFileName(r.parent, r.title, r.folder, r.filter, &selectedFilter,
                                                       r.fileOptions),
                          selectedFilter);
    case ModalKind::ChooseFolder:
        // Folders carry no filter.
        return fileAnswer(QFileDialog::getExistingDirectory(r.parent, r.title, r.folder, r.fileOptions), QString());
    case ModalKind::Password: {
        bool ok = false;
        const QString password = QInputDialog::getText(r.parent, r.title, r.text, QLineEdit::Password, QString(), &ok);
        return ok ? ModalAnswer::accepted(password) : ModalAnswer::cancelled();
    }
    case ModalKind::Colour: {
        const QColor colour = QColorDialog::getColor(r.colour, r.parent, r.title, r.colourOptions);
        return colour.isValid() ? ModalAnswer::chosenColour(colour) : ModalAnswer::cancelled();
    }
    case ModalKind::Dialog: {
        ModalAnswer answer;
        // The base class runs the event loop: a subclass whose exec() comes back
        // through this seam must not be called again.
        answer.result = r.dialog ? r.dialog->QDialog::exec() : int(QDialog::Rejected);
        return answer;
    }
    }
    // Reached only for a kind value outside the enumerators, since every case above returns.
    return ModalAnswer::cancelled();
}

ModalRequest fileRequest(ModalKind kind, QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter, const QString *selectedFilter, QFileDialog::Options options)
{
    ModalRequest r;
    r.kind = kind;
    r.parent = parent;
    r.title = caption;
    r.folder = folder;
    r.filter = filter;
    // A null selectedFilter leaves the starting filter empty.
    if (selectedFilter)
        r.selectedFilter = *selectedFilter;
    r.fileOptions = options;
    return r;
}

QString chooseFile(const ModalRequest &request, QString *selectedFilter)
{
    const ModalAnswer answer = runModal(request);
    if (!answer.isAccepted())
        return QString();
    // An empty filter in the answer leaves the caller's value as it was.
    if (selectedFilter && !answer.selectedFilter.isEmpty())
        *selectedFilter = answer.selectedFilter;
    return answer.text;
}

} // namespace

ModalAnswer ModalAnswer::accepted(const QString &text, const QString &selectedFilter)
{
    ModalAnswer answer;
    answer.result = QDialog::Accepted;
    answer.text = text;
    answer.selectedFilter = selectedFilter;
    return answer;
}

ModalAnswer ModalAnswer::chosenColour(const QColor &colour)
{
    ModalAnswer answer;
    answer.result = QDialog::Accepted;
    answer.colour = colour;
    return answer;
}

ModalAnswer ModalAnswer::button(QMessageBox::StandardButton button)
{
    ModalAnswer answer;
    answer.result = button;
    return answer;
}

ModalHandler setModalHandler(ModalHandler handler)
{
    QMutexLocker lock(&g_mutex);
    // Swapping under the lock installs the new handler and hands the old one back in one step.
    std::swap(g_handler, handler);
    return handler;
}

ModalAnswer runModal(const ModalRequest &request)
{
    ModalHandler handler;
    {
        QMutexLocker lock(&g_mutex);
        // The handler is copied and the lock released before the call, so a handler may itself
        // call runModal or setModalHandler without blocking on g_mutex.
        handler = g_handler;
    }
    return handler ? handler(request) : defaultModalAnswer(request);
}

ModalAnswer defaultModalAnswer(const ModalRequest &request)
{
    // Either condition sends every kind to answerWithoutPerson, which runs no dialog's event loop.
    if (isNonInteractive() || !canShowWidgets())
        return answerWithoutPerson(request);
    return showRealDialog(request);
}

bool isNonInteractive()
{
    // Any one source suffices: QD_MESSAGE_LOG set to any non-empty path makes the run
    // non-interactive even with the flag off, while QD_NONINTERACTIVE counts only when its value
    // is exactly 1.
    return g_nonInteractive.loadRelaxed() != 0 || qEnvironmentVariableIntValue("QD_NONINTERACTIVE") == 1
           || !qEnvironmentVariableIsEmpty("QD_MESSAGE_LOG");
}

void setNonInteractive(bool on)
{
    g_nonInteractive.storeRelaxed(on ? 1 : 0);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                        QString *selectedFilter, QFileDialog::Options options)
{
    // selectedFilter gives the starting filter and is written back only when the answer is
    // accepted and carries a filter.
    return chooseFile(fileRequest(ModalKind::OpenFile, parent, caption, folder, filter, selectedFilter, options),
                      selectedFilter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                        QString *selectedFilter, QFileDialog::Options options)
{
    return chooseFile(fileRequest(ModalKind::SaveFile, parent, caption, folder, filter, selectedFilter, options),
                      selectedFilter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                             QFileDialog::Options options)
{
    return chooseFile(fileRequest(ModalKind::ChooseFolder, parent, caption, folder, QString(), nullptr, options),
                      nullptr);
}

QString getPassword(QWidget *parent, const QString &title, const QString &label, bool *ok)
{
    ModalRequest r;
    r.kind = ModalKind::Password;
    r.parent = parent;
    r.title = title;
    r.text = label;
    const ModalAnswer answer = runModal(r);
    // ok receives the accepted state even when the password is empty, which is the only way to
    // tell the two apart.
    if (ok)
        *ok = answer.isAccepted();
    return answer.isAccepted() ? answer.text : QString();
}

QColor getColour(const QColor &initial, QWidget *parent, const QString &title,
                 QColorDialog::ColorDialogOptions options)
{
    ModalRequest r;
    r.kind = ModalKind::Colour;
    r.parent = parent;
    r.title = title;
    r.colour = initial;
    r.colourOptions = options;
    const ModalAnswer answer = runModal(r);
    // A cancelled answer returns a default-constructed QColor, which is invalid.
    return answer.isAccepted() ? answer.colour : QColor();
}

int execDialog(QDialog *dialog)
{
    ModalRequest r;
    r.kind = ModalKind::Dialog;
    // The dialog's own parent becomes the request's parent, so a handler sees where the dialog
    // would appear.
    r.parent = dialog ? dialog->parentWidget() : nullptr;
    r.dialog = dialog;
    // For a Dialog request the result is the dialog's exec code, or the code left after its
    // default button is clicked or it is rejected when nobody may be asked.
    return runModal(r).result;
}

} // namespace vesk_qt_ui_core
