/*
 * Answers the IqAppProps queries from the XML document held in m_document. Paths are converted
 * between OdString and QString with the file-name functions, so no UTF-16 unit is lost. Typed
 * getters fall back to the caller's default when the path has no value. resetVars() records the
 * visible variables' texts, reloads, and compares the texts. Load and reset errors are shown to
 * the user in a critical message box.
 */
#include "OdqAppProps.h"

#include <FileNameBytes.h>
#include <QVeskMessageBox.h>

#include <QMainWindow>

#include <algorithm>

namespace {

inline QString toQ(const OdString &text)
{
    return fileNameFromOd(text);
}

inline OdString toOd(const QString &text)
{
    return fileNameToOd(text);
}

} // namespace

OdqAppProps::OdqAppProps() = default;

OdqAppProps::~OdqAppProps() = default;

void OdqAppProps::showError(const QString &text) const
{
    IqApplication *app = getIqApplication();
    vesk_qt_ui_core::MessageBoxRequest box;
    box.icon = QMessageBox::Critical;
    box.parent = app ? app->activeMainWindow() : nullptr;
    // Without an application object, the box's title falls back to Qt's application name.
    box.title = tr("%1 Error").arg(app ? app->appName() : QCoreApplication::applicationName());
    box.text = text;
    box.buttons = QMessageBox::Ok;
    vesk_qt_ui_core::showMessageBox(box);
}

bool OdqAppProps::load(const QString &documentPath)
{
    const QString error = m_document.loadXml(documentPath, true);
    if (error.isEmpty())
        return true;
    showError(error);
    return false;
}

bool OdqAppProps::save(QString *error)
{
    return m_document.saveXml(error);
}

OdArray<OdString> OdqAppProps::subPaths(const OdString &path, bool skipHidden)
{
    QString prefix = toQ(path);
    // The prefix always ends in one '/', and backslashes become slashes: "Vars" gives "Vars/" and
    // "a\b" gives "a/b/".
    prefix.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');

    OdArray<OdString> result;
    const QStringList paths = m_document.paths();
    for (const QString &fullPath : paths) {
        // The match is case-sensitive and covers every path in the document, however deep below
        // the prefix it lies.
        if (!fullPath.startsWith(prefix))
            continue;
        if (skipHidden && isHidden(toOd(fullPath)))
            continue;
        // The answer is relative to the prefix: "Vars/osmode" under "Vars/" gives "osmode".
        result.append(toOd(fullPath.mid(prefix.size())));
    }
    return result;
}

int OdqAppProps::typeOf(const OdString &path)
{
    return m_document.typeOf(toQ(path));
}

bool OdqAppProps::isHidden(const OdString &path)
{
    const QDomElement element = m_document.findElement(toQ(path));
    // A path without an element counts as hidden; an element without a Hidden attribute counts as
    // visible.
    return element.isNull() || textToBool(element.attribute(QStringLiteral("Hidden"), QStringLiteral("false")));
}

bool OdqAppProps::set(const OdString &path, const OdVariant &value, const OdString &type)
{
    return m_document.setValue(path, value, type);
}

OdString OdqAppProps::toString(const OdString &path, const OdString &defaultValue)
{
    OdVariant value;
    // Before a document is loaded, every path gives the default.
    if (!m_document.isLoaded() || !m_document.findValue(path, value))
        return defaultValue;
    return variantToString(value, false);
}

bool OdqAppProps::toBool(const OdString &path, bool defaultValue)
{
    return valueOr(path, defaultValue, variantToBool);
}

int OdqAppProps::toInt(const OdString &path, int defaultValue)
{
    return valueOr(path, defaultValue, variantToInt);
}

double OdqAppProps::toDouble(const OdString &path, double defaultValue)
{
    return valueOr(path, defaultValue, variantToDouble);
}

unsigned OdqAppProps::toColorref(const OdString &path, unsigned defaultValue)
{
    return valueOr(path, defaultValue, variantToColorref);
}

OdArray<OdString> OdqAppProps::resetVars()
{
    const OdString vars(L"Vars/");
    OdArray<OdString> names = subPaths(vars, true);
    // The names are sorted, so changed names come back in this order.
    std::sort(names.begin(), names.end());

    // The value is looked up under the lower-case name.
    auto textOf = [&](const OdString &name) {
        OdString lower(name);
        lower.makeLower();
        return toString(vars + lower, OdString());
    };
    OdArray<OdString> oldTexts;
    // The old texts are kept in the same order as the names, so index i pairs each name with its
    // old text.
    for (const OdString &name : names)
        oldTexts.append(textOf(name));

    const QString error = m_document.loadXml(QString(), false);
    if (!error.isEmpty()) {
        showError(error);
        // When the reload fails, the error is shown and no variable is reported as changed.
        return OdArray<OdString>();
    }

    const OdArray<OdString> newNames = subPaths(vars, true);
    OdArray<OdString> changed;
    for (int i = 0; i < names.size(); ++i) {
        // A variable that the reload removed or hid is not reported.
        if (!newNames.contains(names[i]))
            continue;
        if (textOf(names[i]) != oldTexts[i]) {
            OdString upper(names[i]);
            upper.makeUpper();
            changed.append(upper);
        }
    }
    return changed;
}
