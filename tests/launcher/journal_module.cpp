// A start-up module for the settings-file tests: when the application object
// goes (after its shut-down steps wrote the user's files), it writes the
// application journal's messages, one a line, into the file
// QD_JOURNAL_FILE. It stays loaded when the main window unloads the modules,
// so that its code is still there then, and it writes past a file size limit
// the test set for the program's own files.
#include <IApp.h>
#include <IRegisterIface.h>
#include <IVeskJournal.h>
#include <RxModule.h>

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>
#include <sys/resource.h>

namespace {

void writeJournal()
{
    KVPtr<IRegisterIface> registry = theOnlyIApp.query<IRegisterIface>();
    void *found = nullptr;
    if (!registry || !registry->getIface(KV_TYPEOF(IVeskApJournal), &found) || !found)
        return;
    KVPtr<IVeskApJournal> journal(static_cast<IVeskApJournal *>(found));
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    QFile file(qEnvironmentVariable("QD_JOURNAL_FILE"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    for (const CXStringW &message : journal->lastMessages(-1))
        file.write(QString::fromWCharArray(message.c_str()).toUtf8() + '\n');
}

class JournalModule : public OdRxModule
{
public:
    void initApp() override
    {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void *>(&writeJournal), &info) && info.dli_fname)
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, &writeJournal);
    }
    void uninitApp() override {}
};

} // namespace

OD_IMPLEMENT_MODULE(JournalModule)
