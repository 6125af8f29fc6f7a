/*
 * Runs a QFileDialog as a property control embedded in its parent page. The constructor turns a
 * "Description|pattern" text into name filters, restores the last filter and folder from
 * QSettings, can preselect a file, relabels or hides the buttons, and then turns itself into a
 * plain child widget. Accepting reaches notifyParent through a queued connection, which emits
 * propEdited and shows the dialog again; hideEvent also shows it again while the parent is
 * visible. The destructor writes the folder and filter back, but only when value() holds an
 * accepted file.
 */
#include "OdqPropControlFileDialog.h"

#include "IqApplication.h"
#include "SettingsFiles.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace {

// Every key this file reads or writes lies inside this settings group, since openSettings enters
// it first.
const char *const recentGroup = "24.8/recent";

QSettings *openSettings()
{
    // The application name is the executable's base name; the caller owns the returned object and
    // deletes it through a unique_ptr.
    auto *settings =
        new QSettings(QStringLiteral("Odq"), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    settings->beginGroup(QLatin1String(recentGroup));
    return settings;
}

// The extensions of a name filter joined by `separator`, through the application when
// there is one; otherwise read from its "*.ext" patterns.
QString filterExtensions(const QString &nameFilter, const QString &separator)
{
    if (IqApplication *app = getIqApplication())
        return app->extensionsFromFilter(nameFilter, separator);
    QStringList extensions;
    // For "Drawings (*.dwg;*.dxf)" the matches capture "dwg" and "dxf".
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).globalMatch(nameFilter);
    while (it.hasNext())
        extensions.append(it.next().captured(1));
    // With an empty separator only the first extension is given, as used for the default suffix; a
    // filter without any "*.ext" pattern gives an empty text.
    return separator.isEmpty() ? extensions.value(0) : extensions.join(separator);
}

// The settings key of the folder last used with a name filter.
QString pathKey(const QString &nameFilter)
{
    const QString extensions = filterExtensions(nameFilter, QStringLiteral("+"));
    // For example "dwg+dxf/path"; every filter without extensions shares the key "all/path".
    return QStringLiteral("%1/path").arg(extensions.isEmpty() ? QStringLiteral("all") : extensions);
}

} // namespace

QStringList OdqPropControlFileDialog::nameFiltersFromText(const QString &filter)
{
    QString text = filter;
    // Removing the closing "||" first lets the rest split into pairs:
    // "Drawings|*.dwg;*.dxf|Text|*.txt||" gives four parts.
    text.remove(QLatin1String("||"));
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList nameFilters;
    // Even parts are descriptions and odd parts their patterns; a last description without a
    // pattern becomes a filter on its own.
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = QCoreApplication::translate("OdqPropControlFileDialog", parts.at(i).toUtf8().constData());
        // A description without its pattern in brackets would be read as a pattern itself.
        if (i + 1 < parts.size() && !description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')));
        // For the parts above this yields "Drawings (*.dwg *.dxf)", semicolons turned into the
        // spaces a name filter separates patterns with.
        nameFilters.append(description);
    }
    // An empty filter text, or one holding only "||", gives the single all-files entry.
    if (nameFilters.isEmpty())
        nameFilters.append(QCoreApplication::translate("OdqPropControlFileDialog", "All files (*.*)"));
    return nameFilters;
}

OdqPropControlFileDialog::OdqPropControlFileDialog(QWidget *parent, const QString &filter, bool save,
                                                   const QString &acceptText, const QString &cancelText,
                                                   const QString &fileToSelect)
    : QFileDialog(nullptr)
{
    // Only the widget-based dialog has child buttons that can be relabelled below and can be
    // embedded in a page.
    setOption(QFileDialog::DontUseNativeDialog, true);
    if (save) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
    }
    const QStringList nameFilters = nameFiltersFromText(filter);
    setNameFilters(nameFilters);

    std::unique_ptr<QSettings> settings(openSettings());
    const QString stored = settings->value(QStringLiteral("filter")).toString();
    // A stored filter that this dialog does not offer falls back to the first entry, which always
    // exists.
    const QString nameFilter = nameFilters.contains(stored) ? stored : nameFilters.first();
    selectNameFilter(nameFilter);
    // For example "dwg" for the drawing filter above, added to a typed name that has no suffix.
    setDefaultSuffix(filterExtensions(nameFilter, QString()));
    QString folder = settings->value(pathKey(nameFilter)).toString();
    // With no folder stored for this filter, the last folder of any filter is used, and failing
    // that the application's documents folder or the home folder.
    if (folder.isEmpty()) {
        IqApplication *app = getIqApplication();
        folder = settings->value(QStringLiteral("lastpath"), app ? app->documentsFolderName() : QDir::homePath())
                     .toString();
    }
    setDirectory(folder);

    if (!fileToSelect.isEmpty()) {
        QString file = fileToSelect;
        // Backslashes become slashes so that a name with a folder is found; the dialog then opens
        // in that folder.
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (file.contains(QLatin1Char('/')))
            setDirectory(QFileInfo(file).absolutePath());
        selectFile(file);
    }

    // Buttons are found by their English texts; an empty acceptText keeps the label, while an
    // empty cancelText hides Cancel.
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        const QString text = button->text();
        if (!acceptText.isEmpty() && (text.contains(QLatin1String("Open")) || text.contains(QLatin1String("Save"))))
            button->setText(acceptText);
        else if (text.contains(QLatin1String("Cancel"))) {
            if (cancelText.isEmpty())
                button->hide();
            else
                button->setText(cancelText);
        }
    }

    setSizeGripEnabled(false);
    if (parent)
        setParent(parent);
    // Replacing the window type with Qt::Widget makes the dialog a child widget drawn inside its
    // parent rather than a window of its own.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Widget);
    connect(this, &QDialog::accepted, this, &OdqPropControlFileDialog::notifyParent, Qt::QueuedConnection);
}

OdqPropControlFileDialog::~OdqPropControlFileDialog()
{
    // A cancelled or unused dialog gives no file, so nothing is written.
    const QString file = value().toString();
    if (file.isEmpty())
        return;
    std::unique_ptr<QSettings> settings(openSettings());
    const QString folder = QFileInfo(file).absolutePath();
    syncSettings(*settings, [&] {
        settings->setValue(QStringLiteral("filter"), selectedNameFilter());
        // The folder is stored both for this filter and as "lastpath", so a filter with no folder
        // of its own opens there next time.
        settings->setValue(pathKey(selectedNameFilter()), folder);
        settings->setValue(QStringLiteral("lastpath"), folder);
    });
}

QVariant OdqPropControlFileDialog::value() const
{
    // A single accepted, non-empty name is a value; anything else is an invalid QVariant.
    if (result() != QDialog::Accepted)
        return QVariant();
    const QStringList files = selectedFiles();
    if (files.size() != 1 || files.first().isEmpty())
        return QVariant();
    return files.first();
}

// The chosen file comes only from the dialog, so a value set from the model is ignored.
void OdqPropControlFileDialog::setValue(const QVariant &) {}

// Connected at construction already.
void OdqPropControlFileDialog::connectEditSignal() {}

void OdqPropControlFileDialog::notifyParent()
{
    emit propEdited(this);
    show(); // a file dialog hides itself when it finishes; it stays on its page
}

void OdqPropControlFileDialog::hideEvent(QHideEvent *event)
{
    QWidget *parent = parentWidget();
    // A dialog hides itself when it finishes; while the parent is shown it is shown again on the
    // next turn of the event loop, and it stays hidden along with a hidden parent.
    if (parent && parent->isVisible())
        QTimer::singleShot(0, this, [this] { show(); });
    QFileDialog::hideEvent(event);
}
