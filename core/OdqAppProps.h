// The application variables: the shipped document "qrc:/odq_props.xml" or the
// user's copy of it, read and set by path through IqAppProps ("Vars/osmode").
#pragma once

#include "IqAppProps.h"
#include "OdqXmlUtils.h"
#include "qd_global.h"

#include <QObject>

class OdqAppProps : public QObject, public IqAppProps
{
    Q_OBJECT
    Q_INTERFACES(IqAppProps)
public:
    OdqAppProps();
    ~OdqAppProps() override;

    // Loads the document with its user copy; an error is shown in a box and answers false.
    bool load(const QString &documentPath);
    // Writes the user copy when a value changed since the last load or save.
    // On failure the previous copy stays and `error`, when given, receives a text to show.
    bool save(QString *error = nullptr);
    // Reloads the shipped values and answers the names (upper case) of the
    // variables under "Vars/" that are not hidden and whose value changed.
    OdArray<OdString> resetVars();

    OdArray<OdString> subPaths(const OdString &path, bool skipHidden = true) override;
    int typeOf(const OdString &path) override;
    bool isHidden(const OdString &path) override;
    bool set(const OdString &path, const OdVariant &value, const OdString &type = OdString()) override;
    OdString toString(const OdString &path, const OdString &defaultValue = OdString()) override;
    bool toBool(const OdString &path, bool defaultValue = false) override;
    int toInt(const OdString &path, int defaultValue = 0) override;
    double toDouble(const OdString &path, double defaultValue = 0.0) override;
    unsigned toColorref(const OdString &path, unsigned defaultValue = 0) override;

    OdqXmlUtils &document() { return m_document; }

private:
    void showError(const QString &text) const;
    // The value at `path` through `convert`, or the default when the path has none.
    template <typename T>
    T valueOr(const OdString &path, T defaultValue, T (*convert)(const OdVariant &))
    {
        OdVariant value;
        return m_document.findValue(path, value) ? convert(value) : defaultValue;
    }

    OdqXmlUtils m_document;
};
