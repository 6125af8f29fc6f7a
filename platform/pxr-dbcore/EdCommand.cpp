#include "EdCommand.h"

#include <mutex>
#include <vector>

OD_RX_DEFINE_MEMBERS(OdEdUserIO, OdRxObject, L"OdEdUserIO")
OD_RX_DEFINE_MEMBERS(OdEdCommandContext, OdRxObject, L"OdEdCommandContext")
OD_RX_DEFINE_MEMBERS(OdEdCommand, OdRxObject, L"OdEdCommand")
OD_RX_DEFINE_MEMBERS(OdEdCommandStack, OdRxObject, L"OdEdCommandStack")

OdString OdEdUserIO::getString(const OdString &, int, const OdString &)
{
    throw OdEdCancel();
}

void OdEdUserIO::putString(const OdString &)
{
}

int OdEdUserIO::getKeyword(const OdString &prompt, const OdString &keywords, int defaultIndex, int options, OdRxObject *)
{
    OdArray<OdString> words;
    {
        OdString word;
        for (int i = 0; i <= keywords.getLength(); ++i) {
            const OdChar c = i < keywords.getLength() ? keywords[i] : L' ';
            if (c == L' ') {
                if (!word.isEmpty())
                    words.append(word);
                word.empty();
            } else {
                word += c;
            }
        }
    }
    OdString answer = getString(prompt, options);
    answer.trimLeft().trimRight();
    if (answer.isEmpty() && defaultIndex >= 0)
        return defaultIndex;
    int match = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].iCompare(answer) == 0)
            return i;
        OdString start = words[i].left(answer.getLength());
        if (!answer.isEmpty() && start.iCompare(answer) == 0) {
            if (match >= 0)
                throw OdError(eInvalidInput);
            match = i;
        }
    }
    if (match < 0)
        throw OdError(eInvalidInput);
    return match;
}

OdEdUserIO *OdEdCommandContext::userIO()
{
    return nullptr;
}

OdRxObject *OdEdCommandContext::baseDatabase()
{
    return nullptr;
}

const OdString OdEdCommand::groupName() const { return OdString(); }
const OdString OdEdCommand::globalName() const { return OdString(); }
void OdEdCommand::execute(OdEdCommandContext *) {}

struct OdEdCommandStack::Private
{
    mutable std::mutex mutex;
    std::vector<OdEdCommandPtr> commands;
};

OdEdCommandStack::OdEdCommandStack()
    : d(new Private)
{
}

OdEdCommandStack::~OdEdCommandStack() = default;

void OdEdCommandStack::addCommand(OdEdCommand *command)
{
    if (!command)
        throw OdError(eNullObjectPointer);
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const OdEdCommandPtr &c : d->commands)
        if (c->groupName().iCompare(command->groupName()) == 0 && c->globalName().iCompare(command->globalName()) == 0)
            throw OdError(eAlreadyActive);
    d->commands.push_back(OdEdCommandPtr(command));
}

OdEdCommandPtr OdEdCommandStack::lookupCmd(const OdString &globalName, const OdString &groupName) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The command added last wins when several groups define the name.
    for (auto it = d->commands.rbegin(); it != d->commands.rend(); ++it) {
        if ((*it)->globalName().iCompare(globalName) != 0)
            continue;
        if (!groupName.isEmpty() && (*it)->groupName().iCompare(groupName) != 0)
            continue;
        return *it;
    }
    return OdEdCommandPtr();
}

void OdEdCommandStack::removeCmd(const OdString &groupName, const OdString &globalName)
{
    std::vector<OdEdCommandPtr> removed;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = d->commands.begin(); it != d->commands.end();) {
        if ((*it)->groupName().iCompare(groupName) == 0 && (*it)->globalName().iCompare(globalName) == 0) {
            removed.push_back(*it);
            it = d->commands.erase(it);
        } else {
            ++it;
        }
    }
}

void OdEdCommandStack::removeGroup(const OdString &groupName)
{
    std::vector<OdEdCommandPtr> removed;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = d->commands.begin(); it != d->commands.end();) {
        if ((*it)->groupName().iCompare(groupName) == 0) {
            removed.push_back(*it);
            it = d->commands.erase(it);
        } else {
            ++it;
        }
    }
}

OdArray<OdEdCommandPtr> OdEdCommandStack::commands() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    OdArray<OdEdCommandPtr> result;
    for (const OdEdCommandPtr &c : d->commands)
        result.append(c);
    return result;
}

OdEdCommandStack *odedRegCmds()
{
    static OdStaticRxObject<OdEdCommandStack> stack;
    return &stack;
}
