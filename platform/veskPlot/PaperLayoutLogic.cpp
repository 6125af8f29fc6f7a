/*
 * Keeps each layout's id with the name it had at construction, and reads, renames and restores
 * layouts by index. Each access opens the layout anew by its id, so the names read are the
 * drawing's current ones, while the entries hold only ids and starting names.
 */
#include "PaperLayoutLogic.h"
#include "PlotOutput.h"

#include <DbDatabase.h>

#include <QUuid>

using namespace vesk_plot;

PaperLayoutLogic::PaperLayoutLogic(OdDbDatabase *db, OdEdCommandContext *context) : m_db(db), m_context(context)
{
    // Without a drawing the list stays empty, and every index is out of range.
    if (!m_db)
        return;
    const OdArray<OdDbObjectId> ids = m_db->layoutIds();
    for (int i = 0; i < ids.size(); ++i) {
        OdDbLayoutPtr layout = OdDbLayout::cast(ids[i].openObject());
        // Ids that do not open as layouts are left out of the indexes.
        if (!layout.isNull())
            m_entries.append({ids[i], toQString(layout->getLayoutName())});
    }
}

int PaperLayoutLogic::layoutCount() const
{
    return m_entries.size();
}

OdDbObjectId PaperLayoutLogic::layoutAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].id : OdDbObjectId();
}

OdDbLayoutPtr PaperLayoutLogic::layout(int index) const
{
    // Opened for write because renameLayout and RestoreChanges change the record through this
    // pointer; an index out of range asks for a default id.
    return OdDbLayout::cast(layoutAt(index).openObject(OdDb::kForWrite));
}

QString PaperLayoutLogic::layoutName(int index) const
{
    OdDbLayoutPtr record = layout(index);
    return record.isNull() ? QString() : toQString(record->getLayoutName());
}

bool PaperLayoutLogic::isModelLayout(int index) const
{
    OdDbLayoutPtr record = layout(index);
    return !record.isNull() && record->isModelLayout();
}

bool PaperLayoutLogic::renameLayout(int index, const QString &newName, QString *error)
{
    OdDbLayoutPtr record = layout(index);
    if (record.isNull()) {
        if (error)
            *error = QStringLiteral("There is no such layout.");
        return false;
    }
    // An unchanged name succeeds without writing anything.
    if (toQString(record->getLayoutName()) == newName)
        return true;
    try {
        record->setLayoutName(toOdString(newName));
    } catch (const OdError &e) {
        if (error)
            *error = toQString(e.description());
        return false;
    }
    return true;
}

bool PaperLayoutLogic::hasChanges() const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (layoutName(i) != m_entries[i].originalName)
            return true;
    return false;
}

void PaperLayoutLogic::RestoreChanges()
{
    // Renamed layouts first take names nobody has, so that layouts that
    // swapped names can each take their old one back.
    QVector<int> changed;
    for (int i = 0; i < m_entries.size(); ++i)
        if (layoutName(i) != m_entries[i].originalName)
            changed.append(i);
    for (int i : changed)
        layout(i)->setLayoutName(toOdString(QStringLiteral("restoring ") + QUuid::createUuid().toString(QUuid::Id128)));
    for (int i : changed)
        layout(i)->setLayoutName(toOdString(m_entries[i].originalName));
}

void PaperLayoutLogic::UpdateView()
{
    // Does nothing while no view-update handler is installed or the drawing is null.
    updateViews(m_db);
}
