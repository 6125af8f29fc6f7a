// One XML property document ("Property" elements naming properties by path) with a
// lazily built path index, a typed value cache, a per-user copy and a merged view of several objects.
#pragma once

#include "qd_global.h"

#include <OdString.h>
#include <OdVariant.h>

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class OdqXmlUtils
{
public:
    OdqXmlUtils();
    virtual ~OdqXmlUtils();

    // Loads a document file ("qrc:/" and ":/" name resources); an empty path
    // reloads the current document without its user copy, which is then deleted.
    // Returns an empty text on success, else the error message.
    QString loadXml(const QString &path, bool useUserCopy = true);
    // Parses a document from text and builds the merged view; empty text on success.
    QString loadXmlText(const QString &xmlText, const QString &basePath = QString(),
                        const QString &rootTag = QString());
    // Writes the document (a resource document into its user copy) when it was
    // changed; true when nothing needed writing or the write succeeded. On failure
    // the previous file stays as it was and `error`, when given, receives a text
    // to show.
    bool saveXml(QString *error = nullptr);

    bool isLoaded() const;
    bool isModified() const { return m_modified; }
    QString filePath() const { return m_filePath; }
    QString basePath() const { return m_basePath; }
    QDomDocument document() const { return m_domDocument; }

    QStringList paths();
    QDomElement findElement(const QString &path);
    int typeOf(const QString &path);
    bool findValue(const OdString &path, OdVariant &value);
    bool setValue(const OdString &path, const OdVariant &value, const OdString &type = OdString());

    // Changes the settings of the merged view and rebuilds it; true when a merge ran.
    bool setFilter(const QString &value, const QString &name = QString(), const QString &path = QString());

    // "Path" + "/" + "Name", without the "/" when "Path" is empty.
    static QString elementPath(const QDomElement &element);
    // The writable per-user copy of a resource document; other paths unchanged.
    // With `create` the folder is made first; failing that, a warning and an empty text.
    static QString userCopyPath(const QString &path, bool create = false);

private:
    void ensureIndex();
    void clearCaches();
    void adopt(const QDomDocument &document, const QString &path);
    // The element a path names, following "ref" aliases, and its type code;
    // a null element when the path, an alias target or a cycle leaves none.
    QDomElement resolve(const QString &path, int *typeCode);
    OdVariant typedValue(const QDomElement &element) const;
    bool mergeEntities();
    // The "Property" elements under `root` in document order; with `subtreeEnds`,
    // also the position after each element's own nested elements.
    static void collectProperties(const QDomElement &root, QVector<QDomElement> &elements,
                                  QVector<int> *subtreeEnds = nullptr);
    static void appendValuesEntry(const QString &value, QString &list);

    QString m_filePath;
    QDomDocument m_domDocument;
    bool m_modified = false;
    QStringList m_pathList;
    QHash<QString, QDomElement> m_elementIndex;
    QHash<QString, OdVariant> m_valueCache;
    // Earlier elements of paths that occur more than once, so that a write
    // reaches every element a later read might take its value from.
    QHash<QString, QVector<QDomElement>> m_duplicates;
    // Paths already resolved through their aliases, with the element and type code found.
    QHash<QString, QPair<QDomElement, int>> m_resolved;
    bool m_indexBuilt = false;
    QString m_rootTag;
    QString m_basePath;
    QString m_filterPath;
    QString m_filterValue;
    QString m_filterAttribute;
};

// Property type code of a type name (case is ignored); 5000 for unknown names.
int propTypeByName(const QString &typeName);

// Attribute text read as a boolean: false for "", "0" and "false" in any case, else true.
bool textToBool(const QString &text);

bool variantToBool(const OdVariant &value);
int variantToInt(const OdVariant &value);
double variantToDouble(const OdVariant &value);
unsigned int variantToColorref(const OdVariant &value);
OdString variantToString(const OdVariant &value, bool asUnsigned = false);
