// Dialog that shows property sources as widgets in nested box layouts, one widget per source;
// also serves as a small input dialog (a label, a line edit and OK/Cancel).
#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QPointer>

class OdqPropertyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OdqPropertyDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OdqPropertyDialog() override;

    // Adds `widget` to the top layout; null when there is no widget or no top layout.
    QWidget *addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    // Adds `layout` (null: a new box layout across the top one) to the top layout and makes it the top.
    QBoxLayout *pushLayout(QBoxLayout *layout = nullptr, int stretch = 0);
    // Makes the layout below the top one the top again; false when only the dialog's own layout is left.
    bool popLayout();
    // Takes `widget` out of the top layout without deleting it.
    bool removeWidget(QWidget *widget);
    // A button row with `buttons` whose accept and reject end the dialog; nothing for no buttons.
    void addButtonBox(QDialogButtonBox::StandardButtons buttons);

    QBoxLayout *topLayout() const;
    int layoutDepth() const { return m_layouts.size(); }

    int exec() override;
    // Page dialogs open their first category here; a plain dialog has none.
    virtual bool selectFirstPage();

    // Delivers the edits that controls and cell editors of this dialog have reported but that
    // still wait in the event queue, so they reach their property source now.
    void deliverPendingEdits();

public slots:
    // Accepting or rejecting first delivers the pending edits: the dialog that holds the
    // controls is deleted soon after, and an edit still queued then would be lost.
    void done(int result) override;

private:
    QList<QPointer<QBoxLayout>> m_layouts;
    // Counts the endings, so that an ending a delivered edit brought about is not repeated.
    int m_endings = 0;
};
