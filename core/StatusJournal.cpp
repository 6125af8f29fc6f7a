/*
 * Sends a status line to the active document's journal when a document is open, else to the
 * application journal found through the registry. reportFileFailure also prints it on the console
 * and on standard error.
 */
#include "StatusJournal.h"
#include "IqConsole.h"

#include <IApp.h>
#include <IRegisterIface.h>
#include <IVeskJournal.h>
#include <VeskDocManager.h>
#include <veskQtUtils.h>

#include <QtGlobal>

void writeStatusToJournal(const QString &text)
{
    const CXStringW message = veskqt::cxStringW(text);
    if (VeskApDocManager *manager = VeskDocManager()) {
        if (VeskApDocument *document = manager->activeDocument()) {
            KVPtr<IKVUnknown> object(document->componentObject());
            if (KVPtr<IVeskDocJournal> journal = KVPtr<IVeskDocJournal>::query(object.get()))
                journal->message(message);
            // An open document without a journal leaves the message unwritten: the application
            // journal is tried only when no document is active.
            return;
        }
    }
    KVPtr<IRegisterIface> registry = theOnlyIApp.query<IRegisterIface>();
    if (!registry)
        return;
    void *found = nullptr;
    // Both a true answer and a non-null pointer are needed before the journal is used.
    if (registry->getIface(KV_TYPEOF(IVeskApJournal), &found) && found)
        KVPtr<IVeskApJournal>(static_cast<IVeskApJournal *>(found))->message(message);
}

void reportFileFailure(const QString &text)
{
    writeStatusToJournal(text);
    IqConsole *console = getIqConsole();
    if (console)
        console->printMessage(text);
    // A run without a person (QD_NONINTERACTIVE=1) has the console's lines on standard output
    // already: the message is not repeated on standard error.
    if (!console || qEnvironmentVariableIntValue("QD_NONINTERACTIVE") != 1)
        qWarning("%s", qPrintable(text));
}
