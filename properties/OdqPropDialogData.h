// Records of the property services: one per open named dialog, and one per
// source shown in it, with the refresh, filter and edit paths between a source and its model.
#pragma once

#include "OdPropServices.h"
#include "OdPropViewHooks.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAbstractItemModel;
class OdqPropSourceData;

class OdqPropDialogData : public QObject
{
    Q_OBJECT
public:
    // Takes `dialog` over: the record deletes it unless Qt deleted it first
    // (a dialog is also a child of the main window or of a target layout's widget).
    OdqPropDialogData(QDialog *dialog, bool embedded);
    ~OdqPropDialogData() override;

    QDialog *dialog() const { return m_dialog.data(); }
    // Placed into a layout of its caller rather than opened as a window.
    bool isEmbedded() const { return m_embedded; }

    // The sources, in the order they were added.
    QList<std::shared_ptr<OdqPropSourceData>> sources;

public slots:
    // "<event-refresh:setprop_ended>": every source is shown again, unfiltered.
    void refresh(const QString &qsKey, const QString &qsArg);

private:
    QPointer<QDialog> m_dialog;
    bool m_embedded;
};

class OdqPropSourceData : public std::enable_shared_from_this<OdqPropSourceData>
{
public:
    OdqPropSourceData(OdPropSource *source, const OdString &basePath, const OdString &rootTag,
                      OdqPropDialogData *dialog, bool isPaletteView);
    virtual ~OdqPropSourceData();
    OdqPropSourceData(const OdqPropSourceData &) = delete;
    OdqPropSourceData &operator=(const OdqPropSourceData &) = delete;

    // Asks the source for its XML and loads it into the model; false when the
    // source has nothing to show or its XML does not parse.
    bool refresh(bool force);
    // Sets the filter of the merged view and shows the base page.
    bool showPath(const OdString &filterValue, const OdString &filterName, const OdString &filterPath);

    OdPropSource *source() const { return m_source; }
    QAbstractItemModel *model() const { return m_model.get(); }
    OdqPropDialogData *dialogData() const { return m_dialog.data(); }

    QString basePath;
    QString rootTag;
    QString filterPath;
    QString filterValue;
    QString filterName;

    // The model's callbacks; `context` is the record.
    static bool applyCallback(void *context);
    static bool setValueCallback(void *context, const QString &path, const QString &text);
    static bool getValuesCallback(void *context, const QString &path, QStringList &values, QStringList &iconTexts);

    // True while a source's setValue runs: records released then are deleted later,
    // once control is back in the event loop.
    static bool editInProgress();

private:
    OdPropSource *m_source;
    // Keeps the source object alive while the record shows it.
    OdRxObjectPtr m_sourceObject;
    std::shared_ptr<QAbstractItemModel> m_model;
    QPointer<OdqPropDialogData> m_dialog;
};

// Refills the dialog's sources: all of them (null source) or the first shown
// for `source`; false when a refresh failed or no record shows the source.
bool refreshSources(OdqPropDialogData *dialog, OdPropSource *source, bool force);
// The source's XML as a whole document with its root element.
QString propXmlDocument(const QString &xml, const QString &rootTag);
